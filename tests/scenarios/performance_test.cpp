// The runs the plug-in measures while the player drives the simulated car, against the
// simulated game's own truth: the run meter behind its report ("0-100 km/h in ...", "100-0 km/h
// in ..."), which measures the model's motion apart from anything the plug-in reports. Then
// what "was" names across every kind of change a player makes, and runs that are not runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "editor/field_tables.h"
#include "files/handling_library.h"
#include "mainmenu/performance_menu.h"
#include "memory/handling_changes.h"
#include "perf/run_results.h"
#include "script/data_folder.h"
#include "sim/drive/vehicle_model.h"
#include "sim/host/rebinder.h"
#include "sim/screen/game_ui.h"
#include "sim/world/world.h"
#include "tests/editor/editor_game.h"
#include "tests/getset/tuned_car_file.h"

namespace {

using EditorTest::EditorGame;
using EditorTest::kMenuKey;
using EditorTest::kRight;
using EditorTest::kSelect;
namespace Control = Sim::Control;

constexpr int kLoadRow = 3, kRestoreRow = 4, kChangesRow = 7, kPerformanceRow = 10;  // after "Undo" and "Redo"

std::optional<double> Best(Perf::Run run) {
    const auto best = Perf::Results().Current(run);
    return best ? std::optional<double>(best->value) : std::nullopt;
}
std::optional<double> Was(Perf::Run run) {
    const auto best = Perf::Results().Was(run);
    return best ? std::optional<double>(best->value) : std::nullopt;
}

class Performance : public ::testing::Test {
public:
    explicit Performance(double fps = 62.5, int gameVersion = Sim::kDefaultGameVersion)
        : g("corsair", false, GameWith(fps, gameVersion)) {
        // Results outlive a game in one process, as they outlive the scripts' restart.
        Perf::Results().Clear();
    }
    ~Performance() override {
        GetMenu() = Tessel::Menu();
        Perf::Results().Clear();
    }

protected:
    static ::Test::GameSetup GameWith(double fps, int gameVersion) {
        ::Test::GameSetup setup;
        setup.frameMs = 1000.0 / fps;
        setup.gameVersion = gameVersion;
        return setup;
    }

