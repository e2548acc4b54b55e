#pragma once
// What the edit menus show: the rows of every editable field of the main handling record and of
// each sub-handling record, in menu order, made once from the schema (handling/handling_schema.h),
// which gives each its label, range, step and the way the game stores it. The menus walk these
// rows; so do the tests, so a row cannot be left out of one of them.
//
// Contents
//   1. Main record fields and their stored forms
//   2. Shown values and stores for the converted forms
//   3. Sub-handling menus and their fields
//   4. Modification slot names (for the car's advanced data)

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "handling/handling_data.h"
#include "handling/handling_schema.h"

// ---- 1. Main record fields ----------------------------------------------------------------------

// How the game keeps a main-record field, and so what the menu shows and stores; each row's form
// follows from its schema entry.
enum class MainForm {
    Direct,            // float edited in place
    PercentSubmerged,  // in place; the ratio beside it becomes 100 / the new value
    CentreOfMass,      // in place; the live vehicle is told once the three components are shown
    Converted,         // shown and stored through the entry's unit, with the word derived beside
                       // it (an inverse, a rear share, the second top-speed word, the span)
    DriveBias,         // as Converted, a shown value within half a step of either end pure front
                       // or rear drive
    Gears,             // one byte shown as an integer
    Int,               // signed 32-bit integer in place
    Flags,             // a flag word, edited with the flags editor
};

// The three flag words of the main record; the car's advanced flags are the fourth kind.
using FlagKind = HandlingSchema::FlagKind;

// One row of the edit menu: a field of the schema, or one component of a vector field.
struct MainField {
    std::string_view name;  // the option's label and its note key
    std::uint32_t offset;   // the row's own word
    MainForm form;
    float min = 0.0f, max = 0.0f, step = 0.0f;
    FlagKind flags = FlagKind::Model;  // Flags only
    const HandlingSchema::Field* field = nullptr;
    std::uint8_t component = 0;        // of a vector field
};

// Every row of the main record, in menu order.
std::span<const MainField> MainFields();

// ---- 2. Shown values and stores ----------------------------------------------------------------

// The value the option shows for a converted field, from the record as it stands.
float ShownValue(const VARN::CHandlingData& record, const MainField& field);
// The word a shown value of a converted field is stored as at the field's offset, for the forms
// whose word follows from that value alone; none for the others.
std::optional<float> StoredWordOf(const MainField& field, float shown);
// Stores a shown value of a converted field with its companions. Divisions that give no finite
// result store 0 and log a warning naming the field.
void StoreShownValue(VARN::CHandlingData& record, const MainField& field, float shown);
// How many bytes a main field's own word takes: 1 for the gears, else 4.
std::size_t StoredSize(const MainField& field);
// The offset of the word stored beside a main field and derived from it (its inverse, the rear
// share, the ratio, the second top-speed word), or 0.
std::uint32_t CompanionOffset(const MainField& field);
// The span's inverse from the traction curve maximum and minimum as they stand.
void StoreTractionCurveSpan(VARN::CHandlingData& record);
// Whether the row is one end of the traction curve, whose span follows both.
bool IsTractionCurveEnd(const MainField& field);

// A field's bytes in the record.
using HandlingSchema::FloatAt;
using HandlingSchema::IntAt;
using HandlingSchema::WordAt;

// ---- 3. Sub-handling menus ----------------------------------------------------------------------

enum class SubForm {
    Float,    // in place
    Degrees,  // radians stored, degrees shown
    Int,      // signed 32-bit integer in place
};

struct SubField {
    std::string_view name;
    std::uint32_t offset;
    SubForm form = SubForm::Float;
    float min = -1000.0f, max = 1000.0f, step = 0.01f;
    const HandlingSchema::Field* field = nullptr;
    std::uint8_t component = 0;
};

// The value a sub-handling row shows, and the store of a shown value.
float ShownSubValue(const void* sub, const SubField& field);
void StoreSubValue(void* sub, const SubField& field, float shown);

struct SubMenu {
    std::string_view menuName;  // the name the menu tick selects it by
    std::string_view title;
    std::int32_t type;          // the handling type it edits
    std::span<const SubField> fields;
    // The record's fields its walk of rows leaves out but a row of their own shows (read-only
    // words, the advanced flags), in the record's order.
    std::span<const HandlingSchema::Field* const> others;
};

// One menu per handling type the editor supports (both flying types included), in the menu
// tick's order.
std::span<const SubMenu> SubMenus();
// The menu of a handling type, or null for the types the editor does not support.
const SubMenu* SubMenuOfType(std::int32_t type);

// ---- 4. Modification slot names -----------------------------------------------------------------

inline constexpr std::size_t kModSlotCount = 50;
extern const std::array<std::string_view, kModSlotCount> ModSlotNames;
