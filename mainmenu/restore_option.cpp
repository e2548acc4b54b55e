#include "mainmenu/restore_option.h"

#include <fmt/format.h>

#include <cstdint>
#include <string>

#include "editor/edit_menu.h"
#include "editor/menu_instance.h"
#include "handling/handling_schema.h"
#include "prompt/value_entry.h"
#include "handling/handling_history.h"
#include "handling/original_handling.h"
#include "memory/current_handling.h"
#include "memory/vehicle_offsets.h"
#include "memory/vehicle_natives.h"
#include "script/log.h"
#include "script/log_safe.h"

namespace {

const Tessel::Details kRestoreDetails = {
    "Put back the handling the game loaded for this model, undoing every edit and loaded file."};

std::string VehicleDisplayName(std::int32_t vehicle) { return ModelDisplayName(Natives::EntityModel(vehicle)); }

}  // namespace

void RestoreOriginalOption() {
    static const std::string label = kRestoreOptionLabel;
    if (!GetMenu().Option(label, kRestoreDetails).Accepted || RefusedInEnhancedEdition()) {
        return;
    }
    const std::int32_t vehicle = Natives::VehiclePedIsIn(Natives::PlayerPed(Natives::LocalPlayer()), false);
    if (!Natives::EntityExists(vehicle)) {
        return;
    }
    // Every record the plug-in may have written for this vehicle: the one it drives on (which
    // loading and marks write) and, behind a Rebinder replacement, the original (which the edit
    // menu writes while "Edit original?" is on). Sub-handling records the two share are put back
    // once, by their own address.
    VARN::CHandlingData* driven = GetHandlingPtr(vehicle);
    if (driven == nullptr) {
        return;
    }
    VARN::CHandlingData* original = RebinderOriginal(vehicle);
    HandlingHistory::Begin(Natives::EntityModel(vehicle), {driven, original});
    bool restored = RestoreOriginalHandling(*driven);
    if (original != nullptr && original != driven) {
        restored = RestoreOriginalHandling(*original) || restored;
    }
    HandlingHistory::Commit("Restored original handling");
    const std::string name = VehicleDisplayName(vehicle);
    if (!restored) {
        Notify(fmt::format("Nothing to restore: {} is as the game loaded it", name));
        return;
    }
    Logger::Write(LogLevel::Info, fmt::format("[Restore] Restored the original handling of {}", LogSafe(name)));
    // The live vehicle keeps its own copy of the centre of mass, as after any edit of it.
    const VARN::CVector3& centre = HandlingSchema::CentreOfMassOf(*driven);
    Natives::SetCentreOfMassOffset(vehicle, centre.x, centre.y, centre.z);
    Notify(fmt::format("Restored original handling of {}", name));
}
