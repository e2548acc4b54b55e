#include "mainmenu/load_menu.h"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include "mainmenu/autoload_apply.h"
#include "mainmenu/load_menu_marks.h"
#include "editor/menu_instance.h"
#include "prompt/value_entry.h"
#include "files/handling_diff.h"
#include "memory/handling_access.h"
#include "memory/vehicle_natives.h"
#include "memory/vehicle_offsets.h"
#include "script/joaat.h"

namespace {

const Tessel::Details kUnavailableDetails = {"Only available while in a vehicle."};
const Tessel::Details kSearchDetails = {"Type a text: only entries whose handling name, file name or description holds it",
                                        "are listed. An empty text lists them all."};

std::string VehicleDisplayName(std::int32_t vehicle) {
    const char* label = Natives::VehicleDisplayNameLabel(Natives::EntityModel(vehicle));
    const char* text = label != nullptr ? Natives::LabelText(label) : nullptr;
    return text != nullptr ? text : "";
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool Contains(std::string_view text, std::string_view lowerNeedle) {
    if (lowerNeedle.size() > text.size()) {
        return false;
    }
    for (std::size_t at = 0; at + lowerNeedle.size() <= text.size(); ++at) {
        std::size_t i = 0;
        while (i < lowerNeedle.size() && Lower(text[at + i]) == lowerNeedle[i]) {
            ++i;
        }
        if (i == lowerNeedle.size()) {
            return true;
        }
    }
    return false;
}

// What the menu derives from the library and keeps between frames: the rows of the list, made
// again when the library, the search or the vehicle's record changes, and the highlighted
// entry's difference from the vehicle, counted again when the highlight or the record moves.
struct LoadMenuState {
    std::string search;
    std::uint64_t generation = ~std::uint64_t{0};
    const void* libraryData = nullptr;
    std::size_t librarySize = 0;
    std::string rowsSearch;
    std::uint32_t ownNameHash = 0;
    std::vector<std::size_t> rows;
    std::size_t ownCount = 0;
    std::vector<std::string> ownLabels;  // the marked labels of the first ownCount rows

    // The difference count and what it was counted for.
    std::optional<std::size_t> differing;
    std::uint64_t differingGeneration = ~std::uint64_t{0};
    std::size_t differingEntry = 0;
    std::int32_t differingVehicle = 0;
    const void* differingRecord = nullptr;
};

LoadMenuState& State() {
    static LoadMenuState state;
    return state;
}

// Counts how far the entry is from the vehicle's handling, once per entry highlighted.
std::optional<std::size_t> Differing(LoadMenuState& state, std::size_t entry, std::int32_t vehicle,
                                     const VARN::CHandlingData* record) {
    if (record == nullptr) {
        return std::nullopt;
    }
    if (state.differingGeneration != HandlingLibraryGeneration() || state.differingEntry != entry ||
        state.differingVehicle != vehicle || state.differingRecord != record || !state.differing) {
        state.differing = HandlingDiff::CountDifferences(HandlingLibrary()[entry], GetHandling(vehicle));
        state.differingGeneration = HandlingLibraryGeneration();
        state.differingEntry = entry;
        state.differingVehicle = vehicle;
        state.differingRecord = record;
    }
    return state.differing;
}

}  // namespace

bool LoadMenuMatches(const VARN::CHandlingDataItem& item, std::string_view search) {
    std::string needle(search);
    for (char& c : needle) {
        c = Lower(c);
    }
    return Contains(item.Name, needle) || Contains(item.FileName, needle) || Contains(item.Description, needle);
}

std::vector<std::size_t> LoadMenuRows(const std::vector<VARN::CHandlingDataItem>& library, std::string_view search,
                                      std::uint32_t ownNameHash, std::size_t& ownCount) {
    std::vector<std::size_t> own;
    std::vector<std::size_t> others;
    for (std::size_t i = 0; i < library.size(); ++i) {
        if (!search.empty() && !LoadMenuMatches(library[i], search)) {
            continue;
        }
        (ownNameHash != 0 && Joaat(library[i].Name) == ownNameHash ? own : others).push_back(i);
    }
    ownCount = own.size();
    own.insert(own.end(), others.begin(), others.end());
    return own;
}

std::string LoadMenuRowLabel(const VARN::CHandlingDataItem& item, bool own) {
    return own ? fmt::format("{} (this vehicle)", item.Name) : item.Name;
}

void UpdateLoadMenu() {
    Tessel::Menu& menu = GetMenu();
    menu.Title("Load Handling");
    ShowMarkButton(menu);

    const std::int32_t ped = Natives::PlayerPed(Natives::LocalPlayer());
    const std::int32_t vehicle = Natives::VehiclePedIsIn(ped, false);
    if (!Natives::EntityExists(vehicle)) {
        menu.Subtitle("Unavailable");
        menu.Option("Unavailable", kUnavailableDetails);
        return;
    }

    LoadMenuState& state = State();
    const std::vector<VARN::CHandlingDataItem>& library = HandlingLibrary();
    const VARN::CHandlingData* record = GetHandlingPtr(vehicle);
    const std::uint32_t ownNameHash = record != nullptr ? record->handlingName : 0;
    // The library's storage and size too: a list filled in place (as tests and benchmarks do)
    // must not show rows derived from what it held before.
    if (state.generation != HandlingLibraryGeneration() || state.rowsSearch != state.search ||
        state.ownNameHash != ownNameHash || state.libraryData != library.data() ||
        state.librarySize != library.size()) {
        state.rows = LoadMenuRows(library, state.search, ownNameHash, state.ownCount);
        state.ownLabels.clear();
        for (std::size_t row = 0; row < state.ownCount; ++row) {
            state.ownLabels.push_back(LoadMenuRowLabel(library[state.rows[row]], true));
        }
        state.generation = HandlingLibraryGeneration();
        state.libraryData = library.data();
        state.librarySize = library.size();
        state.rowsSearch = state.search;
        state.ownNameHash = ownNameHash;
    }

    const std::uint32_t model = Natives::EntityModel(vehicle);
    const bool markPressed = MarkKeyPressed();
    const VARN::CHandlingDataItem* marked = MarkedEntryFor(model);

    if (state.search.empty()) {
        menu.Subtitle(VehicleDisplayName(vehicle));
    } else {
        menu.Subtitle(fmt::format("{} of {}", state.rows.size(), library.size()));
    }

    if (menu.Option("Search", kSearchDetails).Accepted) {
        // The list is made again on the next frame, for the new text.
        state.search = PromptText(state.search);
        return;
    }

    // Entry row r is option r + 2, below "Search"; only the rows that can show are called.
    const std::size_t rowCount = state.rows.size();
    const std::size_t first = std::min<std::size_t>(rowCount, static_cast<std::size_t>(std::max(0, menu.FirstShownOption() - 2)));
    const std::size_t end = std::min<std::size_t>(rowCount, static_cast<std::size_t>(std::max(0, menu.LastShownOption() - 1)));
    menu.SkipOptions(static_cast<std::int32_t>(first));
    for (std::size_t row = first; row < end; ++row) {
        const std::size_t entry = state.rows[row];
        if (entry >= library.size()) {
            break;  // the library changed under a frame already begun
        }
        const VARN::CHandlingDataItem& item = library[entry];
        const bool own = row < state.ownCount;
        const std::string& label = own ? state.ownLabels[row] : item.Name;
        const Tessel::Result result = menu.Option(LoadRowLabel(item, label, marked));
        if (result.Accepted) {
            // The vehicle's own record, whatever the edit menu is set to edit.
            if (SetHandling(vehicle, item)) {
                NoteHandlingApplied(vehicle, item);
                Notify(fmt::format("Applied {} handling", item.Name));
            } else {
                Notify(fmt::format("Couldn't apply {} handling: the vehicle's handling was not found", item.Name));
            }
            state.differing.reset();
        }
        if (result.Highlighted) {
            if (markPressed) {
                ToggleMark(item, model);
            }
            std::vector<std::string> overview =
                LoadMenuOverview(item, HandlingLibraryPlace(entry), Differing(state, entry, vehicle, record));
            AddMarkedModelsLine(overview, item);
            menu.OptionPlusPanel(overview, "Handling overview");
        }
    }
    menu.SkipOptions(static_cast<std::int32_t>(rowCount - std::max(first, end)));
}

std::vector<std::string> LoadMenuOverview(const VARN::CHandlingDataItem& item) {
    return LoadMenuOverview(item, LibraryPlace{}, std::nullopt);
}

std::vector<std::string> LoadMenuOverview(const VARN::CHandlingDataItem& item, const LibraryPlace& place,
                                          std::optional<std::size_t> differing) {
    // The game's own gauge factors, in single precision as it computes them.
    const float kph = item.fInitialDriveMaxFlatVel * 1.3333334f;
    const float mph = kph * 0.6213712f;
    std::vector<std::string> lines = {
        place.count > 1 ? fmt::format("File: {} (item {} of {})", item.FileName, place.index, place.count)
                        : fmt::format("File: {}", item.FileName),
        // Only what the panel can show: a description of a megabyte would be copied every frame.
        fmt::format("Description: {}", std::string_view(item.Description).substr(0, Tessel::kMostShownTextBytes + 1)),
        fmt::format("Top speed: {:.2f} kph / {:.2f} mph", kph, mph),
        fmt::format("Drive bias (front): {:.2f}", item.fDriveBiasFront),
        fmt::format("Traction: max {:.2f}, min {:.2f}", item.fTractionCurveMax, item.fTractionCurveMin),
    };
    if (!item.UnreadFields.empty()) {
        std::string names;
        for (const std::string& name : item.UnreadFields) {
            names += names.empty() ? name : ", " + name;
        }
        lines.push_back(fmt::format("Could not be read (the vehicle keeps its own): {}", names));
    }
    if (differing) {
        lines.push_back(fmt::format("Differs from this vehicle in {} field{}", *differing, *differing == 1 ? "" : "s"));
    }
    return lines;
}
