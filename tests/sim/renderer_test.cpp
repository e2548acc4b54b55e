// Pictures of frames show what the record says, where it says it: rectangles at their place and
// colour, texts as wide as the width query measured them, sprites only once their dictionary is in.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>

#include "sim/screen/draw_record.h"
#include "sim/screen/fonts.h"
#include "sim/host/install.h"
#include "sim/screen/renderer.h"

namespace {

using Sim::FrameRecord;
using Sim::Picture;
using Sim::Rgba;

// A pixel counts as dark when all three channels are below 80; alpha is ignored. Anti-aliased
// glyph edges that come out lighter than that do not count, which is one reason the tests below
// compare text extents with a tolerance of some pixels.
bool IsDark(const Rgba& c) { return c.r < 80 && c.g < 80 && c.b < 80; }

// The columns between which a row band holds dark pixels, or {-1, -1}.
std::pair<int, int> DarkColumns(const Picture& p, int top, int bottom, int left, int right) {
    // Both ranges are half-open: `right` and `bottom` are not looked at. Columns are scanned from
    // left to right, so `first` is set once, while `last` moves on with every column that has ink.
    // Gaps between letters do not matter, and one dark pixel settles a column, hence the break.
    int first = -1, last = -1;
    for (int x = left; x < right; ++x) {
        for (int y = top; y < bottom; ++y) {
            if (IsDark(p.At(x, y))) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// Builds a black text, because DarkColumns finds ink by its darkness; the tests put a white
// rectangle behind it. Font 0 and scale 0.45 * 0.75 = 0.3375 have to stay the same as the
// arguments the tests give to TextWidthPixels, or the measured width belongs to another text. The
// wrap bounds keep their defaults unless a test sets them.
Sim::TextDraw Text(const std::string& text, Sim::TextAlign align, float x, float y) {
    Sim::TextDraw t;
    t.text = text;
    t.font = 0;
    t.scale = 0.45f * 0.75f;
    t.color = {0, 0, 0, 255};
    t.align = align;
    t.x = x;
    t.y = y;
    return t;
}

TEST(Renderer, ARectangleAndATextLandWhereTheRecordPutsThem) {
    FrameRecord frame;
    // A white row at the top left, as the menu's highlight row, with a black text on it.
    frame.draws.push_back(Sim::RectDraw{0.1125f, 0.1175f, 0.225f, 0.035f, {255, 255, 255, 255}});
    // Rectangles are placed by their centre, in fractions of the screen: at 1920x1080 this one
    // covers x 864 to 1056 and y 486 to 594. The probe at (870, 490) is therefore inside and the
    // one at (860, 480) outside.
    frame.draws.push_back(Sim::RectDraw{0.5f, 0.5f, 0.1f, 0.1f, {200, 30, 40, 255}});
    frame.draws.push_back(Text("Edit current handling", Sim::TextAlign::Left, 0.005f, 0.1f));
    const Picture p = Sim::RenderFrame(frame);
    ASSERT_EQ(p.width, 1920);
    ASSERT_EQ(p.height, 1080);

    EXPECT_EQ(p.At(960, 540), (Rgba{200, 30, 40, 255}));
    EXPECT_EQ(p.At(960 - 90, 540 - 50), (Rgba{200, 30, 40, 255}));  // inside, near its corner
    EXPECT_NE(p.At(960 - 100, 540 - 60), (Rgba{200, 30, 40, 255}));  // just outside
    EXPECT_EQ(p.At(420, 110), (Rgba{255, 255, 255, 255}));  // the row, right of the text

    // The text starts at its x and is as wide as the width query says.
    const double measured = Sim::Fonts::TextWidthPixels("Edit current handling", 0, 0.45f * 0.75f, 1080);
    // The band is the white row itself: centre 0.1175 and height 0.035 give y 108 to about 146,
    // centre 0.1125 and width 0.225 give x 0 to 432. Staying inside it keeps the background from
    // being taken for ink.
    const auto [first, last] = DarkColumns(p, 108, 146, 0, 432);
    ASSERT_GE(first, 0) << "no text drawn on the row";
    EXPECT_NEAR(first, 0.005 * 1920, 4.0);
    // The extent runs from the first inked column to the last, whereas the measured width may
    // include space beside the outer letters, so the two agree only within a few pixels.
    EXPECT_NEAR(last - first, measured, 6.0);
    // And it sits within the row.
    bool darkAbove = false;
    // Row 104 lies four pixels above the white row's top at 108, so ink found here would have left
    // the row. The check relies on a background that IsDark does not match.
    for (int x = first; x <= last; ++x) {
        darkAbove = darkAbove || IsDark(p.At(x, 104));
    }
    EXPECT_FALSE(darkAbove);
}

// The right-aligned case has x at 0.0075, yet its ink is expected to end at the wrap end, 0.2175 *
// 1920 = 417.6 pixels: x plays no part there. The centred text has its middle at 0.3 * 1920 = 576,
// and the left one starts at 0.6 * 1920 = 1152.
TEST(Renderer, RightAlignedTextsEndAtTheWrapEndAndCentredOnesStraddleX) {
    struct Case {
        Sim::TextAlign align;
        float x, wrapStart, wrapEnd;
        double left, right;  // expected ink extent in pixels, from the measured width
    };
    const std::string text = "15 / 60";
    const double w = Sim::Fonts::TextWidthPixels(text, 0, 0.45f * 0.75f, 1080);
    const Case cases[] = {
        {Sim::TextAlign::Right, 0.0075f, 0.0f, 0.2175f, 0.2175 * 1920 - w, 0.2175 * 1920},
        {Sim::TextAlign::Centre, 0.3f, 0.0f, 1.0f, 0.3 * 1920 - w / 2, 0.3 * 1920 + w / 2},
        {Sim::TextAlign::Left, 0.6f, 0.0f, 1.0f, 0.6 * 1920, 0.6 * 1920 + w},
    };
    for (const Case& c : cases) {
        FrameRecord frame;
        // A white band across the whole width, from y 432 to about 470. The scan below covers rows
        // 433 to 468, just within it, so only the text can be dark.
        frame.draws.push_back(Sim::RectDraw{0.5f, 0.4175f, 1.0f, 0.035f, {255, 255, 255, 255}});
        Sim::TextDraw t = Text(text, c.align, c.x, 0.4f);
        t.wrapStart = c.wrapStart;
        t.wrapEnd = c.wrapEnd;
        frame.draws.push_back(t);
        const Picture p = Sim::RenderFrame(frame);
        const auto [first, last] = DarkColumns(p, 433, 469, 0, 1920);
        // Names the alignment in the failures that follow, as the three cases share the same
        // checks. The ASSERT after it leaves the whole test, so the cases behind a text without
        // ink are not tried.
        SCOPED_TRACE(static_cast<int>(c.align));
        ASSERT_GE(first, 0);
        EXPECT_NEAR(first, c.left, 5.0);
        EXPECT_NEAR(last, c.right, 5.0);
    }
}

TEST(Renderer, ALongLeftTextWrapsAtTheWrapEndAndLineBreaksStartNewLines) {
    FrameRecord frame;
    // Whitens the whole screen, so that any dark pixel belongs to one of the two texts.
    frame.draws.push_back(Sim::RectDraw{0.5f, 0.5f, 1.0f, 1.0f, {255, 255, 255, 255}});
    Sim::TextDraw t = Text("one two three four five six seven eight", Sim::TextAlign::Left, 0.1f, 0.1f);
    // The wrap end is at 0.2 * 1920 = 384 pixels. The check for stray ink starts at column 386,
    // leaving two pixels for soft edges, and stops at 900, before the second text at 960.
    t.wrapEnd = 0.2f;
    frame.draws.push_back(t);
    Sim::TextDraw title = Text("first\nsecond", Sim::TextAlign::Left, 0.5f, 0.1f);
    frame.draws.push_back(title);
    const Picture p = Sim::RenderFrame(frame);
    // Nothing beyond the wrap end, and more than one line of ink below the first.
    EXPECT_EQ(DarkColumns(p, 0, 1080, 386, 900).first, -1);
    // Both texts start at y 0.1 * 1080 = 108; rows 140 to 169 are low enough to hold the ink of a
    // second line.
    EXPECT_GE(DarkColumns(p, 140, 170, 192, 384).first, 0);
    EXPECT_GE(DarkColumns(p, 140, 170, 960, 1300).first, 0) << "the second line of a text with a line break";
}

TEST(Renderer, SpritesShowOnlyWithTheirDictionaryAndAnUnknownTextureStandsOut) {
    // A frame without draws gives the background to compare with, so the test need not know its
    // colour.
    const Picture empty = Sim::RenderFrame(FrameRecord{});
    // The sprite is centred on (960, 540) and measures 384 by 216 pixels, so without a turn it
    // spans x 768 to 1152 and y 432 to 648. The probes below are chosen from these bounds.
    auto sprite = [](const char* dict, const char* name, bool loaded, Rgba colour, float heading = 0.0f) {
        Sim::SpriteDraw s;
        s.dict = dict;
        s.name = name;
        s.x = 0.5f;
        s.y = 0.5f;
        s.width = 0.2f;
        s.height = 0.2f;
        s.heading = heading;
        s.color = colour;
        s.dictLoaded = loaded;
        return s;
    };
    {
        FrameRecord frame;
        frame.draws.push_back(sprite("commonmenu", "gradient_nav", false, {255, 255, 255, 255}));
        EXPECT_EQ(Sim::RenderFrame(frame).At(960, 540), empty.At(960, 540)) << "drawn before its dictionary loaded";
    }
    {
        FrameRecord frame;
        frame.draws.push_back(sprite("commonmenu", "gradient_nav", true, {40, 200, 60, 255}));
        const Rgba bar = Sim::RenderFrame(frame).At(800, 540);  // the bar's left part is opaque
        EXPECT_NEAR(bar.r, 40, 3);
        EXPECT_NEAR(bar.g, 200, 3);
        EXPECT_NEAR(bar.b, 60, 3);
    }
    {
        FrameRecord frame;
        frame.draws.push_back(sprite("commonmenu", "no_such_texture", true, {255, 255, 255, 255}));
        const Picture p = Sim::RenderFrame(frame);
        int magenta = 0;
        // Samples 52 points along the sprite's middle row. More than ten must be pure magenta, so
        // a pattern that alternates with another colour passes as well.
        for (int x = 780; x < 1140; x += 7) {
            const Rgba c = p.At(x, 540);
            magenta += c.r == 255 && c.g == 0 && c.b == 255;
        }
        EXPECT_GT(magenta, 10);
    }
    {
        // The scroll arrow turned by 90 degrees points down: its tip is below its centre.
        FrameRecord frame;
        // The black square behind the arrow makes the pixels the arrow leaves free exactly black,
        // whatever the background is.
        frame.draws.push_back(Sim::RectDraw{0.5f, 0.5f, 0.3f, 0.3f, {0, 0, 0, 255}});
        frame.draws.push_back(sprite("commonmenu", "arrowright", true, {255, 255, 255, 255}, 90.0f));
        // The probes compare the arrow's width 60 pixels below and 60 above its centre. Below, the
        // middle is white but 60 pixels to the side is black; above, 40 pixels to the side is
        // still white. The shape thus narrows downwards.
        const Picture p = Sim::RenderFrame(frame);
        EXPECT_EQ(p.At(960, 600), (Rgba{255, 255, 255, 255}));   // near the tip
        EXPECT_EQ(p.At(960 + 60, 600), (Rgba{0, 0, 0, 255}));   // beside the tip: background
        EXPECT_EQ(p.At(960 + 40, 480), (Rgba{255, 255, 255, 255}));  // the wide end, above
    }
}

TEST(Renderer, NotificationsShowBottomLeftInTheirColours) {
    FrameRecord frame;
    // `~b~` switches the text to blue and `~w~` back to white; the line break puts the message
    // below the name.
    frame.notifications.push_back({1, "~b~Varnwright~w~\nApplied CORSAIR handling", 1});
    const Picture with = Sim::RenderFrame(frame);
    int blue = 0, white = 0;
    for (int y = 700; y < 1080; ++y) {
        for (int x = 0; x < 400; ++x) {
            const Rgba c = with.At(x, y);
            // The thresholds accept a range of shades and soft edges. No pixel counts twice, since
            // blue needs red below 140 and white needs it above 230.
            blue += c.b > 180 && c.r < 140;
            white += c.r > 230 && c.g > 230 && c.b > 230;
        }
    }
    EXPECT_GT(blue, 50) << "the product name in blue";
    EXPECT_GT(white, 50) << "the message in white";
}

TEST(Renderer, NonsenseInTheRecordGivesAPictureAndNoCrash) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    FrameRecord frame;
    // Neither size can be used as it stands: one is negative, the other is 2^30 rows.
    frame.screenWidth = -5;
    frame.screenHeight = 1 << 30;
    frame.draws.push_back(Sim::RectDraw{nan, inf, inf, nan, {-40, 900, 3, 70000}});
    // The bytes 0xff and 0xfe never occur in UTF-8, and 0xc3 must be followed by a continuation
    // byte, which the space is not.
    Sim::TextDraw t = Text(std::string("\xff\xfe bad \xc3 bytes\n\n", 12), Sim::TextAlign::Right, nan, inf);
    t.scale = inf;
    frame.draws.push_back(t);
    // A single word of 5000 letters offers wrapping no space to break at.
    frame.draws.push_back(Text(std::string(5000, 'W'), Sim::TextAlign::Centre, 0.5f, 0.5f));
    Sim::SpriteDraw s;
    s.dict = "commonmenu";
    s.name = "arrowleft";
    s.width = nan;
    s.dictLoaded = true;
    frame.draws.push_back(s);
    frame.draws.push_back(Sim::MovieDraw{"instructional_buttons", 1, true, {}, {{"SET_DATA_SLOT", {}}}});
    frame.notifications.push_back({1, "~~~x~" + std::string(3000, '~'), 1});
    frame.keyboard = Sim::KeyboardPrompt{1, "FMMC_KEY_TIP8", std::string(500, 'x'), -3, 1};
    const Picture p = Sim::RenderFrame(frame);
    // Only the size is checked, as there is no right picture for such a record; getting this far
    // without a crash or an exception is the real result.
    EXPECT_GT(p.width, 0);
    EXPECT_GT(p.height, 0);
}

// While someone types into the on-screen keyboard (the window), its field shows the typed text
// where the text it opened with stood.
TEST(Renderer, TheKeyboardFieldShowsTheTextBeingTyped) {
    FrameRecord opened;
    opened.keyboard = Sim::KeyboardPrompt{1, "FMMC_KEY_TIP8", "", 64, 1};
    FrameRecord withText = opened;
    withText.keyboard->defaultText = "MY_TUNE 2";
    Sim::RenderOptions typing;
    typing.keyboardText = "MY_TUNE 2";

    const Picture empty = Sim::RenderFrame(opened);
    const Picture typed = Sim::RenderFrame(opened, typing);
    // Compares whole pictures, so typed text must be drawn exactly like text the prompt opened
    // with. The second check is needed too: if neither text were drawn, the first would still
    // hold.
    EXPECT_EQ(typed.pixels, Sim::RenderFrame(withText).pixels);
    EXPECT_NE(typed.pixels, empty.pixels);
}

TEST(Renderer, WritesAPngAndSaysWhichFileItCouldNotWrite) {
    const std::filesystem::path folder = Sim::MakeTempFolder("varnwright-renderer-test");
    const Picture p = Sim::RenderFrame(FrameRecord{});
    const std::filesystem::path file = folder / Sim::PictureFileName(12);
    EXPECT_EQ(file.filename(), "frame-12.png");
    Sim::WritePng(p, file);
    std::ifstream in(file, std::ios::binary);
    char signature[8] = {};
    in.read(signature, 8);
    // A PNG starts with the byte 0x89 followed by these three letters. The buffer is zeroed, so a
    // missing or too short file fails here.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");

    const std::filesystem::path missing = folder / "no-such-folder" / "frame-1.png";
    try {
        Sim::WritePng(p, missing);
        ADD_FAILURE() << "no error for a folder that does not exist";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
