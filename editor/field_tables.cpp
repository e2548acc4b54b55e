/*
 * Turns the schema's field tables into the rows the edit menus walk, and carries shown values
 * between those rows and a record. The row lists are built on the first call that needs them and
 * then kept, so the spans handed out stay good for the rest of the run. Each row points back at
 * its schema entry, and reads and stores go through that entry, with the row's component choosing
 * the word of a vector. Only the drive bias is adjusted here before it is stored.
 */
#include "editor/field_tables.h"

#include <cmath>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "prompt/value_entry.h"

using namespace VARN;
using HandlingSchema::Derived;
using HandlingSchema::Field;
using HandlingSchema::Form;
using HandlingSchema::Unit;

namespace {

// The player typed or stepped the value that gave no finite word, so the player hears of the 0
// too, not only the log.
void TellNotFinite(std::string_view what) { Notify(fmt::format("{} is not finite; 0 written instead", what)); }
constexpr HandlingSchema::Report kEditReport{"[Edit handling]", TellNotFinite};

// The order of the tests decides the form. Drive bias and percent would both pass the general
// `converted` test at the end, so they are picked out first; a vector returns before its unit is
// looked at.
MainForm FormOf(const Field& f) {
    switch (f.form) {
    case Form::Flags: return MainForm::Flags;
    case Form::Int: return MainForm::Int;
    case Form::Gears: return MainForm::Gears;
    case Form::Vector: return f.pushesCentreOfMass ? MainForm::CentreOfMass : MainForm::Direct;
    default: break;
    }
    if (f.unit == Unit::DriveBias) {
        return MainForm::DriveBias;
    }
    if (f.derived == Derived::Percent) {
        return MainForm::PercentSubmerged;
    }
    // A converted word, or one with a word derived from it, is compared and put back by its shown
    // value and its companion.
    const bool converted = f.unit != Unit::AsStored || f.derived != Derived::None || f.span != HandlingSchema::SpanEnd::None;
    return converted ? MainForm::Converted : MainForm::Direct;
}

// Labels of a vector's rows, made once and kept for the rows' views.
std::string_view Kept(std::string label) {
    // A deque because growing it at the end never moves the strings already in it. In a vector, a
    // reallocation would move them, and the views of short labels, whose characters lie inside the
    // string object, would dangle.
    static std::deque<std::string> labels;
    return labels.emplace_back(std::move(label));
}

// Calls row(label, offset, component) for each row of a field: a vector's three components.
template <class Row>
void RowsOf(const Field& f, Row&& row) {
    if (f.shown != HandlingSchema::Shown::Rows) {
        return;
    }
    if (f.form != Form::Vector) {
        row(f.RowLabel(), std::uint32_t{f.offset}, std::uint8_t{0});
        return;
    }
    // Components are consecutive 4-byte words: a vector at offset 32 gives rows .x at 32, .y at 36
    // and .z at 40.
    for (std::uint8_t c = 0; c < 3; ++c) {
        row(Kept(fmt::format("{}.{}", f.RowLabel(), "xyz"[c])), static_cast<std::uint32_t>(f.offset + 4u * c), c);
    }
}

std::vector<SubField> SubRows(std::span<const Field> table) {
    std::vector<SubField> rows;
    for (const Field& f : table) {
        RowsOf(f, [&](std::string_view label, std::uint32_t offset, std::uint8_t c) {
            // An integer form wins over the unit; what is neither an integer nor in degrees is
            // edited as a float.
            const SubForm form = f.form == Form::Int ? SubForm::Int
                                 : f.unit == Unit::Degrees ? SubForm::Degrees
                                                           : SubForm::Float;
            // `&f` points into the table itself, not a copy, so the table must outlive the rows.
            rows.push_back({label, offset, form, f.min, f.max, f.step, &f, c});
        });
    }
    return rows;
}

// Picks up fields RowsOf skips. A field with any other `shown` value than these two or Rows would
// be in neither list.
std::vector<const Field*> OtherFields(std::span<const Field> table) {
    std::vector<const Field*> others;
    for (const Field& f : table) {
        if (f.shown == HandlingSchema::Shown::ReadOnly || f.shown == HandlingSchema::Shown::OwnOption) {
            others.push_back(&f);
        }
    }
    return others;
}

struct SubTable {
    std::string_view menuName;
    std::int32_t type;
};

// The menus in the menu tick's order; the title is the record's class name.
constexpr SubTable kSubTables[] = {
    {"EditCBikeHandlingDataMenu", HANDLING_TYPE_BIKE},
    {"EditCFlyingHandlingDataMenu", HANDLING_TYPE_FLYING},
    {"EditCFlyingHandlingData2Menu", HANDLING_TYPE_VERTICAL_FLYING},
    {"EditCSpecialFlightHandlingDataMenu", HANDLING_TYPE_SPECIALFLIGHT},
    {"EditCBoatHandlingDataMenu", HANDLING_TYPE_BOAT},
    {"EditCSeaPlaneHandlingDataMenu", HANDLING_TYPE_SEAPLANE},
    {"EditCSubmarineHandlingDataMenu", HANDLING_TYPE_SUBMARINE},
    {"EditCTrailerHandlingDataMenu", HANDLING_TYPE_TRAILER},
    {"EditCCarHandlingDataMenu", HANDLING_TYPE_CAR},
};

// Owns what the menus view: each SubMenu's spans look into the inner vectors of `rows` and
// `others`, so those must not change once `menus` is filled.
struct SubMenuTables {
    std::vector<std::vector<SubField>> rows;
    std::vector<std::vector<const Field*>> others;
    std::vector<SubMenu> menus;
};

const SubMenuTables& SubMenuRows() {
    static const SubMenuTables tables = [] {
        SubMenuTables t;
        for (const SubTable& sub : kSubTables) {
            t.rows.push_back(SubRows(HandlingSchema::TableOfType(sub.type)));
            t.others.push_back(OtherFields(HandlingSchema::TableOfType(sub.type)));
        }
        // The first loop pushed one entry per sub-table into both lists, so index i means the same
        // menu in all three.
        for (std::size_t i = 0; i < std::size(kSubTables); ++i) {
            t.menus.push_back({kSubTables[i].menuName, SubHandlingClassName(kSubTables[i].type), kSubTables[i].type,
                               t.rows[i], t.others[i]});
        }
        // Returned in place or moved, the inner vectors keep their buffers and the spans stay
        // valid; a copy would leave them viewing the destroyed local.
        return t;
    }();
    return tables;
}

}  // namespace

