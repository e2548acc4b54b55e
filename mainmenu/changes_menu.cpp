/*
 * Finds where a handling record differs from a copy of it and turns each difference into a menu
 * row that can be written back alone. ListChanges stores positions, not values; DescribeChange and
 * PutBack look a position up again, so they need the same record and copy the list was made from.
 * That copy need not hold the game's own values: the compare menu passes one with a file applied.
 * ReplacedChanges uses the same lists to count edits that a write replaced. UpdateChangesMenu
 * rebuilds its lists every frame and writes back at most one row per frame.
 */
#include "mainmenu/changes_menu.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>
#include <string_view>

#include <fmt/format.h>

#include "editor/edit_menu.h"
#include "editor/field_tables.h"
#include "editor/menu_instance.h"
#include "files/field_values.h"
#include "handling/handling_history.h"
#include "handling/handling_schema.h"
#include "memory/current_handling.h"
#include "memory/vehicle_natives.h"
#include "memory/vehicle_offsets.h"
#include "prompt/value_entry.h"
#include "script/log.h"
#include "script/log_safe.h"

using namespace VARN;

namespace {

using HandlingSchema::Field;

// The advanced-data entry's three words, in the order its rows list them.
constexpr const Field& kEntrySlot = HandlingSchema::kAdvanced[0];
constexpr const Field& kEntryIndex = HandlingSchema::kAdvanced[1];
constexpr const Field& kEntryValue = HandlingSchema::kAdvanced[2];
constexpr const Field& kAiClass = HandlingSchema::kAiClass;

const std::uint8_t* Bytes(const void* p) { return static_cast<const std::uint8_t*>(p); }
std::uint8_t* Bytes(void* p) { return static_cast<std::uint8_t*>(p); }

// Compares stored bytes, not numbers, so 0.0 and -0.0 count as different. Both pointers must be
// valid for `offset + size` bytes.
bool Differs(const void* now, const void* was, std::uint32_t offset, std::size_t size) {
    return std::memcmp(Bytes(now) + offset, Bytes(was) + offset, size) != 0;
}


const CBaseSubHandlingData* SubAt(const CHandlingData& record, std::size_t index) { return record.GetSubHandling(index); }

// The advanced-data entries both the record and its copy have.
std::size_t SharedEntries(const CCarHandlingData& now, const CCarHandlingData& was) {
    // The smaller count keeps an index valid on both sides: with 6 entries now and 4 in the copy,
    // entries 4 and 5 are not compared.
    return std::min(now.AdvancedDataEntries(), was.AdvancedDataEntries());
}

// Appends rather than assigns, so that the caller can build "A -> B" in one string. The
// const_casts only satisfy the readers' parameter types; nothing is written here.
void AppendMainValue(std::string& out, const CHandlingData& record, const MainField& field) {
    switch (field.form) {
    case MainForm::Direct:
    case MainForm::PercentSubmerged:
    case MainForm::CentreOfMass: fmt::format_to(std::back_inserter(out), "{}", FloatAt(const_cast<CHandlingData*>(&record), field.offset)); break;
    // Gears are read as a single byte; reading a whole word here would take in the bytes beside
    // it.
    case MainForm::Gears: fmt::format_to(std::back_inserter(out), "{}", static_cast<unsigned>(*(reinterpret_cast<const std::uint8_t*>(&record) + field.offset))); break;
    case MainForm::Int: fmt::format_to(std::back_inserter(out), "{}", IntAt(const_cast<CHandlingData*>(&record), field.offset)); break;
    // Upper-case hex without a prefix: a stored 255 shows as "FF".
    case MainForm::Flags: fmt::format_to(std::back_inserter(out), "{:X}", WordAt(const_cast<CHandlingData*>(&record), field.offset)); break;
    // The remaining forms are shown through ShownValue, not as the stored word.
    default: fmt::format_to(std::back_inserter(out), "{}", ShownValue(record, field)); break;
    }
}

// Only integers are read raw here; the other forms go through ShownSubValue. Words without a field
// row do not come here: DescribeInOrder prints them as hex.
void AppendSubValue(std::string& out, const void* sub, const SubField& field) {
    if (field.form == SubForm::Int) {
        fmt::format_to(std::back_inserter(out), "{}", IntAt(const_cast<void*>(sub), field.offset));
    } else {
        fmt::format_to(std::back_inserter(out), "{}", ShownSubValue(sub, field));
    }
}

// The sub-handling field listed as a SubWord at `offset`, or null.
const Field* OtherAt(const SubMenu& menu, std::uint32_t offset) {
    for (const Field* field : menu.others) {
        if (field->offset == offset) {
            return field;
        }
    }
    return nullptr;
}

}  // namespace

