// Scripted input: the text says what the player does on which frame, and the session sees the
// keys, controls, cheats and keyboard answers on exactly those frames.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "script/host.h"
#include "sim/programs/input_script.h"
#include "sim/host/install.h"
#include "sim/programs/program_options.h"
#include "sim/host/session.h"

namespace {

using Kind = Sim::InputAction::Kind;

// The defaults are what an action without a code or a text must carry, so rows leave them out and
// ExpectActions still compares them.
struct Expected {
    std::uint64_t frame;
    Kind kind;
    int code = 0;
    std::string text = {};
};

// Compares the parsed actions one by one, order included. The size is asserted first because the
// loop indexes both lists; that assertion leaves only this helper, so the caller's next scripts
// still run.
void ExpectActions(const std::string& script, const std::vector<Expected>& expected) {
    SCOPED_TRACE(script);
    const Sim::InputScript parsed = Sim::ParseInputScript(script);
    ASSERT_EQ(parsed.actions.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parsed.actions[i].frame, expected[i].frame);
        EXPECT_EQ(parsed.actions[i].kind, expected[i].kind);
        EXPECT_EQ(parsed.actions[i].code, expected[i].code);
        EXPECT_EQ(parsed.actions[i].text, expected[i].text);
    }
}

// The cursor starts at frame 1. "at" sets it, "wait" and "after" move it on, and an action is
// placed where it stands without moving it. A tap presses there and releases after its hold, one
// frame unless another is given.
TEST(InputScript, StatementsMoveTheCursorAndPlaceActionsInFrameOrder) {
    ExpectActions("at 30 tap VK_OEM_4", {{30, Kind::KeyDown, 219}, {31, Kind::KeyUp, 219}});
    // No "at" here: the press falls on frame 1 and the release on 1 + 3 = 4.
    ExpectActions("tap down 3", {{1, Kind::KeyDown, 40}, {4, Kind::KeyUp, 40}});
    // The cursor is relative after "wait"; a held key's release sorts after later presses.
    ExpectActions("at 10\ndown RIGHT\nwait 5 up right; after 2 tap 0x41",
                  {{10, Kind::KeyDown, 39}, {15, Kind::KeyUp, 39}, {17, Kind::KeyDown, 65}, {18, Kind::KeyUp, 65}});
    // RETURN is held for ten frames from 5, so its release at 15 comes after the whole tap of A at
    // 8 and 9, although it was written first.
    ExpectActions("at 5 tap RETURN 10; at 8 tap A",
                  {{5, Kind::KeyDown, 13}, {8, Kind::KeyDown, 65}, {9, Kind::KeyUp, 65}, {15, Kind::KeyUp, 13}});
    // Two presses on frame 3 keep the order of the script. Button 187 is released at 3 + 2 = 5,
    // after 201, which goes up at 4.
    ExpectActions("at 3 button 187 2; button-down 201; wait 1 button-up 201",
                  {{3, Kind::ButtonDown, 187}, {3, Kind::ButtonDown, 201}, {4, Kind::ButtonUp, 201},
                   {5, Kind::ButtonUp, 187}});
    // Inside quotes a semicolon does not end the statement and a backslash keeps the next quote in
    // the text. Outside them # drops the rest of the line.
    ExpectActions("at 7 cheat abc; type \"12.5; a \\\"b\\\"\"; wait 1 empty; cancel # the last one",
                  {{7, Kind::Cheat, 0, "abc"},
                   {7, Kind::KeyboardText, 0, "12.5; a \"b\""},
                   {8, Kind::KeyboardEmpty},
                   {8, Kind::KeyboardCancel}});
    ExpectActions("# only a comment\n\n  ;;  \n", {});
    // An empty quoted text is a valid answer and stays a KeyboardText action, unlike "empty",
    // which is a kind of its own. An empty cheat, by contrast, is refused.
    ExpectActions("at 4 type \"\"", {{4, Kind::KeyboardText, 0, ""}});
}

