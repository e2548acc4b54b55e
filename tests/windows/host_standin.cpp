// Stands in for the script hook: a DLL named as the hook, exporting the hook's operations under
// the decorated names of the hook's published export table (scripthookv_exports.txt, not
// script/host_exports.def), that records what the plug-in asks of it and can run the plug-in's
// script on a fiber, one frame at a time.
#define VARN_STANDIN_BUILD
#include "host_standin.h"

#include <cstdio>
#include <string>
#include <vector>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

using ScriptFn = void (*)();
using KeyboardFn = void (*)(DWORD, WORD, BYTE, BOOL, BOOL, BOOL, BOOL);

// As newer hooks declare it: four words, returned by value (in RAX, being eight bytes).
struct GameVersionInfo {
    WORD major;
    WORD minor;
    WORD build;
    WORD revision;
};

struct HookState {
    int gameVersion = 46;
    GameVersionInfo gameBuild = {1, 0, 3788, 0};
    std::string calls;
    HMODULE scriptModule = nullptr;
    ScriptFn script = nullptr;
    KeyboardFn keyboard = nullptr;
    KeyboardFn unregisteredKeyboard = nullptr;
    HMODULE unregisteredModule = nullptr;

    // The test thread's own fiber. It outlives a reset because the thread stays a fiber, and
    // converting it a second time would fail.
    void* mainFiber = nullptr;
    void* scriptFiber = nullptr;
    bool inScript = false;  // the script's fiber is the one running
    int frame = 0;
    std::uint64_t cheatHash = 0;
    // Frames count from 0, so -1 matches none of them and the cheat stays unanswered.
    int cheatFrame = -1;
    std::uint64_t pendingHash = 0;
    std::vector<std::uint64_t> args;
    std::string nativeCalls;
    UINT64 results[32] = {};
    UINT64 globals[64] = {};
};

HookState& Hook() {
    static HookState state;
    return state;
}

void Record(const char* call) {
    Hook().calls += call;
    Hook().calls += '\n';
}

// Returning from a fiber's procedure would end the thread that runs it, hence the endless loop.
void WINAPI ScriptFiber(void*) {
    Hook().script();
    // A script never returns; if it does, hand control back for good.
    for (;;) {
        Hook().inScript = false;
        SwitchToFiber(Hook().mainFiber);
    }
}

}  // namespace

// ---- The hook's operations, under the plain names the export list maps the table's onto -----

extern "C" {

void scriptRegister(HMODULE module, ScriptFn script) {
    Record("scriptRegister");
    Hook().scriptModule = module;
    Hook().script = script;
}

void scriptUnregister(HMODULE module) {
    Record("scriptUnregister");
    Hook().unregisteredModule = module;
    // An unregister naming another module is recorded but leaves the current registration in
    // place.
    if (module == Hook().scriptModule) {
        Hook().scriptModule = nullptr;
        Hook().script = nullptr;
    }
}

void keyboardHandlerRegister(KeyboardFn handler) {
    Record("keyboardHandlerRegister");
    Hook().keyboard = handler;
}

void keyboardHandlerUnregister(KeyboardFn handler) {
    Record("keyboardHandlerUnregister");
    Hook().unregisteredKeyboard = handler;
    if (handler == Hook().keyboard) Hook().keyboard = nullptr;
}

// The duration is ignored: a wait of any length ends the frame. The flag is cleared before the
// switch, since the lines after it run only once the fiber is resumed. Outside the script's fiber
// the call returns at once.
void scriptWait(DWORD) {
    if (Hook().inScript) {
        Hook().inScript = false;
        SwitchToFiber(Hook().mainFiber);
    }
}

void nativeInit(UINT64 hash) {
    Hook().pendingHash = hash;
    Hook().args.clear();
}

void nativePush64(UINT64 value) { Hook().args.push_back(value); }

// Logs the call, then answers it. Hash 0x1f with arguments 5 and 16 gives "1f:5,10"; without
// arguments it gives "1f:". The returned buffer is shared, so the next call overwrites it.
PUINT64 nativeCall() {
    HookState& hook = Hook();
    char line[64];
    std::snprintf(line, sizeof line, "%llx:", static_cast<unsigned long long>(hook.pendingHash));
    hook.nativeCalls += line;
    for (std::size_t i = 0; i < hook.args.size(); ++i) {
        std::snprintf(line, sizeof line, "%s%llx", i ? "," : "", static_cast<unsigned long long>(hook.args[i]));
        hook.nativeCalls += line;
    }
    hook.nativeCalls += '\n';
    // Cleared first, so that a 1 given on the cheat's frame does not show up in a later answer.
    for (UINT64& slot : hook.results) slot = 0;
    if (hook.pendingHash == hook.cheatHash && hook.frame == hook.cheatFrame) hook.results[0] = 1;
    return hook.results;
}

UINT64* getGlobalPtr(int index) {
    return index >= 0 && index < 64 ? &Hook().globals[index] : nullptr;
}

int getGameVersion() {
    Record("getGameVersion");
    return Hook().gameVersion;
}

GameVersionInfo getGameVersionInfo() {
    Record("getGameVersionInfo");
    return Hook().gameBuild;
}

void drawTexture(int, int, int, int, float, float, float, float, float, float, float, float, float, float,
                 float, float) {}

}  // extern "C"

