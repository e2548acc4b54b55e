// The demo program as a newcomer runs it: the plug-in file loaded at run time by varnwright-sim.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "sim/host/install.h"
#include "tests/support/test_game.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int exitCode = -1;
    std::string output;
};

RunResult RunSim(const std::string& arguments) {
    const std::string command = std::string(VARN_BIN_DIR) + "/varnwright-sim " + arguments + " 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> buffer;
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        result.output += buffer.data();
    }
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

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
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[0].find("[ INFO  ] Varnwright v3.0.0 (built "), std::string::npos);
    EXPECT_EQ(lines[1].substr(15), "[ INFO  ] Game version VER_1_0_1604_0_STEAM");
    EXPECT_NE(run.output.find("Data folder:   " + (game / "Varnwright").string()), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Game version VER_1_0_1604_0_STEAM"), std::string::npos);
    EXPECT_NE(run.output.find("Frames run:    120"), std::string::npos);
}

TEST_F(SimRun, OldGameVersionWarns) {
    const RunResult run = RunSim("--game-folder " + (root / "Game").string() + " --appdata " +
                                 (root / "AppData").string() + " --frames 5 --game-version 45");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[WARNING] Unsupported game version! Update your game."), std::string::npos);
}

TEST_F(SimRun, TheEnhancedEditionsNumbersRunAndTheEditMenuChangesNothingThere) {
    // Into the edit menu, down to a value, two steps to the right.
    const std::string input = "at 30 tap VK_OEM_4; at 60 tap RETURN; at 90 tap DOWN; at 100 tap RIGHT; at 110 tap RIGHT";
    for (const int version : {102, 1013}) {
        const fs::path game = root / ("Game" + std::to_string(version));
        const RunResult run = RunSim("--game-folder " + game.string() + " --appdata " + (root / "AppData").string() +
                                     " --vehicle corsair --frames 140 --game-version " + std::to_string(version) +
                                     " --input '" + input + "'");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const bool enhanced = version > 1000;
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
    const RunResult run = RunSim("--game-folder " + (root / "Game").string() + " --appdata " +
                                 (root / "AppData").string() + " --vehicle corsair --frames 260 --input '" + input + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Files written: 2 in the game folder\n  Varnwright/HandlingFiles/my_tune.xml (new, "),
              std::string::npos)
        << run.output;
    const auto handles = run.output.find("Handle:        ");
    ASSERT_NE(handles, std::string::npos) << run.output;
    int before = 0, after = 0;
    ASSERT_EQ(std::sscanf(run.output.c_str() + handles, "Handle: %d at the start, %d at the end", &before, &after), 2);
    EXPECT_NE(before, after);
    EXPECT_NE(before, 0);
    EXPECT_NE(after, 0);
    EXPECT_TRUE(fs::is_regular_file(root / "Game" / "Varnwright" / "HandlingFiles" / "my_tune.xml"));
    EXPECT_NE(run.output.find(": ~b~Varnwright~w~ Saved as my_tune\n"), std::string::npos) << run.output;
}

TEST_F(SimRun, HelpAndBadOptions) {
    const RunResult help = RunSim("--help");
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : {"--game-folder", "--appdata", "--game-version", "--frames"}) {
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(RunSim("--frames lots").exitCode, 2);
    EXPECT_EQ(RunSim("--no-such-option 1").exitCode, 2);
}

}  // namespace
