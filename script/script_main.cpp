#include "script/script_main.h"

#include "memory/current_handling.h"
#include "memory/vehicle_offsets.h"
#include "script/host.h"
#include "script/joaat.h"

namespace {

bool CheatJustEntered(std::uint32_t hash) {
    return Native::Invoke<bool>(kNativeCheatJustEntered, hash);
}

// Every step can run again: the host may restart its scripts in the same process.
void Startup() {
    SetupRebinder();
    ScanVehicleOffsets();
}

void ReloadInfo() {}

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
