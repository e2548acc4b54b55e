#include "mainmenu/compare_menu.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "editor/edit_menu.h"
#include "editor/field_tables.h"
#include "editor/menu_instance.h"
#include "handling/handling_history.h"
#include "memory/handling_access.h"
#include "memory/handling_changes.h"
#include "memory/vehicle_natives.h"
#include "memory/vehicle_offsets.h"
#include "prompt/value_entry.h"
#include "script/log.h"
#include "script/log_safe.h"
#include "script/version.h"

namespace {

// The file the menu compares, copied when it opened (a rescan may replace the library under
// it), and the rows made for the record's values they were made for.
struct CompareState {
    VARN::CHandlingDataItem item;
    bool open = false;
    FileComparison comparison;
    const VARN::CHandlingData* record = nullptr;
    std::uint64_t values = 0;
    bool compared = false;
};

CompareState& State() {
    static CompareState state;
    return state;
}

}  // namespace

void FileComparison::Compare(const VARN::CHandlingData& record, const VARN::CHandlingDataItem& item) {
    applied_.TakeAsIs(record);
    // The apply's own code on the copies: whatever it writes, skips or matches is what counts.
    WriteHandlingRecord(applied_.Record(), item, nullptr);
    // Listed as changes of the record from the copy: the fields where the two differ.
    ListChanges(record, applied_, rows_);
    // A converted field the file holds at the vehicle's own shown value lands a last bit away
    // from the game's word (180 km/h is not 50 m/s): the same value, which the player would not
    // see change.
    std::erase_if(rows_, [&](const FieldChange& row) {
        return row.where == FieldChange::Where::Main &&
               !MainFieldDiffers(applied_.Record(), &record, MainFields()[row.row]);
    });
}

void FileComparison::Describe(const VARN::CHandlingData& record, const FieldChange& row, std::string& label,
                              std::string& value) const {
    DescribeChange(record, applied_, row, label, value, true);
}

void FileComparison::ApplyField(VARN::CHandlingData& record, const FieldChange& row, std::int32_t vehicle) const {
    PutBack(record, applied_, row, vehicle);
}

void OpenCompareMenu(const VARN::CHandlingDataItem& item) {
    CompareState& state = State();
    state.item = item;
    state.open = true;
    state.compared = false;
    GetMenu().EnterMenu(kCompareMenuName);
}

void ForgetCompareMenu() { State() = CompareState{}; }

void UpdateCompareMenu() {
    Tessel::Menu& menu = GetMenu();
    // Kept, not made from the literal every frame: a steady frame allocates nothing.
    static const std::string kTitle = "Compare with this vehicle";
    menu.Title(kTitle);
    CompareState& state = State();
    const std::int32_t vehicle = Natives::VehiclePedIsIn(Natives::PlayerPed(Natives::LocalPlayer()), false);
    VARN::CHandlingData* record = Natives::EntityExists(vehicle) ? GetHandlingPtr(vehicle) : nullptr;
    if (record == nullptr || !state.open) {
        menu.Subtitle("Unavailable");
        menu.Option("Unavailable", UnavailableDetails());
        return;
    }
    menu.Subtitle(state.item.Name);
    // Compared again whenever the record's values move: an edit, an undo, a field applied here.
    const std::uint64_t values = HandlingValuesFingerprint(*record);
    if (!state.compared || state.record != record || state.values != values) {
        state.comparison.Compare(*record, state.item);
        state.record = record;
        state.values = values;
        state.compared = true;
    }
    const std::vector<FieldChange>& rows = state.comparison.Rows();
    if (rows.empty()) {
        static Tessel::Details nothing(1);
        nothing[0].assign("Applying ");
        nothing[0] += state.item.Name;
        nothing[0] += " changes nothing on this vehicle";
        menu.Option(nothing[0], nothing);
        return;
    }
    static std::string label;
    static std::string value;
    static const Tessel::Details kDetails = {"VEHICLE -> FILE. Select to apply this field alone from the file."};
    const auto count = static_cast<std::int32_t>(rows.size());
    const std::int32_t first = std::min(count, std::max(0, menu.FirstShownOption() - 1));
    const std::int32_t end = std::min(count, std::max(0, menu.LastShownOption()));
    menu.SkipOptions(first);
    for (std::int32_t row = first; row < end; ++row) {
        const FieldChange& change = rows[static_cast<std::size_t>(row)];
        state.comparison.Describe(*record, change, label, value);
        if (menu.TextOption(label, value, kDetails).Accepted) {
            const std::string step = fmt::format("Applied {} of {}", label, state.item.Name);
            HandlingHistory::Begin(Natives::EntityModel(vehicle), {record, nullptr});
            state.comparison.ApplyField(*record, change, vehicle);
            HandlingHistory::Commit(step);
            Logger::Write(LogLevel::Info, "[Compare] " + LogSafe(step));
            Notify(step);
            // The rows are made again on the next frame, without this one.
            menu.SkipOptions(count - row - 1);
            return;
        }
    }
    menu.SkipOptions(count - std::max(first, end));
}
