#include "editor/edit_menu.h"

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "editor/edit_steps.h"
#include "editor/field_search.h"
#include "editor/flags_editor.h"
#include "editor/menu_instance.h"
#include "handling/handling_schema.h"
#include "script/version.h"
#include "prompt/value_entry.h"
#include "handling/original_handling.h"
#include "info/flags.h"
#include "info/notes.h"
#include "memory/current_handling.h"
#include "memory/handling_overlay.h"
#include "memory/vehicle_natives.h"
#include "script/joaat.h"

using VARN::CHandlingData;

std::array<std::uint8_t, 4> FlagCursors{};

namespace {

const Tessel::Details kEditOriginalDetails = {
    "Rebinder is active. Check box to edit original data.",
    "If active, new vehicle instances spawn with the applied changes, but the current instance does not update.",
    "If not active, new vehicle instances spawn with the unedited original data.",
    "Recommended to enable if Rebinder is active. Remember to respawn after edits!",
};

// Details only show for the highlighted row, so only the row the menu is about to number as the
// highlighted one gets them built; the other rows of a long menu cost no copies.
// The returned details live until the next call; their storage is kept, so a steady frame
// allocates nothing, and only the part of a note that the panel can show is copied.
const Tessel::Details& NoteDetails(const Notes::SNote* note) {
    static const Tessel::Details kNone;
    static Tessel::Details details(1);
    const Tessel::Menu& menu = GetMenu();
    if (menu.optionCount + 1 == menu.currentOption && note != nullptr && !note->Description.empty()) {
        details[0].assign(note->Description, 0, Tessel::kMostShownTextBytes + 1);
        return details;
    }
    return kNone;
}

// The row's label, marked when its value changed; the mark goes into a string kept from frame
// to frame, which the option copies before the next row asks.
const std::string& Label(const std::string& name, bool changed) {
    if (!changed) {
        return name;
    }
    static std::string marked;
    marked.assign(name);
    marked += kChangeMark;
    return marked;
}

void NoteExtras(const Notes::SNote* note, const Tessel::Result& result) {
    if (result.Highlighted && note != nullptr && !note->Extra.empty()) {
        GetMenu().OptionPlusPanel(note->Extra, "Info");
    }
}

// Rejects what the keyboard gave that no field can hold, and brings a number outside the
// option's range to the nearer end, so a typed value never reaches the game out of range (the
// option would otherwise wrap it to the far end the next frame). What was stored is confirmed,
// so that the player sees the number took.
bool PromptFloatInRange(const std::string& name, float& value, float min, float max) {
    float typed = value;
    if (!PromptFloat(typed)) {
        return false;
    }
    if (std::isnan(typed)) {
        Notify("Entered value is not a number.");
        return false;
    }
    if (typed < min || typed > max) {
        const float clamped = typed < min ? min : max;
        Notify(fmt::format("{} is out of range ({} to {}), {} entered instead.", typed, min, max, clamped));
        value = clamped;
        return true;
    }
    value = typed;
    Notify(fmt::format("{} set to {}", name, value));
    return true;
}

const std::vector<Flags::SFlag>& FlagDescriptions(FlagKind kind) {
    const Flags::SFlagsInfo& info = Flags::ActiveInfo();
    switch (kind) {
    case FlagKind::Model: return info.ModelFlags;
    case FlagKind::Handling: return info.HandlingFlags;
    case FlagKind::Damage: return info.DamageFlags;
    case FlagKind::Advanced: break;
    }
    return info.AdvancedFlags;
}

// A float row brought back to the value the game loaded, as the row shows it, gets the game's own
// words back, its companion's too: a step there and back, or a typed number, lands the stored
// word a last bit away, which neither the row nor "Changes" could show and Restore would count.
void PutBackWhenShownAsLoaded(CHandlingData& record, const CHandlingData* original, const MainField& field) {
    if (original == nullptr) {
        return;
    }
    const auto shownOf = [&](const CHandlingData& r) {
        switch (field.form) {
        case MainForm::Direct:
        case MainForm::PercentSubmerged:
        case MainForm::CentreOfMass: return FloatAt(const_cast<CHandlingData*>(&r), field.offset);
        default: return ShownValue(r, field);
        }
    };
    const int decimals = Tessel::DecimalsForStep(field.step);
    char now[64];
    char was[64];
    const auto nowText = fmt::format_to_n(now, sizeof now, "{:.{}f}", shownOf(record), decimals);
    const auto wasText = fmt::format_to_n(was, sizeof was, "{:.{}f}", shownOf(*original), decimals);
    if (nowText.size != wasText.size || std::memcmp(now, was, std::min(nowText.size, sizeof now)) != 0) {
        return;
    }
    const auto copy = [&](std::uint32_t offset, std::size_t size) {
        std::memcpy(reinterpret_cast<std::uint8_t*>(&record) + offset,
                    reinterpret_cast<const std::uint8_t*>(original) + offset, size);
    };
    copy(field.offset, StoredSize(field));
    if (const std::uint32_t companion = CompanionOffset(field)) {
        copy(companion, 4);
    }
}

// The main-record options, in the table's order.
void FieldOptions(std::int32_t vehicle, CHandlingData& record, const CHandlingData* original) {
    bool centreOfMassChanged = false;
    bool tractionCurveChanged = false;
    // The labels as the options take them, made once.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const MainField& field : MainFields()) {
            all.emplace_back(field.name);
        }
        return all;
    }();
    for (std::size_t row = 0; row < MainFields().size(); ++row) {
        const MainField& field = MainFields()[row];
        const std::string& name = names[row];
        if (!FieldShown(name)) {
            continue;
        }
        float& stored = FloatAt(&record, field.offset);
        const bool changed = MainFieldDiffers(record, original, field);
        switch (field.form) {
        case MainForm::Direct:
            if (OptionFieldFloat(name, stored, field.min, field.max, field.step, changed)) {
                PutBackWhenShownAsLoaded(record, original, field);
            }
            break;
        case MainForm::PercentSubmerged:
            if (OptionFieldFloat(name, stored, field.min, field.max, field.step, changed)) {
                StoreShownValue(record, field, stored);
                PutBackWhenShownAsLoaded(record, original, field);
            }
            break;
        case MainForm::CentreOfMass:
            if (OptionFieldFloat(name, stored, field.min, field.max, field.step, changed)) {
                PutBackWhenShownAsLoaded(record, original, field);
                centreOfMassChanged = true;
            }
            break;
        case MainForm::Gears: {
            auto& word = *(reinterpret_cast<std::uint8_t*>(&record) + field.offset);
            std::int32_t gears = word;
            if (OptionFieldInt(name, gears, static_cast<std::int32_t>(field.min), static_cast<std::int32_t>(field.max),
                               changed)) {
                word = static_cast<std::uint8_t>(gears & 0xFF);
            }
            break;
        }
        case MainForm::Int:
            OptionFieldInt(name, IntAt(&record, field.offset), static_cast<std::int32_t>(field.min),
                           static_cast<std::int32_t>(field.max), changed);
            break;
        case MainForm::Flags:
            OptionFlags(name, FlagDescriptions(field.flags), WordAt(&record, field.offset),
                        FlagCursors[static_cast<std::size_t>(field.flags)], changed);
            break;
        default: {
            float shown = ShownValue(record, field);
            if (OptionFieldFloat(name, shown, field.min, field.max, field.step, changed)) {
                StoreShownValue(record, field, shown);
                PutBackWhenShownAsLoaded(record, original, field);
                tractionCurveChanged |= IsTractionCurveEnd(field);
            }
            break;
        }
        }
    }
    // After every row, shown or filtered out by a search: the span's inverse needs both ends as
    // they stand after both options, and the live vehicle, which keeps its own copy of the
    // centre of mass, learns the new one once all three components have had their say.
    if (tractionCurveChanged) {
        StoreTractionCurveSpan(record);
    }
    if (centreOfMassChanged) {
        const VARN::CVector3& c = HandlingSchema::CentreOfMassOf(record);
        Natives::SetCentreOfMassOffset(vehicle, c.x, c.y, c.z);
    }
}

