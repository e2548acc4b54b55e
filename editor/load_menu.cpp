/*
 * Runs one frame of the load menu: it looks up the vehicle the player is in, offers one option per
 * entry of the handling library and passes an accepted entry to SetHandling with that vehicle.
 * Without an existing vehicle it shows a single unavailable option and returns before the library
 * is touched. The highlighted entry also gets a side panel, built from the same item by
 * LoadMenuOverview.
 */
#include "editor/load_menu.h"

#include <fmt/format.h>

#include <string_view>

#include "editor/menu_instance.h"
#include "editor/value_entry.h"
#include "files/handling_library.h"
#include "handling/handling_access.h"
#include "memory/vehicle_natives.h"

namespace {

const Tessel::Details kUnavailableDetails = {"Only available while in a vehicle."};

// A null from either lookup ends as an empty subtitle, because a std::string must not be built
// from a null pointer.
std::string VehicleDisplayName(std::int32_t vehicle) {
    const char* label = Natives::VehicleDisplayNameLabel(Natives::EntityModel(vehicle));
    const char* text = label != nullptr ? Natives::LabelText(label) : nullptr;
    return text != nullptr ? text : "";
}

}  // namespace

void UpdateLoadMenu() {
    Tessel::Menu& menu = GetMenu();
    menu.Title("Load Handling");

    const std::int32_t ped = Natives::PlayerPed(Natives::LocalPlayer());
    const std::int32_t vehicle = Natives::VehiclePedIsIn(ped, false);
    if (!Natives::EntityExists(vehicle)) {
        menu.Subtitle("Unavailable");
        menu.Option("Unavailable", kUnavailableDetails);
        return;
    }
    menu.Subtitle(VehicleDisplayName(vehicle));

    for (const VARN::CHandlingDataItem& item : HandlingLibrary()) {
        const Tessel::Result result = menu.Option(item.Name);
        if (result.Accepted) {
            // The vehicle's own record, whatever the edit menu is set to edit.
            SetHandling(vehicle, item);
            Notify(fmt::format("Applied {} handling", item.Name));
        }
        // Formatting waits for the highlight, so a frame builds these five strings for one item
        // and not for the whole library.
        if (result.Highlighted) {
            menu.OptionPlusPanel(LoadMenuOverview(item), "Handling overview");
        }
    }
}

std::vector<std::string> LoadMenuOverview(const VARN::CHandlingDataItem& item) {
    // The game's own gauge factors, in single precision as it computes them.
    const float kph = item.fInitialDriveMaxFlatVel * 1.3333334f;
    // Derived from kph, so both figures follow the one stored value: 60 gives 80.00 kph and 49.71
    // mph.
    const float mph = kph * 0.6213712f;
    return {
        fmt::format("File: {}", item.FileName),
        // Only what the panel can show: a description of a megabyte would be copied every frame.
        fmt::format("Description: {}", std::string_view(item.Description).substr(0, Tessel::kMostShownTextBytes + 1)),
        fmt::format("Top speed: {:.2f} kph / {:.2f} mph", kph, mph),
        fmt::format("Drive bias (front): {:.2f}", item.fDriveBiasFront),
        fmt::format("Traction: max {:.2f}, min {:.2f}", item.fTractionCurveMax, item.fTractionCurveMin),
    };
}
