/*
 * Undoes and redoes handling steps on the player's vehicle, offered as two menu rows and as Ctrl+Z
 * and Ctrl+Y. Both ways end in TakeStep, which hands the vehicle's model and records to
 * HandlingHistory, then updates the live vehicle and reports the result. The rows only look up the
 * next step's label to show it beforehand.
 */
#include "mainmenu/history_rows.h"

#include <string>

#include "editor/menu_instance.h"
#include "handling/handling_schema.h"
#include "memory/current_handling.h"
#include "memory/vehicle_natives.h"
#include "memory/vehicle_offsets.h"
#include "prompt/value_entry.h"
#include "script/log.h"
#include "script/log_safe.h"
#include "script/version.h"

namespace {

constexpr const char* kEnhanced = "Not available in the game's Enhanced edition.";

std::int32_t PlayerVehicle() {
    return Natives::VehiclePedIsIn(Natives::PlayerPed(Natives::LocalPlayer()), false);
}

// Each refusal tells the player why and returns before anything is logged or the live vehicle is
// touched.
void TakeStep(bool undo) {
    if (IsEnhancedEdition(CachedGameVersion())) {
        Notify(kEnhanced);
        return;
    }
    const std::int32_t vehicle = PlayerVehicle();
    if (!Natives::EntityExists(vehicle)) {
        Notify("Only available while in a vehicle.");
        return;
    }
    const std::uint32_t model = Natives::EntityModel(vehicle);
    const HandlingHistory::Records records = VehicleRecords(vehicle);
    std::string label;
    const HandlingHistory::Outcome outcome =
        undo ? HandlingHistory::Undo(model, records, label) : HandlingHistory::Redo(model, records, label);
    switch (outcome) {
    case HandlingHistory::Outcome::Nothing: Notify(undo ? "Nothing to undo" : "Nothing to redo"); return;
    case HandlingHistory::Outcome::Gone:
        Notify(undo ? "Couldn't undo: the vehicle's handling is no longer the one the step changed"
                    : "Couldn't redo: the vehicle's handling is no longer the one the step changed");
        return;
    case HandlingHistory::Outcome::Done: break;
    }
    // The live vehicle keeps its own copy of the centre of mass, as after any edit of it.
    if (const VARN::CHandlingData* driven = records.first) {
        // Done after every successful step, whichever field it changed, using the record the car
        // drives on.
        const VARN::CVector3& centre = HandlingSchema::CentreOfMassOf(*driven);
        Natives::SetCentreOfMassOffset(vehicle, centre.x, centre.y, centre.z);
    }
    Logger::Write(LogLevel::Info, std::string(undo ? "[History] Undid: " : "[History] Redid: ") + LogSafe(label));
    Notify(std::string(undo ? "Undid: " : "Redid: ") + label);
}

// The row's detail line, in storage kept from frame to frame.
const Tessel::Details& RowDetails(Tessel::Details& details, const std::string* step, const char* verb,
                                  const char* nothing) {
    // One line, its string reused: assigning and appending below keep the storage it already has.
    details.resize(1);
    if (IsEnhancedEdition(CachedGameVersion())) {
        // Tested first, so that the row explains why it does nothing even when a step is waiting.
        details[0].assign(kEnhanced);
    } else if (step == nullptr) {
        details[0].assign(nothing);
    } else {
        details[0].assign(verb);
        details[0] += *step;
    }
    return details;
}

}  // namespace

HandlingHistory::Records VehicleRecords(std::int32_t vehicle) {
    // The order matters: TakeStep reads the first as the record being driven.
    return {GetHandlingPtr(vehicle), RebinderOriginal(vehicle)};
}

void UndoRedoRows() {
    Tessel::Menu& menu = GetMenu();
    const std::uint32_t model = Natives::EntityModel(PlayerVehicle());
    static const std::string kUndo = "Undo";
    static const std::string kRedo = "Redo";
    static Tessel::Details undoDetails;
    static Tessel::Details redoDetails;
    // The row can still be accepted with no step to undo; TakeStep then answers with a
    // notification.
    if (menu.Option(kUndo, RowDetails(undoDetails, HandlingHistory::NextUndo(model), "Undo: ", "Nothing to undo"))
            .Accepted) {
        UndoStep();
    }
    if (menu.Option(kRedo, RowDetails(redoDetails, HandlingHistory::NextRedo(model), "Redo: ", "Nothing to redo"))
            .Accepted) {
        RedoStep();
    }
}

void UndoRedoKeys() {
    Tessel::Menu& menu = GetMenu();
    // Both keys are asked before the level test, so they are queried even with no menu open, and
    // the answers are then dropped.
    const bool undo = menu.ControlShortcut('Z');
    const bool redo = menu.ControlShortcut('Y');
    if (menu.menuLevel == 0) {
        return;
    }
    // Undo wins when both are reported in one frame, so a frame takes one step at most.
    if (undo) {
        UndoStep();
    } else if (redo) {
        RedoStep();
    }
}

void UndoStep() { TakeStep(true); }
void RedoStep() { TakeStep(false); }