// Letter case does not matter, and -1 means no such key. A single digit is the key with that
// character, so "0" is 48, while longer numbers are key codes from 1 to 254: "13" is RETURN, but
// "00" and "255" are refused.
TEST(InputScript, KeyNamesAndCodes) {
    struct Case {
        const char* name;
        int code;
    };
    const Case cases[] = {
        {"A", 65},        {"z", 90},     {"7", 55},        {"F9", 120},       {"f24", 135},  {"VK_F5", 116},
        {"VK_OEM_4", 219}, {"RETURN", 13}, {"ENTER", 13},   {"BACKSPACE", 8},  {"NUM0", 96},  {"LSHIFT", 160},
        {"13", 13},       {"0x7B", 123},  {"254", 254},     {"255", -1},       {"0", 48},     {"00", -1},
        {"0x", -1},       {"F25", -1},    {"", -1},         {"-5", -1},        {"%", -1},     {"VK_OEM_9", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sim::ScriptKeyCode(c.name), c.code) << c.name;
    }
}

TEST(InputScript, ErrorsNameTheLineAndWhatIsWrong) {
    struct Case {
        const char* script;
        int line;
        const char* says;
    };
    // The limits are tried just past their edge. A tap at frame 100000000 fails because its
    // release would fall one frame later, and a text broken by a newline is reported on the line
    // where its quote opens.
    const Case cases[] = {
        {"tap", 1, "missing key name"},
        {"\n\ntap KEYPAD", 3, "unknown key \"KEYPAD\""},
        {"at 0 tap A", 1, "frame must be a whole number from 1"},
        {"at -3", 1, "frame must be"},
        {"at 99999999999999999999999", 1, "frame must be"},
        {"wait 1.5", 1, "frame count must be"},
        {"tap A 0", 1, "hold in frames must be"},
        {"jump 5", 1, "unknown action \"JUMP\""},
        {"tap A 2 B", 1, "unexpected \"B\""},
        {"at 5 at 6", 1, "one cursor move per statement"},
        {"button 1001", 1, "game control number"},
        {"button x", 1, "game control number"},
        {"focus maybe", 1, "focus is \"on\" or \"off\""},
        {"stick 59", 1, "missing stick value"},
        {"stick 59 1.5", 1, "a stick value is a number from -1 to 1, not \"1.5\""},
        {"stick 59 -1.01", 1, "a stick value is"},
        {"stick 59 nan", 1, "a stick value is"},
        {"stick 59 0.5x", 1, "a stick value is"},
        {"stick 2000 0.5", 1, "game control number"},
        {"cheat \"\"", 1, "cheat text cannot be empty"},
        {"ok\ntype \"open", 2, "does not end"},
        {"type \"a\nb\"", 1, "does not end"},
        {"at 100000000; wait 1", 1, "past frame"},
        {"at 100000000 tap A", 1, "after frame"},
    };
    for (const Case& c : cases) {
        // Passing means that InputScriptError is thrown; a script that parses reaches ADD_FAILURE.
        // The message is only searched for the given part, so the rest of its wording may change.
        try {
            Sim::ParseInputScript(c.script);
            ADD_FAILURE() << "no error for: " << c.script;
        } catch (const Sim::InputScriptError& e) {
            EXPECT_EQ(e.Line(), c.line) << c.script;
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.script << " -> " << e.what();
        }
    }
}

