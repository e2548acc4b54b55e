// Keys, controls and cheats moving through the menu: opening and the two ways of closing, key
// repeat from a held key, the controller taking turns with the keyboard, the remembered
// selections, value options stepping and wrapping, and presses that belong to one option only.
#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "tests/menu/menu_fixture.h"

namespace {

using namespace MenuTest;

// "mainmenu" leads to "sub1", which leads to "sub2"; each has a few plain rows.
void DeclareNested(Tessel::Menu& m) {
    if (m.IsCurrentMenu("mainmenu")) {
        m.Title("Main");
        m.Option("Main 1");
        m.Option("Main 2");
        m.MenuOption("Into sub1", "sub1");
    }
    if (m.IsCurrentMenu("sub1")) {
        m.Title("Sub 1");
        m.Option("Sub1 1");
        m.MenuOption("Into sub2", "sub2");
    }
    if (m.IsCurrentMenu("sub2")) {
        m.Title("Sub 2");
        m.Option("Sub2 1");
    }
}

TEST_F(MenuInGame, TheMenuKeyOpensWhenItComesUpAndHoldingItDoesNothingMore) {
    DeclareList(3);
    Hold(kMenuKey);
    for (int i = 0; i < 40; ++i) {
        EXPECT_FALSE(Frame().DrewAnything());
    }
    EXPECT_EQ(menu->menuLevel, 0);
    Release(kMenuKey);
    Frame();
    EXPECT_EQ(menu->menuLevel, 1);
    EXPECT_EQ(menu->currentMenu, "mainmenu");
    EXPECT_EQ(menu->currentOption, 1);
    EXPECT_EQ(opened, 1);
    const Sim::FrameRecord& open = Frames(3);
    EXPECT_NE(open.FindText("Option 1"), nullptr);
    // While open: the feature switch off, the game's conflicting controls disabled every frame.
    EXPECT_EQ(open.featureSwitch, (std::vector<bool>{false}));
    EXPECT_EQ(open.disabledControls, (std::vector<int>{27, 46, 80, 85, 140, 141, 142, 143, 48, 19}));
}

TEST_F(MenuInGame, TheMenuKeyClosesFromLevelThreeWithASoundPerLevelAndOneClose) {
    declare = DeclareNested;
    Open();
    menu->currentOption = 3;
    Tap(kSelect);
    EXPECT_EQ(menu->currentMenu, "sub1");
    menu->currentOption = 2;
    Tap(kSelect);
    ASSERT_EQ(menu->currentMenu, "sub2");
    ASSERT_EQ(menu->menuLevel, 3);

    const Sim::FrameRecord& closing = Tap(kMenuKey);
    EXPECT_EQ(NavigationSounds(closing), 3);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(menu->menuLevel, 0);
    EXPECT_EQ(menu->currentMenu, Tessel::kClosedMenuName);
    EXPECT_EQ(closing.featureSwitch, (std::vector<bool>{true}));
    EXPECT_FALSE(closing.DrewAnything());
    EXPECT_TRUE(closing.disabledControls.empty());
    EXPECT_FALSE(Frames(5).DrewAnything());
    EXPECT_EQ(closed, 1);
}

TEST_F(MenuInGame, CancelGoesBackOneLevelPerReleaseAndClosesFromTheFirst) {
    declare = DeclareNested;
    Open();
    menu->currentOption = 3;
    Tap(kSelect);
    menu->currentOption = 2;
    Tap(kSelect);
    ASSERT_EQ(menu->menuLevel, 3);

    // Held for a long time, cancel acts once, when it comes up.
    Hold(kCancel);
    Frames(60);
    EXPECT_EQ(menu->menuLevel, 3);
    Release(kCancel);
    Frame();
    EXPECT_EQ(menu->currentMenu, "sub1");
    Tap(kCancel);
    EXPECT_EQ(menu->currentMenu, "mainmenu");
    EXPECT_EQ(closed, 0);

    const Sim::FrameRecord& closing = Tap(kCancel);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(menu->menuLevel, 0);
    EXPECT_EQ(menu->currentMenu, Tessel::kClosedMenuName);
    EXPECT_EQ(closing.featureSwitch, (std::vector<bool>{true}));
    // Cancel while closed does nothing.
    Tap(kCancel);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(menu->menuLevel, 0);
}

TEST_F(MenuInGame, EveryMenuRemembersItsSelectionAcrossClosingAndOpening) {
    declare = DeclareNested;
    Open();
    Step(kDown);
    Step(kDown);
    EXPECT_EQ(menu->currentOption, 3);
    Frames(16);
    Tap(kSelect);
    ASSERT_EQ(menu->currentMenu, "sub1");
    EXPECT_EQ(menu->currentOption, 1) << "a menu entered for the first time starts at 1";
    Step(kDown);
    EXPECT_EQ(menu->currentOption, 2);
    Frames(16);
    Tap(kMenuKey);
    ASSERT_EQ(menu->menuLevel, 0);

    Tap(kMenuKey);
    EXPECT_EQ(menu->currentMenu, "mainmenu");
    EXPECT_EQ(menu->currentOption, 3);
    Tap(kSelect);
    EXPECT_EQ(menu->currentMenu, "sub1");
    EXPECT_EQ(menu->currentOption, 2);
}

TEST_F(MenuInGame, UpAndDownWrapAroundTheOptionsOfThePreviousFrame) {
    DeclareList(4);
    Open();
    Step(kUp);
    EXPECT_EQ(menu->currentOption, 4);
    Step(kDown);
    EXPECT_EQ(menu->currentOption, 1);
    // A fresh press steps at once, however soon after the last.
    for (int expected : {2, 3, 4, 1}) {
        Step(kDown);
        EXPECT_EQ(menu->currentOption, expected);
    }
}

TEST_F(MenuInGame, AHeldKeyRepeatsAfter240MsAndEverFasterUntilEveryFrame) {
    DeclareList(500);
    Open();
    Frames(20);
    // The frames, counted from the press, on which the held key moved the highlight.
    std::vector<int> steps;
    Hold(kDown);
    for (int i = 0; i < 150; ++i) {
        const int before = menu->currentOption;
        Frame();
        if (menu->currentOption != before) {
            steps.push_back(i);
        }
    }
    Release(kDown);
    Frame();
    ASSERT_GT(steps.size(), 10u);
    EXPECT_EQ(steps[0], 0) << "the press steps at once";
    // 16 ms frames: the first repeat on the first frame past 240 ms.
    EXPECT_EQ(steps[1], 16);
    std::vector<int> gaps;
    for (std::size_t i = 1; i < steps.size(); ++i) {
        gaps.push_back(steps[i] - steps[i - 1]);
    }
    for (std::size_t i = 1; i < gaps.size(); ++i) {
        EXPECT_LE(gaps[i], gaps[i - 1]) << "step " << i;
    }
    // Held for 1.44 s (90 frames) and more: one step per frame, as fast as the frames come.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i] > 91) {
            EXPECT_EQ(steps[i] - steps[i - 1], 1) << "frame " << steps[i];
        }
    }
    EXPECT_EQ(menu->currentOption, 1 + static_cast<int>(steps.size()));
}

