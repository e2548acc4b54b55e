#pragma once
#include <cstdint>
#include <string_view>

// Jenkins one-at-a-time hash with ASCII upper case folded to lower case; the game's hash for
// names and cheat texts.
std::uint32_t Joaat(std::string_view text);
