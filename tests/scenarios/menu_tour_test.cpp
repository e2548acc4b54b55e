// The demo's tour, played against the plug-in: each of its pictures shows the moment it names,
// and the picture of the About row has the highlight bar and the row's text where the record
// put them. One game for all of it: the plug-in's menu lives as long as the process.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "sim/input_script.h"
#include "sim/renderer.h"
#include "tests/support/test_game.h"

namespace {

Sim::InputScript Tour() {
    std::ifstream in(std::string(VARN_SOURCE_DIR) + "/scripts/tour.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Sim::ParseInputScript(text);
}

// The text that is drawn in the highlighted colour (black) on a menu row, or null.
const Sim::TextDraw* HighlightedRow(const Sim::FrameRecord& frame) {
    for (const Sim::TextDraw* t : frame.Texts()) {
        if (t->color == Sim::Rgba{0, 0, 0, 255} && t->align == Sim::TextAlign::Left) {
            return t;
        }
    }
    return nullptr;
}

TEST(MenuTour, EachPictureShowsItsMomentAndTheBarAndTextAreWhereRecorded) {
    const Sim::InputScript tour = Tour();
    const std::vector<std::uint64_t> shots = tour.ShotFrames();
    ASSERT_EQ(shots.size(), 6u) << "the tour below names six moments";
    ::Test::TestGame game;
    Sim::ApplyInputScript(game.Session(), tour);
    game.Start(static_cast<int>(shots.back()));
    ASSERT_FALSE(game.Session().Failed()) << game.Session().Error();

    auto record = [&](std::size_t i) -> const Sim::FrameRecord& {
        const Sim::FrameRecord* r = game.Session().RecordOf(shots[i]);
        EXPECT_NE(r, nullptr);
        static const Sim::FrameRecord none;
        return r != nullptr ? *r : none;
    };
    auto highlighted = [&](std::size_t i) {
        const Sim::TextDraw* t = HighlightedRow(record(i));
        return t != nullptr ? t->text : std::string("(none)");
    };
    // Opened on the first row, one down, About with its panel, inside "Load handling", back on
    // the row that was left, closed.
    EXPECT_NE(record(0).FindText("Varnwright"), nullptr);
    EXPECT_EQ(highlighted(0), "Edit current handling");
    EXPECT_EQ(highlighted(1), "Respawn vehicle");
    EXPECT_EQ(highlighted(2), "About");
    EXPECT_NE(record(2).FindText("Info"), nullptr);
    EXPECT_TRUE(record(3).DrewAnything());
    EXPECT_EQ(record(3).FindText("Edit current handling"), nullptr);
    EXPECT_EQ(highlighted(4), "Load handling");
    EXPECT_FALSE(record(5).DrewAnything());

    // The picture of About has the highlight bar and the row's text where the record put them.
    const std::uint64_t about = shots[2];
    const Sim::FrameRecord* frame = game.Session().RecordOf(about);
    ASSERT_NE(frame, nullptr);
    const auto bars = frame->SpritesNamed("gradient_nav");
    ASSERT_EQ(bars.size(), 1u);
    const Sim::SpriteDraw& bar = *bars.front();
    ASSERT_TRUE(bar.dictLoaded);
    const Sim::TextDraw* text = HighlightedRow(*frame);
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->text, "About");

    const Sim::Picture p = Sim::RenderFrame(*frame);
    const int w = p.width, h = p.height;
    // The bar is white (the stock scroller colour) across the row, right of its text.
    const int barY = static_cast<int>(bar.y * h);
    const int barLeft = static_cast<int>((bar.x - bar.width / 2) * w), barRight = static_cast<int>((bar.x + bar.width / 2) * w);
    const Sim::Rgba mid = p.At((barLeft + barRight) / 2, barY);
    EXPECT_GT(mid.r, 200);
    EXPECT_GT(mid.g, 200);
    EXPECT_GT(mid.b, 200);
    EXPECT_LT(p.At(barLeft + 4, static_cast<int>((bar.y + bar.height / 2) * h) + 3).r, 100)
        << "the row below the bar is the dark options background";
    // The row's text is black ink on the bar, starting where the record says.
    const int textLeft = static_cast<int>(text->x * w);
    int ink = 0, firstInk = -1;
    for (int x = barLeft; x < barLeft + w / 20; ++x) {
        for (int y = static_cast<int>((bar.y - bar.height / 2) * h); y < static_cast<int>((bar.y + bar.height / 2) * h); ++y) {
            const Sim::Rgba c = p.At(x, y);
            if (c.r < 60 && c.g < 60 && c.b < 60) {
                ++ink;
                firstInk = firstInk < 0 ? x : firstInk;
            }
        }
    }
    EXPECT_GT(ink, 40);
    EXPECT_NEAR(firstInk, textLeft, 4);
}

}  // namespace
