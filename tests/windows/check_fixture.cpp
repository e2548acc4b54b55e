// Plug-in look-alikes that the import and export check after the link must refuse: each imports
// from the script hook and exports its entry point as the plug-in does, and breaks one rule.
#include "script/host.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#if defined(VARN_FIXTURE_FOREIGN_IMPORT)
extern "C" __declspec(dllimport) int RB_Enable();
#endif

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void*) {
    if (reason == 1) scriptRegister(module, nullptr);
#if defined(VARN_FIXTURE_FOREIGN_IMPORT)
    if (reason == 99) RB_Enable();
#endif
    return TRUE;
}

#if defined(VARN_FIXTURE_EXTRA_EXPORT)
extern "C" __declspec(dllexport) int Extra() { return 1; }
#endif
