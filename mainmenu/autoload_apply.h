#pragma once
// Marked files applied by themselves: whenever the player sits in a vehicle whose model has a
// mark (files/autoload_marks.h), the marked file is applied to the vehicle's record, once per
// record and version of the file in a run. A file the load menu applied counts as applied.
// A file changed back to a version applied before is applied again: only the version last
// applied to the record counts.

#include <cstdint>
#include <string>
#include <string_view>

#include "files/autoload_marks.h"
#include "handling/handling_item.h"

// What a mark names in the library: the entry of its file with its handling name at its place
// among the file's entries of that name (a mark without a name: the file's first entry), or,
// when there is none, why it cannot be honoured. Worked out once per scan of the library.
struct MarkTarget {
    const VARN::CHandlingDataItem* entry = nullptr;
    std::string problem;  // "the file is missing", ... when `entry` is null
};
// Valid until the next call.
const MarkTarget& MarkedTarget(const Autoload::Mark& mark);
// The entry of MarkedTarget, or null.
const VARN::CHandlingDataItem* MarkedEntry(const Autoload::Mark& mark);

// A mark's handling name as texts show it: cut, with "...", when it is longer than a name can be.
std::string ShownMarkName(std::string_view name);

// Which of its file's entries of its handling name a library entry is, from 1.
std::uint32_t LibraryPlaceAmongSameNamed(const VARN::CHandlingDataItem& item);

// Once a frame: applies the mark of the player's vehicle's model unless the version of the
// marked entry last applied to the vehicle's record is the one the library holds, posting
// "Applied NAME handling (automatic)" (after `lead` and a line break, when there is a lead).
// True when it applied. A mark that cannot be honoured applies nothing and is reported once (a
// WARNING line and "Couldn't apply FILE (NAME) automatically: ...") until it can be.
bool ApplyMarkedHandling(const std::string& lead = {});

// Remembers that `item` was applied to the record of `vehicle`, so that a mark does not apply it
// again.
void NoteHandlingApplied(std::int32_t vehicle, const VARN::CHandlingDataItem& item);

// Forgets what was applied and reported, as a fresh process starts.
void ForgetAppliedHandling();