std::span<const MainField> MainFields() {
    static const std::vector<MainField> rows = [] {
        std::vector<MainField> all;
        for (const Field& f : HandlingSchema::kMain) {
            RowsOf(f, [&](std::string_view label, std::uint32_t offset, std::uint8_t c) {
                all.push_back({label, offset, FormOf(f), f.min, f.max, f.step, f.flags, &f, c});
            });
        }
        return all;
    }();
    return rows;
}

float ShownValue(const CHandlingData& record, const MainField& field) {
    return HandlingSchema::ShownValue(*field.field, &record, field.component);
}

std::optional<float> StoredWordOf(const MainField& field, float shown) {
    return HandlingSchema::StoredWordOf(*field.field, shown);
}

void StoreShownValue(CHandlingData& record, const MainField& field, float shown) {
    if (field.form == MainForm::DriveBias) {
        // Within half a step of either end the vehicle gets pure front or rear drive, which the
        // game keeps as 1 / 0 rather than as doubled shares.
        if (std::fabs(shown - 1.0f) <= 0.005f) {
            // For example 0.996 is 0.004 from the end and becomes 1, while 0.99 is stored as the
            // share it is.
            shown = 1.0f;
        } else if (std::fabs(shown) <= 0.005f) {
            shown = 0.0f;
        }
    }
    HandlingSchema::StoreValue(*field.field, &record, shown, kEditReport, field.component);
}

// Comparing or copying four bytes for the gears would take in the three bytes after them.
std::size_t StoredSize(const MainField& field) { return field.form == MainForm::Gears ? 1 : 4; }

// Zero means no companion, so test for it before using the result as an offset. A row that is
// merely an end of the span gives 0 too; IsTractionCurveEnd tells those.
std::uint32_t CompanionOffset(const MainField& field) {
    return field.field->derived != Derived::None ? field.field->derivedOffset : 0;
}

// Works from both ends in the record, so store the changed end first.
void StoreTractionCurveSpan(CHandlingData& record) { HandlingSchema::StoreSpan(&record, kEditReport); }

bool IsTractionCurveEnd(const MainField& field) { return field.field->span != HandlingSchema::SpanEnd::None; }

float ShownSubValue(const void* sub, const SubField& field) {
    return HandlingSchema::ShownValue(*field.field, sub, field.component);
}

void StoreSubValue(void* sub, const SubField& field, float shown) {
    HandlingSchema::StoreValue(*field.field, sub, shown, kEditReport, field.component);
}

std::span<const SubMenu> SubMenus() { return SubMenuRows().menus; }

const SubMenu* SubMenuOfType(std::int32_t type) {
    for (const SubMenu& menu : SubMenus()) {
        if (menu.type == type) {
            return &menu;
        }
    }
    return nullptr;
}

// Position alone ties a name to its slot: VMT_SPOILER is 0, VMT_ENGINE 36, the last 49. A name
// left out would shift those after it and leave an empty one at the end, without a compile error.
const std::array<std::string_view, kModSlotCount> ModSlotNames = {
    "VMT_SPOILER",    "VMT_BUMPER_F",   "VMT_BUMPER_R",   "VMT_SKIRT",       "VMT_EXHAUST",
    "VMT_CHASSIS",    "VMT_GRILL",      "VMT_BONNET",     "VMT_WING_L",      "VMT_WING_R",
    "VMT_ROOF",       "VMT_PLTHOLDER",  "VMT_PLTVANITY",  "VMT_INTERIOR1",   "VMT_INTERIOR2",
    "VMT_INTERIOR3",  "VMT_INTERIOR4",  "VMT_INTERIOR5",  "VMT_SEATS",       "VMT_STEERING",
    "VMT_KNOB",       "VMT_PLAQUE",     "VMT_ICE",        "VMT_TRUNK",       "VMT_HYDRO",
    "VMT_ENGINEBAY1", "VMT_ENGINEBAY2", "VMT_ENGINEBAY3", "VMT_CHASSIS2",    "VMT_CHASSIS3",
    "VMT_CHASSIS4",   "VMT_CHASSIS5",   "VMT_DOOR_L",     "VMT_DOOR_R",      "VMT_LIVERY_MOD",
    "VMT_LIGHTBAR",   "VMT_ENGINE",     "VMT_BRAKES",     "VMT_GEARBOX",     "VMT_HORN",
    "VMT_SUSPENSION", "VMT_ARMOUR",     "VMT_NITROUS",    "VMT_TURBO",       "VMT_SUBWOOFER",
    "VMT_TYRE_SMOKE", "VMT_HYDRAULICS", "VMT_XENON_LIGHTS", "VMT_WHEELS",    "VMT_WHEELS_REAR_OR_HYDRAULICS",
};
