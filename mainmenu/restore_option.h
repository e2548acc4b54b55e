#pragma once
// The main menu's "Restore original handling": puts back the values the game had, before the
// plug-in first wrote to them in this run, in the record the vehicle drives on and, behind a
// Rebinder replacement, in the model's original too.

// Label of the main menu's row.
inline constexpr const char* kRestoreOptionLabel = "Restore original handling";

// The row, and what it does when accepted. Only offered while the player sits in a vehicle.
void RestoreOriginalOption();