void AppendAiHandlingName(std::string& out, std::uint32_t hash) {
    for (const char* name : {"AVERAGE", "SPORTS_CAR", "TRUCK", "CRAP"}) {
        if (Joaat(name) == hash) {
            out += name;
            return;
        }
    }
    fmt::format_to(std::back_inserter(out), "{:X}", hash);
}

void AiHandlingOption(const CHandlingData& record, const CHandlingData* original) {
    static const Tessel::Details details = [] {
        Tessel::Details all;
        for (const char* name : {"AVERAGE", "SPORTS_CAR", "TRUCK", "CRAP"}) {
            all.push_back(fmt::format("{}: {:X}", name, Joaat(name)));
        }
        return all;
    }();
    const HandlingSchema::Field& field = HandlingSchema::kAiClass;
    static const std::string name = field.name;
    if (!FieldShown(name)) {
        return;
    }
    const auto hash = [&](const CHandlingData& r) { return WordAt(const_cast<CHandlingData*>(&r), field.offset); };
    static std::string label;
    label.assign(name);
    label += ": ";
    AppendAiHandlingName(label, hash(record));
    if (original != nullptr && hash(*original) != hash(record)) {
        label += kChangeMark;
    }
    GetMenu().Option(label, details);
}

void SubHandlingEntries(CHandlingData& record) {
    Tessel::Menu& menu = GetMenu();
    for (std::size_t i = 0; i < record.SubHandlingEntries(); ++i) {
        const VARN::CBaseSubHandlingData* sub = record.GetSubHandling(i);
        if (sub == nullptr) {
            continue;
        }
        const std::int32_t type = VARN::GetHandlingType(sub);
        // By the name its row shows.
        const SubMenu* shown = SubMenuOfType(type);
        const bool unsupported = type == VARN::HANDLING_TYPE_TRAIN || type == VARN::HANDLING_TYPE_WEAPON;
        if (!FieldShown(unsupported || shown == nullptr ? VARN::HandlingTypeName(type) : shown->title)) {
            continue;
        }
        const std::string address = fmt::format("{}", fmt::ptr(sub));
        if (type == VARN::HANDLING_TYPE_TRAIN || type == VARN::HANDLING_TYPE_WEAPON) {
            menu.Option(std::string(VARN::HandlingTypeName(type)), {"Unsupported handling type", address});
        } else if (const SubMenu* target = SubMenuOfType(type)) {
            // Kept from frame to frame for their storage: a steady frame allocates nothing.
            static Tessel::Details addressOnly(1);
            static Tessel::Details typeAndAddress(2);
            static std::string title;
            static std::string menuName;
            const bool flying = type == VARN::HANDLING_TYPE_FLYING || type == VARN::HANDLING_TYPE_VERTICAL_FLYING;
            Tessel::Details& details = flying ? typeAndAddress : addressOnly;
            if (flying) {
                details[0].assign(VARN::HandlingTypeName(type));
            }
            details.back().assign(address);
            title.assign(target->title);
            menuName.assign(target->menuName);
            menu.MenuOption(title, menuName, details);
        } else {
            menu.Option(fmt::format("Handling type: {}", type), {"Unknown handling type", address});
        }
    }
}

}  // namespace

