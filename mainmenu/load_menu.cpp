#include "mainmenu/load_menu.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>

#include "mainmenu/autoload_apply.h"
#include "mainmenu/compare_menu.h"
#include "mainmenu/load_menu_marks.h"
#include "editor/edit_menu.h"
#include "editor/flag_table_natives.h"
#include "editor/menu_instance.h"
#include "menu/menu.h"
#include "menu/text_search.h"
#include "prompt/value_entry.h"
#include "files/handling_fields.h"
#include "files/handling_library.h"
#include "handling/handling_schema.h"
#include "memory/current_handling.h"
#include "memory/handling_access.h"
#include "memory/handling_changes.h"
#include "memory/vehicle_natives.h"
#include "memory/vehicle_offsets.h"
#include "script/joaat.h"
#include "script/log.h"
#include "script/version.h"

namespace {

const Tessel::Details kSearchDetails = {"Type a text: only entries whose handling name, file name or description holds it",
                                        "are listed. An empty text lists them all."};

constexpr const char* kSearchLabel = "Search";
constexpr const char* kEmptyLibraryLabel = "No handling files yet";

// The frontend's left shoulder: Q on a keyboard, LB on a pad.
constexpr std::int32_t kCompareControl = 205;

// What `item` sets of the fields of `record`, the vehicle's own.
HandlingFields::FieldTally TallyOnVehicle(const VARN::CHandlingDataItem& item, const VARN::CHandlingData& record) {
    std::int32_t types[16];
    std::size_t count = 0;
    std::size_t advancedEntries = 0;
    for (std::size_t i = 0; i < record.SubHandlingEntries() && count < std::size(types); ++i) {
        const VARN::CBaseSubHandlingData* sub = record.GetSubHandling(i);
        if (sub == nullptr) {
            continue;
        }
        types[count] = VARN::GetHandlingType(sub);
        if (types[count] == VARN::HANDLING_TYPE_CAR) {
            const auto* car = static_cast<const VARN::CCarHandlingData*>(sub);
            advancedEntries = car->AdvancedData != nullptr ? car->AdvancedDataEntries() : 0;
        }
        ++count;
    }
    return HandlingFields::TallyFieldsFor(item, std::span<const std::int32_t>(types, count), advancedEntries);
}

std::string VehicleDisplayName(std::int32_t vehicle) { return ModelDisplayName(Natives::EntityModel(vehicle)); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A typed text over the entries: their names and, once per shared text, their descriptions.
class Search {
public:
    explicit Search(std::string_view search) : text_(search) {}

    bool Empty() const { return text_.Empty(); }

    // `described` keeps what the descriptions already looked at gave, by text: the definitions of
    // one file share theirs, and it is looked at once.
    bool Matches(const VARN::CHandlingDataItem& item, std::unordered_map<const void*, bool>* described) {
        if (text_.In(item.Name) || text_.In(item.FileName)) {
            return true;
        }
        const void* identity = item.Description.Identity();
        if (described == nullptr || identity == nullptr) {
            return text_.InFolded(item.Description.Folded());
        }
        const auto [at, added] = described->try_emplace(identity, false);
        if (added) {
            at->second = text_.InFolded(item.Description.Folded());
        }
        return at->second;
    }

private:
    Tessel::TextSearch text_;
};

// What the menu derives from the library and keeps between frames: the rows of the list, made
// again when the library, the search or the vehicle's record changes, and the highlighted
// entry's difference from the vehicle, counted again when the highlight or the record moves.
struct LoadMenuState {
    std::string search;
    std::string searchLabel = kSearchLabel;  // "Search", or "Search: TEXT" while a text is in use
    // The library sorted, and what it was sorted for: sorting 32,000 entries is a frame's worth,
    // and every opening of the menu scans the library anew without changing it.
    std::vector<std::size_t> order;
    std::uint64_t orderContent = ~std::uint64_t{0};
    std::uint64_t orderGeneration = ~std::uint64_t{0};
    const void* orderData = nullptr;
    std::size_t orderSize = ~std::size_t{0};
    std::uint64_t generation = ~std::uint64_t{0};
    const void* libraryData = nullptr;
    std::size_t librarySize = 0;
    std::string rowsSearch;
    std::uint32_t ownNameHash = 0;
    std::vector<std::size_t> rows;
    std::size_t ownCount = 0;
    std::vector<std::string> ownLabels;  // the marked labels of the first ownCount rows
    // The labels of the other rows whose names are too long to show whole, by row.
    std::unordered_map<std::size_t, std::string> cutLabels;

    // The difference count and what it was counted for.
    std::optional<std::size_t> differing;
    std::uint64_t differingGeneration = ~std::uint64_t{0};
    std::size_t differingEntry = 0;
    std::int32_t differingVehicle = 0;
    const void* differingRecord = nullptr;
    std::uint64_t differingValues = 0;  // the record's values it was counted against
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
    // Edits, a restore, a put-back and the automatic apply all change the record under the menu.
    const std::uint64_t values = HandlingValuesFingerprint(*record);
    if (state.differingGeneration != HandlingLibraryGeneration() || state.differingEntry != entry ||
        state.differingVehicle != vehicle || state.differingRecord != record || !state.differing ||
        state.differingValues != values) {
        // The rows Compare lists, so that the count and the rows always agree.
        static FileComparison comparison;
        comparison.Compare(*record, HandlingLibrary()[entry]);
        state.differing = comparison.Rows().size();
        state.differingGeneration = HandlingLibraryGeneration();
        state.differingEntry = entry;
        state.differingVehicle = vehicle;
        state.differingRecord = record;
        state.differingValues = values;
    }
    return state.differing;
}

}  // namespace

bool LoadMenuMatches(const VARN::CHandlingDataItem& item, std::string_view search) {
    return Search(search).Matches(item, nullptr);
}

std::vector<std::size_t> LoadMenuOrder(const std::vector<VARN::CHandlingDataItem>& library) {
    // One key per entry, laid end to end in one buffer: the folded name, the folded file name and
    // the file name as it is, each ended by a zero byte (no name or file name holds one), so that
    // comparing keys byte by byte orders by name, then file, and files whose names differ only in
    // case (a case-sensitive file system) stay apart. The sort then reads contiguous memory
    // instead of 32,000 items scattered over the heap.
    std::string keys;
    std::vector<std::size_t> ends(library.size());
    const auto append = [&](const std::string& text, bool fold) {
        for (const char c : text) {
            keys += fold ? Lower(c) : c;
        }
        keys += '\0';
    };
    for (std::size_t i = 0; i < library.size(); ++i) {
        append(library[i].Name, true);
        append(library[i].FileName, true);
        append(library[i].FileName, false);
        ends[i] = keys.size();
    }
    std::vector<std::pair<std::string_view, std::size_t>> sorted(library.size());
    for (std::size_t i = 0; i < library.size(); ++i) {
        const std::size_t begin = i == 0 ? 0 : ends[i - 1];
        sorted[i] = {std::string_view(keys).substr(begin, ends[i] - begin), i};
    }
    // Stable: the items of one file keep the file's order, which is their place in it.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::size_t> order(library.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = sorted[i].second;
    }
    return order;
}

