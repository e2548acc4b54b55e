// The demo program as a newcomer runs it: the plug-in file loaded at run time by varnwright-sim.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "sim/host/install.h"
#include "tests/support/test_game.h"

namespace {

namespace fs = std::filesystem;

// exitCode stays -1 when the shell can't be started or the run doesn't end by exiting, so neither
// reads as a success (0) or a usage error (2).
struct RunResult {
    int exitCode = -1;
    std::string output;
};

// `environment`: assignments put before the program, as "TMPDIR=/x ".
RunResult RunSim(const std::string& arguments, const std::string& environment = "") {
    // popen hands this line to a shell. Nothing is quoted here, so an argument with spaces or
    // semicolons, such as an input script, needs its own quotes from the caller. stderr is merged
    // in because the tests look for warnings and refusals in the same text as the report.
    const std::string command = environment + std::string(VARN_BIN_DIR) + "/varnwright-sim " + arguments + " 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> buffer;
    // fgets takes at most 4095 characters at a time; a longer line comes in pieces that the append
    // joins again. Reading goes on to the end of the output before pclose, since closing early
    // would break the pipe under a program still writing.
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        result.output += buffer.data();
    }
    // pclose gives a wait status, not the exit code: on Linux a program that exits with 2 yields
    // 0x200, and WEXITSTATUS takes the 2 out of it.
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Each test works under a fresh root, so files left by one can't satisfy another. TearDown also
// runs after a failed ASSERT, which removes the folders then too.
class SimRun : public testing::Test {
protected:
    void SetUp() override { root = Sim::MakeTempFolder("varnwright-scenario"); }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(SimRun, LoadsThePluginFileAndLogsBesideIt) {
    const fs::path game = root / "Game";
    const RunResult run = RunSim("--game-folder " + game.string() + " --appdata " + (root / "AppData").string() +
                                 " --frames 120 --game-version 46");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(fs::is_regular_file(game / "Varnwright.asi"));
    const auto lines = ::Test::ReadLines(game / "Varnwright" / "Varnwright.log");
    // Guards the indexing below: a log with fewer lines ends the test here instead of reading past
    // the vector.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[0].find("[ INFO  ] Varnwright v3.0.0 (built "), std::string::npos);
    // The first 15 characters come before the level tag and are cut off, so the rest of the line
    // can be compared exactly. The first line is only searched, as what follows "(built " isn't
    // fixed.
    EXPECT_EQ(lines[1].substr(15), "[ INFO  ] Game version VER_1_0_1604_0_STEAM");
    EXPECT_NE(run.output.find("Data folder:   " + (game / "Varnwright").string()), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Game version VER_1_0_1604_0_STEAM"), std::string::npos);
    EXPECT_NE(run.output.find("Frames run:    120"), std::string::npos);
}

TEST_F(SimRun, AHookWithTheBuildExportNamesTheBuildAndABadBuildIsRefused) {
    const RunResult run = RunSim("--game-folder " + (root / "Game").string() + " --appdata " +
                                 (root / "AppData").string() + " --frames 5 --game-version 101 --game-build 1.0.3788.0");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto lines = ::Test::ReadLines(root / "Game" / "Varnwright" / "Varnwright.log");
    ASSERT_GE(lines.size(), 2u);
    // The two numbers are independent: 101 selects the version name, with 3751 in it, while the
    // build in brackets repeats what --game-build gave, 3788.
    EXPECT_EQ(lines[1].substr(15), "[ INFO  ] Game version VER_1_0_3751_0 (build 1.0.3788.0)");
    // Every digit, each word up to 16 bits, leading zeros as in any number.
    const RunResult digits = RunSim("--game-folder " + (root / "Digits").string() + " --appdata " +
                                    (root / "AppData").string() + " --frames 2 --game-build 97.065535.1234.5680");
    ASSERT_EQ(digits.exitCode, 0) << digits.output;
    const auto digitLines = ::Test::ReadLines(root / "Digits" / "Varnwright" / "Varnwright.log");
    ASSERT_GE(digitLines.size(), 2u);
    EXPECT_EQ(digitLines[1].substr(15), "[ INFO  ] Game version VER_1_0_2802_0 (build 97.65535.1234.5680)");
    // In order: too few words, too many, one above the 16-bit limit of 65535, a number too long
    // even for 64 bits, an empty word, a letter, a trailing dot and a minus sign.
    for (const char* bad : {"1.0.3788", "1.0.3788.0.1", "1.0.65536.0", "1.0.99999999999999999999.0", "1..3788.0",
                            "1.0.x.0", "1.0.3788.0.", "1.0.-1.0"}) {
        const RunResult refused = RunSim("--game-folder " + (root / "Bad").string() + " --game-build " + bad);
        EXPECT_NE(refused.exitCode, 0) << bad;
        // The message is checked as well as the code, because a run that failed for some other
        // reason would also be non-zero.
        EXPECT_NE(refused.output.find("--game-build is four numbers"), std::string::npos) << bad << refused.output;
    }
}

TEST_F(SimRun, OldGameVersionWarns) {
    const RunResult run = RunSim("--game-folder " + (root / "Game").string() + " --appdata " +
                                 (root / "AppData").string() + " --frames 5 --game-version 45");
    // An old version is warned about, not refused: the run still ends with 0.
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[WARNING] Unsupported game version! Update your game."), std::string::npos);
}

TEST_F(SimRun, TheEnhancedEditionsNumbersRunAndTheEditMenuChangesNothingThere) {
    // Into the edit menu, down to a value, two steps to the right.
    const std::string input = "at 30 tap VK_OEM_4; at 60 tap RETURN; at 90 tap DOWN; at 100 tap RIGHT; at 110 tap RIGHT";
    // 102 is the control. The same key presses must change handling memory there, which shows that
    // "nothing" under 1013 isn't just input that missed the menu.
    for (const int version : {102, 1013}) {
        const fs::path game = root / ("Game" + std::to_string(version));
        const RunResult run = RunSim("--game-folder " + game.string() + " --appdata " + (root / "AppData").string() +
                                     " --vehicle corsair --frames 140 --game-version " + std::to_string(version) +
                                     " --input '" + input + "'");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const bool enhanced = version > 1000;
        // Comparing "found" with enhanced checks both directions at once: the text must be there
        // for 1013 and must be absent for 102.
        EXPECT_EQ(run.output.find("Handling memory changed by the run: nothing\n") != std::string::npos, enhanced)
            << run.output;
        EXPECT_EQ(run.output.find("[ INFO  ] Game version 1013 (the Enhanced edition)\n") != std::string::npos, enhanced)
            << run.output;
        EXPECT_EQ(run.output.find("Varnwright does not support the game's Enhanced edition yet; nothing was changed") !=
                      std::string::npos,
                  enhanced)
            << run.output;
    }
}

TEST_F(SimRun, TheSummaryShowsTheFileSavedAndTheVehicleRespawned) {
    // Open the menu, save under typed names, then respawn from the same menu.
    const std::string input =
        "at 30 tap VK_OEM_4; at 50 tap DOWN; at 60 tap DOWN; at 70 tap DOWN; at 80 tap DOWN; at 100 type MY_TUNE; "
        "at 100 type \"my/tune\"; at 110 tap RETURN; at 170 tap UP; at 180 tap UP; at 190 tap UP; at 210 tap RETURN";
    // Four DOWN go from the first row to the save row, and three UP from there to row 2, respawn.
    // Both texts are typed before RETURN opens the prompts: first the handling's name, then the
    // file's, whose slash becomes an underscore, so "my/tune" is saved as my_tune.xml.
    const RunResult run = RunSim("--game-folder " + (root / "Game").string() + " --appdata " +
                                 (root / "AppData").string() + " --vehicle corsair --frames 260 --input '" + input + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Files written: 2 in the game folder\n  Varnwright/HandlingFiles/my_tune.xml (new, "),
              std::string::npos)
        << run.output;
    const auto handles = run.output.find("Handle:        ");
    ASSERT_NE(handles, std::string::npos) << run.output;
    int before = 0, after = 0;
    // A space in the sscanf format matches any run of spaces, so the report's column padding
    // doesn't matter. The result 2 means both handles were read; otherwise the zeros above would
    // be compared.
    ASSERT_EQ(std::sscanf(run.output.c_str() + handles, "Handle: %d at the start, %d at the end", &before, &after), 2);
    EXPECT_NE(before, after);
    EXPECT_NE(before, 0);
    EXPECT_NE(after, 0);
    EXPECT_TRUE(fs::is_regular_file(root / "Game" / "Varnwright" / "HandlingFiles" / "my_tune.xml"));
    EXPECT_NE(run.output.find(": ~b~Varnwright~w~ Saved as my_tune\n"), std::string::npos) << run.output;
}

// Without --game-folder and --appdata a run makes both in the temporary folder: about 24 MB a
// run, so they go at exit unless kept.
TEST_F(SimRun, ARunRemovesTheFoldersItMadeUnlessKept) {
    const fs::path temporary = root / "tmp";
    fs::create_directories(temporary);
    // Set for the child process alone. The folder starts empty, so whatever is found in it later
    // was made by these runs.
    const std::string environment = "TMPDIR='" + temporary.string() + "' ";
    const RunResult plain = RunSim("--frames 5", environment);
    ASSERT_EQ(plain.exitCode, 0) << plain.output;
    EXPECT_NE(plain.output.find("Temporary:     removed at exit (--keep keeps them):\n  " + temporary.string()),
              std::string::npos)
        << plain.output;
    EXPECT_TRUE(fs::is_empty(temporary));

    const RunResult kept = RunSim("--frames 5 --keep", environment);
    ASSERT_EQ(kept.exitCode, 0) << kept.output;
    EXPECT_NE(kept.output.find("Temporary:     kept at exit:\n"), std::string::npos) << kept.output;
    std::size_t folders = 0;
    // Checked from the disk's side: each entry left behind must be named in the report, and the
    // count then rules out extra or absent ones.
    for (const fs::directory_entry& entry : fs::directory_iterator(temporary)) {
        EXPECT_NE(kept.output.find("  " + entry.path().string() + "\n"), std::string::npos) << entry.path();
        EXPECT_TRUE(fs::is_directory(entry.path()));
        ++folders;
    }
    EXPECT_EQ(folders, 2u) << "the game folder and the application-data folder";

    // Folders given are the caller's: never removed.
    const RunResult given = RunSim("--game-folder " + (root / "Game").string() + " --appdata " +
                                   (root / "AppData").string() + " --frames 5");
    ASSERT_EQ(given.exitCode, 0) << given.output;
    EXPECT_NE(given.output.find("Temporary:     none made\n"), std::string::npos) << given.output;
    EXPECT_TRUE(fs::is_regular_file(root / "Game" / "Varnwright.asi"));
}

// A pipe at the local copy's log path: the plug-in goes on without its log, and so does the
// report, which says why it shows none.
TEST_F(SimRun, APipeAtTheLogPathHoldsNothingUp) {
    // Making this folder beforehand also decides where the data goes: the report below names it as
    // the data folder, whereas the first test, which makes none, gets the one in the game folder.
    const fs::path local = root / "AppData" / "Varnwright";
    fs::create_directories(local);
    // Opening a pipe for writing normally waits until someone reads it, and reading waits for a
    // writer, so a plain open on either side could stall the run.
    ASSERT_EQ(mkfifo((local / "Varnwright.log").c_str(), 0600), 0);
    // The time limit only ends a run that hangs; a sound one takes a second.
    const RunResult run = RunSim("--game-folder " + (root / "Game").string() + " --appdata " +
                                     (root / "AppData").string() + " --frames 30",
                                 "timeout 120 ");
    // timeout goes in through the environment argument, as that text stands right before the
    // program. It exits with 124 when the limit is reached, so a hang fails here.
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Data folder:   " + local.string() + "\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Log: not a regular file, not read\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Frames run:    30"), std::string::npos) << run.output;
}

TEST_F(SimRun, HelpAndBadOptions) {
    const RunResult help = RunSim("--help");
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : {"--game-folder", "--appdata", "--game-version", "--frames"}) {
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
    }
    // 2 is the usage error, given both for a value that isn't a number and for an option that
    // doesn't exist.
    EXPECT_EQ(RunSim("--frames lots").exitCode, 2);
    EXPECT_EQ(RunSim("--no-such-option 1").exitCode, 2);
}

}  // namespace
