// The demo's tour, played against the plug-in: each of its pictures shows the moment it names,
// and the picture of the About row has the highlight bar and the row's text where the record
// put them. One game for all of it: the plug-in's menu lives as long as the process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "editor/menu_instance.h"
#include "handling/handling_names.h"
#include "sim/world/game_memory.h"
#include "sim/programs/input_script.h"
#include "sim/host/install.h"
#include "sim/screen/renderer.h"
#include "tests/support/test_game.h"

namespace {

Sim::InputScript Tour() {
    std::ifstream in(std::string(VARN_SOURCE_DIR) + "/scripts/tour.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Sim::ParseInputScript(text);
}

// The text that is drawn in the highlighted colour (black) on a menu row, or null.
const Sim::TextDraw* HighlightedRow(const Sim::FrameRecord& frame) {
    for (const Sim::TextDraw* t : frame.Texts()) {
        if (t->color == Sim::Rgba{0, 0, 0, 255} && t->align == Sim::TextAlign::Left) {
            return t;
        }
    }
    return nullptr;
}

TEST(MenuTour, EachPictureShowsItsMomentAndTheBarAndTextAreWhereRecorded) {
    const Sim::InputScript tour = Tour();
    const std::vector<std::uint64_t> shots = tour.ShotFrames();
    ASSERT_EQ(shots.size(), 28u) << "the tour below names twenty-eight moments";
    ::Test::TestGame game;
    // The menu lives as long as the process, and every session's clock starts afresh: the time
    // of the last key action an earlier test left in it would lie in this session's future
    // or just behind, and swallow the tour's first release as a repeat. A new process starts
    // with a new menu.
    GetMenu() = Tessel::Menu();
    // The shipped notes and flag names beside the plug-in, as the demo installs them.
    for (const char* file : {"flags.json", "notes.json"}) {
        std::filesystem::create_directories(game.ModuleDataFolder());
        std::filesystem::copy_file(std::filesystem::path(VARN_BIN_DIR) / "data" / file, game.ModuleDataFolder() / file,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // The tour is longer than the frames a session keeps: the pictured frames are kept here.
    std::map<std::uint64_t, Sim::FrameRecord> pictured;
    game.Session().OnFrameEnd([&](const Sim::FrameRecord& r) {
        if (std::find(shots.begin(), shots.end(), r.frame) != shots.end()) {
            pictured[r.frame] = r;
        }
    });
    // With Carvault's cache beside the plug-in, as the demo has it, saving proposes a name.
    Sim::InstallCarvaultCache(game.GameFolder());
    GetHandlingNameMap().clear();
    Sim::ApplyInputScript(game.Session(), tour);
    game.Start(1);
    const std::int32_t vehicleAtStart = game.Session().GameWorld().PlayerVehicle();
    ASSERT_NE(vehicleAtStart, 0);
    game.Session().RunFrames(static_cast<int>(shots.back()) - 1);
    ASSERT_FALSE(game.Session().Failed()) << game.Session().Error();

    auto record = [&](std::size_t i) -> const Sim::FrameRecord& {
        const auto r = pictured.find(shots[i]);
        EXPECT_NE(r, pictured.end());
        static const Sim::FrameRecord none;
        return r != pictured.end() ? r->second : none;
    };
    auto highlighted = [&](std::size_t i) {
        const Sim::TextDraw* t = HighlightedRow(record(i));
        return t != nullptr ? t->text : std::string("(none)");
    };
    // Opened on the first row, one down, the restore row with its detail line, About with its
    // panel, inside "Load handling", back on the row that was left, closed.
    EXPECT_NE(record(0).FindText("Varnwright"), nullptr);
    EXPECT_EQ(highlighted(0), "Edit current handling");
    EXPECT_EQ(highlighted(1), "Respawn vehicle");
    EXPECT_EQ(highlighted(2), "Restore original handling");
    const auto detailStarts = [&](std::size_t i, const std::string& start) {
        for (const Sim::TextDraw* t : record(i).Texts()) {
            if (t->text.starts_with(start)) return true;
        }
        return false;
    };
    EXPECT_TRUE(detailStarts(2, "Put back the handling the game loaded"));
    EXPECT_EQ(highlighted(3), "About");
    EXPECT_NE(record(3).FindText("Info"), nullptr);
    EXPECT_TRUE(record(4).DrewAnything());
    EXPECT_EQ(record(4).FindText("Edit current handling"), nullptr);
    EXPECT_EQ(highlighted(5), "Load handling");
    EXPECT_FALSE(record(6).DrewAnything());

    // Editing: the car's fields with the overlay, the centre of mass typed half a metre up and
    // the cross risen with it, a damage flag set, the car's sub-handling menu with its first
    // field stepped.
    EXPECT_NE(record(7).FindText("Edit Handling"), nullptr);
    EXPECT_EQ(highlighted(7), "fMass");
    ASSERT_FALSE(record(7).worldLines.empty());
    EXPECT_EQ(highlighted(8), "vecCentreOfMassOffset.z *") << "marked as changed";
    // The cross's fore-and-aft line is the thirteenth line drawn; it lies at the centre of mass.
    ASSERT_GE(record(8).worldLines.size(), 13u);
    EXPECT_NEAR(record(8).worldLines[12].z1 - record(7).worldLines[12].z1, 0.6f, 1e-3f);
    EXPECT_NE(record(9).FindText("strDamageFlags: 1 *"), nullptr);
    EXPECT_NE(record(9).FindText("DriverSideFrontDoor"), nullptr) << "bit 0, named from flags.json";
    EXPECT_NE(record(9).FindText("Flags"), nullptr);
    EXPECT_NE(record(10).FindText("CCarHandlingData"), nullptr);
    EXPECT_TRUE(highlighted(10).starts_with("fBackEndPop")) << highlighted(10);
    EXPECT_NE(highlighted(10).find("..."), std::string::npos) << "cut in the middle to leave room for its value";
    EXPECT_TRUE(highlighted(10).ends_with("Mult")) << highlighted(10);
    EXPECT_TRUE(record(10).worldLines.empty()) << "the overlay belongs to the edit menu alone";
    EXPECT_NE(record(11).FindText("0.11"), nullptr);

    // The edited handling saved under the typed names: each keyboard is on screen, proposing the record's own name,
    // with its prompt in the feed, while the menu waits. The load menu of the next opening lists
    // the file (the only one here) with its overview; the respawn leaves the player in a new
    // vehicle.
    auto feedShows = [&](std::size_t i, const std::string& message) {
        for (const Sim::Notification& n : record(i).notifications) {
            if (n.text == "~b~Varnwright~w~\n" + message) return true;
        }
        return false;
    };
    for (const auto& [shot, prompt] : {std::pair<std::size_t, const char*>{12, "Enter handling name."},
                                       std::pair<std::size_t, const char*>{13, "Enter file name"}}) {
        SCOPED_TRACE(prompt);
        ASSERT_TRUE(record(shot).keyboard.has_value());
        EXPECT_EQ(record(shot).keyboard->defaultText, "CORSAIR");
        EXPECT_TRUE(feedShows(shot, prompt));
        EXPECT_FALSE(record(shot).DrewAnything()) << "the menu waits while the keyboard is open";
    }
    EXPECT_FALSE(record(14).keyboard.has_value());
    EXPECT_TRUE(feedShows(14, "Saved as my tune"));
    EXPECT_TRUE(std::filesystem::is_regular_file(game.ModuleDataFolder() / "HandlingFiles" / "my tune.xml"));
    EXPECT_NE(record(15).FindText("Load Handling"), nullptr);
    EXPECT_EQ(highlighted(15), "MY_TUNE");
    EXPECT_NE(record(15).FindText("File: my tune.xml "), nullptr);
    EXPECT_TRUE(feedShows(16, "Applied MY_TUNE handling"));
    // Marked: the row and the overview say so, the mark is in autoload.json, and as the file was
    // applied already nothing is applied again.
    EXPECT_EQ(highlighted(17), "MY_TUNE (auto)");
    EXPECT_NE(record(17).FindText("Applied automatically to: Corsair GT "), nullptr);
    EXPECT_TRUE(feedShows(17, "MY_TUNE will be applied to every Corsair GT"));
    const std::string marks = ::Test::ReadFile(game.ModuleDataFolder() / "autoload.json");
    EXPECT_NE(marks.find("\"file\":\"my tune.xml\""), std::string::npos) << marks;
    EXPECT_EQ(highlighted(18), "Respawn vehicle");
    const std::int32_t vehicleAtEnd = game.Session().GameWorld().PlayerVehicle();
    EXPECT_NE(vehicleAtEnd, 0);
    EXPECT_NE(vehicleAtEnd, vehicleAtStart);
    // The file carried the edits: applied and respawned, the car keeps them.
    const std::uint8_t* handling = game.Session().GameWorld().VehicleHandling(vehicleAtEnd);
    ASSERT_NE(handling, nullptr);
    EXPECT_EQ(Sim::Get<float>(handling, 0x0C), 1450.0f) << "fMass, put back from the Changes menu";
    EXPECT_EQ(Sim::Get<float>(handling, 0x28), 0.5f) << "vecCentreOfMassOffset.z as typed";
    EXPECT_EQ(Sim::Get<std::uint32_t>(handling, 0x12C), 1u) << "strDamageFlags with bit 0";

    // The Changes menu: each changed field with the game's value and the one it has now; the
    // first put back alone; the rest saved alone, and that file's overview.
    EXPECT_NE(record(19).FindText("Changes"), nullptr);
    EXPECT_EQ(highlighted(19), "fMass");
    EXPECT_NE(record(19).FindText("1450 -> 1455"), nullptr);
    EXPECT_NE(record(19).FindText("0 -> 1"), nullptr) << "strDamageFlags";
    EXPECT_TRUE(feedShows(20, "Put back fMass of Corsair GT"));
    EXPECT_EQ(highlighted(20), "vecCentreOfMassOffset.z");
    EXPECT_EQ(record(20).FindText("1450 -> 1455"), nullptr) << "the row went";
    EXPECT_TRUE(feedShows(21, "Saved as my changes"));
    EXPECT_EQ(highlighted(22), "MY_CHANGES");
    EXPECT_NE(record(22).FindText("File: my changes.xml "), nullptr);
    bool sets = false;
    for (const Sim::TextDraw* t : record(22).Texts()) {
        sets = sets || (t->text.starts_with("Sets ") && t->text.find(" of ") != std::string::npos &&
                        t->text.find(" fields") != std::string::npos);
    }
    EXPECT_TRUE(sets) << "the overview says how many fields the file sets";
    EXPECT_NE(record(22).FindText("Differs from this vehicle in 0 fields "), nullptr);
    EXPECT_NE(record(22).FindText("Drive bias (front): not set "), nullptr);
    const std::string saved = ::Test::ReadFile(game.ModuleDataFolder() / "HandlingFiles" / "my changes.xml");
    EXPECT_EQ(saved.find("<fMass"), std::string::npos) << "put back before the save";
    EXPECT_NE(saved.find("<strDamageFlags>"), std::string::npos) << saved;

    // Driving, the menu closed: the car has left where it stood, turned right (the heading,
    // counter-clockwise, went down), and goes on braking.
    ASSERT_TRUE(record(22).camera && record(23).camera && record(24).camera && record(25).camera);
    auto moved = [&](std::size_t from, std::size_t to) {
        return std::hypot(record(to).camera->x - record(from).camera->x, record(to).camera->y - record(from).camera->y);
    };
    EXPECT_FALSE(record(23).DrewAnything());
    EXPECT_GT(moved(22, 23), 5.0f);
    const float turned = std::fmod(record(23).camera->heading - record(24).camera->heading + 360.0f, 360.0f);
    EXPECT_GT(turned, 5.0f);
    EXPECT_LT(turned, 180.0f);
    EXPECT_GT(moved(24, 25), 20.0f);

    // Measuring a change: fInitialDriveForce typed, then the Performance menu's 0-100 km/h row
    // with the run after the change, as the game measured it, and the slower one before.
    EXPECT_EQ(highlighted(26), "fInitialDriveForce *");
    EXPECT_EQ(Sim::Get<float>(game.Session().GameWorld().VehicleHandling(vehicleAtEnd), 0x60), 0.5f);
    EXPECT_NE(record(27).FindText("Performance"), nullptr);
    EXPECT_EQ(highlighted(27), "0-100 km/h");
    const auto& launch = game.Session().Run().ZeroToHundred();
    ASSERT_TRUE(launch);
    // The first row with a result and the one before is 0-100 km/h's; 0-60 mph's follows.
    bool bothShown = false;
    for (const Sim::TextDraw* t : record(27).Texts()) {
        double now = 0.0, was = 0.0;
        if (std::sscanf(t->text.c_str(), "%lf s (was %lf s)", &now, &was) == 2) {
            bothShown = true;
            EXPECT_NEAR(now, launch->seconds, 0.015) << t->text;
            EXPECT_GT(was, now + 0.5) << "more drive force, a quicker launch: " << t->text;
            break;
        }
    }
    EXPECT_TRUE(bothShown);

    // The picture of About has the highlight bar and the row's text where the record put them.
    const Sim::FrameRecord* frame = &record(3);
    const auto bars = frame->SpritesNamed("gradient_nav");
    ASSERT_EQ(bars.size(), 1u);
    const Sim::SpriteDraw& bar = *bars.front();
    ASSERT_TRUE(bar.dictLoaded);
    const Sim::TextDraw* text = HighlightedRow(*frame);
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->text, "About");

    const Sim::Picture p = Sim::RenderFrame(*frame);
    const int w = p.width, h = p.height;
    // The bar is white (the stock scroller colour) across the row, right of its text.
    const int barY = static_cast<int>(bar.y * h);
    const int barLeft = static_cast<int>((bar.x - bar.width / 2) * w), barRight = static_cast<int>((bar.x + bar.width / 2) * w);
    const Sim::Rgba mid = p.At((barLeft + barRight) / 2, barY);
    EXPECT_GT(mid.r, 200);
    EXPECT_GT(mid.g, 200);
    EXPECT_GT(mid.b, 200);
    EXPECT_LT(p.At(barLeft + 4, static_cast<int>((bar.y + bar.height / 2) * h) + 3).r, 100)
        << "the row below the bar is the dark options background";
    // The row's text is black ink on the bar, starting where the record says.
    const int textLeft = static_cast<int>(text->x * w);
    int ink = 0, firstInk = -1;
    for (int x = barLeft; x < barLeft + w / 20; ++x) {
        for (int y = static_cast<int>((bar.y - bar.height / 2) * h); y < static_cast<int>((bar.y + bar.height / 2) * h); ++y) {
            const Sim::Rgba c = p.At(x, y);
            if (c.r < 60 && c.g < 60 && c.b < 60) {
                ++ink;
                firstInk = firstInk < 0 ? x : firstInk;
            }
        }
    }
    EXPECT_GT(ink, 40);
    EXPECT_NEAR(firstInk, textLeft, 4);
}

}  // namespace