    const Sim::Drive::RunMeter& Meter() { return g.Session().Run(); }
    void Hold(int control, bool held) { g.Session().SetControlHeld(control, held); }
    void CloseMenu() {
        while (g.Menu().menuLevel > 0) {
            g.Tap(kMenuKey);
        }
    }
    // Runs frames until `done` or `seconds` of game time have passed; false when they passed.
    template <typename Done>
    bool FramesUntil(Done done, double seconds = 60.0) {
        const double frameMs = g.Session().Options().frameMs;
        for (double ms = 0; ms < seconds * 1000.0; ms += frameMs) {
            if (done()) return true;
            g.Frame();
        }
        return done();
    }
    // Full throttle from a standstill past `kmh`, then the brake held to a standstill and let go.
    void LaunchAndStop(float kmh = 110.0f) {
        CloseMenu();
        g.Frames(5);
        Hold(Control::Accelerate, true);
        ASSERT_TRUE(FramesUntil([&] { return Meter().EndSpeedKmh() > kmh; })) << "the car never reached " << kmh;
        Stop();
    }
    // The car's speed along its heading, m/s.
    float Forward() {
        return Sim::Drive::ForwardSpeed(g.World().PlacementOf(g.Vehicle()), *g.World().StateOf(g.Vehicle()));
    }
    double GamesZeroToHundred() {
        EXPECT_TRUE(Meter().ZeroToHundred());
        return Meter().ZeroToHundred() ? Meter().ZeroToHundred()->seconds : -1.0;
    }
    void EditMenu() {
        g.MainMenu();
        g.Highlight(1);
        g.Tap(kSelect);
        ASSERT_EQ(g.Menu().currentMenu, "EditMenu");
        g.Frame();
    }
    void Choose(int row) { g.ChooseMainRow(row); }
public:
    // Full throttle, the brake touched at 50 km/h with the throttle still held, on past 110.
    void BrakeDuringLaunch() {
        CloseMenu();
        Hold(Control::Accelerate, true);
        ASSERT_TRUE(FramesUntil([&] { return Meter().EndSpeedKmh() > 50.0f; }));
        Hold(Control::Brake, true);
        g.Frames(2);
        Hold(Control::Brake, false);
        ASSERT_TRUE(FramesUntil([&] { return Meter().EndSpeedKmh() > 110.0f; }));
        Stop();
    }
    // Full throttle to 90 km/h, a lift until 5 km/h are lost, full throttle on past 110.
    void LiftDuringLaunch() {
        CloseMenu();
        Hold(Control::Accelerate, true);
        ASSERT_TRUE(FramesUntil([&] { return Meter().EndSpeedKmh() > 90.0f; }));
        const float top = Meter().EndSpeedKmh();
        Hold(Control::Accelerate, false);
        ASSERT_TRUE(FramesUntil([&] { return Meter().EndSpeedKmh() < top - 5.0f; }));
        Hold(Control::Accelerate, true);
        ASSERT_TRUE(FramesUntil([&] { return Meter().EndSpeedKmh() > 110.0f; }));
        Stop();
    }
    // The brake held from a standstill: the car reverses for five seconds, then coasts to a stop.
    void ReverseLaunch() {
        CloseMenu();
        Hold(Control::Brake, true);
        FramesUntil([] { return false; }, 5.0);
        Hold(Control::Brake, false);
        ASSERT_TRUE(FramesUntil([&] { return Meter().EndSpeedKmh() <= 0.1f; }, 120.0));
    }
    // Past 110 km/h, the brake held through 100 and let go at 60, then a coast to a stop.
    void StopLetGo() {
        CloseMenu();
        Hold(Control::Accelerate, true);
        ASSERT_TRUE(FramesUntil([&] { return Meter().EndSpeedKmh() > 110.0f; }));
        Hold(Control::Accelerate, false);
        Hold(Control::Brake, true);
        ASSERT_TRUE(FramesUntil([&] { return Meter().EndSpeedKmh() < 60.0f; }));
        Hold(Control::Brake, false);
        ASSERT_TRUE(FramesUntil([&] { return Meter().EndSpeedKmh() <= 0.1f; }, 300.0));
    }
    // Throttle off, the brake held until the car goes forward no more, then let go until it
    // stands.
    void Stop() {
        Hold(Control::Accelerate, false);
        Hold(Control::Brake, true);
        ASSERT_TRUE(FramesUntil([&] { return Forward() <= 0.0f; }));
        Hold(Control::Brake, false);
        ASSERT_TRUE(FramesUntil([&] { return Meter().EndSpeedKmh() <= 0.1f; }));
        g.Frames(5);
    }
protected:
    std::vector<std::string> RunsFile() {
        return ::Test::ReadLines(std::filesystem::path(GetDataFolder()) / "runs.csv");
    }