bool StoredDiffers(const void* record, const void* original, std::uint32_t offset, std::size_t size) {
    return original != nullptr &&
           std::memcmp(static_cast<const std::uint8_t*>(record) + offset,
                       static_cast<const std::uint8_t*>(original) + offset, size) != 0;
}

const Tessel::Details& UnavailableDetails() {
    // The edition the plug-in leaves alone has vehicles too: it is no seat the player lacks.
    static const Tessel::Details inVehicle = {"Only available while in a vehicle."};
    static const Tessel::Details enhanced = {kEnhancedEditionUnavailable};
    return IsEnhancedEdition(CachedGameVersion()) ? enhanced : inVehicle;
}

bool RefusedInEnhancedEdition() {
    if (!IsEnhancedEdition(CachedGameVersion())) {
        return false;
    }
    Notify(kEnhancedEditionUnavailable);
    return true;
}

void SettleUnchangedFields(CHandlingData& record) {
    static OriginalHandlingCopy kept;
    if (kept.Take(record)) {
        SettleUnchangedFields(record, kept.Record());
    }
}

void SettleUnchangedFields(CHandlingData& record, const CHandlingData& was) {
    const auto settle = [&](std::uint32_t offset, std::size_t size) {
        if (StoredDiffers(&record, &was, offset, size)) {
            std::memcpy(reinterpret_cast<std::uint8_t*>(&record) + offset,
                        reinterpret_cast<const std::uint8_t*>(&was) + offset, size);
        }
    };
    for (const MainField& field : MainFields()) {
        if (MainFieldDiffers(record, &was, field)) {
            continue;
        }
        settle(field.offset, StoredSize(field));
        if (const std::uint32_t companion = CompanionOffset(field)) {
            settle(companion, 4);
        }
    }
    if (!StoredDiffers(&record, &was, HandlingSchema::kTractionCurveMax.offset, 4) &&
        !StoredDiffers(&record, &was, HandlingSchema::kTractionCurveMin.offset, 4)) {
        settle(HandlingSchema::kSpanOffset, 4);
    }
}

