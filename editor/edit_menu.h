#pragma once
// The edit handling menu, "EditMenu": every field of the handling record of the player's
// vehicle, written into the game's memory the frame it changes, in the units of the handling
// files; then one entry per sub-handling record, leading to the sub-handling menus.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "editor/field_tables.h"
#include "menu/menu.h"

// The edit menu's name, which the main menu leads to.
inline constexpr const char* kEditMenuName = "EditMenu";

// The flag editor's cursors, one per flag word kind (FlagKind), kept for the whole run.
extern std::array<std::uint8_t, 4> FlagCursors;

// What ends the label of a row whose stored value differs from the game's own.
inline constexpr const char* kChangeMark = Tessel::kLabelMark;

// A float field option: label and note key `name` (the label ending with kChangeMark when
// `changed`), left and right step by `step` and wrap at the ends, accept takes a typed number. A
// typed number outside [min, max] is clamped to the nearer end and the player told so. True
// when accepted or changed this frame.
bool OptionFieldFloat(const std::string& name, float& value, float min, float max, float step, bool changed = false);
// The same for a signed integer, step 1 and no typed entry.
bool OptionFieldInt(const std::string& name, std::int32_t& value, std::int32_t min, std::int32_t max,
                    bool changed = false);
// Whether `size` bytes at `offset` of a record differ from those of its kept original; false
// without one.
bool StoredDiffers(const void* record, const void* original, std::uint32_t offset, std::size_t size);
// Whether a main field differs from the original as the menus show it: a converted field by its
// shown value, so that a word the conversion rounded differently (a file applied back) is no
// change the player cannot see; false without an original.
bool MainFieldDiffers(const VARN::CHandlingData& record, const VARN::CHandlingData* original, const MainField& field);

// One rule for "unchanged", shared by the marks, "Changes", Restore and the memory: every main
// field of `record` that is no change from its kept original by MainFieldDiffers, but whose
// stored words are not the original's (a file of the vehicle's own values lands a converted word
// a last bit away, 180 km/h is not 50 m/s; a companion computed anew differs from the game's),
// gets the original's exact words back, its own and its companion's, and the traction curve's
// span once both ends are the original's. Nothing without a kept original.
void SettleUnchangedFields(VARN::CHandlingData& record);
// The same against `original`, the kept original's copy a caller has taken already this frame.
void SettleUnchangedFields(VARN::CHandlingData& record, const VARN::CHandlingData& original);

// The detail line of a menu's "Unavailable" row: why there is no vehicle's handling to show.
const Tessel::Details& UnavailableDetails();

// What an action that would read or write the game's memory says in the Enhanced edition.
inline constexpr const char* kEnhancedEditionUnavailable = "Not available in the game's Enhanced edition.";

// In the game's Enhanced edition, tells the player (kEnhancedEditionUnavailable) and returns
// true: the action must not go on, and must not end in silence either.
bool RefusedInEnhancedEdition();

// The menu function of "EditMenu".
void UpdateEditMenu();
