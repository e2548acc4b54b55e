#pragma once
// A pattern the start-up scan looks for, kept in the notation its code was first written down in:
// a text, or a byte array with a mask of the same length.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "memory/pattern.h"

struct ScanPattern {
    std::string_view text;               // the text notation, or empty for a byte array
    std::span<const std::uint8_t> bytes;  // the byte array, with its mask
    std::string_view mask;

    bool IsText() const { return !text.empty(); }
};

inline constexpr ScanPattern TextPattern(std::string_view text) { return {text, {}, {}}; }

// The mask must have one character per byte, which the array sizes enforce.
template <std::size_t N>
constexpr ScanPattern MaskPattern(const std::uint8_t (&bytes)[N], const char (&mask)[N + 1]) {
    return {{}, std::span<const std::uint8_t>(bytes, N), std::string_view(mask, N)};
}

// First match in the main module's image, through the overload of the pattern's notation.
const std::uint8_t* FindScanPattern(const ScanPattern& pattern);
// Both notations in one form, for a scan over any range; nothing for a text that is not a pattern.
std::optional<Pattern> ToPattern(const ScanPattern& pattern);