std::vector<std::size_t> LoadMenuRows(const std::vector<VARN::CHandlingDataItem>& library, std::string_view search,
                                      std::uint32_t ownNameHash, std::size_t& ownCount) {
    return LoadMenuRows(library, LoadMenuOrder(library), search, ownNameHash, ownCount);
}

std::vector<std::size_t> LoadMenuRows(const std::vector<VARN::CHandlingDataItem>& library,
                                      const std::vector<std::size_t>& order, std::string_view search,
                                      std::uint32_t ownNameHash, std::size_t& ownCount) {
    std::vector<std::size_t> own;
    std::vector<std::size_t> others;
    Search matcher(search);
    std::unordered_map<const void*, bool> described;
    for (const std::size_t i : order) {
        if (i >= library.size()) {
            continue;
        }
        if (!matcher.Empty() && !matcher.Matches(library[i], &described)) {
            continue;
        }
        (ownNameHash != 0 && Joaat(library[i].Name) == ownNameHash ? own : others).push_back(i);
    }
    ownCount = own.size();
    own.insert(own.end(), others.begin(), others.end());
    return own;
}

std::string LoadMenuRowLabel(const VARN::CHandlingDataItem& item, bool own) {
    return own ? fmt::format("{} (this vehicle)", VARN::ShownHandlingName(item.Name)) : VARN::ShownHandlingName(item.Name);
}

void ForgetLoadMenu() {
    State() = LoadMenuState{};
    ForgetCompareMenu();
}

