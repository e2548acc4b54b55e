/*
 * Sends a pattern to the routine for its notation, text or masked bytes, so callers can search or
 * convert either alike.
 */
#include "memory/scan_pattern.h"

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
