#pragma once
// Saving the current vehicle's handling as a new handling file of the library, with the handling
// name and the file name typed on the on-screen keyboard.

#include <cstdint>
#include <string>

#include "handling/handling_data.h"
#include "script/player_interface.h"

// Asks for a handling name (proposing one from the hash cache) and a file name, takes a snapshot
// of the vehicle's handling and writes it into the library folder under a file name that is safe
// and new. Every outcome is told to the player with a notification; it returns when done, the
// keyboard waits yielding to the game meanwhile.
void SaveHandlingToFile(std::int32_t vehicle, std::uint32_t handlingNameHash, const PlayerUi& ui);

// The same for the fields of `record` that differ from the game's own values alone
// (ChangedHandling), `name` being the record's name as the menus show it. With nothing changed
// it says so and asks for nothing.
void SaveChangesToFile(std::int32_t vehicle, const VARN::CHandlingData& record, const std::string& name,
                       const PlayerUi& ui);

// The first of base, base_00, base_01 ... that no entry of the folder has as its stem, compared
// without regard to ASCII case; every entry counts, whatever its extension, folders included.
std::string UniqueFileStem(const std::string& folder, const std::string& base);
