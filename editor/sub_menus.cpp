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

// Degrees and radians in double precision, as the main record's angles convert.
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;

// The car record's advanced data: entries of 24 bytes, their pointer and 16-bit count.
constexpr std::uint32_t kAdvancedFlags = 0x3C;
constexpr std::uint32_t kAdvancedEntries = 0x40;
constexpr std::uint32_t kAdvancedCount = 0x48;
constexpr std::size_t kAdvancedStride = 24;
constexpr std::uint32_t kSlot = 0x08, kIndex = 0x0C, kValue = 0x10;

// The special-flight record's two words shown read-only.
constexpr std::uint32_t kSpecialFlightMode = 0xB0;
constexpr std::uint32_t kSpecialFlightFlags = 0xB8;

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
        const bool changed = StoredDiffers(sub, original, field.offset, 4);
        switch (field.form) {
        case SubForm::Float:
            OptionFieldFloat(name, FloatAt(sub, field.offset), field.min, field.max, kSubFieldStep, changed);
            break;
        case SubForm::Degrees: {
            float& stored = FloatAt(sub, field.offset);
            float shown = static_cast<float>(static_cast<double>(stored) * kDegreesPerRadian);
            if (OptionFieldFloat(name, shown, field.min, field.max, kSubFieldStep, changed)) {
                stored = static_cast<float>(static_cast<double>(shown) * kRadiansPerDegree);
            }
            break;
        }
        case SubForm::Int:
            OptionFieldInt(name, IntAt(sub, field.offset), static_cast<std::int32_t>(field.min),
                           static_cast<std::int32_t>(field.max), changed);
            break;
        }
    }
}

void AppendSlotName(std::string& out, std::int32_t slot) {
    if (slot >= 0 && static_cast<std::size_t>(slot) < ModSlotNames.size()) {
        out += ModSlotNames[static_cast<std::size_t>(slot)];
        return;
    }
    fmt::format_to(std::back_inserter(out), "Index ({}) out of bounds", slot);
}

void CarExtras(std::uint8_t* car, const std::uint8_t* original) {
    Tessel::Menu& menu = GetMenu();
    static const std::string kAdvancedFlagsName = "strAdvancedFlags";
    if (FieldShown(kAdvancedFlagsName)) {
        OptionFlags(kAdvancedFlagsName, Flags::ActiveInfo().AdvancedFlags, WordAt(car, kAdvancedFlags),
                    FlagCursors[static_cast<std::size_t>(FlagKind::Advanced)],
                    StoredDiffers(car, original, kAdvancedFlags, 4));
    }
    // The kept entries, while the record still has the array they were kept from.
    const std::uint8_t* originalEntries = original != nullptr ? *reinterpret_cast<std::uint8_t* const*>(original + kAdvancedEntries) : nullptr;
    const auto count = [car] { return *reinterpret_cast<const std::uint16_t*>(car + kAdvancedCount); };
    std::uint8_t* const entries = *reinterpret_cast<std::uint8_t**>(car + kAdvancedEntries);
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
        std::int32_t& slot = IntAt(entry, kSlot);
        if (slotDetails.size() <= j) {
            slotDetails.resize(j + 1, Tessel::Details(1));
        }
        std::string& detail = slotDetails[j].front();
        detail.assign("Slot ID name: ");
        AppendSlotName(detail, slot);
        const std::uint8_t* was = originalEntries != nullptr ? originalEntries + kAdvancedStride * j : nullptr;
        const char* slotMark = StoredDiffers(entry, was, kSlot, 4) ? kChangeMark : "";
        const char* indexMark = StoredDiffers(entry, was, kIndex, 4) ? kChangeMark : "";
        // The names as the rows show them, in storage kept from frame to frame.
        static std::string slotName, indexName, valueName;
        slotName.clear();
        fmt::format_to(std::back_inserter(slotName), "[{}] Slot ID", j);
        indexName.clear();
        fmt::format_to(std::back_inserter(indexName), "[{}] Index", j);
        valueName.clear();
        fmt::format_to(std::back_inserter(valueName), "[{}] Value", j);
        const std::int32_t slotWas = slot;
        if (FieldShown(slotName) && menu.IntOption(slotName + slotMark, slot, 0, 255, nullptr, slotDetails[j]).Changed) {
            NoteEdit(slotName, slotWas, slot);
        }
        std::int32_t& index = IntAt(entry, kIndex);
        const std::int32_t indexWas = index;
        if (FieldShown(indexName) && menu.IntOption(indexName + indexMark, index, 0, 255).Changed) {
            NoteEdit(indexName, indexWas, index);
        }
        if (FieldShown(valueName)) {
            OptionFieldFloat(valueName, FloatAt(entry, kValue), -1000.0f, 1000.0f, 0.1f,
                             StoredDiffers(entry, was, kValue, 4));
        }
    }
}

void SpecialFlightExtras(std::uint8_t* sub) {
    Tessel::Menu& menu = GetMenu();
    static std::string mode;
    static std::string flags;
    mode.clear();
    fmt::format_to(std::back_inserter(mode), "mode: {:X}", IntAt(sub, kSpecialFlightMode));
    flags.clear();
    fmt::format_to(std::back_inserter(flags), "strFlags: {:X}", WordAt(sub, kSpecialFlightFlags));
    if (FieldShown("mode")) {
        menu.Option(mode);
    }
    if (FieldShown("strFlags")) {
        menu.Option(flags);
    }
}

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

    std::uint8_t* found = record != nullptr ? FirstOfType(*record, type) : nullptr;
    if (found == nullptr) {
        menu.Option("SubHandlingData not found");
        return;
    }
    FieldSearchRow();
    // The game's own values, for the change marks; taken every frame into kept storage.
    static OriginalHandlingCopy original;
    const auto* was = original.Take(*record) ? reinterpret_cast<const std::uint8_t*>(original.SubOf(
                                                   reinterpret_cast<const VARN::CBaseSubHandlingData*>(found)))
                                             : nullptr;
    BeginEdits(Natives::EntityModel(vehicle), *record);
    FieldOptions(*sub, found, was);
    if (type == VARN::HANDLING_TYPE_SPECIALFLIGHT) {
        SpecialFlightExtras(found);
    } else if (type == VARN::HANDLING_TYPE_CAR) {
        CarExtras(found, was);
    }
    EndEdits();
}

}  // namespace

void UpdateEditBikeMenu() { UpdateSubMenu(VARN::HANDLING_TYPE_BIKE); }
void UpdateEditFlyingMenu(int variant) {
    UpdateSubMenu(variant == 2 ? VARN::HANDLING_TYPE_VERTICAL_FLYING : VARN::HANDLING_TYPE_FLYING);
}
void UpdateEditSpecialFlightMenu() { UpdateSubMenu(VARN::HANDLING_TYPE_SPECIALFLIGHT); }
void UpdateEditBoatMenu() { UpdateSubMenu(VARN::HANDLING_TYPE_BOAT); }
void UpdateEditSeaPlaneMenu() { UpdateSubMenu(VARN::HANDLING_TYPE_SEAPLANE); }
void UpdateEditSubmarineMenu() { UpdateSubMenu(VARN::HANDLING_TYPE_SUBMARINE); }
void UpdateEditTrailerMenu() { UpdateSubMenu(VARN::HANDLING_TYPE_TRAILER); }
void UpdateEditCarMenu() { UpdateSubMenu(VARN::HANDLING_TYPE_CAR); }