    EditorGame g;
};

class PerformanceAtRate : public Performance, public ::testing::WithParamInterface<double> {
protected:
    PerformanceAtRate() : Performance(GetParam()) {}
};

TEST_P(PerformanceAtRate, LaunchAndStopAgreeWithTheGamesOwnMeasurement) {
    LaunchAndStop(115.0f);
    ASSERT_TRUE(Best(Perf::Run::ZeroTo100));
    EXPECT_NEAR(*Best(Perf::Run::ZeroTo100), GamesZeroToHundred(), 0.010);
    ASSERT_TRUE(Meter().HundredToZeroMetres());
    ASSERT_TRUE(Best(Perf::Run::HundredToZero));
    EXPECT_NEAR(*Best(Perf::Run::HundredToZero), *Meter().HundredToZeroMetres(), 0.5);
    // The slower targets and the quicker one come in their order.
    ASSERT_TRUE(Best(Perf::Run::ZeroTo60Mph));
    EXPECT_LT(*Best(Perf::Run::ZeroTo60Mph), *Best(Perf::Run::ZeroTo100));

    const std::vector<std::string> lines = RunsFile();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "date,model,handling,fingerprint,fields changed,run,value,unit");
    const auto has = [&](const std::string& part) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(has(fmt::format(",0,0-100 km/h,{:.3f},s", *Best(Perf::Run::ZeroTo100)))) << "nothing changed yet";
    EXPECT_TRUE(has(fmt::format(",100-0 km/h,{:.2f},m", *Best(Perf::Run::HundredToZero))));
    EXPECT_TRUE(has("Corsair GT"));
}

INSTANTIATE_TEST_SUITE_P(Fps, PerformanceAtRate, ::testing::Values(30.0, 60.0, 144.0),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)) + "fps"; });

// Each kind of change starts a new set, and coming back to values driven before shows theirs.
TEST_F(Performance, WasNamesTheLastEarlierHandlingAcrossEveryKindOfChange) {
    LaunchAndStop();
    const double original = *Best(Perf::Run::ZeroTo100);
    EXPECT_NEAR(original, GamesZeroToHundred(), 0.010);

    // An edit: more drive force, a quicker car.
    EditMenu();
    g.Highlight(EditorGame::MainOption("fInitialDriveForce"));
    for (int i = 0; i < 10; ++i) g.Step(kRight);
    g.Frame();
    EXPECT_FALSE(Best(Perf::Run::ZeroTo100)) << "the edited car has no run yet";
    EXPECT_EQ(Was(Perf::Run::ZeroTo100), original);
    LaunchAndStop();
    const double edited = *Best(Perf::Run::ZeroTo100);
    EXPECT_NEAR(edited, GamesZeroToHundred(), 0.010);
    EXPECT_LT(edited, original);
    EXPECT_EQ(Was(Perf::Run::ZeroTo100), original);

    // The menu shows both.
    Choose(kPerformanceRow);
    ASSERT_EQ(g.Menu().currentMenu, kPerformanceMenuName);
    EXPECT_TRUE(EditorGame::Shows(g.Frame(), fmt::format("{:.2f} s (was {:.2f} s)", edited, original)));

    // A held arrow key on fMass: many steps, one change.
    EditMenu();
    g.Highlight(EditorGame::MainOption("fMass"));
    const float massBefore = Sim::Get<float>(g.Record(), 0x0C);
    g.Session().PressKey(kRight, true);
    g.Frames(150);
    g.Session().PressKey(kRight, false);
    g.Frame();
    ASSERT_GT(Sim::Get<float>(g.Record(), 0x0C), massBefore + 64 * 5.0f) << "more steps than sets are kept";
    EXPECT_EQ(Was(Perf::Run::ZeroTo100), edited);
    LaunchAndStop();
    const double heavy = *Best(Perf::Run::ZeroTo100);
    EXPECT_NEAR(heavy, GamesZeroToHundred(), 0.010);
    EXPECT_GT(heavy, edited);
    EXPECT_EQ(Was(Perf::Run::ZeroTo100), edited);

    // The put-back of fMass alone: the edited values again, and their result.
    Choose(kChangesRow);
    ASSERT_EQ(g.Menu().currentMenu, "ChangesMenu");
    g.Highlight(1);
    g.Tap(kSelect);
    ASSERT_EQ(g.LastPosted().rfind("Put back fMass", 0), 0u) << g.LastPosted();
    g.Frame();
    EXPECT_EQ(Best(Perf::Run::ZeroTo100), edited);
    EXPECT_EQ(Was(Perf::Run::ZeroTo100), heavy);

    // A load; the library is read when the menu opens.
    CloseMenu();
    const Sim::HandlingDef tuned = GetSet::TunedCar();
    ::Test::WriteFile(std::filesystem::path(HandlingLibraryFolder()) / "tuned.xml", GetSet::FileFor(tuned, tuned.subs.at(0).car));
    Choose(kLoadRow);
    ASSERT_EQ(g.Menu().currentMenu, "LoadMenu");
    g.Highlight(2);
    g.Tap(kSelect);
    ASSERT_EQ(g.LastPosted(), "Applied " + tuned.name + " handling");
    g.Frame();
    EXPECT_FALSE(Best(Perf::Run::ZeroTo100));
    EXPECT_EQ(Was(Perf::Run::ZeroTo100), edited);
    LaunchAndStop();
    const double loaded = *Best(Perf::Run::ZeroTo100);
    EXPECT_NEAR(loaded, GamesZeroToHundred(), 0.010);
    EXPECT_EQ(Was(Perf::Run::ZeroTo100), edited);

    // A restore: the game's own values, and the first result.
    Choose(kRestoreRow);
    ASSERT_EQ(g.LastPosted(), "Restored original handling of Corsair GT");
    g.Frame();
    EXPECT_EQ(Best(Perf::Run::ZeroTo100), original);
    EXPECT_EQ(Was(Perf::Run::ZeroTo100), loaded);

    // runs.csv counts the fields each run was driven with changed.
    const std::vector<std::string> lines = RunsFile();
    const auto count = [&](const std::string& part) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    EXPECT_EQ(count(fmt::format(",0,0-100 km/h,{:.3f},s", original)), 1);
    EXPECT_EQ(count(fmt::format(",1,0-100 km/h,{:.3f},s", edited)), 1);
    EXPECT_EQ(count(fmt::format(",2,0-100 km/h,{:.3f},s", heavy)), 1);
}

