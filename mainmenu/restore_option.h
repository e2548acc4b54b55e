#pragma once
// The main menu's "Restore original handling": puts back the values the game had in the record
// the edit menu edits, before the plug-in first wrote to it in this run.

// Label of the main menu's row.
inline constexpr const char* kRestoreOptionLabel = "Restore original handling";

// The row, and what it does when accepted. Only offered while the player sits in a vehicle.
void RestoreOriginalOption();