// The order of the pushes is the order of the menu rows. Rows hold indices and offsets only, so a
// list goes stale as soon as the record gets other sub-handling records.
void ListChanges(const CHandlingData& record, const OriginalHandlingCopy& original, std::vector<FieldChange>& out,
                 const CHandlingData* listedBefore) {
    out.clear();
    // A sub-handling record the record listed before has too was listed with it.
    const auto listedAlready = [listedBefore](const CBaseSubHandlingData* sub) {
        if (listedBefore == nullptr) {
            return false;
        }
        for (std::size_t i = 0; i < listedBefore->SubHandlingEntries(); ++i) {
            // Matches by address, not by content: only a sub-handling record that both main
            // records point to is left out, while two separate ones with equal values are both
            // listed.
            if (listedBefore->GetSubHandling(i) == sub) {
                return true;
            }
        }
        return false;
    };
    const CHandlingData& was = original.Record();
    const std::span<const MainField> fields = MainFields();
    for (std::size_t row = 0; row < fields.size(); ++row) {
        // Main fields are judged by MainFieldDiffers, not by a plain byte comparison as below. The
        // record goes first and the copy second; FileComparison asks again with the two swapped
        // and keeps a main row only when both answers are yes.
        if (MainFieldDiffers(record, &was, fields[row])) {
            out.push_back({FieldChange::Where::Main, row, 0, 0, 0});
        }
    }
    if (Differs(&record, &was, kAiClass.offset, kAiClass.size)) {
        out.push_back({FieldChange::Where::AiHandling, 0, 0, 0, kAiClass.offset});
    }
    for (std::size_t i = 0; i < record.SubHandlingEntries(); ++i) {
        const CBaseSubHandlingData* sub = SubAt(record, i);
        const CBaseSubHandlingData* copy = original.SubOf(sub);
        // Skips an empty slot, a record the copy has no counterpart for, and one that SubOf
        // answers with itself, which could not differ. Skipped slots still count in `i`: with slot
        // 0 empty and slot 1 changed, the rows carry sub 1, which GetSubHandling takes as it is.
        if (sub == nullptr || copy == nullptr || copy == sub || listedAlready(sub)) {
            continue;
        }
        const std::int32_t type = GetHandlingType(sub);
        const SubMenu* menu = SubMenuOfType(type);
        // Types without a menu give no rows, so DescribeInOrder and PutBack can use the menu of a
        // listed row's type without testing it for null, as long as the slot still holds that
        // type.
        if (menu == nullptr) {
            continue;
        }
        for (std::size_t row = 0; row < menu->fields.size(); ++row) {
            // Sub-handling rows are compared as 4-byte words, the same width PutBack writes.
            if (Differs(sub, copy, menu->fields[row].offset, 4)) {
                out.push_back({FieldChange::Where::Sub, row, i, 0, 0});
            }
        }
        for (const Field* field : menu->others) {
            if (Differs(sub, copy, field->offset, field->size)) {
                out.push_back({FieldChange::Where::SubWord, 0, i, 0, field->offset});
            }
        }
        // The type decides the cast. Advanced entry rows come from car records alone, and the
        // later casts to CCarHandlingData rely on that.
        if (type == HANDLING_TYPE_CAR) {
            const auto& car = static_cast<const CCarHandlingData&>(*sub);
            const auto& carWas = static_cast<const CCarHandlingData&>(*copy);
            for (std::size_t e = 0; e < SharedEntries(car, carWas); ++e) {
                for (const Field& word : HandlingSchema::kAdvanced) {
                    // Each word of an entry is tested by itself, so an entry whose index and value
                    // both changed gives two rows, which can be put back separately.
                    if (Differs(car.GetAdvancedData(e), carWas.GetAdvancedData(e), word.offset, word.size)) {
                        out.push_back({FieldChange::Where::AdvancedEntry, 0, i, e, word.offset});
                    }
                }
            }
        }
    }
}

