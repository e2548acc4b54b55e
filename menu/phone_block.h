#pragma once
// The script global that keeps the game's phone from opening while the menu is open.

#include <cstdint>

namespace Tessel {

// Finds the index of the global the game's "selector" script tests, by scanning the game's code
// and that script's bytecode; waits (yielding to the game) up to 10 s each for the script tables
// and the script to load. 0 when anything is missing: the menu then works without the global.
std::uint16_t FindPhoneBlockGlobal();

}  // namespace Tessel