// A launch that is not a run from a standstill to 100 km/h, and a stop that is not from 100 km/h
// under the brake, leave no result and no line.
TEST_F(Performance, RunsThatAreNotRunsLeaveNoResult) {
    struct Case {
        const char* name;
        void (Performance::*drive)();
        Perf::Run run;
    };
    const Case cases[] = {
        {"the brake touched at 50 km/h", &Performance::BrakeDuringLaunch, Perf::Run::ZeroTo100},
        {"a lift at 90 km/h", &Performance::LiftDuringLaunch, Perf::Run::ZeroTo100},
        {"a reverse launch", &Performance::ReverseLaunch, Perf::Run::ZeroTo100},
        {"a stop let go", &Performance::StopLetGo, Perf::Run::HundredToZero},
    };
    const auto lines = [&](const char* run) {
        const std::vector<std::string> all = RunsFile();
        return std::count_if(all.begin(), all.end(), [&](const std::string& l) { return l.find(run) != std::string::npos; });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Perf::Results().ForgetCurrentResults();
        const auto before = lines(",0-100 km/h,");
        (this->*c.drive)();
        EXPECT_FALSE(Best(c.run));
        EXPECT_FALSE(Best(Perf::Run::ZeroTo200));
        // A stop let go starts with a proper launch; the launches that are not end with a
        // proper stop.
        if (c.run == Perf::Run::ZeroTo100) {
            EXPECT_EQ(lines(",0-100 km/h,"), before);
        }
    }
}

class EnhancedPerformance : public Performance {
protected:
    EnhancedPerformance() : Performance(62.5, 1013) {}
};

