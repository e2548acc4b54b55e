#pragma once
// Byte patterns with wildcards, found in the game's executable image. The game changes with
// every version, so the editor finds its functions and field offsets by their code, not by
// fixed addresses.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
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
// Nothing when a token is neither a wildcard nor a hexadecimal number; the first such token is
// then stored in `badToken` when one is given.
std::optional<Pattern> ParsePattern(std::string_view text, std::string* badToken = nullptr);
// The byte array with a mask of the same length ("x" must match, "?" any byte).
Pattern PatternFromMask(const std::uint8_t* bytes, std::string_view mask);

// A pattern prepared once for fast scanning: two of its rarest fixed bytes are compared at many
// positions at a time and only the positions where both agree are checked in full. The result is
// exactly that of the byte-by-byte scan.
class PatternScanner {
public:
    explicit PatternScanner(const Pattern& pattern);

    // First match in ascending address order that lies wholly inside the range, or null.
    const std::uint8_t* FindIn(Platform::ImageRange range) const;

private:
    struct Check {
        std::uint32_t offset;
        std::uint8_t value;
    };

    friend struct PatternKernels;  // the vector loops, one per instruction set

    bool MatchesAt(const std::uint8_t* at) const;

    std::size_t size_ = 0;
    std::vector<Check> checks_;  // every fixed byte, the rarest first
    // The two anchors; equal when the pattern has a single fixed byte.
    std::size_t anchor1_ = 0, anchor2_ = 0;
    std::uint8_t byte1_ = 0, byte2_ = 0;
};

// First match in ascending address order that lies wholly inside the range, or null.
const std::uint8_t* FindPatternIn(Platform::ImageRange range, const Pattern& pattern);
// The same result by the plain byte-by-byte comparison at every position; the reference the
// fast scan is measured and checked against.
const std::uint8_t* FindPatternLiteral(Platform::ImageRange range, const Pattern& pattern);

// The error line of a pattern text that ParsePattern rejected.
void LogInvalidPattern(std::string_view text, std::string_view badToken);

// First match in the main module's image, fetched again for every scan.
const std::uint8_t* FindPattern(std::string_view text);
const std::uint8_t* FindPattern(const std::uint8_t* bytes, std::string_view mask);
