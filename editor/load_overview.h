#pragma once
// The overview the load menu shows beside the highlighted handling file.

#include <string>
#include <vector>

#include "handling/handling_item.h"

// Five lines: file, description, top speed in kph and mph, front drive bias, traction range.
std::vector<std::string> LoadMenuOverview(const VARN::CHandlingDataItem& item);
