#pragma once
// The sub-handling edit menus: one family of menus, each editing the first sub-handling record of
// its type in the current vehicle's handling, field by field, in game memory. The car's menu adds
// its advanced flags and the advanced data entries.

// The menu functions, by the menu names of the menu tick.
void UpdateEditBikeMenu();
// Variant 1 edits the flying record, variant 2 the vertical-flying one (same fields).
void UpdateEditFlyingMenu(int variant);
void UpdateEditSpecialFlightMenu();
void UpdateEditBoatMenu();
void UpdateEditSeaPlaneMenu();
void UpdateEditSubmarineMenu();
void UpdateEditTrailerMenu();
void UpdateEditCarMenu();
