// The simulated game's interface natives do what the plug-in's callers rely on, and leave what
// they did in the frame's record.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "script/host.h"
#include "sim/screen/fonts.h"
#include "sim/host/session.h"
#include "tests/support/next_frame.h"

namespace {

using Native::Invoke;

// Each test gets a fresh session, so requests, held controls and globals do not carry over from
// one test to the next. Natives are mostly called from the body given to InFrame.
class UiNatives : public testing::Test {
protected:
    // The default body does nothing and simply lets a frame pass. The tests finish reading a
    // returned record before they run another frame.
    const Sim::FrameRecord& InFrame(const std::function<void()>& body = [] {}) {
        return ::Test::InNextFrame(session, body);
    }

    // The order matters: the style calls come first, then the text is opened, filled and drawn,
    // and the drawing takes the style set until then. The size goes in as the second of two scale
    // values.
    void DrawText(const char* text, int font, float scale, int align, float x, float y) {
        Invoke(0x4E096588B13FFECA, align);
        Invoke(0x66E0276CC5F6B9DA, font);
        Invoke(0x07C837F9A01C34C9, 0.0f, scale);
        Invoke(0xBE6B23FFA53FB442, 10, 20, 30, 40);
        Invoke(0x25FBB336DF1804CB, "STRING");
        Invoke(0x6C188BE134E074AA, text);
        Invoke(0xCD015E5BB0D96A57, x, y, 0);
    }

    // Here the font and scale are set after the text was opened, unlike in DrawText, so the query
    // must use the style in force when it is finally called.
    float Width(const char* text, int font, float scale) {
        Invoke(0x54CE8AC98E120CAB, "STRING");
        Invoke(0x6C188BE134E074AA, text);
        Invoke(0x66E0276CC5F6B9DA, font);
        Invoke(0x07C837F9A01C34C9, scale, scale);
        return Invoke<float>(0x85F061DA64ED2F67, 1);
    }

