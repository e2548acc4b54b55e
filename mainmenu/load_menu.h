#pragma once
// The load menu, "LoadMenu": every handling file of the library, applied to the player's vehicle
// when chosen, with an overview of the highlighted one.

#include <string>
#include <vector>

#include "handling/handling_item.h"

// The menu function of "LoadMenu".
void UpdateLoadMenu();

// Five lines: file, description, top speed in kph and mph, front drive bias, traction range.
std::vector<std::string> LoadMenuOverview(const VARN::CHandlingDataItem& item);
