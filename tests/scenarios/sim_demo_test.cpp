// The demo a newcomer runs first: the simulated game with the plug-in file loaded from disk, the
// player in a chosen vehicle.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "sim/host/install.h"
#include "sim/world/world.h"

namespace {

namespace fs = std::filesystem;

struct DemoRun {
    int exitCode = -1;
    std::string output;

    bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
};

// Runs the demo program in folders of its own, stdout and stderr together.
DemoRun Demo(const std::string& arguments) {
    const fs::path root = Sim::MakeTempFolder("varnwright-demo");
    const std::string command = std::string(VARN_BIN_DIR) + "/varnwright-sim --game-folder '" +
                                (root / "Game").string() + "' --appdata '" + (root / "AppData").string() + "' " +
                                arguments + " 2>&1";
    DemoRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 4096> buffer;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
        run.output.append(buffer.data(), n);
    }
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::error_code ec;
    fs::remove_all(root, ec);
    return run;
}

class DemoVehicle : public ::testing::TestWithParam<std::string> {};

TEST_P(DemoVehicle, RunsWithThePlayerInIt) {
    const Sim::FleetModel* model = nullptr;
    for (const Sim::FleetModel& m : Sim::Fleet()) {
        if (m.name == GetParam()) {
            model = &m;
        }
    }
    ASSERT_NE(model, nullptr);
    const DemoRun run = Demo("--vehicle " + model->name + " --frames 5");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.Has("Vehicle:       " + model->displayName + "\n")) << run.output;
    EXPECT_TRUE(run.Has("Frames run:    5 ")) << run.output;
    // The start-up scan understood the game: every offset found, nothing missing.
    EXPECT_TRUE(run.Has("[ DEBUG ] Handling Offset: 0x")) << run.output;
    EXPECT_FALSE(run.Has("WARNING")) << run.output;
    EXPECT_FALSE(run.Has(" ERROR ")) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Fleet, DemoVehicle, ::testing::Values("corsair", "kestrel", "hornet", "nautilus", "skylark"));

TEST(Demo, HelpListsEveryVehicle) {
    const DemoRun run = Demo("--help");
    ASSERT_EQ(run.exitCode, 0);
    for (const Sim::FleetModel& m : Sim::Fleet()) {
        EXPECT_TRUE(run.Has("  " + m.name + " ")) << m.name;
    }
}

TEST(Demo, AnUnknownVehicleIsRefused) {
    const DemoRun run = Demo("--vehicle nosuchcar");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.Has("unknown vehicle nosuchcar")) << run.output;
}

TEST(Demo, WithRebinderItsExportsAreFound) {
    const DemoRun run = Demo("--vehicle marlin --rebinder --frames 2");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.Has("[ DEBUG ] [Compat] Found function [RB_GetHandlingData]")) << run.output;
    EXPECT_FALSE(run.Has("Rebinder.asi not found")) << run.output;
}

TEST(Demo, OlderGamesAreUnderstoodToo) {
    for (const int version : {40, 46, 50, 59}) {
        const DemoRun run = Demo("--game-version " + std::to_string(version) + " --frames 2");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // Games before 46 get the entry's own warning; the scan finds everything in each.
        EXPECT_FALSE(run.Has("Offset: 0x0\n")) << version << "\n" << run.output;
        EXPECT_FALSE(run.Has(" ERROR ")) << version << "\n" << run.output;
        EXPECT_TRUE(run.Has("[ DEBUG ] Wheel Traction Vector Length Offset: 0x")) << version << "\n" << run.output;
    }
}

}  // namespace

