#pragma once
// What the plug-in changed in a handling record: the record against the copy kept of the
// game's own values (handling/original_handling.h).

#include <cstdint>
#include <optional>

#include "handling/handling_data.h"
#include "handling/handling_item.h"

// The record's fields that differ from the kept original, as an item that holds those alone (its
// Absent words mark the others): the main record's changed fields, a sub-item only for a
// sub-handling record with a change, and of a car's advanced data the entries with a changed
// value, each whole (every entry when an entry's slot or index changed, since those are what a
// file's entries are matched by). Name, FileName and Description are empty. Nothing when no copy
// is kept or nothing differs.
std::optional<VARN::CHandlingDataItem> ChangedHandling(const VARN::CHandlingData& record);

// A fingerprint of the values of the record and its sub-handling records as they stand: a value
// counted from the record is counted again when the fingerprint moves. Values alone, no table or
// record address: the same values give the same fingerprint in another run of the game and on
// Rebinder's replacement record, so results kept by it (the Performance menu's) find them again.
std::uint64_t HandlingValuesFingerprint(const VARN::CHandlingData& record);
