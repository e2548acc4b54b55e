#pragma once
// The changes menu, "ChangesMenu": every field of the record "Edit current handling" edits that
// differs from the game's own values, one row each, labelled as the edit menus label it, its
// value "ORIGINAL -> NOW" in the units of the handling files. Accepting a row puts that field
// back alone, with the words stored beside it. Behind a Rebinder replacement it lists both
// records, the one the car drives on first, each row's label ending with its record's name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "handling/handling_data.h"
#include "handling/original_handling.h"

inline constexpr const char* kChangesMenuName = "ChangesMenu";

// The menu function of "ChangesMenu".
void UpdateChangesMenu();

// One field that differs from the original.
struct FieldChange {
    enum class Where : std::uint8_t {
        Main,           // MainFields()[row]
        AiHandling,     // the main record's AI class
        Sub,            // SubMenuOfType(type)->fields[row] of sub-handling record `sub`
        SubWord,        // a word of sub-handling record `sub` that no field row edits, at `offset`
        AdvancedEntry,  // entry `entry` of the car record `sub`, the word at `offset` of it
    };
    Where where = Where::Main;
    std::size_t row = 0;
    std::size_t sub = 0;
    std::size_t entry = 0;
    std::uint32_t offset = 0;
};

// Every field of `record` that differs from `original` (the copy taken of it), in record order:
// the main record in the edit menu's order, then each sub-handling record, its advanced data
// last. `out` is filled in place, so that a menu frame allocates nothing once it has grown. The
// sub-handling records that `listedBefore` (a record whose changes were listed already) has too
// are left out.
void ListChanges(const VARN::CHandlingData& record, const OriginalHandlingCopy& original, std::vector<FieldChange>& out,
                 const VARN::CHandlingData* listedBefore = nullptr);

// The change's label and its "ORIGINAL -> NOW" value, written into the strings given.
void DescribeChange(const VARN::CHandlingData& record, const OriginalHandlingCopy& original, const FieldChange& change,
                    std::string& label, std::string& value);

// Writes the original value of the change's field back into `record`, with the words derived
// from it (a reciprocal, the rear share, the traction curve's span), and moves the live
// vehicle's centre of mass when that was the field.
void PutBack(VARN::CHandlingData& record, const OriginalHandlingCopy& original, const FieldChange& change,
             std::int32_t vehicle);