bool MainFieldDiffers(const CHandlingData& record, const CHandlingData* original, const MainField& field) {
    switch (field.form) {
    case MainForm::Direct:
    case MainForm::PercentSubmerged:
    case MainForm::CentreOfMass:
    case MainForm::Int:
    case MainForm::Flags: return StoredDiffers(&record, original, field.offset, 4);
    case MainForm::Gears: return StoredDiffers(&record, original, field.offset, 1);
    default: {
        if (original == nullptr) {
            return false;
        }
        const float now = ShownValue(record, field);
        const float was = ShownValue(*original, field);
        if (std::memcmp(&now, &was, sizeof now) == 0) {
            return false;
        }
        // The original's value saved to a file and applied again: its conversion back may land a
        // last bit away from the game's own word (180 km/h is not 50 m/s), and that is no change
        // the player made.
        const std::optional<float> rewritten = StoredWordOf(field, was);
        if (!rewritten) {
            return true;
        }
        float word = 0.0f;
        std::memcpy(&word, reinterpret_cast<const std::uint8_t*>(&record) + field.offset, sizeof word);
        return std::memcmp(&word, &*rewritten, sizeof word) != 0;
    }
    }
}

bool OptionFieldFloat(const std::string& name, float& value, float min, float max, float step, bool changed) {
    const Notes::SNote* note = Notes::Lookup(name);
    auto accept = [&name, min, max](float& v) { return PromptFloatInRange(name, v, min, max); };
    const float before = value;
    const Tessel::Result result =
        GetMenu().FloatOption(Label(name, changed), value, min, max, step, accept, NoteDetails(note));
    NoteExtras(note, result);
    const bool edited = result.Accepted || result.Changed;
    if (edited) {
        NoteEdit(name, before, value);
    }
    return edited;
}

bool OptionFieldInt(const std::string& name, std::int32_t& value, std::int32_t min, std::int32_t max, bool changed) {
    const Notes::SNote* note = Notes::Lookup(name);
    const std::int32_t before = value;
    const Tessel::Result result = GetMenu().IntOption(Label(name, changed), value, min, max, nullptr, NoteDetails(note));
    NoteExtras(note, result);
    const bool edited = result.Accepted || result.Changed;
    if (edited) {
        NoteEdit(name, before, value);
    }
    return edited;
}

void UpdateEditMenu() {
    Tessel::Menu& menu = GetMenu();
    const std::int32_t vehicle = Natives::VehiclePedIsIn(Natives::PlayerPed(Natives::LocalPlayer()), false);

    bool replaced = false;
    std::string subtitle = "Unavailable";
    CHandlingData* record = GetCurrentHandling(replaced, subtitle);
    menu.Title("Edit Handling");
    menu.Subtitle(subtitle);
    if (record == nullptr) {
        menu.Option("Unavailable", UnavailableDetails());
        return;
    }
    FieldSearchRow();
    if (replaced) {
        menu.BoolOption("Edit original?", EditOriginal, kEditOriginalDetails);
    }
    // The game's own values, for the change marks; taken every frame into kept storage.
    static OriginalHandlingCopy original;
    const CHandlingData* was = original.Take(*record) ? &original.Record() : nullptr;
    BeginEdits(Natives::EntityModel(vehicle), *record);
    FieldOptions(vehicle, *record, was);
    // An edit that brought a field back to what the game loaded leaves the game's own words.
    if (was != nullptr) {
        SettleUnchangedFields(*record, *was);
    }
    AiHandlingOption(*record, was);
    SubHandlingEntries(*record);
    EndEdits();
    // After the rows, so that a frame in which a sub-handling entry hands over to its menu
    // shows that menu without the overlay, which belongs to this one.
    if (menu.IsCurrentMenu(kEditMenuName)) {
        DrawHandlingOverlay(vehicle, record);
    }
}
