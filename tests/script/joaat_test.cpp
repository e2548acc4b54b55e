#include <gtest/gtest.h>

#include <string>

#include "script/joaat.h"

namespace {

struct KnownHash {
    const char* text;
    std::uint32_t hash;
};

// The game's own hashes of its AI handling class names.
class JoaatKnown : public testing::TestWithParam<KnownHash> {};

TEST_P(JoaatKnown, MatchesTheGamesHash) { EXPECT_EQ(Joaat(GetParam().text), GetParam().hash); }

INSTANTIATE_TEST_SUITE_P(AiClasses, JoaatKnown,
                         testing::Values(KnownHash{"AVERAGE", 0xBE32B83A}, KnownHash{"SPORTS_CAR", 0xA4A256CF},
                                         KnownHash{"TRUCK", 0x428100C5}, KnownHash{"CRAP", 0x856B2468}),
                         [](const auto& info) { return std::string(info.param.text); });

TEST(Joaat, FoldsAsciiUpperCaseOnly) {
    EXPECT_EQ(Joaat("VARNRLD"), Joaat("varnrld"));
    EXPECT_EQ(Joaat("VarnRld"), Joaat("varnrld"));
    EXPECT_EQ(Joaat("average"), 0xBE32B83Au);
    // Characters next to the letter range are not letters.
    EXPECT_NE(Joaat("@"), Joaat("`"));
    EXPECT_NE(Joaat("["), Joaat("{"));
}

TEST(Joaat, BytesAbove127CountAsNegative) {
    // "\xC9" (E acute in the Western code page) is not folded to "\xE9".
    EXPECT_NE(Joaat("\xC9"), Joaat("\xE9"));
    // A lone byte b hashes as h = b' * 1025, h ^= h >> 6, then the finish, with b' = b - 256.
    auto single = [](std::uint32_t c) {
        std::uint32_t h = c;
        h += h << 10;
        h ^= h >> 6;
        h += h << 3;
        h ^= h >> 11;
        h += h << 15;
        return h;
    };
    EXPECT_EQ(Joaat("\xC9"), single(0xFFFFFFC9u));
    EXPECT_EQ(Joaat("\xFF"), single(0xFFFFFFFFu));
    EXPECT_EQ(Joaat("a"), single('a'));
}

TEST(Joaat, EmptyTextIsZero) { EXPECT_EQ(Joaat(""), 0u); }

}  // namespace
