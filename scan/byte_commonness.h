#pragma once
// How common each byte value is in x86-64 machine code, shared by the scanners that pick the
// bytes of a pattern to compare first.

#include <cstdint>

namespace PatternStats {

// How common each byte value is in x86-64 machine code, on a log scale (255 would be every byte,
// each 16 less half as common), measured over large compiled images. It picks the bytes of a
// pattern that a scan compares first, and gives the one-pass scan a rough estimate of how often a
// fingerprint occurs. 0xCC is raised for the padding between functions that the game's compiler
// emits.
inline constexpr std::uint8_t kByteCommonness[256] = {
    209, 163, 137, 135, 146, 133, 113, 120, 152, 115, 102,  98, 116, 107,  98, 171,
    150, 124,  99,  91, 111,  97,  90,  89, 135,  86,  86,  87, 103,  88,  85, 134,
    139, 102,  82,  83, 179, 114,  80,  80, 135, 115,  79,  93, 101,  83, 113,  83,
    126, 138,  82,  90, 100, 106,  82,  82, 120, 140,  86, 116, 109, 104,  86,  90,
    135, 157,  95, 118, 156, 131, 104, 111, 197, 155,  92,  97, 164, 129,  91,  91,
    125,  84,  79, 113, 123, 113, 106, 111, 110,  76,  73, 112, 116, 112, 107, 105,
    114,  77,  75,  92, 117,  83, 142,  77, 108,  80,  75,  83, 110,  85,  86,  95,
    119,  77,  99, 102, 151, 132,  94, 101, 111,  81,  75,  96, 126,  95,  95, 105,
    129, 116,  86, 157, 158, 150,  86,  95, 111, 183,  92, 176, 106, 160,  79,  78,
    118,  73,  77,  75, 111,  85,  72,  73,  98,  70,  68,  70,  94,  75,  70,  72,
    105,  68,  68,  79,  85,  73,  70,  70, 101,  75,  87,  75,  97,  72,  69,  80,
    106,  74,  73,  76, 106,  81, 105, 100, 117, 108, 113,  88, 119,  97, 111,  96,
    146, 141, 115, 130, 114, 116, 125, 144, 116, 114,  95,  84, 170,  88,  95,  91,
    112, 105, 113,  93,  81,  89,  94,  92, 111,  92,  96, 105,  80,  91, 104, 121,
    121, 105, 101,  91,  93,  93, 106, 110, 162, 137, 104, 131, 105, 109, 112, 120,
    121,  99, 103, 105,  86,  95, 126, 120, 126, 111, 112, 111, 105, 129, 141, 177,
};

}  // namespace PatternStats