// ---- What the tests see and steer -----------------------------------------------------------

void StandIn_Reset(int gameVersion) {
    // Must come before the assignment below, which would lose the fiber's handle without deleting
    // the fiber.
    StandIn_StopScript();
    HookState& hook = Hook();
    void* const mainFiber = hook.mainFiber;
    hook = HookState{};
    hook.mainFiber = mainFiber;
    hook.gameVersion = gameVersion;
}

void StandIn_SetGameBuild(std::uint16_t major, std::uint16_t minor, std::uint16_t build, std::uint16_t revision) {
    Hook().gameBuild = {major, minor, build, revision};
}

// The pointer holds only until the next recorded call or reset changes the string.
const char* StandIn_Calls() { return Hook().calls.c_str(); }
void* StandIn_ScriptModule() { return Hook().scriptModule; }
void* StandIn_Script() { return reinterpret_cast<void*>(Hook().script); }
void* StandIn_KeyboardHandler() { return reinterpret_cast<void*>(Hook().keyboard); }
void* StandIn_UnregisteredKeyboardHandler() { return reinterpret_cast<void*>(Hook().unregisteredKeyboard); }
void* StandIn_UnregisteredModule() { return Hook().unregisteredModule; }

// The script's fiber is kept between calls, so a second call resumes the script at its last wait.
// The frame number restarts at 0 each time: cheatFrame 0 means the first frame of this call.
int StandIn_RunFrames(int frames, std::uint64_t cheatHash, int cheatFrame) {
    HookState& hook = Hook();
    if (hook.script == nullptr) return 0;
    // Only a fiber can switch to another one. Later calls must come from this same thread, as the
    // script switches back to the fiber saved here.
    if (hook.mainFiber == nullptr) hook.mainFiber = ConvertThreadToFiber(nullptr);
    if (hook.scriptFiber == nullptr) hook.scriptFiber = CreateFiber(1 << 20, ScriptFiber, nullptr);
    hook.cheatHash = cheatHash;
    hook.cheatFrame = cheatFrame;
    int waited = 0;
    for (hook.frame = 0; hook.frame < frames; ++hook.frame) {
        hook.inScript = true;
        SwitchToFiber(hook.scriptFiber);
        ++waited;
    }
    return waited;
}

const char* StandIn_NativeCalls() { return Hook().nativeCalls.c_str(); }

// Call it from outside the script, since deleting the running fiber ends its thread. The
// registration stays, so the next StandIn_RunFrames starts the script from its beginning on a new
// fiber.
void StandIn_StopScript() {
    if (Hook().scriptFiber != nullptr) {
        DeleteFiber(Hook().scriptFiber);
        Hook().scriptFiber = nullptr;
    }
}