namespace {

// Writes the copy's value first and the record's second, for example "1500 -> 1800". Both strings
// are cleared at the start, so the early returns leave no text from the row described before.
void DescribeInOrder(const CHandlingData& record, const OriginalHandlingCopy& original, const FieldChange& change,
                     std::string& label, std::string& value) {
    label.clear();
    value.clear();
    const CHandlingData& was = original.Record();
    const auto arrow = [&] { value += " -> "; };
    // This first switch handles the two kinds that live in the main record; the others go on to
    // look up their sub-handling record and its copy, which may be gone.
    switch (change.where) {
    case FieldChange::Where::Main: {
        const MainField& field = MainFields()[change.row];
        label.assign(field.name);
        AppendMainValue(value, was, field);
        arrow();
        AppendMainValue(value, record, field);
        return;
    }
    case FieldChange::Where::AiHandling: {
        const auto hash = [](const CHandlingData& r) { return WordAt(const_cast<CHandlingData*>(&r), kAiClass.offset); };
        label.assign(kAiClass.name);
        value += FieldValues::AIHandlingName(hash(was));
        arrow();
        value += FieldValues::AIHandlingName(hash(record));
        return;
    }
    default: break;
    }
    const CBaseSubHandlingData* sub = SubAt(record, change.sub);
    const CBaseSubHandlingData* copy = original.SubOf(sub);
    if (sub == nullptr || copy == nullptr) {
        return;  // the record changed under the frame; the next one lists it again
    }
    switch (change.where) {
    case FieldChange::Where::Sub: {
        const SubField& field = SubMenuOfType(GetHandlingType(sub))->fields[change.row];
        label.assign(field.name);
        AppendSubValue(value, copy, field);
        arrow();
        AppendSubValue(value, sub, field);
        return;
    }
    case FieldChange::Where::SubWord: {
        // The row stores only the word's offset, so its name is found again in the list
        // ListChanges took it from.
        const Field* field = OtherAt(*SubMenuOfType(GetHandlingType(sub)), change.offset);
        if (field == nullptr) {
            return;
        }
        label.assign(field->name);
        const auto word = [&](const void* r) { return WordAt(const_cast<void*>(r), change.offset); };
        fmt::format_to(std::back_inserter(value), "{:X} -> {:X}", word(copy), word(sub));
        return;
    }
    case FieldChange::Where::AdvancedEntry: {
        const auto* car = static_cast<const CCarHandlingData*>(sub);
        const auto* carWas = static_cast<const CCarHandlingData*>(copy);
        const CAdvancedData* now = car->GetAdvancedData(change.entry);
        const CAdvancedData* then = carWas->GetAdvancedData(change.entry);
        if (now == nullptr || then == nullptr) {
            return;
        }
        // The word is recognised by its offset; whatever is neither the slot nor the index is
        // labelled as the value. Entries count from 0, so the slot word of the third one reads
        // "[2] Slot ID".
        const char* part = change.offset == kEntrySlot.offset    ? "Slot ID"
                           : change.offset == kEntryIndex.offset ? "Index"
                                                                 : "Value";
        fmt::format_to(std::back_inserter(label), "[{}] {}", change.entry, part);
        void* const nowBytes = const_cast<CAdvancedData*>(now);
        void* const thenBytes = const_cast<CAdvancedData*>(then);
        // Only the value word is a float; slot and index are integers and would print as
        // meaningless fractions if read the same way.
        if (change.offset == kEntryValue.offset) {
            fmt::format_to(std::back_inserter(value), "{} -> {}", FloatAt(thenBytes, change.offset),
                           FloatAt(nowBytes, change.offset));
        } else {
            fmt::format_to(std::back_inserter(value), "{} -> {}", IntAt(thenBytes, change.offset),
                           IntAt(nowBytes, change.offset));
        }
        return;
    }
    default: return;
    }
}

}  // namespace

