#pragma once
// Taking a vehicle's handling out of the game as a model item, and applying an item to a
// vehicle: the conversions between the handling files' units and the game's stored form.
//
// Contents
//   1. Vehicle-level operations (what the save flow and the load menu call)
//   2. Record-level operations (the same work on a record the caller already holds)
//
// Both directions work on the record the vehicle points to right now, which the game shares
// between every vehicle of the model: applying changes all of them at once.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "handling/handling_item.h"

// ---- 1. Vehicle-level -----------------------------------------------------------------------

// A snapshot of the vehicle's handling in file units. Name, FileName and Description are empty;
// without a handling record the item is the default one (an error line says so).
VARN::CHandlingDataItem GetHandling(std::int32_t vehicle);

// Converts the item to the game's stored form and writes it over the vehicle's record and its
// existing sub-handling records, then moves the live vehicle's centre of mass to match. Only
// the fields the item holds are written: those its file did not hold (its Absent words) and its
// UnreadFields keep the values the vehicle has, with the words derived from them. Without a
// handling record nothing is written (an error line says so) and the result is false. The record's original values are
// kept first (KeepOriginalHandling). A part of the item the record cannot take (advanced data
// of another count, a sub-handling Item of a type the vehicle has no record of) is passed over
// and, with `skipped`, named there in the player's words ("AdvancedData kept: the vehicle has 3
// entries, the file 2", "CBoatHandlingData skipped: the vehicle has none"). The write is one step
// of the model's undo history, named `stepLabel`, else "Applied NAME"; `settle`, when given, is
// run on the record inside that step, so that what it writes back is undone and redone with it.
bool SetHandling(std::int32_t vehicle, const VARN::CHandlingDataItem& item, std::vector<std::string>* skipped = nullptr,
                 std::string_view stepLabel = {}, void (*settle)(VARN::CHandlingData&) = nullptr);

// An apply's notification followed by each part it skipped: "Applied NAME handling; PART; ...".
std::string WithSkippedParts(std::string text, const std::vector<std::string>& skipped);

// ---- 2. Record-level ------------------------------------------------------------------------

// The snapshot of one game record; `tag` names the record in log lines.
VARN::CHandlingDataItem ReadHandlingRecord(const VARN::CHandlingData& record, const std::string& tag);

// Writes the item over one game record and its sub-handling records, the fields it holds alone,
// as SetHandling does. Does not touch the live vehicle: SetHandling pushes the centre of mass
// afterwards.
void WriteHandlingRecord(VARN::CHandlingData& record, const VARN::CHandlingDataItem& item,
                         std::vector<std::string>* skipped = nullptr);

// The tag of a record's log lines: its name from the handling-name map, else its name hash as
// eight upper-case hexadecimal digits.
std::string HandlingLogTag(std::uint32_t nameHash);
