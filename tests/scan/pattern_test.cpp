#include "scan/pattern.h"
#include "scan/pattern_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "script/log.h"
#include "sim/host/install.h"
#include "tests/support/test_game.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Platform::ImageRange RangeOf(const Bytes& memory) { return {memory.data(), memory.size()}; }

// Offset of the match in the memory, or -1; every scanner must give it, a set of one included.
long FindOffset(const Bytes& memory, std::size_t rangeSize, const Pattern& pattern) {
    const Platform::ImageRange range{memory.data(), rangeSize};
    const std::uint8_t* literal = FindPatternLiteral(range, pattern);
    const std::uint8_t* fast = FindPatternIn(range, pattern);
    EXPECT_EQ(fast, literal) << "the fast scan differs from the byte-by-byte scan";
    PatternSet set;
    set.Add(pattern);
    EXPECT_EQ(set.FindIn(range), std::vector<const std::uint8_t*>{literal})
        << "the one-pass scan differs from the byte-by-byte scan";
    return fast == nullptr ? -1 : static_cast<long>(fast - memory.data());
}

struct TextCase {
    const char* name;
    Bytes memory;
    std::size_t rangeSize;  // the scan range is the first rangeSize bytes of the memory
    const char* pattern;
    long expected;
};

class PatternTextCases : public ::testing::TestWithParam<TextCase> {};

