#include "mainmenu/restore_option.h"

#include <fmt/format.h>

#include <string>

#include "editor/menu_instance.h"
#include "prompt/value_entry.h"
#include "handling/original_handling.h"
#include "memory/current_handling.h"
#include "memory/vehicle_natives.h"
#include "script/log.h"
#include "script/log_safe.h"

namespace {

const Tessel::Details kRestoreDetails = {
    "Put back the handling the game loaded for this model, undoing every edit and loaded file."};

}  // namespace

void RestoreOriginalOption() {
    static const std::string label = kRestoreOptionLabel;
    if (!GetMenu().Option(label, kRestoreDetails).Accepted) {
        return;
    }
    // The record "Edit current handling" edits, with Rebinder's choice as the edit menu has it.
    bool replaced = false;
    std::string name;
    VARN::CHandlingData* record = GetCurrentHandling(replaced, name);
    if (record == nullptr) {
        return;
    }
    if (!RestoreOriginalHandling(*record)) {
        Notify(fmt::format("Nothing to restore: {} is as the game loaded it", name));
        return;
    }
    Logger::Write(LogLevel::Info, fmt::format("[Restore] Restored the original handling of {}", LogSafe(name)));
    // The live vehicle keeps its own copy of the centre of mass, as after any edit of it.
    const std::int32_t vehicle = Natives::VehiclePedIsIn(Natives::PlayerPed(Natives::LocalPlayer()), false);
    const VARN::CVector3& centre = record->vecCentreOfMassOffset;
    Natives::SetCentreOfMassOffset(vehicle, centre.x, centre.y, centre.z);
    Notify(fmt::format("Restored original handling of {}", name));
}
