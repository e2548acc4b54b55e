#include "script/script_main.h"

// The spine calls into every subsystem's start-up; nothing below it calls back up here.
#include "files/handling_library.h"
#include "info/flags.h"
#include "info/notes.h"
#include "memory/current_handling.h"
#include "memory/vehicle_offsets.h"
#include "script/host.h"
#include "script/joaat.h"

namespace {

bool CheatJustEntered(std::uint32_t hash) {
    return Native::Invoke<bool>(kNativeCheatJustEntered, hash);
}

void ReloadInfo() {
    Notes::Update();
    Flags::Update();
}

// Every step can run again: the host may restart its scripts in the same process.
void Startup() {
    SetupRebinder();
    ScanVehicleOffsets();
    ReloadInfo();
    // Last, so that the library is there before the first frame of the menu.
    ScanHandlingFiles();
}

}  // namespace

void ScriptMain() {
    Startup();
    for (;;) {
        if (CheatJustEntered(Joaat(kReloadCheat))) {
            ReloadInfo();
        }
        scriptWait(0);
    }
}