// How long a direction has to be held for each shorter repeat delay: a multiple of the
// initial 240 ms, from twice it on.
struct SpeedUp {
    std::uint64_t heldMs;
    int delayMs;
};
constexpr SpeedUp kSpeedUps[] = {{0, 240}, {480, 120}, {720, 75}, {960, 40}, {1200, 20}, {1440, 10}};

int DelayAfter(std::uint64_t heldMs) {
    int delay = 0;
    for (const SpeedUp& s : kSpeedUps) {
        if (heldMs >= s.heldMs) {
            delay = s.delayMs;
        }
    }
    return delay;
}

TEST_F(MenuInGame, EachSpeedUpBeginsOnTimeAndAReleaseStartsTheNextPressOver) {
    DeclareList(500);
    Open();
    Frames(20);
    // Two long holds with one frame's release between them: the second starts from scratch.
    for (int hold = 0; hold < 2; ++hold) {
        SCOPED_TRACE(hold == 0 ? "first hold" : "after the release");
        Hold(kDown);
        const int first = menu->currentOption;
        Frame();
        const std::uint64_t pressed = session.TickCount64();
        EXPECT_EQ(menu->currentOption, first % 500 + 1) << "the press steps at once";
        EXPECT_EQ(menu->repeatDelay, 240);
        std::vector<std::uint64_t> moves;
        while (session.TickCount64() - pressed < 1600) {
            const int before = menu->currentOption;
            Frame();
            const std::uint64_t held = session.TickCount64() - pressed;
            EXPECT_EQ(menu->repeatDelay, DelayAfter(held)) << "held " << held << " ms";
            if (menu->currentOption != before) {
                moves.push_back(held);
            }
        }
        ASSERT_FALSE(moves.empty());
        // 16 ms frames: the first repeat on the first frame more than 240 ms after the press.
        EXPECT_EQ(moves.front(), 256u);
        Release(kDown);
        Frame();
        EXPECT_EQ(menu->repeatDelay, 240) << "a release puts the delay back";
    }
}

