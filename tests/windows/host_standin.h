#pragma once
// What the stand-in script hook (ScriptHookV.dll, exporting the names of the hook's published
// export table, scripthookv_exports.txt, and the build export of newer hooks) lets a test program see and steer, besides the hook's
// own exports.
#include <cstdint>

#if defined(VARN_STANDIN_BUILD)
#define VARN_STANDIN_API extern "C" __declspec(dllexport)
#else
#define VARN_STANDIN_API extern "C" __declspec(dllimport)
#endif

// Forgets every registration and recorded call; getGameVersion answers `gameVersion` from now on,
// and getGameVersionInfo, which this hook exports as newer hooks do, build 1.0.3788.0.
VARN_STANDIN_API void StandIn_Reset(int gameVersion);
// The build getGameVersionInfo answers until the next reset.
VARN_STANDIN_API void StandIn_SetGameBuild(std::uint16_t major, std::uint16_t minor, std::uint16_t build,
                                           std::uint16_t revision);
// The hook operations called since the last reset, one name per line, in order.
VARN_STANDIN_API const char* StandIn_Calls();
// The module and script of the registered script, or null.
VARN_STANDIN_API void* StandIn_ScriptModule();
VARN_STANDIN_API void* StandIn_Script();
// The registered keyboard handler, or null.
VARN_STANDIN_API void* StandIn_KeyboardHandler();
// The handler the last keyboardHandlerUnregister named.
VARN_STANDIN_API void* StandIn_UnregisteredKeyboardHandler();
// The module the last scriptUnregister named.
VARN_STANDIN_API void* StandIn_UnregisteredModule();

// Runs the registered script on a fiber for `frames` frames: each frame resumes it until it
// waits again. The native with hash `cheatHash` answers 1 on frame `cheatFrame` (counted from
// 0) and 0 otherwise; every other native answers zeros. Returns the frames that ended in a wait.
VARN_STANDIN_API int StandIn_RunFrames(int frames, std::uint64_t cheatHash, int cheatFrame);
// Native calls made by the script so far, one "hash:arg,arg" line per call, hexadecimal.
VARN_STANDIN_API const char* StandIn_NativeCalls();
// Drops the script's fiber (its stack is abandoned, as a host does at shutdown).
VARN_STANDIN_API void StandIn_StopScript();
