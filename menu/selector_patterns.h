#pragma once
// The byte patterns that lead to the script global the game's "selector" script tests: two in
// the game's executable, one in the script's own bytecode. Each is written once, here.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace SelectorPattern {

// Bytes with a mask of the same length: 'x' must match, '?' matches any byte.
struct BytePattern {
    std::span<const std::uint8_t> bytes;
    std::string_view mask;
};

template <std::size_t N>
constexpr BytePattern Masked(const std::uint8_t (&bytes)[N], const char (&mask)[N + 1]) {
    return {std::span<const std::uint8_t>(bytes, N), std::string_view(mask, N)};
}

// Loads the address of the cell that points to the running scripts' globals; the cell is at
// match + 7 + the 32-bit displacement at match + 3.
inline constexpr std::uint8_t kGlobalsCellBytes[] = {0x4C, 0x8D, 0x05, 0x00, 0x00, 0x00, 0x00, 0x4D,
                                                     0x8B, 0x08, 0x4D, 0x85, 0xC9, 0x74, 0x11};
inline constexpr BytePattern kGlobalsCell = Masked(kGlobalsCellBytes, "xxx????xxxxxxxx");

// Indexes the table of script programs; the table is at match + 7 + the displacement at match + 3.
inline constexpr std::uint8_t kProgramTableBytes[] = {0x48, 0x03, 0x15, 0x00, 0x00, 0x00, 0x00,
                                                      0x4C, 0x23, 0xC2, 0x49, 0x8B, 0x08};
inline constexpr BytePattern kProgramTable = Masked(kProgramTableBytes, "xxx????xxxxxx");

// The selector's test of the global; its index is the 16-bit value at match + 26 plus the byte at
// match + 29.
inline constexpr std::uint8_t kGlobalTestBytes[] = {0x70, 0x25, 0x13, 0x2C, 0x09, 0x00, 0x00, 0x06, 0x2A, 0x56, 0x09,
                                                    0x00, 0x70, 0x25, 0x13, 0x2C, 0x09, 0x00, 0x00, 0x06, 0x1F, 0x56,
                                                    0x06, 0x00, 0x6E, 0x52, 0x00, 0x00, 0x42, 0x00, 0x70};
inline constexpr BytePattern kGlobalTest = Masked(kGlobalTestBytes, "xxxxx??xxxxxxxxxx??xxxxxxx??x?x");

// The first match wholly inside [begin, begin + size), searched byte by byte; null for none.
inline const std::uint8_t* FindIn(const std::uint8_t* begin, std::size_t size, const BytePattern& pattern) {
    const std::size_t length = pattern.bytes.size();
    if (begin == nullptr || size < length) {
        return nullptr;
    }
    for (std::size_t at = 0; at + length <= size; ++at) {
        std::size_t i = 0;
        while (i < length && (pattern.mask[i] == '?' || begin[at + i] == pattern.bytes[i])) {
            ++i;
        }
        if (i == length) {
            return begin + at;
        }
    }
    return nullptr;
}

}  // namespace SelectorPattern