TEST_F(MenuInGame, TheControllerComesBackOneSecondAfterTheLastKeyActionNotSooner) {
    DeclareList(5);
    Open();
    Frames(100);
    ASSERT_TRUE(menu->controllerEnabled);
    // Held long enough to repeat, so that the last action is not the press; the release is none.
    Hold(kRight);
    std::uint64_t lastAction = 0;
    for (int i = 0; i < 40; ++i) {
        if (NavigationSounds(Frame()) > 0) {
            lastAction = session.TickCount64();
        }
        EXPECT_FALSE(menu->controllerEnabled);
    }
    Release(kRight);
    ASSERT_GT(lastAction, 0u);
    while (session.TickCount64() - lastAction <= 1000) {
        EXPECT_FALSE(menu->controllerEnabled) << session.TickCount64() - lastAction << " ms after the last action";
        Frame();
    }
    EXPECT_TRUE(menu->controllerEnabled) << "on the first frame more than a second after the last action";
}

TEST_F(MenuInGame, TheControllerCombinationTogglesAndTheKeyboardTakesOverWhileItIsUsed) {
    constexpr int kHoldButton = 227;
    constexpr int kPressButton = 175;
    menu->input.controllerButton1 = kHoldButton;
    menu->input.controllerButton2 = kPressButton;
    DeclareList(5);
    Frames(20);

    // The second button alone, or before the first, does nothing.
    Control(kPressButton, true);
    Frames(2);
    Control(kHoldButton, true);
    Frames(20);
    EXPECT_EQ(menu->menuLevel, 0);
    Control(kPressButton, false);
    Control(kHoldButton, false);
    Frames(20);

    Control(kHoldButton, true);
    Frame();
    Control(kPressButton, true);
    Frame();
    EXPECT_EQ(menu->menuLevel, 1) << "opens as the second button goes down";
    Control(kPressButton, false);
    Control(kHoldButton, false);
    Frames(20);

    // The D-pad moves the highlight, until a keyboard navigation key is held.
    Control(187, true);
    Frame();
    Control(187, false);
    Frames(20);
    EXPECT_EQ(menu->currentOption, 2);
    Hold(kRight);
    Frame();
    Release(kRight);
    Frame();
    EXPECT_FALSE(menu->controllerEnabled);
    Control(187, true);
    Frame();
    Control(187, false);
    Frame();
    EXPECT_EQ(menu->currentOption, 2) << "the D-pad is ignored while the keyboard is in use";
    Frames(70);
    EXPECT_TRUE(menu->controllerEnabled) << "back one second after the last key action";
    Control(187, true);
    Frame();
    Control(187, false);
    Frames(20);
    EXPECT_EQ(menu->currentOption, 3);

    Control(kHoldButton, true);
    Frame();
    Control(kPressButton, true);
    Frame();
    EXPECT_EQ(menu->menuLevel, 0);
    EXPECT_EQ(closed, 1);
}

TEST_F(MenuInGame, TheControllerCombinationRightAfterADPadStepStillToggles) {
    // Buttons that are no navigation control, so only the combination itself can count.
    constexpr int kHoldButton = 227;
    constexpr int kPressButton = 230;
    menu->input.controllerButton1 = kHoldButton;
    menu->input.controllerButton2 = kPressButton;
    DeclareList(5);
    Frames(20);
    Control(kHoldButton, true);
    Frame();
    Control(kPressButton, true);
    Frame();
    ASSERT_EQ(menu->menuLevel, 1);
    Control(kPressButton, false);
    Control(kHoldButton, false);
    Frames(20);

    for (const int framesAfterStep : {1, 3, 8}) {
        SCOPED_TRACE(framesAfterStep);
        ASSERT_EQ(menu->menuLevel, 1);
        const int option = menu->currentOption;
        Control(187, true);
        Frame();
        Control(187, false);
        Frame();
        ASSERT_NE(menu->currentOption, option) << "the step";
        // Well within the 240 ms repeat delay of the step.
        Control(kHoldButton, true);
        Frames(framesAfterStep);
        Control(kPressButton, true);
        Frame();
        EXPECT_EQ(menu->menuLevel, 0) << "closed by the combination";
        Control(kPressButton, false);
        Control(kHoldButton, false);
        Frames(20);
        // And opened again the same way.
        Control(kHoldButton, true);
        Frame();
        Control(kPressButton, true);
        Frame();
        Control(kPressButton, false);
        Control(kHoldButton, false);
        Frames(20);
    }
}