void UpdateLoadMenu() {
    Tessel::Menu& menu = GetMenu();
    menu.Title("Load Handling");
    ShowMarkButton(menu);
    menu.LegendButton(kCompareControl, "Compare");

    const std::int32_t ped = Natives::PlayerPed(Natives::LocalPlayer());
    const std::int32_t vehicle = Natives::VehiclePedIsIn(ped, false);
    if (!Natives::EntityExists(vehicle)) {
        menu.Subtitle("Unavailable");
        menu.Option("Unavailable", UnavailableDetails());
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
        // A new storage without a scan is a list filled in place; a scan that kept every file
        // keeps the order.
        const bool filledInPlace =
            state.orderData != library.data() && state.orderGeneration == HandlingLibraryGeneration();
        if (state.orderContent != HandlingLibraryContentGeneration() || state.orderSize != library.size() ||
            filledInPlace) {
            state.order = LoadMenuOrder(library);
            state.orderContent = HandlingLibraryContentGeneration();
        }
        state.orderGeneration = HandlingLibraryGeneration();
        state.orderData = library.data();
        state.orderSize = library.size();
        state.rows = LoadMenuRows(library, state.order, state.search, ownNameHash, state.ownCount);
        state.ownLabels.clear();
        for (std::size_t row = 0; row < state.ownCount; ++row) {
            state.ownLabels.push_back(LoadMenuRowLabel(library[state.rows[row]], true));
        }
        // Only names too long to show have a label of their own; the others show as they are.
        state.cutLabels.clear();
        for (std::size_t row = state.ownCount; row < state.rows.size(); ++row) {
            if (const VARN::CHandlingDataItem& item = library[state.rows[row]]; item.Name.size() > VARN::kMostShownNameBytes) {
                state.cutLabels.emplace(row, LoadMenuRowLabel(item, false));
            }
        }
        state.generation = HandlingLibraryGeneration();
        state.libraryData = library.data();
        state.librarySize = library.size();
        state.rowsSearch = state.search;
        state.ownNameHash = ownNameHash;
    }

    const std::uint32_t model = Natives::EntityModel(vehicle);
    const bool markPressed = MarkKeyPressed();
    // Asked every frame, as the mark's key is: a press is seen only by the frame it falls in.
    const bool comparePressed = Natives::ControlPressedThisFrame(kCompareControl);
    const VARN::CHandlingDataItem* marked = MarkedEntryFor(model);

    if (state.search.empty()) {
        menu.Subtitle(VehicleDisplayName(vehicle));
    } else {
        // The vehicle stays named; the count is of the rows the search lists.
        menu.Subtitle(fmt::format("{}: {} of {}", VehicleDisplayName(vehicle), state.rows.size(), library.size()));
    }

    if (menu.Option(state.searchLabel, kSearchDetails).Accepted) {
        // The list is made again on the next frame, for the new text. A cancelled keyboard
        // leaves the filter as it was.
        if (const std::optional<std::string> typed = PromptTextOrCancel(state.search, kSearchLabel)) {
            state.search = *typed;
            state.searchLabel = state.search.empty() ? kSearchLabel : fmt::format("{}: {}", kSearchLabel, state.search);
            if (state.search.empty()) {
                Notify("Search cleared");
            }
        }
        return;
    }

    if (library.empty()) {
        // An empty list would leave a newcomer guessing where the files go.
        // Made once per scan, so that a steady frame allocates nothing.
        static Tessel::Details whereFilesGo(1);
        static std::uint64_t madeFor = ~std::uint64_t{0};
        if (madeFor != HandlingLibraryGeneration()) {
            whereFilesGo[0] = fmt::format(
                "Put handling files (.xml or .meta) into {}; the menu lists them the next time it opens.",
                HandlingLibraryFolder());
            madeFor = HandlingLibraryGeneration();
        }
        menu.Option(kEmptyLibraryLabel, whereFilesGo);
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
        const auto cut = own ? state.cutLabels.end() : state.cutLabels.find(row);
        const std::string& label = own ? state.ownLabels[row] : cut != state.cutLabels.end() ? cut->second : item.Name;
        const Tessel::Result result = menu.Option(LoadRowLabel(item, label, marked));
        if (result.Accepted && !RefusedInEnhancedEdition()) {
            // The vehicle's own record, whatever the edit menu is set to edit.
            std::vector<std::string> skipped;
            if (record != nullptr && TallyOnVehicle(item, *record).set == 0) {
                // "Applied" would claim a change that never happened.
                Notify(fmt::format("{} sets no field of this vehicle; nothing changed", item.Name));
            } else if (SetHandling(vehicle, item, &skipped, {}, SettleUnchangedFields)) {
                // SettleUnchangedFields: a value the file writes again as the game had it leaves
                // the game's own word.
                NoteHandlingApplied(vehicle, item);
                Notify(WithSkippedParts(fmt::format("Applied {} handling", VARN::ShownHandlingName(item.Name)), skipped));
            } else {
                Notify(fmt::format("Couldn't apply {} handling: the vehicle's handling was not found",
                                   VARN::ShownHandlingName(item.Name)));
            }
            state.differing.reset();
        }
        if (result.Highlighted && comparePressed) {
            if (IsEnhancedEdition(CachedGameVersion())) {
                Notify("Not available in the game's Enhanced edition.");
            } else {
                OpenCompareMenu(item);
                return;
            }
        }
        if (result.Highlighted) {
            if (markPressed) {
                ToggleMark(item, model);
                state.differing.reset();
            }
            std::vector<std::string> overview =
                LoadMenuOverview(item, HandlingLibraryPlace(entry), Differing(state, entry, vehicle, record),
                                 record != nullptr ? std::optional(TallyOnVehicle(item, *record)) : std::nullopt);
            AddMarkedModelsLine(overview, item);
            menu.OptionPlusPanel(overview, "Handling overview");
        }
    }
    menu.SkipOptions(static_cast<std::int32_t>(rowCount - std::max(first, end)));
    MarkWithoutEntryRow(menu, model, markPressed);
}