// The compare menu asks for `nowFirst`: there the record is the vehicle and the copy holds the
// file, so the usual order would read "FILE -> VEHICLE". A value left empty has no arrow and stays
// as it is.
void DescribeChange(const CHandlingData& record, const OriginalHandlingCopy& original, const FieldChange& change,
                    std::string& label, std::string& value, bool nowFirst) {
    DescribeInOrder(record, original, change, label, value);
    constexpr std::string_view kArrow = " -> ";
    const std::size_t arrow = value.find(kArrow);
    if (!nowFirst || arrow == std::string::npos) {
        return;
    }
    // "A -> B" to "B -> A" in place, so that a frame allocates nothing: "BA -> ", then " -> A".
    const std::size_t second = arrow + kArrow.size();
    // With "10 -> 25", `arrow` is 2 and `second` is 6, and this step gives "2510 -> ".
    std::rotate(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(second), value.end());
    // `tail` is the length of the value now in front, 2 in the example. Rotating what follows it
    // by `arrow` characters turns "10 -> " into " -> 10", for "25 -> 10" in full.
    const std::size_t tail = value.size() - second;
    std::rotate(value.begin() + static_cast<std::ptrdiff_t>(tail), value.begin() + static_cast<std::ptrdiff_t>(tail + arrow),
                value.end());
}

// Must run before the write that After measures. It keeps two things: which fields already differ
// from the original, and the record exactly as it stands. When no original can be taken, the list
// stays empty and After answers 0.
void ReplacedChanges::Before(const CHandlingData& record) {
    changed_.clear();
    if (original_.Take(record)) {
        ListChanges(record, original_, changed_);
    }
    before_.TakeAsIs(record);
}

// Counts the fields that were changed before the write and that the write changed again. With
// three edited fields of which a file alters two, the answer is 2; an edited field written with
// the value it already had does not count.
std::size_t ReplacedChanges::After(const CHandlingData& record) {
    if (changed_.empty()) {
        return 0;
    }
    ListChanges(record, before_, written_);
    std::size_t replaced = 0;
    for (const FieldChange& change : changed_) {
        // A FieldChange holds a position and no value, so a field edited to 5 and then overwritten
        // with 7 is still found.
        replaced += std::find(written_.begin(), written_.end(), change) != written_.end() ? 1 : 0;
    }
    return replaced;
}