TEST_P(PatternTextCases, FirstMatchInsideTheRange) {
    const TextCase& c = GetParam();
    const std::optional<Pattern> pattern = ParsePattern(c.pattern);
    ASSERT_TRUE(pattern.has_value()) << c.pattern;
    EXPECT_EQ(FindOffset(c.memory, c.rangeSize, *pattern), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Scanner, PatternTextCases,
    ::testing::Values(
        TextCase{"RepeatedLeadingByteAfterLongerRun", {0x90, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x48, 0x8B}, 8,
                 "CC CC 48", 4},
        TextCase{"MatchOnlyAcrossTheEndOfTheRange", {0x00, 0x3A, 0x91, 0x74, 0x10}, 3, "3A 91 74", -1},
        TextCase{"MatchEndingOnTheLastByte", {0x00, 0x3A, 0x91, 0x74, 0x10}, 4, "3A 91 74", 1},
        TextCase{"SingleQuestionMarkIsWildcard", {0x3A, 0x55, 0x74}, 3, "3A ? 74", 0},
        TextCase{"DoubleQuestionMarkIsWildcard", {0x3A, 0x55, 0x74}, 3, "3A ?? 74", 0},
        TextCase{"LowerCaseHexDigits", {0x01, 0x3A, 0xD2}, 3, "3a d2", 1},
        TextCase{"MixedCaseHexDigits", {0x01, 0x3A, 0xD2}, 3, "3a D2", 1},
        TextCase{"EmptyTokenIsZeroByte", {0x3A, 0x01, 0x74, 0x3A, 0x00, 0x74}, 6, "3A  74", 3},
        TextCase{"LongTokenKeepsItsLowByte", {0x00, 0xFF, 0x12}, 3, "1FF 112", 1},
        TextCase{"SingleDigitToken", {0x00, 0x05, 0x0A}, 3, "5 a", 1},
        TextCase{"LeadingWildcardCountsInTheMatch", {0x74, 0x74, 0x00}, 3, "? 74", 0},
        TextCase{"TrailingWildcardMustFitInTheRange", {0x00, 0x00, 0x74}, 3, "74 ?", -1},
        TextCase{"OnlyWildcardsMatchTheStart", {0x10, 0x20}, 2, "? ??", 0},
        TextCase{"OnlyWildcardsLongerThanTheRange", {0x10, 0x20}, 2, "? ? ?", -1},
        TextCase{"PatternLongerThanTheRange", {0x3A, 0x91}, 2, "3A 91 74", -1},
        TextCase{"OneByteRange", {0xE8, 0xE8}, 1, "E8", 0},
        TextCase{"FirstOfSeveralMatches", {0x74, 0x26, 0x74, 0x26, 0x74, 0x26}, 6, "74 26", 0},
        TextCase{"PartialMatchesBeforeTheMatch", {0x3A, 0x91, 0x00, 0x3A, 0x91, 0x74, 0x3A, 0x91, 0x74}, 9,
                 "3A 91 74", 3},
        TextCase{"NoMatch", {0x3A, 0x90, 0x74, 0x84, 0xD2}, 5, "3A 91 ? ? ? ? 74 ? 84 D2", -1}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(PatternMask, MaskNotationMatchesLikeTheText) {
    const std::uint8_t bytes[] = {0x48, 0x8B, 0x47, 0x00, 0xF3, 0x44};
    const Pattern fromMask = PatternFromMask(bytes, "xxx?xx");
    const Pattern fromText = *ParsePattern("48 8B 47 ? F3 44");
    EXPECT_EQ(fromMask.bytes, fromText.bytes);
    EXPECT_EQ(fromMask.wildcard, fromText.wildcard);

    const Bytes memory = {0x48, 0x8B, 0x47, 0xF3, 0x44, 0x48, 0x8B, 0x47, 0x7F, 0xF3, 0x44};
    EXPECT_EQ(FindOffset(memory, memory.size(), fromMask), 5);
    // The byte under a "?" of the mask is ignored, whatever the array holds there.
    const std::uint8_t other[] = {0x48, 0x8B, 0x47, 0x55, 0xF3, 0x44};
    EXPECT_EQ(FindOffset(memory, memory.size(), PatternFromMask(other, "xxx?xx")), 5);
    EXPECT_EQ(FindOffset(memory, memory.size(), PatternFromMask(other, "xxxxxx")), -1);
}

TEST(PatternMask, EmptyPatternMatchesNothing) {
    const Bytes memory = {0x00, 0x01};
    EXPECT_EQ(FindOffset(memory, memory.size(), PatternFromMask(nullptr, "")), -1);
    EXPECT_EQ(FindPatternIn({nullptr, 0}, *ParsePattern("3A")), nullptr);
}

struct BadText {
    const char* text;
    const char* badToken;
};

class PatternBadTokens : public ::testing::TestWithParam<BadText> {};

TEST_P(PatternBadTokens, AreRejectedAndLogged) {
    const BadText& c = GetParam();
    std::string badToken;
    EXPECT_FALSE(ParsePattern(c.text, &badToken).has_value());
    EXPECT_EQ(badToken, c.badToken);

    const auto folder = Sim::MakeTempFolder("varn-pattern");
    Logger::SetFile((folder / "log.txt").string());
    EXPECT_EQ(FindPattern(c.text), nullptr);
    const auto lines = ::Test::ReadLines(folder / "log.txt");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[ ERROR ] [Pattern] Invalid pattern \"" + std::string(c.text) + "\": \"" +
                            c.badToken + "\" is neither a hexadecimal byte nor a wildcard"),
              std::string::npos)
        << lines[0];
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Text, PatternBadTokens,
                         ::testing::Values(BadText{"3A ZZ 74", "ZZ"}, BadText{"0x3A", "0x3A"},
                                           BadText{"3A\t74", "3A\t74"}, BadText{"3A ??? 74", "???"},
                                           BadText{"-1", "-1"}, BadText{"3A 7G", "7G"},
                                           BadText{"3A *", "*"}));

// Patterns cut from random buffers over a small alphabet, so that partial matches abound, with
// some bytes turned into wildcards; both scanners must agree on every one. Each buffer is its
// own allocation of exactly the range's size, so that a read past the end is caught.
TEST(PatternAgreement, FastScanAgreesWithByteByByteScan) {
    std::mt19937 random(20240517);
    int found = 0, missing = 0, atStart = 0, atEnd = 0;
    for (int round = 0; round < 4000; ++round) {
        std::size_t size;
        switch (round % 4) {
            case 0: size = 1 + random() % 8; break;
            case 1: size = 1 + random() % 200; break;
            case 2: size = 60 + random() % 140; break;
            default: size = 1000 + random() % 5000; break;
        }
        const unsigned alphabet = 1 + random() % 4;
        Bytes memory(size);
        for (auto& b : memory) {
            b = static_cast<std::uint8_t>(0xC8 + random() % alphabet);
        }

        const std::size_t length = 1 + random() % std::min<std::size_t>(size + 2, 24);
        Pattern pattern;
        const std::size_t where = random() % 4;
        for (std::size_t i = 0; i < length; ++i) {
            std::uint8_t b;
            if (length <= size && where == 0) {
                b = memory[i];  // cut at the very start
            } else if (length <= size && where == 1) {
                b = memory[size - length + i];  // cut at the very end
            } else {
                b = static_cast<std::uint8_t>(0xC8 + random() % (alphabet + 1));  // may not occur at all
            }
            pattern.bytes.push_back(b);
            pattern.wildcard.push_back(random() % 4 == 0);
            if (pattern.wildcard.back()) {
                pattern.bytes.back() = static_cast<std::uint8_t>(random());
            }
        }

        const Platform::ImageRange range = RangeOf(memory);
        const std::uint8_t* literal = FindPatternLiteral(range, pattern);
        ASSERT_EQ(FindPatternIn(range, pattern), literal)
            << "round " << round << ", size " << size << ", pattern length " << length;
        if (literal == nullptr) {
            ++missing;
        } else {
            ++found;
            atStart += literal == memory.data();
            atEnd += literal + length == memory.data() + size;
        }
    }
    // The generator must have produced both outcomes and matches at both ends.
    EXPECT_GT(found, 500);
    EXPECT_GT(missing, 500);
    EXPECT_GT(atStart, 100);
    EXPECT_GT(atEnd, 50);
}

// A single candidate per block, placed at every position of a buffer long enough for the
// vector loops and their remainders: finds the one match wherever it lies, and never one that
// sticks out of the range.
TEST(PatternAgreement, LoneMatchAtEveryPosition) {
    const Pattern pattern = *ParsePattern("4C ? 0D 8B");
    for (std::size_t size = 1; size <= 160; ++size) {
        for (std::size_t at = 0; at < size; ++at) {
            Bytes memory(size, 0x4C);
            const std::uint8_t tail[] = {0x4C, 0x77, 0x0D, 0x8B};
            for (std::size_t i = 0; i < 4 && at + i < size; ++i) {
                memory[at + i] = tail[i];
            }
            const long expected = at + 4 <= size ? static_cast<long>(at) : -1;
            ASSERT_EQ(FindOffset(memory, size, pattern), expected) << "size " << size << ", at " << at;
        }
    }
}

// Many patterns in one pass, over buffers of a small alphabet where candidates abound: every
// pattern gets the byte-by-byte scan's first match, whether it shares its group with others, is
// found early (the tables then change in the middle of a block), is shorter than the
// fingerprint, is given twice, holds only wildcards, or is longer than the range. The buffer
// sizes straddle the vector blocks and their remainders.
TEST(PatternAgreement, OnePassScanAgreesForEveryPatternOfTheSet) {
    std::mt19937 random(7741);
    int found = 0, missing = 0;
    for (const std::size_t size : {1ul, 2ul, 3ul, 4ul, 5ul, 31ul, 34ul, 35ul, 36ul, 37ul, 63ul, 67ul, 68ul, 100ul,
                                   1000ul, 4099ul, 100000ul}) {
        for (int round = 0; round < 6; ++round) {
            const unsigned alphabet = 2 + static_cast<unsigned>(round % 3);
            Bytes memory(size);
            for (auto& b : memory) {
                b = static_cast<std::uint8_t>(0x40 + random() % alphabet);
            }
            std::vector<Pattern> patterns = {*ParsePattern("? ?"), *ParsePattern("99"), *ParsePattern("40"),
                                             *ParsePattern("41 40")};
            for (int i = 0; i < 40; ++i) {
                Pattern pattern;
                const std::size_t length = 1 + random() % 14;
                // Most are cut from the buffer, so that they are found, some early and some late.
                const bool cut = length <= size && random() % 4 != 0;
                const std::size_t at = cut ? random() % (size - length + 1) : 0;
                for (std::size_t k = 0; k < length; ++k) {
                    pattern.bytes.push_back(cut ? memory[at + k] : static_cast<std::uint8_t>(0x40 + random() % 4));
                    pattern.wildcard.push_back(random() % 5 == 0);
                }
                patterns.push_back(pattern);
            }
            patterns.push_back(patterns[9]);
            Pattern tooLong;
            tooLong.bytes.assign(size + 1, 0x40);
            tooLong.wildcard.assign(size + 1, false);
            patterns.push_back(tooLong);

            PatternSet set;
            for (const Pattern& pattern : patterns) {
                set.Add(pattern);
            }
            const Platform::ImageRange range = RangeOf(memory);
            const std::vector<const std::uint8_t*> results = set.FindIn(range);
            ASSERT_EQ(results.size(), patterns.size());
            for (std::size_t i = 0; i < patterns.size(); ++i) {
                const std::uint8_t* literal = FindPatternLiteral(range, patterns[i]);
                ASSERT_EQ(results[i], literal) << "size " << size << ", round " << round << ", pattern " << i;
                ++(literal != nullptr ? found : missing);
            }
            // Prepared once, the set scans another range as well.
            if (size > 8) {
                const Platform::ImageRange part{memory.data() + 3, size - 8};
                const std::vector<const std::uint8_t*> again = set.FindIn(part);
                for (std::size_t i = 0; i < patterns.size(); ++i) {
                    ASSERT_EQ(again[i], FindPatternLiteral(part, patterns[i])) << "size " << size << ", part, pattern " << i;
                }
            }
        }
    }
    EXPECT_GT(found, 2000);
    EXPECT_GT(missing, 500);
    EXPECT_EQ(PatternSet().FindIn({nullptr, 0}), std::vector<const std::uint8_t*>{});
    PatternSet one;
    one.Add(*ParsePattern("3A"));
    EXPECT_EQ(one.FindIn({nullptr, 0}), std::vector<const std::uint8_t*>{nullptr});
}

}  // namespace