    Sim::Session session{Sim::SessionOptions{}};
};

TEST_F(UiNatives, ATextKeepsTheStyleSetBeforeItAndTheNextTextStartsPlain) {
    const Sim::FrameRecord& record = InFrame([&] {
        // DrawText sets no wrap limits, so the 0.1 and 0.4 expected in the record can only come
        // from this call.
        Invoke(0x63145D9C883A1A70, 0.1f, 0.4f);
        DrawText("Edit current handling", 1, 0.45f, 2, 0.25f, 0.5f);
        // No style call precedes this text. If drawing did not reset the style, the font, scale,
        // alignment and wrap end of the first text would turn up here.
        Invoke(0x25FBB336DF1804CB, "STRING");
        // Pieces added between opening and drawing are joined in order, and the blank at the end
        // of this one is kept.
        Invoke(0x6C188BE134E074AA, "plain ");
        Invoke(0x6C188BE134E074AA, "two parts");
        Invoke(0xCD015E5BB0D96A57, 0.1f, 0.2f, 0);
    });
    const auto texts = record.Texts();
    ASSERT_EQ(texts.size(), 2u);
    const Sim::TextDraw& styled = *texts[0];
    EXPECT_EQ(styled.text, "Edit current handling");
    EXPECT_EQ(styled.font, 1);
    EXPECT_FLOAT_EQ(styled.scale, 0.45f);
    EXPECT_EQ(styled.color, (Sim::Rgba{10, 20, 30, 40}));
    EXPECT_EQ(styled.align, Sim::TextAlign::Right);
    EXPECT_FLOAT_EQ(styled.wrapStart, 0.1f);
    EXPECT_FLOAT_EQ(styled.wrapEnd, 0.4f);
    EXPECT_FLOAT_EQ(styled.x, 0.25f);
    EXPECT_FLOAT_EQ(styled.y, 0.5f);
    const Sim::TextDraw& plain = *texts[1];
    EXPECT_EQ(plain.text, "plain two parts");
    EXPECT_EQ(plain.font, 0);
    EXPECT_FLOAT_EQ(plain.scale, 1.0f);
    EXPECT_EQ(plain.align, Sim::TextAlign::Left);
    EXPECT_FLOAT_EQ(plain.wrapEnd, 1.0f);
    // The search returns the very entry in the record and not a copy, so the pointers can be
    // compared.
    EXPECT_EQ(record.FindText("plain two parts"), texts[1]);
}

TEST_F(UiNatives, TheWidthQueryMeasuresWithTheRenderersFaces) {
    InFrame([&] {
        const float shortWidth = Width("Save", 0, 0.3375f);
        const float longWidth = Width("Save current handling", 0, 0.3375f);
        EXPECT_GT(shortWidth, 0.0f);
        EXPECT_GT(longWidth, 2.0f * shortWidth);
        // Width grows in proportion to scale: 0.675 is twice 0.3375 and must give twice the width.
        EXPECT_NEAR(Width("Save", 0, 0.675f), 2.0f * shortWidth, 1e-4f);
        EXPECT_NE(Width("Varnwright", 1, 1.15f), Width("Varnwright", 0, 1.15f));
        // The native's result has to equal the one from Fonts for a 1920 by 1080 screen, so that
        // callers can lay out with the same numbers the fonts give.
        EXPECT_FLOAT_EQ(longWidth, Sim::Fonts::TextWidth("Save current handling", 0, 0.3375f, 1920, 1080));
        // Bytes that are no text measure as replacement characters, and nothing crashes.
        EXPECT_GT(Width("\xff\xfe\x80 bad", 0, 0.5f), 0.0f);
        EXPECT_FLOAT_EQ(Width("", 0, 0.5f), 0.0f);
        // A width query leaves no text drawn.
    });
    // The queries opened and filled texts just as drawing does, so an empty list shows that
    // measuring uses them up without drawing.
    EXPECT_TRUE(session.LastRecord().Texts().empty());
}

TEST_F(UiNatives, ScreenSizeAndAspectRatioFollowTheChosenScreen) {
    struct Case {
        const char* name;
        int width;
        float aspect;
    };
    // The height stays at 1080 and the width follows from the ratio: 1080 * 21 / 9 = 2520 and 1080
    // * 4 / 3 = 1440.
    for (const Case c : {Case{"16:9", 1920, 16.0f / 9.0f}, Case{"21:9", 2520, 7.0f / 3.0f}, Case{"4:3", 1440, 4.0f / 3.0f}}) {
        ASSERT_TRUE(session.Ui().screen.SetAspectByName(c.name));
        std::int32_t width = 0, height = 0;
        Invoke(0x873C9F3104101DD3, &width, &height);
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(height, 1080) << c.name;
        EXPECT_NEAR(Invoke<float>(0xF1307EF624A80D87, 0), c.aspect, 1e-5f) << c.name;
        EXPECT_NEAR(Invoke<float>(0xF1307EF624A80D87, 1), c.aspect, 1e-5f) << c.name;
    }
    EXPECT_FALSE(session.Ui().screen.SetAspectByName("32:9"));
    // Up to here arguments 0 and 1 gave the same ratio. Setting the physical one directly shows
    // that argument 1 reads it.
    session.Ui().screen.physicalAspect = 3.5f;
    EXPECT_FLOAT_EQ(Invoke<float>(0xF1307EF624A80D87, 1), 3.5f);
    EXPECT_FLOAT_EQ(Invoke<float>(0xBAF107B6BB2C97F0), 1.0f);
    // The value is one frame's 16 ms expressed in seconds.
    EXPECT_FLOAT_EQ(Invoke<float>(0x15C40837039FFAF7), 0.016f);
}

TEST_F(UiNatives, DictionariesLoadACoupleOfFramesAfterTheirRequestUnlessToldNever) {
    // This has to precede the request, so that the dictionary is already marked when loading would
    // begin.
    session.Ui().textures.NeverLoad("missingdict");
    auto sprite = [&](const char* dict) {
        Invoke(0xE7FFAE5EBF23D890, dict, "gradient_nav", 0.5f, 0.5f, 0.2f, 0.035f, 90.0f, 1, 2, 3, 4, 0, 0);
    };
    // The first check runs before the request. The sprite is then drawn in the same frame as the
    // request, so it is recorded but marked as not loaded.
    const Sim::FrameRecord& first = InFrame([&] {
        EXPECT_FALSE(Invoke<bool>(0x0145F696AAAAD2E4, "commonmenu"));
        Invoke(0xDFA2EF8E04127DD5, "commonmenu", 0);
        Invoke(0xDFA2EF8E04127DD5, "missingdict", 0);
        sprite("commonmenu");
    });
    ASSERT_EQ(first.Sprites().size(), 1u);
    EXPECT_FALSE(first.Sprites()[0]->dictLoaded);
    InFrame([&] { EXPECT_FALSE(Invoke<bool>(0x0145F696AAAAD2E4, "commonmenu")); });
    // No request is repeated in the second or third frame: the one from the first is enough to
    // have the dictionary ready by now.
    const Sim::FrameRecord& third = InFrame([&] {
        EXPECT_TRUE(Invoke<bool>(0x0145F696AAAAD2E4, "commonmenu"));
        sprite("commonmenu");
    });
    const Sim::SpriteDraw& drawn = *third.SpritesNamed("gradient_nav").at(0);
    EXPECT_TRUE(drawn.dictLoaded);
    EXPECT_EQ(drawn.dict, "commonmenu");
    EXPECT_FLOAT_EQ(drawn.width, 0.2f);
    EXPECT_FLOAT_EQ(drawn.heading, 90.0f);
    EXPECT_EQ(drawn.color, (Sim::Rgba{1, 2, 3, 4}));
    // Twenty more frames are far beyond the two that the other dictionary needed, which separates
    // "never" from "slow".
    session.RunFrames(20);
    InFrame([&] { EXPECT_FALSE(Invoke<bool>(0x0145F696AAAAD2E4, "missingdict")); });
}

TEST_F(UiNatives, TheButtonMovieTakesMethodCallsAndIsDrawnOnceLoaded) {
    // One round does what a caller does in a frame: it requests the movie, starts a method, adds
    // its arguments, ends it and draws. The loaded state is read before and after, so a movie that
    // is ready at once can be told from one that is not.
    auto frame = [&](bool& loadedBefore, bool& loadedAfter) {
        std::int32_t handle = Invoke<std::int32_t>(0x11FE353CF9733E6F, "instructional_buttons");
        EXPECT_NE(handle, 0);
        loadedBefore = Invoke<bool>(0x85F01B8D5B90570E, handle);
        EXPECT_TRUE(Invoke<bool>(0xF6E48914C7A8694E, handle, "SET_DATA_SLOT"));
        // The arguments arrive in call order: the number 0, then two texts, each enclosed by its
        // own opening and closing call. They become args 0 to 2 in the record.
        Invoke(0xC3D0841A0CC546A6, 0);
        Invoke(0x80338406F3475E55, "STRING");
        Invoke(0x6C188BE134E074AA, Invoke<const char*>(0x0499D7B09FC9B407, 2, 176, 0));
        Invoke(0x362E2D3FE93A9959);
        Invoke(0x80338406F3475E55, "STRING");
        Invoke(0x6C188BE134E074AA, Invoke<const char*>(0x7B5280EBA9840C72, "HUD_INPUT2"));
        Invoke(0x362E2D3FE93A9959);
        Invoke(0xC6796A8FFA375E53);
        Invoke(0x0DF606929C105BE1, handle, 255, 255, 255, 255, 0);
        loadedAfter = Invoke<bool>(0x85F01B8D5B90570E, handle);
        // An unloaded movie is not released, so the first round leaves its request standing and
        // the loading can go on through the next frames.
        if (loadedAfter) {
            // The native takes the handle's address because it also sets the handle to 0.
            Invoke(0x1D132D614DD86811, &handle);
            EXPECT_EQ(handle, 0);
        }
    };
    bool before = true, after = true;
    const Sim::FrameRecord& first = InFrame([&] { frame(before, after); });
    EXPECT_FALSE(before);
    ASSERT_EQ(first.All<Sim::MovieDraw>().size(), 1u);
    EXPECT_FALSE(first.All<Sim::MovieDraw>()[0]->loaded);
    InFrame();
    const Sim::FrameRecord& third = InFrame([&] { frame(before, after); });
    EXPECT_TRUE(after);
    const Sim::MovieDraw& movie = *third.All<Sim::MovieDraw>().at(0);
    EXPECT_TRUE(movie.loaded);
    EXPECT_EQ(movie.movie, "instructional_buttons");
    // A single method shows that the call made in the first frame was not carried over into this
    // one.
    ASSERT_EQ(movie.methods.size(), 1u);
    EXPECT_EQ(movie.methods[0].name, "SET_DATA_SLOT");
    ASSERT_EQ(movie.methods[0].args.size(), 3u);
    EXPECT_EQ(std::get<int>(movie.methods[0].args[0]), 0);
    EXPECT_EQ(std::get<std::string>(movie.methods[0].args[1]), "t_Enter");
    EXPECT_EQ(std::get<std::string>(movie.methods[0].args[2]), "Select");
    // Released and requested again the next frame, the movie is resident: loaded at once.
    InFrame([&] { frame(before, after); });
    EXPECT_TRUE(before);
    // The third and fourth frames each released the movie once; the first did not, as it was not
    // loaded then.
    EXPECT_EQ(session.Ui().movies.Releases(), 2);
}

TEST_F(UiNatives, HudSoundsFeatureSwitchAndAlignmentAreRecorded) {
    const Sim::FrameRecord& record = InFrame([&] {
        // The two numbers are the character codes of 'L' and 'T', and the record holds them as
        // characters.
        Invoke(0xB8A850F20A067EB6, 76, 84);
        Invoke(0xF5A2C681787E579D, 0.0f, 0.0f, 0.0f, 0.0f);
        Invoke(0x3A618A217E5154F0, 0.5f, 0.25f, 0.225f, 0.035f, 0, 0, 0, 255, 0);
        Invoke(0xE3A3DB414A373DAB);
        Invoke(0xD46923FC481CA285);
        for (int component : {6, 7, 8}) {
            Invoke(0x6806C51AD12B83B8, component);
        }
        Invoke(0x67C540AA08E4A6F5, -1, "NAV_UP_DOWN", "HUD_FRONTEND_DEFAULT_SOUNDSET", 0);
        Invoke(0x51669F7D1FB53D9F, 0);
        Invoke(0x51669F7D1FB53D9F, 1);
    });
    // The two alignment calls, the rectangle and the reset each leave one entry in call order, so
    // the rectangle is at index 2 and the reset at 3.
    ASSERT_EQ(record.draws.size(), 4u);
    EXPECT_EQ(std::get<Sim::GfxAlign>(record.draws[0]).horizontal, 'L');
    EXPECT_EQ(std::get<Sim::GfxAlign>(record.draws[0]).vertical, 'T');
    const Sim::RectDraw& rect = std::get<Sim::RectDraw>(record.draws[2]);
    EXPECT_FLOAT_EQ(rect.y, 0.25f);
    EXPECT_EQ(rect.color, (Sim::Rgba{0, 0, 0, 255}));
    EXPECT_TRUE(std::get<Sim::GfxAlign>(record.draws[3]).reset);
    EXPECT_TRUE(record.helpTextHidden);
    EXPECT_EQ(record.hiddenHudComponents, (std::vector<int>{6, 7, 8}));
    ASSERT_EQ(record.sounds.size(), 1u);
    EXPECT_EQ(record.sounds[0].soundId, -1);
    EXPECT_EQ(record.sounds[0].name, "NAV_UP_DOWN");
    EXPECT_EQ(record.sounds[0].set, "HUD_FRONTEND_DEFAULT_SOUNDSET");
    // Both switch calls are kept in order, not just the last state.
    EXPECT_EQ(record.featureSwitch, (std::vector<bool>{false, true}));
    // Hiding the help text holds for one frame, so a caller has to repeat it in each frame.
    EXPECT_FALSE(InFrame().helpTextHidden);
}

TEST_F(UiNatives, ControlsAreHeldJustPressedJustReleasedAndDisabledPerFrame) {
    struct Probe {
        bool held, pressed, released;
    };
    // All three states are read within one frame, since an edge is visible in that frame alone.
    auto probe = [&](int control) {
        return Probe{Invoke<bool>(0xE2587F8CBBD87B1D, 0, control), Invoke<bool>(0x91AEF906BCA88877, 0, control),
                     Invoke<bool>(0x305C8DCD79DA8B0F, 0, control)};
    };
    Probe seen{};
    // The change is scheduled for the very frame that InFrame runs next, so the body sees the
    // press as an edge.
    session.At(session.Frame() + 1, [&] { session.SetControlHeld(187, true); });
    InFrame([&] { seen = probe(187); });
    EXPECT_TRUE(seen.held && seen.pressed && !seen.released);
    // Nothing changed since the frame before: the control is still held, but the press is no
    // longer new.
    InFrame([&] { seen = probe(187); });
    EXPECT_TRUE(seen.held && !seen.pressed && !seen.released);
    session.At(session.Frame() + 1, [&] { session.SetControlHeld(187, false); });
    InFrame([&] { seen = probe(187); });
    EXPECT_TRUE(!seen.held && !seen.pressed && seen.released);
    InFrame([&] { seen = probe(187); });
    EXPECT_TRUE(!seen.held && !seen.pressed && !seen.released);

    // Disabled: still held, but no edges, for this frame only; recorded in order.
    session.At(session.Frame() + 1, [&] { session.SetControlHeld(27, true); });
    // The control goes down in this same frame, so without the disabling call before the probe it
    // would count as just pressed.
    const Sim::FrameRecord& disabled = InFrame([&] {
        Invoke(0xFE99B66D079CF6BC, 0, 27, 1);
        Invoke(0xFE99B66D079CF6BC, 0, 19, 1);
        seen = probe(27);
    });
    EXPECT_TRUE(seen.held && !seen.pressed);
    EXPECT_EQ(disabled.disabledControls, (std::vector<int>{27, 19}));
    // Disabling is not carried over, so the next frame's record starts with an empty list.
    EXPECT_TRUE(InFrame().disabledControls.empty());
    // Other pads hold nothing.
    session.SetControlHeld(201, true);
    // The control is held on pad 0, the pad the earlier probes ask, and this query asks pad 1.
    InFrame([&] { EXPECT_FALSE(Invoke<bool>(0xE2587F8CBBD87B1D, 1, 201)); });
}

TEST_F(UiNatives, TheCheatQueryTakesTheGamesOwnHashOfTheText) {
    session.TypeCheat("abc", session.Frame() + 1);
    InFrame([&] {
        // The upper-case text must give the hash of the lower-case one, so hashing ignores case.
        const auto hash = Invoke<std::uint32_t>(0xD24D37CC275948CC, "ABC");
        EXPECT_EQ(hash, Sim::GameHash("abc"));
        EXPECT_TRUE(Invoke<bool>(0x557E43C447E700A8, hash));
    });
    // The typed text counts only in the frame it was entered for; one frame later the same hash is
    // refused.
    InFrame([&] { EXPECT_FALSE(Invoke<bool>(0x557E43C447E700A8, Sim::GameHash("abc"))); });
}

TEST_F(UiNatives, ScriptGlobalsChangedInAFrameAreRecorded) {
    // The value is stored through a plain pointer, with no native call that could report it, so
    // the record must come from noticing the change.
    const Sim::FrameRecord& written = InFrame([&] { *getGlobalPtr(20010) = 1; });
    ASSERT_EQ(written.globalWrites.size(), 1u);
    EXPECT_EQ(written.globalWrites[0].index, 20010);
    EXPECT_EQ(written.globalWrites[0].value, 1u);
    // Storing the value that is already there is no change and leaves no entry, while going back
    // to 0 below is one.
    EXPECT_TRUE(InFrame([&] { *getGlobalPtr(20010) = 1; }).globalWrites.empty());
    EXPECT_EQ(InFrame([&] { *getGlobalPtr(20010) = 0; }).globalWrites.at(0).value, 0u);
    // An index below zero gives a null pointer, so callers must check before writing.
    EXPECT_EQ(getGlobalPtr(-1), nullptr);
}

}  // namespace