// Copies stored bytes instead of reading back the shown text, so no rounding creeps in. `vehicle`
// matters only for a centre of mass row.
void PutBack(CHandlingData& record, const OriginalHandlingCopy& original, const FieldChange& change,
             std::int32_t vehicle) {
    const CHandlingData& was = original.Record();
    const auto copyWord = [](void* to, const void* from, std::uint32_t offset, std::size_t size) {
        std::memcpy(Bytes(to) + offset, Bytes(from) + offset, size);
    };
    switch (change.where) {
    case FieldChange::Where::Main: {
        const MainField& field = MainFields()[change.row];
        copyWord(&record, &was, field.offset, StoredSize(field));
        // An offset of 0 means that the field has no companion. The companion is copied, not
        // worked out again, so the pair ends up exactly as the copy holds it.
        if (const std::uint32_t companion = CompanionOffset(field)) {
            copyWord(&record, &was, companion, 4);
        }
        // Has to come after the copy above, because the test looks at both ends as they now stand.
        // If both ends were edited, putting the first back recalculates the span from one restored
        // and one edited end; putting back the second makes both match, and the copy's own span
        // goes in.
        if (IsTractionCurveEnd(field)) {
            // The span's inverse follows both ends: the game's own word once both are its own.
            if (!Differs(&record, &was, HandlingSchema::kTractionCurveMax.offset, 4) &&
                !Differs(&record, &was, HandlingSchema::kTractionCurveMin.offset, 4)) {
                copyWord(&record, &was, HandlingSchema::kSpanOffset, 4);
            } else {
                StoreTractionCurveSpan(record);
            }
        }
        if (field.form == MainForm::CentreOfMass) {
            // Read after the copy, and passed whole: the row restores one float, while the call
            // takes three, so the other axes go along as the record has them.
            const CVector3& c = HandlingSchema::CentreOfMassOf(record);
            Natives::SetCentreOfMassOffset(vehicle, c.x, c.y, c.z);
        }
        return;
    }
    case FieldChange::Where::AiHandling: copyWord(&record, &was, kAiClass.offset, kAiClass.size); return;
    default: break;
    }
    CBaseSubHandlingData* sub = record.GetSubHandling(change.sub);
    const CBaseSubHandlingData* copy = original.SubOf(sub);
    if (sub == nullptr || copy == nullptr) {
        return;
    }
    switch (change.where) {
    case FieldChange::Where::Sub:
        copyWord(sub, copy, SubMenuOfType(GetHandlingType(sub))->fields[change.row].offset, 4);
        return;
    case FieldChange::Where::SubWord: copyWord(sub, copy, change.offset, 4); return;
    case FieldChange::Where::AdvancedEntry: {
        CAdvancedData* now = static_cast<CCarHandlingData*>(sub)->GetAdvancedData(change.entry);
        const CAdvancedData* then = static_cast<const CCarHandlingData*>(copy)->GetAdvancedData(change.entry);
        // Either side may lack the entry by now; then nothing is written.
        if (now != nullptr && then != nullptr) {
            copyWord(now, then, change.offset, 4);
        }
        return;
    }
    default: return;
    }
}

namespace {

// One record's changes, kept from frame to frame for their storage.
struct ListedRecord {
    // Not owned, and set again every frame before use.
    CHandlingData* record = nullptr;
    OriginalHandlingCopy original;
    // Positions that make sense only together with `record` and `original` above.
    std::vector<FieldChange> changes;
    const char* tag = "";                 // what ends each row's label: which record it is in
    const Tessel::Details* details = nullptr;
};

// ListedRecord points to these texts instead of copying them, so they have to outlive the frame.
const Tessel::Details kPutBackDetails = {"Put this field back as the game loaded it, leaving the others as they are."};
const Tessel::Details kPutBackDrivenDetails = {
    "In the replacement this car drives on.",
    "Put this field back as the game loaded it, leaving the others as they are."};
const Tessel::Details kPutBackOriginalDetails = {
    "In the model's original, which the edit menus change while \"Edit original?\" is on.",
    "Put this field back as the game loaded it, leaving the others as they are."};

}  // namespace

