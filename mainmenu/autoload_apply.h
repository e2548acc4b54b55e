#pragma once
// Marked files applied by themselves: whenever the player sits in a vehicle whose model has a
// mark (files/autoload_marks.h), the marked file is applied to the vehicle's record, once per
// record and version of the file in a run. A file the load menu applied counts as applied.

#include <cstdint>
#include <string>

#include "files/autoload_marks.h"
#include "handling/handling_item.h"

// The library entry a mark names: the entry of its file with its handling name, else the file's
// first entry; null when the library has no entry of that file.
const VARN::CHandlingDataItem* MarkedEntry(const Autoload::Mark& mark);

// Once a frame: applies the mark of the player's vehicle's model if the vehicle's record has not
// had that version of the file yet, posting "Applied NAME handling (automatic)". A marked file
// that is missing or unusable is reported once (a WARNING line and a notification) until it is
// found again.
void ApplyMarkedHandling();

// Remembers that `item` was applied to the record of `vehicle`, so that a mark does not apply it
// again.
void NoteHandlingApplied(std::int32_t vehicle, const VARN::CHandlingDataItem& item);

// The display name of a model, or its hash in eight hexadecimal digits when the game has none.
std::string ModelDisplayName(std::uint32_t model);

// Forgets what was applied and reported, as a fresh process starts.
void ForgetAppliedHandling();
