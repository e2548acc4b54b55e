#pragma once
// A model item as JSON and as a readable listing, for `show`.

#include <string>

#include <nlohmann/json.hpp>

#include "handling/handling_item.h"

namespace HandlingTool {

// {"Name", "FileName", "Description", "fields", "SubHandlingData"}, with "Sets" (SetsText) after
// "Description" for a file that leaves fields out, whose "fields" hold the fields it sets alone; every float is a number
// that reads back as the same 32-bit float.
nlohmann::ordered_json ItemToJson(const VARN::CHandlingDataItem& item);

// One field per line, sub-items indented below the main record.
std::string ItemListing(const VARN::CHandlingDataItem& item);

// "sets N of M fields" for a definition whose file leaves some fields out or holds one it cannot
// read; empty for one that sets every field.
std::string SetsText(const VARN::CHandlingDataItem& item);

// The shortest decimal that reads back as the same float, as a JSON number.
double JsonFloat(float value);

}  // namespace HandlingTool
