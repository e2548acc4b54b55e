// The script hook's exports, as the simulated game provides them. The plug-in file resolves
// these names against the process that loads it.
#include <cstdio>

#include "script/host.h"
#include "sim/host/session.h"

using Sim::Session;

namespace {
// What nativeCall hands out when no session is running: 32 zeroed 64-bit slots, so a caller that
// dereferences the result reads 0 instead of following a null pointer. The array is shared by all
// such calls, and nothing here clears it again.
std::uint64_t g_noSessionSlots[32] = {};

// Returns the running session, or null after naming the export on stderr. It doesn't abort, so a
// caller has to test the pointer before using it.
Session* Require(const char* operation) {
    Session* session = Session::Current();
    if (session == nullptr) {
        std::fprintf(stderr, "varnwright-sim: %s called outside a session\n", operation);
    }
    return session;
}
}  // namespace

void scriptRegister(HostModule module, ScriptFunction script) {
    if (Session* s = Require("scriptRegister")) s->RegisterScript(module, script);
}

void scriptUnregister(HostModule module) {
    if (Session* s = Require("scriptUnregister")) s->UnregisterScripts(module);
}

void keyboardHandlerRegister(KeyboardHandler handler) {
    if (Session* s = Require("keyboardHandlerRegister")) s->RegisterKeyboardHandler(handler);
}

void keyboardHandlerUnregister(KeyboardHandler handler) {
    if (Session* s = Require("keyboardHandlerUnregister")) s->UnregisterKeyboardHandler(handler);
}

void scriptWait(HostDword milliseconds) {
    if (Session* s = Require("scriptWait")) s->Wait(milliseconds);
}

// A native call takes three steps in order: nativeInit names the native by hash, nativePush64 adds
// one 64-bit slot per call, and nativeCall runs it and returns the result slots.
void nativeInit(std::uint64_t hash) {
    if (Session* s = Require("nativeInit")) s->BeginNative(hash);
}

void nativePush64(std::uint64_t value) {
    if (Session* s = Require("nativePush64")) s->PushNative(value);
}

std::uint64_t* nativeCall() {
    if (Session* s = Require("nativeCall")) return s->CallNative();
    return g_noSessionSlots;
}

std::uint64_t* getGlobalPtr(int index) {
    if (Session* s = Require("getGlobalPtr")) return s->ScriptGlobal(index);
    return nullptr;
}

// Without a session (static initialisation of a test process) the version is unknown.
eGameVersion getGameVersion() {
    // Asks for the session directly, not through Require, so a missing one yields -1 without a
    // message.
    Session* s = Session::Current();
    return static_cast<eGameVersion>(s != nullptr ? s->Options().gameVersion : -1);
}

void drawTexture(int id, int index, int level, int time, float sizeX, float sizeY, float centerX, float centerY,
                 float posX, float posY, float rotation, float screenHeightScaleFactor, float r, float g, float b,
                 float a) {
    if (Session* s = Require("drawTexture")) {
        // The braces fill the record by position, so the order here has to follow its fields.
        s->RecordTexture({id, index, level, time, sizeX, sizeY, centerX, centerY, posX, posY, rotation,
                          screenHeightScaleFactor, r, g, b, a});
    }
}
