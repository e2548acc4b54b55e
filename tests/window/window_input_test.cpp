// The window's tables: keys to the codes the input scripts name, controller buttons to game
// controls, and the help line read from the menu's settings file. No display needed.
#include <gtest/gtest.h>

#include <fstream>

#include "sim/programs/input_script.h"
#include "sim/host/install.h"
#include "sim/programs/program_options.h"
#include "sim/window/help_line.h"
#include "sim/window/window.h"
#include "sim/window/window_input.h"

namespace {

using namespace Sim::Window;

// Two keys may share one code, as Return and the keypad's Enter do, but a code has one name. So
// the table is checked both ways: key to code against the script's reading of the name, then code
// back to that name.
TEST(WindowKeys, KeysReachTheGameUnderTheCodesOfTheScriptsAndTheSettings) {
    struct Case {
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        const char* name;
    };
    const Case cases[] = {
        {SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, "VK_OEM_4"},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, "RETURN"},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, "RETURN"},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, "BACKSPACE"},
        {SDL_SCANCODE_UP, SDLK_UP, "UP"},
        {SDL_SCANCODE_F9, SDLK_F9, "F9"},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, "NUM7"},
        {SDL_SCANCODE_SPACE, SDLK_SPACE, "SPACE"},
        {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, "LSHIFT"},
        // The letters follow the layout: the key that types "a" is A wherever it lies.
        {SDL_SCANCODE_Q, SDLK_a, "A"},
        {SDL_SCANCODE_7, SDLK_7, "7"},
    };
    for (const Case& c : cases) {
        const int code = VirtualKeyOf(c.scancode, c.keycode);
        EXPECT_EQ(code, Sim::ScriptKeyCode(c.name)) << c.name;
        EXPECT_EQ(ScriptKeyName(code), c.name);
    }
    // A code with a generic modifier gives it, as 161 gives 16. The bracket key's 219 has none and
    // gives -1.
    EXPECT_EQ(GenericModifierOf(161), 16);
    EXPECT_EQ(GenericModifierOf(219), -1);
    // Mouse buttons share the number range of the keys, so a script names them in the same way.
    EXPECT_EQ(VirtualKeyOfMouseButton(SDL_BUTTON_LEFT), Sim::ScriptKeyCode("LMB"));
}

TEST(WindowKeys, EveryCodeTheWindowSendsIsNamedSoThatTheScriptReadsItBack) {
    // Goes through SDL's whole scancode range with no keycode, so this covers what the scancode
    // alone decides. Keys that give no positive code are passed over.
    for (int s = SDL_SCANCODE_UNKNOWN; s < SDL_NUM_SCANCODES; ++s) {
        const int code = VirtualKeyOf(static_cast<SDL_Scancode>(s), SDLK_UNKNOWN);
        if (code > 0) {
            EXPECT_EQ(Sim::ScriptKeyCode(ScriptKeyName(code)), code) << ScriptKeyName(code);
        }
    }
    // A code without a name is written in hexadecimal, and the script reader takes that form back,
    // so recorded input can be replayed with it.
    EXPECT_EQ(ScriptKeyName(0xE7), "0xE7");
    EXPECT_EQ(Sim::ScriptKeyCode(ScriptKeyName(0xE7)), 0xE7);
}

TEST(WindowController, ButtonsHoldTheGameControlsTheMenuReads) {
    // A button maps to a list, since one press can hold several controls at once: A holds both 176
    // and 201.
    auto holds = [](int button, int control) {
        const std::vector<int>& controls = ControlsOfButton(button);
        return std::find(controls.begin(), controls.end(), control) != controls.end();
    };
    // The menu: accept and back on A and B, up and down on the D-pad, left and right too.
    EXPECT_TRUE(holds(SDL_CONTROLLER_BUTTON_A, 176));
    EXPECT_TRUE(holds(SDL_CONTROLLER_BUTTON_A, 201));
    EXPECT_TRUE(holds(SDL_CONTROLLER_BUTTON_B, 177));
    EXPECT_TRUE(holds(SDL_CONTROLLER_BUTTON_B, 202));
    EXPECT_TRUE(holds(SDL_CONTROLLER_BUTTON_DPAD_UP, 188));
    EXPECT_TRUE(holds(SDL_CONTROLLER_BUTTON_DPAD_DOWN, 187));
    EXPECT_TRUE(holds(SDL_CONTROLLER_BUTTON_DPAD_LEFT, 174));
    EXPECT_TRUE(holds(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 175));
    // SDL reports triggers as axes, not buttons, so the right one has a constant of its own to be
    // looked up by in the same table.
    EXPECT_TRUE(holds(kRightTriggerButton, 208));
    EXPECT_EQ(ControlName(206), "RB");
    EXPECT_EQ(ControlName(190), "D-pad right");
    // A control without a name shows its number, so the help line still has something to print.
    EXPECT_EQ(ControlName(999), "control 999");
}

