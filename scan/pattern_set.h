#pragma once
// Many patterns found in one pass over a range. Scanning a game-sized image once per pattern
// costs a pass over a hundred megabytes each; a set reads the image once and looks for all of
// its patterns at every position together.
//
// How: every pattern gets a fingerprint, the four bytes at the place of the pattern where its
// fixed bytes are rarest, and the patterns share eight groups. For every position of the range
// the vector loop looks the four bytes up, a nibble at a time, in small tables that hold the
// groups whose fingerprints those bytes could belong to; only where a group survives all four are
// that group's patterns compared in full. A pattern leaves the tables once it is found, and the
// pass ends when every pattern is.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scan/pattern.h"
#include "script/platform.h"

class PatternSet {
public:
    // Adds a pattern; its match is at this index of every result. Fingerprints and groups are
    // worked out here, once, not at every scan.
    std::size_t Add(const Pattern& pattern);
    // How many patterns the set holds.
    std::size_t size() const { return entries_.size(); }

    // The first match of every pattern, in the order they were added: exactly the one that
    // FindPatternLiteral finds for it (the first position in ascending address order where the
    // pattern lies wholly inside the range and every fixed byte agrees), or null.
    std::vector<const std::uint8_t*> FindIn(Platform::ImageRange range) const;

    // The fingerprint's width: the bytes looked up at every position.
    static constexpr std::size_t kWidth = 4;
    // The groups the tables tell apart, one bit of a table byte each.
    static constexpr std::size_t kGroups = 8;

private:
    struct Check {
        std::uint32_t offset;
        std::uint8_t value;
    };
    struct Entry {
        std::size_t size = 0;
        std::vector<Check> checks;  // every fixed byte, the rarest first
        // Where the fingerprint starts in the pattern. A pattern shorter than the fingerprint has
        // it at 0 and the fingerprint's last bytes are wildcards.
        std::size_t at = 0;
        // The fingerprint: byte values, and whether each is fixed.
        std::uint8_t bytes[kWidth] = {};
        bool fixed[kWidth] = {};
        double rate = 1.0;  // how often the fingerprint is expected at a position of machine code
        std::size_t group = 0;
    };

    friend struct PatternSetScan;  // one scan's state and its loops

    void AssignGroups();

    std::vector<Entry> entries_;
};
