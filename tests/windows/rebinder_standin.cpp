// Stands in for the sibling plug-in Rebinder: the three exports the plug-in looks up, each
// answering with a value of its own so that a test can tell which one it called.
#include <cstdint>

extern "C" __declspec(dllexport) int RB_Enable() { return 11; }
extern "C" __declspec(dllexport) int RB_Disable() { return 12; }
extern "C" __declspec(dllexport) bool RB_GetHandlingData(int vehicle, void** original, void** replacement) {
    (void)replacement;
    *original = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x1000 + vehicle));
    return true;
}