// Every row of the menu on the parked car, in order: the live values, the runs (none yet), the
// rule of thumb below the measured top speed and the game's own estimates, from the simulated
// game's definition of the car and its estimates of the record.
TEST_F(Performance, TheMenuShowsEachRowWithItsValue) {
    Choose(kPerformanceRow);
    ASSERT_EQ(g.Menu().currentMenu, kPerformanceMenuName);
    const Sim::Drive::Estimates game = Sim::Drive::EstimatesOf(g.Record());
    const float ruleOfThumb = Sim::Fleet().front().handling.initialDriveMaxFlatVel * 1.3333334f;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Speed", "0.0 km/h / 0.0 mph"},
        {"Gear", "1"},
        {"On all wheels", "Yes"},
        {"0-100 km/h", "-"},
        {"0-60 mph", "-"},
        {"0-200 km/h", "-"},
        {"402 m", "-"},
        {"100-0 km/h", "-"},
        {"Top speed", "-"},
        {"Top speed estimate", fmt::format("{:.1f} km/h", ruleOfThumb)},
        {"Game's estimate: top speed", fmt::format("{:.1f} km/h", game.topSpeed * 3.6f)},
        {"Game's estimate: acceleration", fmt::format("{:.3f}", game.acceleration)},
        {"Game's estimate: braking", fmt::format("{:.3f}", game.braking)},
        {"Game's estimate: traction", fmt::format("{:.3f}", game.traction)},
        {"Clear results of this handling", ""},
    };
    for (std::size_t row = 0; row < expected.size(); ++row) {
        const Sim::FrameRecord& frame = g.Highlight(static_cast<int>(row + 1));
        EXPECT_EQ(EditorGame::HighlightedText(frame, expected[row].first), expected[row].first) << "row " << row + 1;
        EXPECT_EQ(EditorGame::HighlightedValue(frame), expected[row].second) << expected[row].first;
    }
    EXPECT_EQ(g.Menu().optionCount, static_cast<int>(expected.size()));

    // The last row forgets this handling's results, and says so.
    LaunchAndStop();
    ASSERT_TRUE(Best(Perf::Run::ZeroTo100));
    Choose(kPerformanceRow);
    g.Highlight(static_cast<int>(expected.size()));
    g.Tap(kSelect);
    EXPECT_EQ(g.LastPosted(), "Cleared the results of this handling");
    EXPECT_FALSE(Best(Perf::Run::ZeroTo100));
    EXPECT_FALSE(Best(Perf::Run::TopSpeed));
}

// A launch that ends in a stop leaves nothing; the next one is timed from the new standstill.
TEST_F(Performance, AStopEndsALaunchAndTheNextIsTimedFromItsOwnStandstill) {
    CloseMenu();
    Hold(Control::Accelerate, true);
    ASSERT_TRUE(FramesUntil([&] { return Meter().EndSpeedKmh() > 60.0f; }));
    Stop();
    g.Frames(30);
    EXPECT_FALSE(Best(Perf::Run::ZeroTo100));
    EXPECT_FALSE(Best(Perf::Run::HundredToZero)) << "the brake came on below 100 km/h";
    const std::size_t linesBefore = RunsFile().size();
    LaunchAndStop();
    ASSERT_TRUE(Best(Perf::Run::ZeroTo100));
    EXPECT_NEAR(*Best(Perf::Run::ZeroTo100), GamesZeroToHundred(), 0.010);
    EXPECT_GT(Meter().ZeroToHundred()->standstillFrame, 100u) << "the game timed it from the second standstill too";
    const std::vector<std::string> lines = RunsFile();
    EXPECT_EQ(std::count_if(lines.begin() + static_cast<std::ptrdiff_t>(linesBefore), lines.end(),
                            [](const std::string& l) { return l.find(",0-100 km/h,") != std::string::npos; }),
              1);
}