namespace {

TEST(Demo, TheTourWritesItsPicturesAndListsThem) {
    const fs::path out = Sim::MakeTempFolder("varnwright-tour");
    // As scripts/run.sh plays it.
    const DemoRun run = Demo("--carvault --input '" + std::string(VARN_SOURCE_DIR) + "/scripts/tour.txt' --screenshot 3 --out '" +
                             out.string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.Has("Pictures:      29 in " + out.string() + "\n")) << run.output;
    // The drive at the tour's end, as the game measured it.
    EXPECT_TRUE(run.Has("\n               0-100 km/h in ")) << run.output;
    EXPECT_TRUE(run.Has("\n               100-0 km/h in ")) << run.output;
    for (const char* name : {"frame-3.png", "frame-40.png", "frame-120.png", "frame-220.png", "frame-310.png", "frame-810.png",
                             "frame-1060.png", "frame-1140.png"}) {
        EXPECT_TRUE(run.Has("  " + (out / name).string() + "\n")) << name << "\n" << run.output;
        EXPECT_GT(fs::file_size(out / name), 1000u) << name;
    }
    // What the tour's editing changed, read from the game's memory; the save, the load of the
    // saved file and the respawn keep it (the file's round trip may move a derived word by its
    // last bit, so only the edited words are checked).
    EXPECT_TRUE(run.Has("Handling memory changed by the run:\n")) << run.output;
    for (const char* line : {
             "  handling record +0x28 (vecCentreOfMassOffset.z): -0.100000001 -> 0.5 (0xBDCCCCCD -> 0x3F000000)\n",
             "  handling record +0x12C (strDamageFlags): 0x00000000 -> 0x00000001\n",
             "  handling record, sub-handling record 0 (CCarHandlingData) +0x8: 0.100000001 -> 0.109999999 "
             "(0x3DCCCCCD -> 0x3DE147AE)\n",
         }) {
        EXPECT_TRUE(run.Has(line)) << line << run.output;
    }
    // The summary shows the file the tour saved and the vehicle it respawned.
    EXPECT_TRUE(run.Has("  Varnwright/HandlingFiles/my tune.xml (new, ")) << run.output;
    EXPECT_TRUE(run.Has("Carvault:      hash cache beside the plug-in\n")) << run.output;
    EXPECT_TRUE(run.Has("Saved as my tune\n")) << run.output;
    // The mass was put back from the Changes menu before the changes alone were saved.
    EXPECT_FALSE(run.Has("(fMass)")) << run.output;
    EXPECT_TRUE(run.Has("Put back fMass of Corsair GT\n")) << run.output;
    EXPECT_TRUE(run.Has("  Varnwright/HandlingFiles/my changes.xml (new, ")) << run.output;
    EXPECT_TRUE(run.Has("Applied MY_TUNE handling\n")) << run.output;
    EXPECT_TRUE(run.Has(" at the end (respawned)\n")) << run.output;
    fs::remove_all(out);
}

TEST(Demo, TheReportSaysHowTheCarDroveAndAParkedKindSaysItIsNotSimulated) {
    // Without driving input the car stands where it was parked.
    const DemoRun still = Demo("--frames 60");
    ASSERT_EQ(still.exitCode, 0) << still.output;
    EXPECT_TRUE(still.Has("\nDriving:       top speed 0.0 km/h, distance 0.0 m, speed at the end 0.0 km/h\n"
                          "Handling memory changed")) << still.output;
    // A frame rate sets the game time of the frames run.
    const DemoRun fast = Demo("--fps 144 --input 'at 10 down W; at 300 up W'");
    ASSERT_EQ(fast.exitCode, 0) << fast.output;
    EXPECT_TRUE(fast.Has("Frames run:    301 (2090 ms of game time)\n")) << fast.output;
    EXPECT_FALSE(fast.Has("top speed 0.0 km/h")) << fast.output;
    // Both ends of the range.
    const DemoRun slow = Demo("--fps 1 --frames 3");
    ASSERT_EQ(slow.exitCode, 0) << slow.output;
    EXPECT_TRUE(slow.Has("Frames run:    3 (3000 ms of game time)\n")) << slow.output;
    const DemoRun fastest = Demo("--fps 1000 --frames 3");
    ASSERT_EQ(fastest.exitCode, 0) << fastest.output;
    EXPECT_TRUE(fastest.Has("Frames run:    3 (3 ms of game time)\n")) << fastest.output;
    for (const char* bad : {"--fps 0", "--fps 1001", "--fps sixty"}) {
        const DemoRun refused = Demo(std::string("--frames 1 ") + bad);
        EXPECT_NE(refused.exitCode, 0) << bad;
        EXPECT_TRUE(refused.Has("--fps needs a frame rate from 1 to 1000")) << refused.output;
    }
    const DemoRun plane = Demo("--vehicle albatross --input 'at 10 down W; at 100 up W'");
    ASSERT_EQ(plane.exitCode, 0) << plane.output;
    EXPECT_TRUE(plane.Has("\nDriving:       not simulated for this vehicle kind\n")) << plane.output;
}

TEST(Demo, TheAspectOptionSetsTheScreen) {
    for (const auto& [aspect, screen] : {std::pair{"21:9", "2520x1080"}, std::pair{"4:3", "1440x1080"}}) {
        const DemoRun run = Demo(std::string("--frames 1 --aspect ") + aspect);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(run.Has(std::string("Screen:        ") + screen + "\n")) << run.output;
    }
}

TEST(Demo, InputThatCannotBeReadIsAUsageError) {
    const DemoRun run = Demo("--input 'at 5 tap NOKEY'");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.Has("input script line 1: unknown key \"NOKEY\"")) << run.output;
}

}  // namespace

namespace {

// --timings: the plug-in's time per frame after the run, with every frame the menu opened in.
TEST(Demo, TimingsListThePluginsTimePerFrameAndEachOpeningOfTheMenu) {
    const DemoRun run = Demo("--frames 120 --timings --input 'at 30 tap VK_OEM_4; at 50 tap VK_OEM_4; at 80 tap VK_OEM_4'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.Has("Plug-in time per frame (120 frames):\n")) << run.output;
    for (const char* line : {"  median           ", "  99th percentile  ", "  slowest          ", "  slowest later    "}) {
        EXPECT_TRUE(run.Has(line)) << line;
    }
    EXPECT_TRUE(run.Has("  menu openings    2\n")) << run.output;
    EXPECT_TRUE(run.Has("    frame 31: ")) << run.output;
    EXPECT_TRUE(run.Has("    frame 81: ")) << run.output;
    EXPECT_FALSE(Demo("--frames 10").Has("Plug-in time per frame"));
}

}  // namespace