TopSpeedEstimate TopSpeedRuleOfThumb(float initialDriveMaxFlatVel) {
    // The game's own gauge factors, in single precision as it computes them.
    const float kph = initialDriveMaxFlatVel * 1.3333334f;
    return {kph, kph * Units::kMphPerKmh};
}

std::vector<std::string> LoadMenuOverview(const VARN::CHandlingDataItem& item) {
    return LoadMenuOverview(item, LibraryPlace{}, std::nullopt);
}

std::vector<std::string> LoadMenuOverview(const VARN::CHandlingDataItem& item, const LibraryPlace& place,
                                          std::optional<std::size_t> differing,
                                          std::optional<HandlingFields::FieldTally> onVehicle) {
    using HandlingSchema::Field;
    const auto value = [&](const Field& field) {
        return HandlingSchema::ItemValue(field, static_cast<const VARN::CHandlingData*>(&item));
    };
    const auto [kph, mph] = TopSpeedRuleOfThumb(value(HandlingSchema::kTopSpeed));
    std::vector<std::string> lines = {
        place.count > 1 ? fmt::format("File: {} (item {} of {})", item.FileName, place.index, place.count)
                        : fmt::format("File: {}", item.FileName),
        // Only what the panel can show: a description of a megabyte would be copied every frame.
        fmt::format("Description: {}", std::string_view(item.Description).substr(0, Tessel::kMostShownTextBytes + 1)),
    };
    // A file that leaves a field out says so rather than showing a 0 it would never apply.
    const auto held = [&](const Field& field) { return HandlingFields::HoldsMainField(item, field); };
    const auto shown = [&](const Field& field) {
        return held(field) ? fmt::format("{:.2f}", value(field)) : std::string("not set");
    };
    lines.push_back(held(HandlingSchema::kTopSpeed) ? fmt::format("Top speed: {:.2f} kph / {:.2f} mph", kph, mph)
                                                    : std::string("Top speed: not set"));
    lines.push_back("Drive bias (front): " + shown(HandlingSchema::kDriveBias));
    lines.push_back(fmt::format("Traction: max {}, min {}", shown(HandlingSchema::kTractionCurveMax),
                                shown(HandlingSchema::kTractionCurveMin)));
    if (onVehicle) {
        if (onVehicle->set < onVehicle->total) {
            lines.push_back(fmt::format("Sets {} of {} fields", onVehicle->set, onVehicle->total));
        }
    } else if (!HandlingFields::SetsEveryField(item)) {
        const HandlingFields::FieldTally tally = HandlingFields::TallyFields(item);
        lines.push_back(fmt::format("Sets {} of {} fields", tally.set, tally.total));
    }
    if (!item.UnreadFields.empty()) {
        std::string names;
        for (const std::string& name : item.UnreadFields) {
            names += names.empty() ? name : ", " + name;
        }
        lines.push_back(fmt::format("Could not be read (the vehicle keeps its own): {}", names));
    }
    if (place.problems) {
        // Logged once, when the file was read: the log holds the details.
        const std::string log = Logger::File();
        lines.push_back(fmt::format("The file had problems when read: see {}", log.substr(log.find_last_of("/\\") + 1)));
    }
    if (differing) {
        lines.push_back(fmt::format("Differs from this vehicle in {} field{}", *differing, *differing == 1 ? "" : "s"));
    }
    return lines;
}
