#pragma once
// What differs between two handling definitions, field by field in file units: the handling
// tool's `diff` and the load menu's "Differs from this vehicle" line use the same comparison.

#include <cstddef>
#include <string>
#include <vector>

#include "handling/handling_item.h"

namespace HandlingDiff {

// One field that differs: its name ("fMass", "CCarHandlingData[0].fToeFront",
// "CCarHandlingData[0].AdvancedData[1].Value") and the two values as the handling files write
// them; "-" for a record that one side does not have, "(not set)" for a field of a file that
// sets only some fields and not that one.
struct Difference {
    std::string field;
    std::string left;
    std::string right;
};

// When two numbers are the same.
enum class Sameness {
    // They agree to within a millionth of their size, as a value taken out of the game and put
    // back does: a file against the vehicle's own record.
    Near,
    // The game would store the same float for both (after its conversion of the field, such as
    // km/h to m/s), as two files are compared; each value is shown with the digits that tell it
    // from any other float.
    Stored,
};

// Every field in which the two differ, in the order the files hold them: the main record, then
// each kind of sub-handling record by position, each car record's advanced data after its fields.
// A record only one side has differs in every field. Names, files and descriptions are not
// compared; AIHandling is shown as each file wrote it.
std::vector<Difference> Differences(const VARN::CHandlingDataItem& left, const VARN::CHandlingDataItem& right,
                                    Sameness sameness = Sameness::Near);

// How many fields both set differ, without formatting any value: what applying `left` would
// change of `right`. A record `left` lacks counts in full unless `left` sets only some fields.
std::size_t CountDifferences(const VARN::CHandlingDataItem& left, const VARN::CHandlingDataItem& right,
                             Sameness sameness = Sameness::Near);

}  // namespace HandlingDiff