TEST(WindowHelpLine, NamesTheMenuKeyAndTheCombinationOfTheSettingsOrTheDefaults) {
    // A settings file that does not exist is no error: the keys keep their defaults, and no
    // controller combination is set.
    const std::string defaults = HelpText(ReadMenuKeys("/nonexistent/settings_menu.ini"));
    EXPECT_NE(defaults.find("Menu: [ (VK_OEM_4)"), std::string::npos) << defaults;
    EXPECT_NE(defaults.find("Controller: no menu combination set"), std::string::npos) << defaults;
    EXPECT_NE(defaults.find("Mark: Space, E, RB"), std::string::npos) << defaults;
    EXPECT_NE(defaults.find("Drive: W S A D, Space handbrake"), std::string::npos) << defaults;

    const std::filesystem::path folder = Sim::MakeTempFolder("varnwright-help-line");
    const std::filesystem::path file = folder / "settings_menu.ini";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before it is read. The buttons may be decimal or hexadecimal: 0xBE is 190, the D-pad's
    // right.
    std::ofstream(file) << "[MENU]\nMenuKey = F9\nControllerButton1 = 206\nControllerButton2 = 0xBE\n";
    const std::string set = HelpText(ReadMenuKeys(file));
    EXPECT_NE(set.find("Menu: F9"), std::string::npos) << set;
    EXPECT_NE(set.find("Controller: hold RB, press D-pad right"), std::string::npos) << set;
    // Read as the plug-in reads it: f9 is F9, and a name of no key leaves the default.
    std::ofstream(file, std::ios::trunc) << "[MENU]\nMenuKey = f9\nMenuUp = F99\n";
    const std::string lower = HelpText(ReadMenuKeys(file));
    EXPECT_NE(lower.find("Menu: F9"), std::string::npos) << lower;
    // The bad MenuUp costs just its own setting: MenuKey from the same file still counts.
    EXPECT_NE(lower.find("Move: Up "), std::string::npos) << lower;
    std::filesystem::remove_all(folder);
}

TEST(WindowLayout, ThePictureFillsTheWindowAboveTheHelpLineAtTheScreensAspect) {
    // The help line's height comes off the window first. That leaves 1280 by 720, already 16:9
    // like the 1920 by 1080 screen, so there are no margins.
    const Area exact = PictureArea(1280, 720 + kHelpLineHeight, 1920, 1080);
    EXPECT_EQ(exact.x, 0);
    EXPECT_EQ(exact.y, 0);
    EXPECT_EQ(exact.width, 1280);
    EXPECT_EQ(exact.height, 720);
    // Too wide: the height of 720 limits the picture to 720 * 1920 / 1080 = 1280 across, and the
    // 720 left over is split into 360 on either side.
    const Area wide = PictureArea(2000, 720 + kHelpLineHeight, 1920, 1080);
    EXPECT_EQ(wide.width, 1280);
    EXPECT_EQ(wide.x, 360);
    // Too tall: the width of 1280 limits the height to 720, and (1000 - 720) / 2 = 140 goes above.
    // The help line takes no part in the centring.
    const Area tall = PictureArea(1280, 1000 + kHelpLineHeight, 1920, 1080);
    EXPECT_EQ(tall.height, 720);
    EXPECT_EQ(tall.y, 140);
}

TEST(WindowOption, WindowPlaysUntilClosedOrForTheFramesGiven) {
    Sim::ProgramOptions untilClosed;
    ASSERT_EQ(Sim::ParseProgramOptions({"--window", "--input", "at 30 tap VK_OEM_4"}, untilClosed).kind,
              Sim::ParseResult::Kind::Run);
    EXPECT_TRUE(untilClosed.window);
    // Without --frames this stays false, which tells a run that lasts until the window closes from
    // one with a set length.
    EXPECT_FALSE(untilClosed.framesGiven);
    Sim::ProgramOptions counted;
    // Here --window comes last, after an option with a value, so its place among the options does
    // not matter.
    ASSERT_EQ(Sim::ParseProgramOptions({"--frames", "90", "--window"}, counted).kind, Sim::ParseResult::Kind::Run);
    EXPECT_TRUE(counted.window);
    EXPECT_EQ(counted.FramesToRun(), 90);
    EXPECT_NE(Sim::ProgramHelp().find("--window"), std::string::npos);
}

}  // namespace