TEST_F(MenuInGame, TheCheatOpensTheMenuWhenClosedAndSkipsTheKeysOfThatFrame) {
    menu->cheatString = "abc";
    DeclareList(5);
    Frames(20);
    session.TypeCheat("abc", session.Frame() + 1);
    Frame();
    EXPECT_EQ(menu->menuLevel, 1);
    EXPECT_EQ(menu->currentMenu, "mainmenu");
    Frames(20);

    session.TypeCheat("abc", session.Frame() + 1);
    Hold(kDown);
    Frame();
    EXPECT_EQ(menu->menuLevel, 1) << "typed again while open: nothing";
    EXPECT_EQ(menu->currentOption, 1) << "no key handling in that frame";
    Release(kDown);
    Frame();
    // Another text opens nothing.
    Tap(kMenuKey);
    ASSERT_EQ(menu->menuLevel, 0);
    session.TypeCheat("abd", session.Frame() + 1);
    Frame();
    EXPECT_EQ(menu->menuLevel, 0);
}

TEST_F(MenuInGame, KeysAreIgnoredWhileAnotherWindowHasTheFocus) {
    DeclareList(3);
    session.SetWindowFocus(false);
    Tap(kMenuKey);
    EXPECT_EQ(menu->menuLevel, 0);
    session.SetWindowFocus(true);
    Tap(kMenuKey);
    EXPECT_EQ(menu->menuLevel, 1);
}

