/*
 * Looks patterns up in the main module's image, either by a search per call or from results
 * gathered in one pass. The set's constructor parses its patterns, scans once and stores each
 * match; a lookup walks that list and falls back to a single search for an unlisted pattern.
 */
#include "scan/scan_pattern.h"

#include <algorithm>

const std::uint8_t* FindScanPattern(const ScanPattern& pattern) {
    if (pattern.IsText()) {
        return FindPattern(pattern.text);
    }
    return FindPattern(pattern.bytes.data(), pattern.mask);
}

std::optional<Pattern> ToPattern(const ScanPattern& pattern) {
    if (pattern.IsText()) {
        return ParsePattern(pattern.text);
    }
    return PatternFromMask(pattern.bytes.data(), pattern.mask);
}

namespace {

bool SamePattern(const ScanPattern& a, const ScanPattern& b) {
    return a.text == b.text && a.mask == b.mask && std::equal(a.bytes.begin(), a.bytes.end(), b.bytes.begin(), b.bytes.end());
}

}  // namespace

ScanPatternSet::ScanPatternSet(const std::vector<ScanPattern>& patterns) {
    PatternSet set;
    std::vector<std::size_t> indexes;  // the set's index of each held pattern
    for (const ScanPattern& pattern : patterns) {
        // The copy holds views only, so the text, bytes and mask must outlive the set.
        Held held{pattern, nullptr, {}, true};
        std::optional<Pattern> parsed;
        if (pattern.IsText()) {
            parsed = ParsePattern(pattern.text, &held.badToken);
        } else {
            parsed = PatternFromMask(pattern.bytes.data(), pattern.mask);
        }
        held.valid = parsed.has_value();
        // An invalid pattern is not added, so later indexes fall behind held_: with the second of
        // three invalid, indexes is 0, 0, 1. The middle 0 is a filler that the valid check below
        // keeps from being read.
        indexes.push_back(held.valid ? set.Add(*parsed) : 0);
        held_.push_back(std::move(held));
    }
    const std::vector<const std::uint8_t*> matches = set.FindIn(Platform::MainModuleImage());
    for (std::size_t i = 0; i < held_.size(); ++i) {
        if (held_[i].valid) {
            held_[i].match = matches[indexes[i]];
        }
    }
}

const std::uint8_t* ScanPatternSet::Find(const ScanPattern& pattern) const {
    for (const Held& held : held_) {
        if (SamePattern(held.pattern, pattern)) {
            if (!held.valid) {
                LogInvalidPattern(held.pattern.text, held.badToken);
            }
            return held.match;
        }
    }
    return FindScanPattern(pattern);
}
