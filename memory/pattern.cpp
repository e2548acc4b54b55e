/*
 * Turns a textual or masked byte signature into a Pattern and scans a memory range for its first
 * match. Both FindPattern overloads build the Pattern first, then pass it with the main module's
 * range through FindPatternIn to the byte-by-byte loop. No state is kept between calls, so each
 * call parses and scans from the start.
 */
#include "memory/pattern.h"

#include <charconv>
#include <string>

#include "script/log.h"

std::optional<Pattern> ParsePattern(std::string_view text) {
    Pattern pattern;
    std::size_t start = 0;
    // The bound is inclusive so that a trailing space still yields its empty token: "48 " gives
    // 0x48, then start = 3 = size adds 0x00.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string_view token = text.substr(start, end - start);
        if (token == "?" || token == "??") {
            pattern.bytes.push_back(0);
            pattern.wildcard.push_back(true);
        } else if (token.empty()) {
            pattern.bytes.push_back(0);
            pattern.wildcard.push_back(false);
        } else {
            unsigned long long value = 0;
            const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value, 16);
            // The pointer check rejects partly parsed tokens such as "4G", where from_chars
            // succeeds but stops at the G.
            if (ec != std::errc() || ptr != token.data() + token.size()) {
                return std::nullopt;
            }
            pattern.bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
            pattern.wildcard.push_back(false);
        }
        if (end == text.size()) {
            break;
        }
        start = end + 1;
    }
    return pattern;
}

// The mask sets the length, so bytes must be readable at each position not marked "?".
Pattern PatternFromMask(const std::uint8_t* bytes, std::string_view mask) {
    Pattern pattern;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        pattern.bytes.push_back(mask[i] == '?' ? 0 : bytes[i]);
        pattern.wildcard.push_back(mask[i] == '?');
    }
    return pattern;
}

const std::uint8_t* FindPatternLiteral(Platform::ImageRange range, const Pattern& pattern) {
    if (range.begin == nullptr || pattern.size() == 0 || pattern.size() > range.size) {
        return nullptr;
    }
    // The size check above keeps this unsigned subtraction from wrapping. With 10 bytes and a
    // pattern of 4, last is 6, and the final comparison covers offsets 6 to 9.
    const std::size_t last = range.size - pattern.size();
    for (std::size_t at = 0; at <= last; ++at) {
        bool match = true;
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            if (!pattern.wildcard[i] && range.begin[at + i] != pattern.bytes[i]) {
                match = false;
                break;
            }
        }
        if (match) {
            return range.begin + at;
        }
    }
    return nullptr;
}

const std::uint8_t* FindPatternIn(Platform::ImageRange range, const Pattern& pattern) {
    return FindPatternLiteral(range, pattern);
}

const std::uint8_t* FindPattern(std::string_view text) {
    const std::optional<Pattern> pattern = ParsePattern(text);
    if (!pattern) {
        Logger::Write(LogLevel::Error, "[Pattern] Invalid pattern: " + std::string(text));
        return nullptr;
    }
    return FindPatternIn(Platform::MainModuleImage(), *pattern);
}

const std::uint8_t* FindPattern(const std::uint8_t* bytes, std::string_view mask) {
    return FindPatternIn(Platform::MainModuleImage(), PatternFromMask(bytes, mask));
}