TEST(InputScript, TheSessionSeesEachActionOnItsFrame) {
    Sim::Session session{Sim::SessionOptions{}};
    // The last argument, 10, is added to the script's frames: its frame 2 is the session's frame
    // 12, and its last action, the cancel on 7, falls on 17, within the 18 frames run.
    Sim::ApplyInputScript(session,
                          Sim::ParseInputScript("at 2 tap F9 2; at 3 button 187; at 4 focus off; at 5 cheat abc\n"
                                                "at 6 type hello; wait 1 cancel"),
                          10);
    struct Seen {
        bool f9, control, focus, cheat;
    };
    std::vector<Seen> seen;
    // One callback for each frame records the state, so seen[frame - 1] belongs to that frame. The
    // callbacks run inside RunFrames and fill seen by reference.
    for (int frame = 1; frame <= 18; ++frame) {
        session.At(frame, [&] {
            seen.push_back({session.KeyDown(120), session.Ui().controls.Held(187), session.WindowFocused(),
                            session.CheatJustEntered(Sim::GameHash("abc"))});
        });
    }
    ASSERT_TRUE(session.RunFrames(18)) << session.Error();
    ASSERT_EQ(seen.size(), 18u);
    for (int frame = 1; frame <= 18; ++frame) {
        const Seen& s = seen[frame - 1];
        SCOPED_TRACE(frame);
        // Held for two frames from 12, so the release on 14 already reads as up.
        EXPECT_EQ(s.f9, frame == 12 || frame == 13);  // frames 2 and 3, ten later
        EXPECT_EQ(s.control, frame == 13);
        // Focus has no release of its own: once off at 14 it stays off, whereas the cheat below is
        // seen on one frame only.
        EXPECT_EQ(s.focus, frame < 14);
        EXPECT_EQ(s.cheat, frame == 15);
    }

    // A stick holds its value until the next stick statement of its control; 0 lets it go.
    Sim::ApplyInputScript(session, Sim::ParseInputScript("at 2 stick 59 -0.5; at 4 stick 59 0; at 3 stick 71 1"),
                          session.Frame());
    // The session stands at frame 18, which is now the offset, so the script's frames 2 to 4 are
    // 20 to 22. The five samples cover frames 19 to 23.
    std::vector<float> steer;
    std::vector<bool> steerHeld;
    for (int i = 1; i <= 5; ++i) {
        session.At(session.Frame() + i, [&] {
            steer.push_back(session.Ui().controls.Value(59));
            steerHeld.push_back(session.Ui().controls.Held(59));
        });
    }
    ASSERT_TRUE(session.RunFrames(5));
    // The value set on the second frame lasts through the third, until the 0 on the fourth. That 0
    // also ends Held, so a centred stick does not count as pressed.
    EXPECT_EQ(steer, (std::vector<float>{0.0f, -0.5f, -0.5f, 0.0f, 0.0f}));
    EXPECT_EQ(steerHeld, (std::vector<bool>{false, true, true, false, false}));
    EXPECT_FLOAT_EQ(session.Ui().controls.Value(71), 1.0f);

    // Keyboard answers are taken in order, each by the next opening from its frame on.
    auto open = [] { Native::Invoke(0x00DC833F2568DBF6, 1, "FMMC_KEY_TIP8", "", "", "", "", "", 64); };
    // "hello" was due on frame 16 and the cancel on 17, but no keyboard was open then. Both
    // waited: this first opening takes the text and the next one the cancel.
    session.At(session.Frame() + 1, open);
    ASSERT_TRUE(session.RunFrames(2));
    EXPECT_EQ(session.Ui().keyboard.State(), Sim::OnScreenKeyboard::Finished);
    EXPECT_STREQ(session.Ui().keyboard.Result(), "hello");
    session.At(session.Frame() + 1, open);
    ASSERT_TRUE(session.RunFrames(2));
    EXPECT_EQ(session.Ui().keyboard.State(), Sim::OnScreenKeyboard::Cancelled);
}

// ---- The program's options ------------------------------------------------------------------------

Sim::ParseResult Parse(std::vector<std::string> args, Sim::ProgramOptions& out) {
    return Sim::ParseProgramOptions(args, out);
}

