// A script hook that exports exactly the names of the hook's published export table
// (scripthookv_exports.txt), and nothing else: its export list is made from that table alone.
// It answers as little as a hook can: the game version is VER_1_0_1604_0_STEAM (46), natives
// answer zeros, registrations are forgotten. Loading the plug-in beside it shows whether the
// plug-in's imports are names the hook has.
#include <cstdint>

namespace {
std::uint64_t g_results[32] = {};
std::uint64_t g_globals[64] = {};
}  // namespace

// Under the plain names of the table's decorated ones ("?name@@..."); the export list maps each
// decorated name onto its function.
extern "C" {

void scriptRegister(void*, void (*)()) {}
void scriptUnregister(void*) {}
void keyboardHandlerRegister(void*) {}
void keyboardHandlerUnregister(void*) {}
void scriptWait(std::uint32_t) {}
void nativeInit(std::uint64_t) {}
void nativePush64(std::uint64_t) {}
std::uint64_t* nativeCall() {
    for (std::uint64_t& slot : g_results) slot = 0;
    return g_results;
}
std::uint64_t* getGlobalPtr(int index) { return index >= 0 && index < 64 ? &g_globals[index] : nullptr; }
int getGameVersion() { return 46; }
void drawTexture(int, int, int, int, float, float, float, float, float, float, float, float, float, float, float,
                 float) {}

}  // extern "C"
