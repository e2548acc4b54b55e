#pragma once
// The script global that keeps the game's phone from opening while the menu is open.

#include <cstdint>

namespace Tessel {

// Finds the index of the global the game's "selector" script tests, from the first matches of
// SelectorPattern::kGlobalsCell and kProgramTable in the game's image (null when not found; the
// caller scans the image, so that these share the pass of every other start-up pattern), then
// by scanning that script's bytecode; waits (yielding to the game) up to 10 s each for the
// script tables and the script to load. 0 when anything is missing: the menu then works without
// the global.
std::uint16_t FindPhoneBlockGlobal(const std::uint8_t* globalsCellMatch, const std::uint8_t* programTableMatch);

}  // namespace Tessel
