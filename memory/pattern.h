#pragma once
// Byte patterns with wildcards, found in the game's executable image. The game changes with
// every version, so the editor finds its functions and field offsets by their code, not by
// fixed addresses.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "script/platform.h"

// A sequence of bytes that memory must equal, some of them wildcards.
struct Pattern {
    std::vector<std::uint8_t> bytes;
    std::vector<bool> wildcard;  // same length as bytes

    std::size_t size() const { return bytes.size(); }
};

// The text notation: tokens separated by single spaces, "?" or "??" a wildcard, any other token a
// hexadecimal number whose low 8 bits are the byte; an empty token is the byte 0x00.
// Nothing when a token is not a hexadecimal number.
std::optional<Pattern> ParsePattern(std::string_view text);
// The byte array with a mask of the same length ("x" must match, "?" any byte).
Pattern PatternFromMask(const std::uint8_t* bytes, std::string_view mask);

// First match in ascending address order that lies wholly inside the range, or null.
const std::uint8_t* FindPatternIn(Platform::ImageRange range, const Pattern& pattern);
// The same result by the plain byte-by-byte comparison at every position; the reference the
// fast scan is measured and checked against.
const std::uint8_t* FindPatternLiteral(Platform::ImageRange range, const Pattern& pattern);

// First match in the main module's image, fetched again for every scan.
const std::uint8_t* FindPattern(std::string_view text);
const std::uint8_t* FindPattern(const std::uint8_t* bytes, std::string_view mask);
