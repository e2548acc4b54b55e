#pragma once
// The handling record the edit menus work on, and cooperation with Rebinder, a sibling plug-in
// that can give single vehicles their own replacement records.

#include <cstdint>
#include <string>

#include "handling/handling_data.h"

// Whether the editor changes the original record of a vehicle that Rebinder has given a
// replacement (new vehicles get the edits after a respawn) rather than the replacement the
// vehicle drives with. Initially true, not persisted; the edit menu toggles it.
extern bool EditOriginal;

// Looks for an already loaded Rebinder and resolves its exports; logs what it finds. Repeats
// nothing once an earlier start found everything.
void SetupRebinder();

// The name players know a model by, its display name's text; where the game has none for it (no
// label, an empty text, or the "NULL" it answers for an unknown label) the model hash in eight
// hexadecimal digits. The second form fills `name` in place, so a steady frame allocates nothing.
std::string ModelDisplayName(std::uint32_t model);
void AssignModelDisplayName(std::uint32_t model, std::string& name);

// The handling record of the vehicle the player sits in, or null. Sets `displayName` once a
// vehicle exists (even without a record) and `replaced` when Rebinder has replaced the vehicle's
// record; leaves both alone otherwise. The record's original values are kept before it is
// returned (KeepOriginalHandling), since the caller may write to it.
VARN::CHandlingData* GetCurrentHandling(bool& replaced, std::string& displayName);

// The model's original record behind `vehicle` when Rebinder has given it a replacement and says
// which record that was; null otherwise (no Rebinder, no replacement, an empty original slot).
// Nothing is kept: restoring reads, it does not begin a change.
VARN::CHandlingData* RebinderOriginal(std::int32_t vehicle);

// Forgets what SetupRebinder found, as a fresh process would; for tests that start many games
// in one process.
void ResetRebinder();
