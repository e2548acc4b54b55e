/*
 * Each call draws and handles one frame of the menu for one sub-handling type, and edits go
 * straight into the record in game memory. The public functions only choose a type; UpdateSubMenu
 * finds the live record, takes the original to compare with, and lists the fields inside a
 * BeginEdits/EndEdits pair. Editable fields come first, read-only words next, and the car's flags
 * and advanced entries last. Fields are reached as a byte pointer plus an offset from the schema
 * tables, so those offsets must match the record's real layout. Static strings and vectors carry
 * storage between frames and are shared by all these menus, so the code is not reentrant.
 */
#include "editor/sub_menus.h"

#include <fmt/format.h>

#include <iterator>

#include <string>

#include "editor/edit_menu.h"
#include "editor/edit_steps.h"
#include "editor/field_search.h"
#include "editor/field_tables.h"
#include "editor/flags_editor.h"
#include "editor/menu_instance.h"
#include "handling/original_handling.h"
#include "info/flags.h"
#include "memory/current_handling.h"
#include "memory/vehicle_natives.h"

using VARN::CHandlingData;

namespace {

// The car record's advanced data: packed entries.
constexpr std::size_t kAdvancedStride = sizeof(VARN::CAdvancedData);
// These three are picked by position, so reordering the first entries of kAdvanced would make the
// rows below edit the wrong member.
constexpr const HandlingSchema::Field& kSlot = HandlingSchema::kAdvanced[0];
constexpr const HandlingSchema::Field& kIndex = HandlingSchema::kAdvanced[1];
constexpr const HandlingSchema::Field& kValue = HandlingSchema::kAdvanced[2];

// Empty entries are skipped and the search stops at the first match, so a second record of the
// same type is never reached. The result is a byte pointer because fields are addressed by offset.
std::uint8_t* FirstOfType(CHandlingData& record, std::int32_t type) {
    for (std::size_t i = 0; i < record.SubHandlingEntries(); ++i) {
        VARN::CBaseSubHandlingData* sub = record.GetSubHandling(i);
        if (sub != nullptr && VARN::GetHandlingType(sub) == type) {
            return reinterpret_cast<std::uint8_t*>(sub);
        }
    }
    return nullptr;
}

void FieldOptions(const SubMenu& menu, std::uint8_t* sub, const std::uint8_t* original) {
    // The label as the options take it, in storage kept from frame to frame.
    static std::string name;
    for (const SubField& field : menu.fields) {
        name.assign(field.name);
        if (!FieldShown(name)) {
            continue;
        }
        // Taken before the option runs, so an edit made in this frame changes the mark from the
        // next frame on. Four bytes suit every form here, float and integer alike.
        const bool changed = StoredDiffers(sub, original, field.offset, 4);
        switch (field.form) {
        case SubForm::Float:
            OptionFieldFloat(name, FloatAt(sub, field.offset), field.min, field.max, field.step, changed);
            break;
        case SubForm::Degrees: {
            // The option works on a converted copy, which is stored back only on a change; storing
            // it every frame could let rounding alter a value nobody edited.
            float shown = ShownSubValue(sub, field);
            if (OptionFieldFloat(name, shown, field.min, field.max, field.step, changed)) {
                StoreSubValue(sub, field, shown);
            }
            break;
        }
        case SubForm::Int:
            // The casts drop any fraction of the limits.
            OptionFieldInt(name, IntAt(sub, field.offset), static_cast<std::int32_t>(field.min),
                           static_cast<std::int32_t>(field.max), changed);
            break;
        }
    }
}

// Appends to what `out` already holds. After the caller's prefix, slot -1 reads "Slot ID name:
// Index (-1) out of bounds", and so does a slot equal to the table's size, with its own number.
void AppendSlotName(std::string& out, std::int32_t slot) {
    if (slot >= 0 && static_cast<std::size_t>(slot) < ModSlotNames.size()) {
        out += ModSlotNames[static_cast<std::size_t>(slot)];
        return;
    }
    fmt::format_to(std::back_inserter(out), "Index ({}) out of bounds", slot);
}

// `car` must point to a car record, because it is cast to one without a check. `original` may be
// null, which leaves the entries below with nothing to compare with.
void CarExtras(std::uint8_t* car, const std::uint8_t* original) {
    Tessel::Menu& menu = GetMenu();
    const HandlingSchema::Field& flags = HandlingSchema::kAdvancedFlags;
    static const std::string kAdvancedFlagsName = flags.name;
    if (FieldShown(kAdvancedFlagsName)) {
        OptionFlags(kAdvancedFlagsName, Flags::ActiveInfo().AdvancedFlags, WordAt(car, flags.offset),
                    FlagCursors[static_cast<std::size_t>(flags.flags)], StoredDiffers(car, original, flags.offset, 4));
    }
    // The kept entries, while the record still has the array they were kept from.
    const auto* originalCar = reinterpret_cast<const VARN::CCarHandlingData*>(original);
    const auto* originalEntries =
        originalCar != nullptr ? reinterpret_cast<const std::uint8_t*>(originalCar->AdvancedData) : nullptr;
    auto* const record = reinterpret_cast<VARN::CCarHandlingData*>(car);
    // Read anew at each use, so the loop's test follows the record's present count, while
    // `entries` is fetched once.
    const auto count = [record] { return record->AdvancedDataCount; };
    std::uint8_t* const entries = reinterpret_cast<std::uint8_t*>(record->AdvancedData);
    // Texts of every frame go into storage kept from frame to frame: a steady frame allocates nothing.
    static std::string found;
    static std::vector<Tessel::Details> slotDetails;
    if (count() != 0 && FieldShown("CAdvancedData")) {
        found.clear();
        fmt::format_to(std::back_inserter(found), "CAdvancedData found ({})", count());
        menu.Option(found);
    }
    // A count without entries behind it lists nothing rather than reading address zero.
    for (std::size_t j = 0; entries != nullptr && j < count(); ++j) {
        std::uint8_t* entry = entries + kAdvancedStride * j;
        std::int32_t& slot = IntAt(entry, kSlot.offset);
        // Grows to the largest count met and never shrinks. Each new element starts with one line,
        // which front() below relies on.
        if (slotDetails.size() <= j) {
            slotDetails.resize(j + 1, Tessel::Details(1));
        }
        std::string& detail = slotDetails[j].front();
        detail.assign("Slot ID name: ");
        AppendSlotName(detail, slot);
        // Live and original entries are paired by position, not by slot: entry 2 is compared with
        // the original's entry 2.
        const std::uint8_t* was = originalEntries != nullptr ? originalEntries + kAdvancedStride * j : nullptr;
        const char* slotMark = StoredDiffers(entry, was, kSlot.offset, 4) ? kChangeMark : "";
        const char* indexMark = StoredDiffers(entry, was, kIndex.offset, 4) ? kChangeMark : "";
        // The names as the rows show them, in storage kept from frame to frame.
        static std::string slotName, indexName, valueName;
        slotName.clear();
        fmt::format_to(std::back_inserter(slotName), "[{}] Slot ID", j);
        indexName.clear();
        fmt::format_to(std::back_inserter(indexName), "[{}] Index", j);
        valueName.clear();
        fmt::format_to(std::back_inserter(valueName), "[{}] Value", j);
        // `slot` refers into game memory and the option changes it in place, so the old value has
        // to be copied first for NoteEdit.
        const std::int32_t slotWas = slot;
        // The mark is added to the label only; the search and the noted edit use the bare name,
        // which stays the same whether or not the value differs.
        if (FieldShown(slotName) && menu.IntOption(slotName + slotMark, slot, 0, 255, nullptr, slotDetails[j]).Changed) {
            NoteEdit(slotName, slotWas, slot);
        }
        std::int32_t& index = IntAt(entry, kIndex.offset);
        const std::int32_t indexWas = index;
        if (FieldShown(indexName) && menu.IntOption(indexName + indexMark, index, 0, 255).Changed) {
            NoteEdit(indexName, indexWas, index);
        }
        if (FieldShown(valueName)) {
            OptionFieldFloat(valueName, FloatAt(entry, kValue.offset), -1000.0f, 1000.0f, 0.1f,
                             StoredDiffers(entry, was, kValue.offset, 4));
        }
    }
}

// The record's words shown read-only, after its fields.
void ReadOnlyRows(const SubMenu& menu, std::uint8_t* sub) {
    // Kept from frame to frame for their storage: a steady frame allocates nothing.
    static std::string label;
    for (const HandlingSchema::Field* field : menu.others) {
        if (field->shown != HandlingSchema::Shown::ReadOnly || !FieldShown(field->name)) {
            continue;
        }
        label.assign(field->name);
        // The sign survives in the integer form: the bits FFFFFFFF print as "-1" here but as
        // "FFFFFFFF" in the other branch, while 255 prints as "FF" in both.
        if (field->form == HandlingSchema::Form::Int) {
            fmt::format_to(std::back_inserter(label), ": {:X}", IntAt(sub, field->offset));
        } else {
            fmt::format_to(std::back_inserter(label), ": {:X}", WordAt(sub, field->offset));
        }
        GetMenu().Option(label);
    }
}

// `type` must be one that SubMenuOfType knows, since its result is used without a null test.
void UpdateSubMenu(std::int32_t type) {
    const SubMenu* sub = SubMenuOfType(type);
    Tessel::Menu& menu = GetMenu();
    // The vehicle is looked up like the edit menu does, though only its record is needed here.
    const std::int32_t vehicle = Natives::VehiclePedIsIn(Natives::PlayerPed(Natives::LocalPlayer()), false);

    bool replaced = false;
    std::string subtitle = "Unavailable";
    CHandlingData* record = GetCurrentHandling(replaced, subtitle);
    static std::string title;
    title.assign(sub->title);
    menu.Title(title);
    menu.Subtitle(subtitle);

    // No current handling and no record of this type end the same way, with a single row. The
    // return comes before BeginEdits, so no edit is left open.
    std::uint8_t* found = record != nullptr ? FirstOfType(*record, type) : nullptr;
    if (found == nullptr) {
        menu.Option("SubHandlingData not found");
        return;
    }
    FieldSearchRow();
    // The game's own values, for the change marks; taken every frame into kept storage.
    static OriginalHandlingCopy original;
    // SubOf is asked only after Take succeeds, and finds the copy's counterpart of the live
    // record. Otherwise `was` is null and the fields are still listed and editable.
    const auto* was = original.Take(*record) ? reinterpret_cast<const std::uint8_t*>(original.SubOf(
                                                   reinterpret_cast<const VARN::CBaseSubHandlingData*>(found)))
                                             : nullptr;
    // Every row that can change a value must run between this and EndEdits; an early return added
    // in between would leave the edits open.
    BeginEdits(Natives::EntityModel(vehicle), *record);
    FieldOptions(*sub, found, was);
    ReadOnlyRows(*sub, found);
    // Only this type may go to CarExtras, which reads the record as a car's.
    if (type == VARN::HANDLING_TYPE_CAR) {
        CarExtras(found, was);
    }
    EndEdits();
}

}  // namespace

void UpdateEditBikeMenu() { UpdateSubMenu(VARN::HANDLING_TYPE_BIKE); }
void UpdateEditFlyingMenu(int variant) {
    // Any variant other than 2 opens the flying record, so 0 or 3 acts like 1.
    UpdateSubMenu(variant == 2 ? VARN::HANDLING_TYPE_VERTICAL_FLYING : VARN::HANDLING_TYPE_FLYING);
}
void UpdateEditSpecialFlightMenu() { UpdateSubMenu(VARN::HANDLING_TYPE_SPECIALFLIGHT); }
void UpdateEditBoatMenu() { UpdateSubMenu(VARN::HANDLING_TYPE_BOAT); }
void UpdateEditSeaPlaneMenu() { UpdateSubMenu(VARN::HANDLING_TYPE_SEAPLANE); }
void UpdateEditSubmarineMenu() { UpdateSubMenu(VARN::HANDLING_TYPE_SUBMARINE); }
void UpdateEditTrailerMenu() { UpdateSubMenu(VARN::HANDLING_TYPE_TRAILER); }
void UpdateEditCarMenu() { UpdateSubMenu(VARN::HANDLING_TYPE_CAR); }
