/*
 * Draws the root menu anew on each call and carries out an accepted row within that same call. The
 * player's vehicle is looked up first, and a respawn may swap its handle before the later rows use
 * it. The handling records behind that handle decide what the two save rows say; accepting one
 * hands a record to the save flow and then rescans the library. Without a vehicle a single row
 * stands in for those that need one, while editing, performance and the about entry stay.
 */
#include "mainmenu/main_menu.h"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "editor/edit_menu.h"
#include "files/handling_library.h"
#include "editor/menu_instance.h"
#include "mainmenu/changes_menu.h"
#include "mainmenu/history_rows.h"
#include "mainmenu/performance_menu.h"
#include "mainmenu/player_ui.h"
#include "mainmenu/restore_option.h"
#include "memory/save_flow.h"
#include "info/flags.h"
#include "info/notes.h"
#include "memory/current_handling.h"
#include "memory/respawn.h"
#include "memory/vehicle_natives.h"
#include "memory/vehicle_offsets.h"
#include "script/version.h"

namespace {

const Tessel::Details kSaveDetails = {
    "Save current handling to file.",
    "Note: All known values are saved. Nonrelevant or default values are also written."};
const Tessel::Details kSaveChangesDetails = {
    "Save only the fields changed since the game loaded this handling.",
    "Applied to another vehicle, the file sets those fields and leaves the others as they are."};
// Behind a Rebinder replacement the two saves write two records, and the rows say which.
const Tessel::Details kSaveDrivenDetails = {
    "Save the replacement this car drives on to a file.",
    "Note: All known values are saved. Nonrelevant or default values are also written."};
// Chosen when Rebinder names a separate original and EditOriginal is on: the car drives on one
// record while the edits go to the other, so the row points to the save that holds them.
const Tessel::Details kSaveDrivenEditsElsewhereDetails = {
    "Save the replacement this car drives on to a file.",
    "Your edits change the model's original: \"Save changes only\" saves them.",
    "Note: All known values are saved. Nonrelevant or default values are also written."};
const Tessel::Details kSaveChangesOfOriginalDetails = {
    "Save only the fields changed in the model's original, which your edits change.",
    "Applied to another vehicle, the file sets those fields and leaves the others as they are."};
const Tessel::Details kSaveChangesOfDrivenDetails = {
    "Save only the fields changed in the replacement this car drives on.",
    "Applied to another vehicle, the file sets those fields and leaves the others as they are."};
const Tessel::Details kChangesDetails = {"Every field changed since the game loaded this handling.",
                                         "Select one to put it back alone."};
const Tessel::Details kPerformanceDetails = {"Speed, and the runs measured on this handling beside the last one's.",
                                             "0-100 km/h, 0-60 mph, 0-200 km/h, 402 m, 100-0 km/h and top speed."};
const Tessel::Details kAboutDetails = {"Varnwright", kAuthorCredit, "beta"};

}  // namespace

void UpdateMainMenu() {
    Tessel::Menu& menu = GetMenu();
    menu.Title("Varnwright");
    menu.Subtitle(kProgramVersion);
    // Kept, not made from the literal every frame: a steady frame allocates nothing.
    static const std::string kEditLabel = "Edit current handling";
    static const std::string kEditMenu = kEditMenuName;
    menu.MenuOption(kEditLabel, kEditMenu);

    const std::int32_t ped = Natives::PlayerCharacter();
    std::int32_t vehicle = Natives::VehiclePedIsIn(ped, false);
    if (Natives::EntityExists(vehicle)) {
        if (menu.Option("Respawn vehicle").Accepted) {
            // The old handle is gone after a respawn; the rest of the frame works on the new one.
            vehicle = RespawnPlayerVehicle(vehicle, ped, EditorPlayerUi());
        }
        menu.MenuOption("Load handling", kLoadMenuName);
        RestoreOriginalOption();
        // Read after the respawn row, so that the record is that of the new handle. It can be null
        // for a vehicle that exists; Rebinder is then not asked, the save rows show their plain
        // details, and accepting "Save" writes nothing.
        const VARN::CHandlingData* driven = GetHandlingPtr(vehicle);
        const VARN::CHandlingData* original = driven != nullptr ? RebinderOriginal(vehicle) : nullptr;
        // An original that is null (no replacement, or none named) or is the driven record itself
        // counts as one record, so the rows don't speak of two.
        const bool twoRecords = original != nullptr && original != driven;
        // EditOriginal starts out true even without Rebinder, so it means something here only
        // together with two records.
        const bool editsOriginal = twoRecords && EditOriginal;
        // With two records and EditOriginal on, this row describes the replacement and the next
        // save row the original; with it off, both describe the replacement.
        const Tessel::Details& saveDetails =
            !twoRecords ? kSaveDetails : editsOriginal ? kSaveDrivenEditsElsewhereDetails : kSaveDrivenDetails;
        const Tessel::Details& changesDetails =
            !twoRecords ? kSaveChangesDetails : editsOriginal ? kSaveChangesOfOriginalDetails : kSaveChangesOfDrivenDetails;
        if (menu.Option("Save", saveDetails).Accepted && !RefusedInEnhancedEdition()) {
            // The record the vehicle points to, whichever one the edit menu edits.
            if (driven != nullptr) {
                SaveHandlingToFile(vehicle, driven->handlingName, EditorPlayerUi());
                // Listed by the load menu at once, not at the next opening.
                ScanHandlingFiles();
            }
        }
        static const std::string kSaveChangesLabel = "Save changes only";
        if (menu.Option(kSaveChangesLabel, changesDetails).Accepted && !RefusedInEnhancedEdition()) {
            // What "Changes" lists: the record the edit menu edits, against the game's own.
            bool replaced = false;
            std::string name;
            // Looks the player's vehicle up again and returns the original instead of the driven
            // record when EditOriginal is on and Rebinder names one. Without a vehicle or a record
            // it gives null, and neither the save nor the rescan runs.
            if (const VARN::CHandlingData* record = GetCurrentHandling(replaced, name)) {
                SaveChangesToFile(vehicle, *record, name, EditorPlayerUi());
                ScanHandlingFiles();
            }
        }
        static const std::string kChangesLabel = "Changes";
        static const std::string kChangesMenu = kChangesMenuName;
        menu.MenuOption(kChangesLabel, kChangesMenu, kChangesDetails);
        UndoRedoRows();
    } else {
        menu.Option("Unavailable", UnavailableDetails());
    }

    static const std::string kPerformanceLabel = "Performance";
    static const std::string kPerformanceMenu = kPerformanceMenuName;
    menu.MenuOption(kPerformanceLabel, kPerformanceMenu, kPerformanceDetails);

    // Tests Highlighted, not Accepted: the panel appears while the cursor rests on the row, and
    // its texts are formatted only then.
    if (menu.Option("About", kAboutDetails).Highlighted) {
        menu.OptionPlusPanel({fmt::format("Parameter notes version: {}", Notes::GetVersionString()),
                              fmt::format("Flags notes version: {}", Flags::GetVersionString()),
                              kInfoRepositoryAddress},
                             "Info");
    }
}

void UpdateEmptyMenu() { GetMenu().Title("Varnwright"); }