TEST(ProgramOptions, PicturesComeFromTheListAndTheInputSortedOnce) {
    Sim::ProgramOptions o;
    // Frame 40 is listed twice and frame 12 comes from both sources, yet each is kept once. The
    // run ends on the last picture, 500, with no extra frame after it.
    ASSERT_EQ(Parse({"--screenshot", "40,12,40", "--input", "at 12 shot; at 500 shot; at 3 tap A", "--out", "x"}, o)
                  .kind,
              Sim::ParseResult::Kind::Run);
    EXPECT_EQ(o.shots, (std::vector<std::uint64_t>{12, 40, 500}));
    EXPECT_EQ(o.outFolder, "x");
    EXPECT_EQ(o.FramesToRun(), 500) << "the run lasts as long as the pictures need";

    Sim::ProgramOptions keys;
    // The press at 400 is released at 405, and one more frame makes 406.
    ASSERT_EQ(Parse({"--input", "at 400 tap A 5"}, keys).kind, Sim::ParseResult::Kind::Run);
    EXPECT_EQ(keys.FramesToRun(), 406) << "and one frame past the last action";
    Sim::ProgramOptions plain;
    ASSERT_EQ(Parse({}, plain).kind, Sim::ParseResult::Kind::Run);
    EXPECT_EQ(plain.FramesToRun(), 300);
    EXPECT_EQ(plain.gameVersion, Sim::kDefaultGameVersion);
}

TEST(ProgramOptions, TheInputIsAFileWhenOneOfThatNameExists) {
    const std::filesystem::path folder = Sim::MakeTempFolder("varnwright-options-test");
    const std::filesystem::path file = folder / "tour.txt";
    // The unnamed stream closes at the end of this statement, so the text is in the file before
    // Parse reads it.
    std::ofstream(file) << "at 9 shot\nat 10 tap UP\n";
    Sim::ProgramOptions o;
    ASSERT_EQ(Parse({"--input", file.string()}, o).kind, Sim::ParseResult::Kind::Run);
    EXPECT_EQ(o.shots, (std::vector<std::uint64_t>{9}));
    // The shot counts as an action too, next to the press at 10 and the release at 11.
    ASSERT_EQ(o.input.actions.size(), 3u);

    std::ofstream(folder / "bad.txt") << "at 1 shot\nhop\n";
    Sim::ProgramOptions bad;
    const Sim::ParseResult r = Parse({"--input", (folder / "bad.txt").string()}, bad);
    EXPECT_EQ(r.kind, Sim::ParseResult::Kind::UsageError);
    EXPECT_NE(r.message.find("bad.txt: input script line 2"), std::string::npos) << r.message;
    std::filesystem::remove_all(folder);
}

TEST(ProgramOptions, UsageErrorsSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // The last two rows are conflicts between options that are valid alone: with 20 frames, a
    // picture of frame 21 or the release of a tap made on frame 20 would never happen.
    const Case cases[] = {
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "ten"}, "--frames needs a count"},
        {{"--frames", "-1"}, "--frames needs a count"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--vehicle", "zeppelin"}, "unknown vehicle zeppelin"},
        {{"--aspect", "5:4"}, "--aspect is 16:9, 21:9 or 4:3"},
        {{"--screenshot", "3,,4"}, "--screenshot takes frame numbers"},
        {{"--screenshot", "0"}, "--screenshot takes frame numbers"},
        {{"--screenshot", "5,100000001"}, "--screenshot takes frame numbers"},
        {{"--input", "no-such-tour.txt"}, "no input script file no-such-tour.txt"},
        {{"--input", "at 5 fly"}, "input script line 1: unknown action"},
        {{"--frames", "20", "--screenshot", "21"}, "a picture of frame 21 is asked for, but only 20 frames run"},
        {{"--frames", "20", "--input", "at 20 tap A"}, "the input goes on to frame 21"},
    };
    for (const Case& c : cases) {
        Sim::ProgramOptions o;
        const Sim::ParseResult r = Parse(c.args, o);
        EXPECT_EQ(r.kind, Sim::ParseResult::Kind::UsageError) << c.args.front();
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
    }
    // Help is its own result, not an error, even after another option.
    Sim::ProgramOptions o;
    EXPECT_EQ(Parse({"--frames", "20", "--help"}, o).kind, Sim::ParseResult::Kind::Help);
}

}  // namespace