void UpdateChangesMenu() {
    Tessel::Menu& menu = GetMenu();
    menu.Title("Changes");
    const std::int32_t vehicle = Natives::VehiclePedIsIn(Natives::PlayerPed(Natives::LocalPlayer()), false);
    bool replaced = false;
    // Kept from frame to frame for their storage: a steady frame allocates nothing.
    static std::string name;
    // Set before the call, so that the subtitle never shows the name left from an earlier frame.
    name.assign("Unavailable");
    CHandlingData* edited = GetCurrentHandling(replaced, name);
    menu.Subtitle(name);
    if (edited == nullptr) {
        menu.Option("Unavailable", UnavailableDetails());
        return;
    }
    // Behind a Rebinder replacement two records stand behind the car, and a file applied to the
    // one it drives on is no change of the one the edit menus edit: both are listed, each row
    // naming its record, the sub-handling records they share once.
    CHandlingData* driven = GetHandlingPtr(vehicle);
    CHandlingData* modelOriginal = replaced ? RebinderOriginal(vehicle) : nullptr;
    // The two pointers must also differ; otherwise the same record would be listed twice.
    const bool two = driven != nullptr && modelOriginal != nullptr && modelOriginal != driven;
    static ListedRecord lists[2];
    lists[0].record = two ? driven : edited;
    lists[0].tag = two ? " (replacement)" : "";
    lists[0].details = two ? &kPutBackDrivenDetails : &kPutBackDetails;
    // The array outlives the frame, so the second slot is emptied when there is only one record to
    // list.
    lists[1].record = two ? modelOriginal : nullptr;
    lists[1].tag = " (original)";
    lists[1].details = &kPutBackOriginalDetails;
    std::size_t total = 0;
    for (std::size_t i = 0; i < 2; ++i) {
        ListedRecord& list = lists[i];
        // Cleared even when the record is null or its original cannot be taken; otherwise last
        // frame's rows would still count in the total.
        list.changes.clear();
        if (list.record != nullptr && list.original.Take(*list.record)) {
            // The second list leaves out what the first record shares with it, so a change in a
            // shared sub-handling record appears under the first list's tag.
            ListChanges(*list.record, list.original, list.changes, i == 1 ? lists[0].record : nullptr);
        }
        total += list.changes.size();
    }
    if (total == 0) {
        // The row short enough to show whole, the sentence with the name below it (the subtitle
        // names the vehicle too).
        static Tessel::Details nothing(1);
        nothing[0].assign("Nothing changed since the game loaded ");
        nothing[0] += name;
        static const std::string kNothingChanged = "Nothing changed";
        menu.Option(kNothingChanged, nothing);
        return;
    }
    // Only the rows that can show are described.
    static std::string label;
    static std::string value;
    const auto count = static_cast<std::int32_t>(total);
    // The menu counts options from 1, the rows here from 0. With 40 rows of which options 11 to 20
    // show, `first` is 10 and `end` is 20: 10 are skipped, rows 10 to 19 are drawn, and the last
    // call skips the other 20.
    const std::int32_t first = std::min(count, std::max(0, menu.FirstShownOption() - 1));
    const std::int32_t end = std::min(count, std::max(0, menu.LastShownOption()));
    menu.SkipOptions(first);
    for (std::int32_t row = first; row < end; ++row) {
        const std::size_t firstCount = lists[0].changes.size();
        ListedRecord& list = static_cast<std::size_t>(row) < firstCount ? lists[0] : lists[1];
        // Rows run on from the first list into the second: with 3 changes in the first, row 4 is
        // index 1 of the second.
        const std::size_t index = static_cast<std::size_t>(row) < firstCount ? static_cast<std::size_t>(row)
                                                                              : static_cast<std::size_t>(row) - firstCount;
        const FieldChange& change = list.changes[index];
        DescribeChange(*list.record, list.original, change, label, value);
        label += list.tag;
        if (menu.TextOption(label, value, *list.details).Accepted) {
            // The write has to sit between Begin and Commit to become one step of the history.
            // Only the record this row belongs to is handed over.
            HandlingHistory::Begin(Natives::EntityModel(vehicle), {list.record, nullptr});
            PutBack(*list.record, list.original, change, vehicle);
            HandlingHistory::Commit("Put back ", label);
            Logger::Write(LogLevel::Info, fmt::format("[Changes] Put back {} of {}", label, LogSafe(name)));
            Notify(fmt::format("Put back {} of {}", label, name));
            // The list is made again on the next frame, without the row.
            menu.SkipOptions(count - row - 1);
            return;
        }
    }
    // The larger of the two is what has been passed so far, even when no row was drawn.
    menu.SkipOptions(count - std::max(first, end));
}
