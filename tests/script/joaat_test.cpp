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
    // Computed independently, with the byte taken as b - 256.
    EXPECT_EQ(Joaat("\xC9"), 0x08E2D98Du);
    EXPECT_EQ(Joaat("\xE9"), 0x409848FFu);
    EXPECT_EQ(Joaat("\xFF"), 0xAE65A494u);
    EXPECT_EQ(Joaat("a"), 0xCA2E9442u);
}

TEST(Joaat, EmptyTextIsZero) { EXPECT_EQ(Joaat(""), 0u); }

}  // namespace