TEST_F(MenuInGame, IntAndFloatOptionsStepAndWrapAtTheirEnds) {
    std::int32_t byte = 0;
    float fraction = 0.05f;
    std::vector<Tessel::Result> results(2);
    declare = [&](Tessel::Menu& m) {
        m.Title("Values");
        results[0] = m.IntOption("Byte", byte, 0, 255);
        results[1] = m.FloatOption("Fraction", fraction, 0.0f, 1.0f, 0.1f);
    };
    Open();
    Step(kLeft);
    EXPECT_EQ(byte, 255) << "left at the minimum wraps to the maximum";
    Step(kRight);
    EXPECT_EQ(byte, 0) << "right at the maximum wraps to the minimum";
    Step(kRight);
    EXPECT_EQ(byte, 1);
    // A value set from outside the range is shown as it is while highlighted; a step from
    // there lands inside, at the end it moves towards or, past that end, wrapped.
    byte = 300;
    EXPECT_NE(Frames(3).FindText("300"), nullptr);
    EXPECT_EQ(byte, 300);
    EXPECT_FALSE(results[0].Changed);
    Step(kLeft);
    EXPECT_EQ(byte, 255);
    byte = 300;
    Step(kRight);
    EXPECT_EQ(byte, 0);
    byte = -7;
    Frames(3);
    EXPECT_EQ(byte, -7);
    Step(kRight);
    EXPECT_EQ(byte, 0);
    byte = -7;
    Step(kLeft);
    EXPECT_EQ(byte, 255);
    byte = 0;

    Step(kDown);
    Frames(16);
    // 0.05 - 0.1 is below the minimum: the maximum.
    Step(kLeft);
    EXPECT_FLOAT_EQ(fraction, 1.0f);
    Step(kRight);
    EXPECT_FLOAT_EQ(fraction, 0.0f);
    Step(kRight);
    EXPECT_FLOAT_EQ(fraction, 0.1f);
    for (const float outside : {5.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(outside);
        fraction = outside;
        Frames(3);
        EXPECT_TRUE(std::isnan(outside) ? std::isnan(fraction) : fraction == outside) << "browsing writes nothing";
        Step(kLeft);
        EXPECT_FLOAT_EQ(fraction, 1.0f) << "left lands on the maximum";
        fraction = outside;
        Step(kRight);
        EXPECT_FLOAT_EQ(fraction, 0.0f) << "right lands on the minimum";
    }
    fraction = 0.1f;
    // Not highlighted: left and right leave the other row alone.
    EXPECT_EQ(byte, 0);
    EXPECT_FALSE(Frame().FindText("0.10") == nullptr);
}

TEST_F(MenuInGame, APressBelongsToTheHighlightedOptionOnly) {
    bool flag = false;
    int plainAccepted = 0;
    int boolAccepted = 0;
    int boolChanged = 0;
    int enteredAccepted = 0;
    int afterEnter = 0;
    float typedInto = 1.0f;
    int callbacks = 0;
    declare = [&](Tessel::Menu& m) {
        if (m.IsCurrentMenu("mainmenu")) {
            m.Title("Main");
            const Tessel::Result b = m.BoolOption("Flag", flag);
            boolAccepted += b.Accepted;
            boolChanged += b.Changed;
            plainAccepted += m.Option("Plain").Accepted;
            enteredAccepted += m.MenuOption("Enter", "other").Accepted;
            afterEnter += m.Option("After").Accepted;
            m.FloatOption("Typed", typedInto, 0.0f, 10.0f, 1.0f, [&](float& value) {
                ++callbacks;
                value = 42.0f;  // beyond the range: kept as typed
                return true;
            });
        }
        if (m.IsCurrentMenu("other")) {
            m.Title("Other");
            afterEnter += m.Option("Other 1").Accepted;
        }
    };
    Open();
    Tap(kSelect);
    EXPECT_TRUE(flag);
    EXPECT_EQ(boolAccepted, 1);
    EXPECT_EQ(boolChanged, 1);
    EXPECT_EQ(plainAccepted, 0) << "the press reached a later option that is not highlighted";

    menu->currentOption = 3;
    Frames(16);
    Tap(kSelect);
    EXPECT_EQ(enteredAccepted, 1);
    EXPECT_EQ(afterEnter, 0) << "options after an accepted menu option see no press, in either menu";
    EXPECT_EQ(menu->currentMenu, "other");
    Tap(kCancel);

    menu->currentOption = 5;
    Frames(16);
    Tap(kSelect);
    EXPECT_EQ(callbacks, 1);
    EXPECT_FLOAT_EQ(typedInto, 42.0f);
    EXPECT_EQ(plainAccepted, 0);
}

TEST_F(MenuInGame, NestingStopsAtTheDepthOfTheHistoryAndBacksOutCleanly) {
    Open();
    for (int i = 0; i < 400; ++i) {
        menu->EnterMenu(fmt::format("level{}", i));
    }
    EXPECT_EQ(menu->menuLevel, Tessel::kMenuHistorySize);
    EXPECT_EQ(menu->currentMenu, fmt::format("level{}", Tessel::kMenuHistorySize - 2));
    const Sim::FrameRecord& closing = Tap(kMenuKey);
    EXPECT_EQ(menu->menuLevel, 0);
    EXPECT_EQ(menu->currentMenu, Tessel::kClosedMenuName);
    EXPECT_EQ(NavigationSounds(closing), Tessel::kMenuHistorySize);
    EXPECT_EQ(closed, 1);
}

// A shortcut is Ctrl with a letter, seen the frame the letter goes down; a code that is no letter
// (0x61 is a number-pad key) is none, and Ctrl+Z is no press of a menu key Z.
TEST_F(MenuInGame, AShortcutIsCtrlWithALetterOnceAPress) {
    int zs = 0, others = 0;
    DeclareList(3);
    const auto list = declare;
    declare = [&](Tessel::Menu& m) {
        list(m);
        zs += m.ControlShortcut('Z') ? 1 : 0;
        others += m.ControlShortcut('a') ? 1 : 0;
        others += m.ControlShortcut('@') ? 1 : 0;
    };
    constexpr int kControl = 0x11;
    Hold('Z');
    Frames(3);
    Release('Z');
    Frame();
    EXPECT_EQ(zs, 0) << "no Ctrl";
    Hold(kControl);
    Hold('Z');
    Frames(5);
    EXPECT_EQ(zs, 1) << "once a press";
    Release('Z');
    Hold(0x61);
    Hold('@');
    Frames(3);
    Release(0x61);
    Release('@');
    Release(kControl);
    Frame();
    EXPECT_EQ(others, 0);
}

}  // namespace
