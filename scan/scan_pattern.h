#pragma once
// A pattern the start-up scan looks for, kept in the notation its code was first written down in:
// a text, or a byte array with a mask of the same length.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scan/pattern.h"
#include "scan/pattern_set.h"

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

// A set of patterns found in one pass over the main module's image, prepared and scanned once,
// then asked for pattern after pattern. Start-up looks for some thirty patterns; one pass costs
// about what reading the image once does, instead of one pass per pattern.
class ScanPatternSet {
public:
    // Prepares the patterns and scans the image once.
    explicit ScanPatternSet(const std::vector<ScanPattern>& patterns);

    // The pattern's first match, exactly as FindScanPattern would find it. A text that is not a
    // pattern gets FindPattern's error line, at the moment it is asked for; a pattern that is not
    // in the set is scanned for on its own.
    const std::uint8_t* Find(const ScanPattern& pattern) const;

private:
    struct Held {
        ScanPattern pattern;
        const std::uint8_t* match = nullptr;
        std::string badToken;  // the token that made the text no pattern, if one did
        bool valid = true;
    };
    std::vector<Held> held_;
};
