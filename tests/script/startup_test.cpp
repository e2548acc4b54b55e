/*
 * Runs the plugin's start-up, entry point, script loop and native calls against a simulated game
 * session, and judges them by the log lines, counters and error text they leave behind. Start-up
 * tests fill a GameSetup, build a TestGame from it, load the plugin and then read Varnwright.log.
 * Loop tests run a set number of frames, since script code moves on only as frames pass. The
 * native tests register handlers under made-up hashes and look at the raw argument and result
 * slots. The build stamp and version name tests call their functions directly, with no game.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "menu/keyboard.h"
#include "script/data_folder.h"
#include "script/host.h"
#include "script/joaat.h"
#include "plugin/script_main.h"
#include "script/cheats.h"
#include "script/version.h"
#include "tests/support/test_game.h"

namespace {

using ::Test::LinesWith;
using ::Test::ReadLines;

// One start-up with a given version number. `shown` is the text expected after "Game version " in
// the log, and `warns` decides both the expected line count and whether a fourth line is compared.
struct VersionCase {
    int version;
    const char* shown;
    bool warns;
};

class StartupLines : public testing::TestWithParam<VersionCase> {};

// Each log line is compared from its 16th character on, so the 15 characters before the level tag
// may vary from run to run.
TEST_P(StartupLines, NameTheGameVersionAndWarnWhenTooOld) {
    ::Test::GameSetup setup;
    setup.gameVersion = GetParam().version;
    ::Test::TestGame game(setup);
    game.Load();
    const auto lines = ReadLines(game.ModuleDataFolder() / "Varnwright.log");
    // This must stop the test on a wrong count, because the lines are indexed below: a warning
    // makes four lines, otherwise there are three.
    ASSERT_EQ(lines.size(), GetParam().warns ? 4u : 3u);
    EXPECT_EQ(lines[0].substr(15), std::string("[ INFO  ] Varnwright v3.0.0 (built ") + BuildDate() + " " +
                                       BuildTime() + ")");
    EXPECT_EQ(lines[1].substr(15), std::string("[ INFO  ] Game version ") + GetParam().shown);
    EXPECT_EQ(lines[2].substr(15), "[ INFO  ] Data folder [" + game.ModuleDataFolder().string() + "]");
    if (GetParam().warns) {
        EXPECT_EQ(lines[3].substr(15), "[WARNING] Unsupported game version! Update your game.");
    }
    // The cache holds the raw number whatever the log shows, so 103 and -1 come back unchanged.
    EXPECT_EQ(CachedGameVersion(), GetParam().version);
}

// The cases sit on the edges: 45 warns and 46 does not, 102 still has a name and 103 is shown as a
// bare number, and 1001 is the first to get the edition text while 1000 does not. -1 lies below
// the table and both warns and prints as a number.
INSTANTIATE_TEST_SUITE_P(Versions, StartupLines,
                         testing::Values(VersionCase{45, "VER_1_0_1493_1_NOSTEAM", true},
                                         VersionCase{46, "VER_1_0_1604_0_STEAM", false},
                                         VersionCase{80, "VER_1_0_2802_0", false},
                                         VersionCase{81, "VER_1_0_2824_0", false},
                                         VersionCase{102, "VER_1_0_3788_0", false},
                                         VersionCase{103, "103", false},
                                         VersionCase{1000, "1000", false},
                                         VersionCase{1001, "1001 (the Enhanced edition)", false},
                                         VersionCase{-1, "-1", true},
                                         VersionCase{0, "VER_1_0_335_2_STEAM", true}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in a test
                             // name, so -1 becomes "minus1".
                             const int v = info.param.version;
                             return v < 0 ? "minus" + std::to_string(-v) : std::to_string(v);
                         });

struct BuildCase {
    int version;
    // The four words in the order they are printed, so {1, 0, 3788, 0} reads 1.0.3788.0.
    std::array<std::uint16_t, 4> build;
    const char* shown;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BuildCase. Without it the parameter would be printed as raw bytes, including a pointer that can
// differ between runs.
void PrintTo(const BuildCase& c, std::ostream* out) { *out << c.version; }

class StartupBuildLine : public testing::TestWithParam<BuildCase> {};

// A hook that exports getGameVersionInfo has its build named beside its lagging number.
TEST_P(StartupBuildLine, NamesTheHooksBuildBesideItsNumber) {
    ::Test::GameSetup setup;
    setup.gameVersion = GetParam().version;
    setup.gameBuild = GetParam().build;
    ::Test::TestGame game(setup);
    game.Load();
    const auto lines = ReadLines(game.ModuleDataFolder() / "Varnwright.log");
    // A lower bound is enough here, as only the second line is read and a warning line would not
    // matter.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1].substr(15), std::string("[ INFO  ] Game version ") + GetParam().shown);
    EXPECT_EQ(CachedGameVersion(), GetParam().version);
}

// In the first case number 101 names 3751 while the build says 3788, and both must appear. 40000
// would print as -25536 if a word were treated as signed. For 1013, which has no name, the build
// goes between the number and the edition text.
INSTANTIATE_TEST_SUITE_P(
    Builds, StartupBuildLine,
    testing::Values(BuildCase{101, {1, 0, 3788, 0}, "VER_1_0_3751_0 (build 1.0.3788.0)"},
                    BuildCase{102, {1, 0, 3788, 0}, "VER_1_0_3788_0 (build 1.0.3788.0)"},
                    // Every word in its place and all 16 bits of each.
                    BuildCase{80, {65535, 1, 2, 40000}, "VER_1_0_2802_0 (build 65535.1.2.40000)"},
                    BuildCase{1013, {1, 0, 814, 9}, "1013 (build 1.0.814.9) (the Enhanced edition)"}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(BuildStamp, HasTheCompilersForms) {
    // Either test is enough: a match of the pattern, or a length of 11, which is three letters, a
    // space, a two-character day, a space and a four-digit year.
    EXPECT_TRUE(testing::internal::RE::FullMatch(BuildDate(), "[A-Z][a-z][a-z] [ 1-3][0-9] [0-9]{4}") ||
                std::string(BuildDate()).size() == 11)
        << BuildDate();
    EXPECT_EQ(std::string(BuildTime()).size(), 8u);
    EXPECT_EQ(BuildTime()[2], ':');
    EXPECT_EQ(BuildTime()[5], ':');
}

TEST(GameVersionName, CoversBothEndsOfTheTableAndBeyond) {
    EXPECT_EQ(GameVersionName(0), "VER_1_0_335_2_STEAM");
    EXPECT_EQ(GameVersionName(2), "VER_1_0_350_1_STEAM");
    EXPECT_EQ(GameVersionName(3), "VER_1_0_350_2_NOSTEAM");
    EXPECT_EQ(GameVersionName(58), "VER_1_0_1868_4_EGS");
    EXPECT_EQ(GameVersionName(79), "VER_1_0_2699_16");
    EXPECT_EQ(GameVersionName(80), "VER_1_0_2802_0");
    // The hook's published builds after 2802, in the order it numbers them.
    const char* const later[] = {
        "VER_1_0_2824_0", "VER_1_0_2845_0", "VER_1_0_2944_0", "VER_1_0_3028_0", "VER_1_0_3095_0",
        "VER_1_0_3179_0", "VER_1_0_3258_0", "VER_1_0_3274_0", "VER_1_0_3323_0", "VER_1_0_3337_0",
        "VER_1_0_3351_0", "VER_1_0_3407_0", "VER_1_0_3411_0", "VER_1_0_3442_0", "VER_1_0_3504_0",
        "VER_1_0_3521_0", "VER_1_0_3570_0", "VER_1_0_3586_0", "VER_1_0_3717_0", "VER_1_0_3725_0",
        "VER_1_0_3751_0", "VER_1_0_3788_0"};
    // The 22 names take the numbers 81 to 102, so 103, checked after the loop, is the first one
    // past the table.
    int version = 81;
    for (const char* name : later) {
        EXPECT_EQ(GameVersionName(version), name) << version;
        ++version;
    }
    EXPECT_EQ(GameVersionName(103), "103");
    // No edition text here: that is added where the log line is put together, not by this
    // function.
    EXPECT_EQ(GameVersionName(1001), "1001");
    EXPECT_EQ(GameVersionName(-1), "-1");
    // The smallest int, written as a subtraction because 2147483648 does not fit an int literal.
    // It has no positive counterpart, so a conversion that negated it first would overflow.
    EXPECT_EQ(GameVersionName(-2147483647 - 1), "-2147483648");
}

TEST(Entry, RegistersOnAttachAndUnregistersOnDetach) {
    ::Test::TestGame game;
    game.Load();
    EXPECT_EQ(game.Session().ScriptCount(), 1u);
    ASSERT_EQ(game.Session().KeyboardHandlers().size(), 1u);

    // Thread attach and detach change nothing.
    game.Session().CallEntry(game.Plugin(), 2);
    // The numbers are the DllMain reason codes: 2 is DLL_THREAD_ATTACH and 3 is DLL_THREAD_DETACH.
    game.Session().CallEntry(game.Plugin(), 3);
    EXPECT_EQ(game.Session().ScriptCount(), 1u);
    EXPECT_EQ(game.Session().KeyboardHandlers().size(), 1u);

    // The script is started before the detach, so what gets unregistered is one that has already
    // run.
    game.Session().RunFrames(2);
    EXPECT_EQ(game.Session().ScriptStarts(), 1);
    game.Detach();
    EXPECT_EQ(game.Session().ScriptCount(), 0u);
    EXPECT_TRUE(game.Session().KeyboardHandlers().empty());
    // Frames must still succeed with no script left to run.
    EXPECT_TRUE(game.Session().RunFrames(2));
}

TEST(Entry, KeyboardMessagesReachTheRegisteredHandler) {
    ::Test::TestGame game;
    game.Start(2);
    Sim::KeyboardMessage message;
    message.key = 0x73;  // F4
    message.isWithAlt = true;
    message.isUpNow = true;
    game.Session().SendKeyboardMessage(message);
    const KeyboardMessageEntry entry = KeyboardMessage(0x73);
    // No frame is run between the send and this check, so the stored time can be compared for
    // equality.
    EXPECT_EQ(entry.time, game.Session().TickCount());
    EXPECT_TRUE(entry.isWithAlt);
    EXPECT_FALSE(entry.wasDownBefore);
    EXPECT_TRUE(entry.isUpNow);
    // Codes of 255 and above have no entry and are ignored.
    message.key = 300;
    game.Session().SendKeyboardMessage(message);
    // Reading code 300 must work as well as sending it, and a time of zero means nothing was
    // recorded.
    EXPECT_EQ(KeyboardMessage(300).time, 0u);
}

TEST(ScriptLoop, AsksForTheReloadCheatEveryFrame) {
    ::Test::TestGame game;
    game.Start(10);
    // One pass per frame: the script starts on frame 1 and runs once in each.
    EXPECT_EQ(game.Session().Natives().CallCount(kNativeCheatJustEntered), 10u);
}

TEST(ScriptLoop, RestartRunsTheStartupAgainWithoutDuplicates) {
    ::Test::TestGame game;
    game.Start(5);
    game.Session().RestartScripts();
    game.Session().RunFrames(5);
    // The restart adds a second start but no second registration, so the script and handler counts
    // stay at one.
    EXPECT_EQ(game.Session().ScriptStarts(), 2);
    EXPECT_EQ(game.Session().ScriptCount(), 1u);
    EXPECT_EQ(game.Session().KeyboardHandlers().size(), 1u);

    // A whole new session in the same process: attach and start-up run again, once each.
    for (int i = 0; i < 3; ++i) {
        game.NewSession();
        game.Start(3);
        EXPECT_FALSE(game.Session().Failed()) << game.Session().Error();
        EXPECT_EQ(game.Session().ScriptStarts(), 1);
        EXPECT_EQ(game.Session().KeyboardHandlers().size(), 1u);
        // Exactly one line is expected after each round, so nothing from an earlier session may
        // remain in the log that is read.
        EXPECT_EQ(LinesWith(ReadLines(game.ModuleDataFolder() / "Varnwright.log"), "Game version").size(), 1u);
    }
}

// Start-up: Rebinder, offsets, notes, flags, then the handling files. The info updates read the
// local files in that place; their downloads are checked and installed later, notes first. The
// reload cheat reruns the two info updates only.
TEST(ScriptLoop, StartupOrderAndTheCheatReloadsInfoButNotFiles) {
    ::Test::TestGame game;
    game.Session().TypeCheat("varnrld", 4);
    game.Start(6);
    // The log is read only after the update has finished, as the "installed" lines are written
    // late and would otherwise be missing.
    ASSERT_TRUE(game.FinishInfoUpdate());
    const auto log = ReadLines(game.ModuleDataFolder() / "Varnwright.log");
    // One marker line per step, in the order the log shows them.
    const std::pair<const char*, const char*> markers[] = {
        {"[Compat] Setting up Rebinder", "rebinder"},
        {"Handling Offset: ", "offsets"},
        {"[Notes] Failed to open file '", "notes"},
        {"[Flags] Failed to open file '", "flags"},
        {"[Notes] Remote '", "notes installed"},
        {"[Flags] Remote '", "flags installed"},
        {"[Files] Clearing and handling items...", "files"},
    };
    std::vector<std::string> steps;
    // The log is the outer loop, so steps come out in log order with repeats kept. The order of
    // the marker table has no effect, and lines without a marker are skipped.
    for (const auto& line : log) {
        for (const auto& [text, step] : markers) {
            if (line.find(text) != std::string::npos) steps.push_back(step);
        }
    }
    // The last four steps are the cheat's rerun. Neither "rebinder", "offsets" nor "files" occurs
    // a second time.
    EXPECT_EQ(steps, (std::vector<std::string>{"rebinder", "offsets", "notes", "flags", "files", "notes installed",
                                               "flags installed", "notes", "flags", "notes installed",
                                               "flags installed"}));
}

TEST(ScriptLoop, WaitsResumeOnTheRightFrame) {
    ::Test::TestGame game;
    game.Load();
    // Static so that the lambda below can use it without a capture, which lets it convert to a
    // plain function pointer. It outlives the test body, hence the clear.
    static std::vector<std::uint64_t> resumedAt;
    resumedAt.clear();
    scriptRegister(game.Plugin(), [] {
        for (;;) {
            resumedAt.push_back(Sim::Session::Current()->NowMs());
            scriptWait(100);
        }
    });
    game.Session().RunFrames(20);
    // 16 ms frames: started at 16, then woken at the first frame at or past each 100 ms wait.
    EXPECT_EQ(resumedAt, (std::vector<std::uint64_t>{16, 128, 240}));
}

TEST(NativeConvention, ArgumentsAsTheHandlerSeesThem) {
    ::Test::TestGame game;
    std::vector<std::uint64_t> seen;
    game.Session().Natives().Register(0x1234, [&](Sim::NativeCall& call) {
        seen = call.args;
        call.ReturnVector(1.5f, -2.0f, 3.25f);
    });
    const char* text = "label";
    const Native::Vector3 v = Native::Invoke<Native::Vector3>(0x1234, -1, 1.0f, true, text, 0xFFFFFFFFu);
    ASSERT_EQ(seen.size(), 5u);
    // A 32-bit -1 fills just the low half of its slot. Sign extension would give sixteen F digits,
    // which MisfilledArgumentSlotsAreCaught expects to be refused. The float below travels as its
    // bit pattern, not as a converted number.
    EXPECT_EQ(seen[0], 0x00000000FFFFFFFFull);
    EXPECT_EQ(seen[1], 0x000000003F800000ull);
    EXPECT_EQ(seen[2], 1u);
    EXPECT_EQ(seen[3], reinterpret_cast<std::uintptr_t>(text));
    EXPECT_EQ(seen[4], 0x00000000FFFFFFFFull);
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_EQ(v.z, 3.25f);
}

TEST(NativeConvention, ResultsAreReadFromTheFirstSlot) {
    ::Test::TestGame game;
    game.Session().Natives().Register(0x1, [](Sim::NativeCall& call) { call.ReturnInt(-7); });
    game.Session().Natives().Register(0x2, [](Sim::NativeCall& call) { call.ReturnFloat(0.25f); });
    game.Session().Natives().Register(0x3, [](Sim::NativeCall& call) { call.ReturnText("CARNAME"); });
    EXPECT_EQ(Native::Invoke<std::int32_t>(0x1), -7);
    // The same handler returns -7, and any nonzero value reads as true.
    EXPECT_TRUE(Native::Invoke<bool>(0x1));
    EXPECT_EQ(Native::Invoke<float>(0x2), 0.25f);
    EXPECT_STREQ(Native::Invoke<const char*>(0x3), "CARNAME");

    // A 32-bit result leaves the high half of its slot as it was: only the low half counts.
    game.Session().Natives().Register(0x4, [](Sim::NativeCall& call) { call.ReturnBool(false); });
    // The call before this one returned a pointer, whose upper bits may still be in the slot. A
    // bool read from all 64 bits could then be true.
    EXPECT_FALSE(Native::Invoke<bool>(0x4));
    EXPECT_EQ(Native::Invoke<std::int32_t>(0x4), 0);
    EXPECT_FALSE(game.Session().Failed()) << game.Session().Error();
}

TEST(NativeConvention, UnregisteredNativeEndsTheSessionNamingTheHash) {
    ::Test::TestGame game;
    game.Load();
    scriptRegister(game.Plugin(), [] {
        scriptWait(0);
        Native::Invoke<int>(0xDEADBEEF12345678ull, 1);
        for (;;) scriptWait(0);
    });
    // The script waits one frame before the bad call, so the failure comes from inside a running
    // script and has to surface as a false result here.
    EXPECT_FALSE(game.Session().RunFrames(5));
    EXPECT_NE(game.Session().Error().find("0xDEADBEEF12345678"), std::string::npos) << game.Session().Error();
}

// Pushes the game would misread end the session, naming what went wrong.
TEST(NativeConvention, MisfilledArgumentSlotsAreCaught) {
    struct Case {
        std::vector<std::uint64_t> pushed;
        const char* error;
    };
    const Case cases[] = {
        {{0xFFFFFFFFFFFFFFFFull, 0}, "argument 0 is not zero-extended"},
        {{1}, "argument 1 was not pushed"},
        {{}, "argument 0 was not pushed"},
    };
    // A new game for each case keeps one case's error from being found in the next.
    for (const Case& c : cases) {
        ::Test::TestGame game;
        game.Session().Natives().Register(0x5, [](Sim::NativeCall& call) { call.ReturnInt(call.I32(0) + call.I32(1)); });
        // The slots are pushed by hand because Native::Invoke fills them correctly from its typed
        // arguments and could not produce these cases.
        nativeInit(0x5);
        for (std::uint64_t slot : c.pushed) {
            nativePush64(slot);
        }
        nativeCall();
        EXPECT_NE(game.Session().Error().find(c.error), std::string::npos) << game.Session().Error();
    }
}

}  // namespace