TEST_F(EnhancedPerformance, RunsAndRunsCsvWorkWithoutTheGamesMemory) {
    LaunchAndStop();
    ASSERT_TRUE(Best(Perf::Run::ZeroTo100));
    EXPECT_NEAR(*Best(Perf::Run::ZeroTo100), GamesZeroToHundred(), 0.010);
    const std::vector<std::string> lines = RunsFile();
    // No record is read: no handling name, fingerprint or count of changed fields.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        fmt::format("2027-01-05 {},Corsair GT,,,,0-100 km/h,{:.3f},s",
                                    lines.size() > 1 ? lines[1].substr(11, 8) : "", *Best(Perf::Run::ZeroTo100))),
              lines.end());

    Choose(kPerformanceRow);
    ASSERT_EQ(g.Menu().currentMenu, kPerformanceMenuName);
    const Sim::FrameRecord& frame = g.Frame();
    EXPECT_TRUE(EditorGame::Shows(frame, "Speed"));
    EXPECT_TRUE(EditorGame::Shows(frame, "0-100 km/h"));
    EXPECT_FALSE(EditorGame::Shows(frame, "Gear"));
    EXPECT_FALSE(EditorGame::Shows(frame, "Game's estimate: top speed"));
    EXPECT_FALSE(EditorGame::Shows(frame, "Top speed estimate"));
}

// What results are kept by: the record's values, wherever they lie and whatever table leads to
// them, so the same values are found again in another run of the game and on Rebinder's record.
TEST_F(Performance, TheFingerprintIsOfValuesAlone) {
    std::uint8_t* record = g.Record();
    const std::uint64_t own = HandlingValuesFingerprint(*reinterpret_cast<const VARN::CHandlingData*>(record));
    std::uint8_t* replacement = g.World().ReplaceHandling(g.Vehicle());
    const auto* copy = reinterpret_cast<const VARN::CHandlingData*>(replacement);
    EXPECT_NE(HandlingValuesFingerprint(*copy), own) << "Rebinder's record is heavier";
    Sim::Put(replacement, 0x0C, Sim::Get<float>(record, 0x0C));
    EXPECT_EQ(HandlingValuesFingerprint(*copy), own);
    // A record at another address with another table pointer, as in another run of the game.
    alignas(16) std::uint8_t moved[0x170];
    std::memcpy(moved, record, sizeof moved);
    Sim::Put<std::uint64_t>(moved, 0x00, 0x12345678);
    EXPECT_EQ(HandlingValuesFingerprint(*reinterpret_cast<const VARN::CHandlingData*>(moved)), own);
    Sim::Put(moved, 0x60, Sim::Get<float>(record, 0x60) + 0.01f);
    EXPECT_NE(HandlingValuesFingerprint(*reinterpret_cast<const VARN::CHandlingData*>(moved)), own);
}

// The game writes its own working bytes between the fields (a vector's fourth word, room no file
// names); they are no handling, so they leave the fingerprint alone, while every word a file's
// value decides, a derived one too, moves it.
TEST_F(Performance, TheFingerprintFollowsTheHandlingWordsAlone) {
    alignas(16) std::uint8_t copy[0x170];
    std::memcpy(copy, g.Record(), sizeof copy);
    const auto fingerprint = [&] { return HandlingValuesFingerprint(*reinterpret_cast<const VARN::CHandlingData*>(copy)); };
    const std::uint64_t own = fingerprint();
    struct Case {
        std::size_t offset;
        bool handling;
        const char* what;
    };
    const Case cases[] = {
        {0x1C, false, "room after fPopUpLightRotation"},
        {0x2C, false, "the centre of mass's fourth word"},
        {0x70, false, "room after fBrakeForce"},
        {0x130, false, "room after the flag words"},
        {0x08, true, "the name's hash"},
        {0x64, true, "the second top speed word"},
        {0x94, true, "the traction curve's span"},
        {0x13C, true, "the AI class"},
    };
    for (const Case& c : cases) {
        const std::uint32_t was = Sim::Get<std::uint32_t>(copy, c.offset);
        Sim::Put<std::uint32_t>(copy, c.offset, was ^ 0x00400000u);
        EXPECT_EQ(fingerprint() != own, c.handling) << c.what;
        Sim::Put<std::uint32_t>(copy, c.offset, was);
    }
}

}  // namespace
