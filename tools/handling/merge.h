#pragma once
// Putting a tuned definition back into a modder's pack: only the elements the tune sets change,
// each in place; every other byte of the pack stays as it was.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "handling/handling_item.h"

namespace HandlingTool {

struct MergeResult {
    bool merged = false;
    std::string text;   // the pack with the tune's values, when merged
    std::string error;  // why not
};

// Merges each of `tunes` in turn into `pack` (the pack's text; `packName` and `tuneName` name the
// files in the messages): the `place`-th Item (from 1) of the pack whose handlingName is the
// tune's, ignoring case, gets each field the tune sets, its value formatted as the writer formats
// it, in place or, for a field the Item lacks, inserted where the record's field order puts it. A
// pack without that name gets a complete tune appended to its HandlingData; a partial one is
// refused, and so is the whole merge.
MergeResult MergeDefinitions(std::string_view pack, const std::vector<VARN::CHandlingDataItem>& tunes, std::size_t place,
                             std::string_view packName, std::string_view tuneName);

}  // namespace HandlingTool
