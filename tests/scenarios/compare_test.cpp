// "Compare" in the load menu as the player uses it: the fields a file would change, the overview's
// difference count beside them, one field applied alone and undone, on partial files, the car's
// own definition with a record the car lacks, and a tuner's full file. What the vehicle held comes
// from the simulated game's memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "files/handling_library.h"
#include "sim/world/world.h"
#include "tests/editor/editor_game.h"
#include "tests/getset/tuned_car_file.h"

namespace {

using EditorTest::EditorGame;
using EditorTest::kSelect;

constexpr int kLoadRow = 3;
constexpr int kCompareControl = 205;
constexpr int kControl = 0x11;

std::string Partial(const std::string& name, const std::string& fields) {
    return "<?xml version=\"1.0\"?>\n<Item type=\"CHandlingData\">\n  <handlingName>" + name + "</handlingName>\n" +
           fields + "</Item>\n";
}

// The car's own definition, with a boat record the car has none of.
std::string OwnWithABoat() {
    const Sim::HandlingDef own = Sim::Fleet().front().handling;
    std::string file = GetSet::FileFor(own, own.subs.at(0).car);
    const std::string boat =
        "    <Item type=\"CBoatHandlingData\">\n      <fBoxFrontMult value=\"9\" />\n      <fBoxRearMult value=\"9\" />\n"
        "    </Item>\n";
    file.insert(file.find("    <Item type=\"NULL\" />"), boat);
    return file;
}

class Compare : public ::testing::Test {
protected:
    ~Compare() override { GetMenu() = Tessel::Menu(); }

    void Write(const std::string& file, const std::string& text) {
        ::Test::WriteFile(std::filesystem::path(HandlingLibraryFolder()) / file, text);
    }
    // The load menu on its first entry, the only one in these tests.
    void LoadMenuOnTheEntry() {
        g.MainMenu();
        g.Highlight(kLoadRow);
        g.Tap(kSelect);
        ASSERT_EQ(g.Menu().currentMenu, "LoadMenu");
        g.Highlight(2);
    }
    // The N of the overview's "Differs from this vehicle in N fields".
    int Differing() {
        const Sim::FrameRecord& frame = g.Frame();
        for (int n = 0; n < 200; ++n) {
            if (EditorGame::Shows(frame, fmt::format("Differs from this vehicle in {} field{}", n, n == 1 ? "" : "s"))) {
                return n;
            }
        }
        return -1;
    }
    void PressCompare() {
        Sim::Session& session = g.Session();
        session.At(session.Frame() + 1, [&session] { session.SetControlHeld(kCompareControl, true); });
        g.Frame();
        session.At(session.Frame() + 1, [&session] { session.SetControlHeld(kCompareControl, false); });
        g.Frames(2);
    }
    // Every row of the compare menu: label and value (`longLabel` whole, where the row shows it cut).
    std::vector<std::pair<std::string, std::string>> Rows(const std::string& longLabel = "") {
        EXPECT_EQ(g.Menu().currentMenu, "CompareMenu");
        std::vector<std::pair<std::string, std::string>> rows;
        for (int row = 1; row <= g.Menu().optionCount; ++row) {
            const Sim::FrameRecord& frame = g.Highlight(row);
            rows.emplace_back(EditorGame::HighlightedText(frame, longLabel), EditorGame::HighlightedValue(frame));
        }
        return rows;
    }
    void Undo() {
        g.Session().PressKey(kControl, true);
        g.Frame();
        g.Tap('Z');
        g.Session().PressKey(kControl, false);
        g.Frames(2);
    }

    EditorGame g;
};

TEST_F(Compare, APartialFileListsTheFieldsItSetsVehicleToFileAndCountsThem) {
    const float mass = Sim::Get<float>(g.Record(), 0x0C), brake = Sim::Get<float>(g.Record(), 0x6C);
    Write("partial.xml", Partial("PARTIAL", "  <fMass value=\"1600\" />\n  <fBrakeForce value=\"1.1\" />\n"));
    LoadMenuOnTheEntry();
    EXPECT_EQ(Differing(), 2);
    PressCompare();
    // The title, on two lines where it is wider than the menu (each line ends with its blank).
    bool titled = false;
    for (const Sim::TextDraw* text : g.Frame().Texts()) {
        std::string joined = text->text;
        std::erase(joined, '\n');
        titled |= joined == "Compare with this vehicle ";
    }
    EXPECT_TRUE(titled);
    EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, std::string>>{
                          {"fMass", fmt::format("{} -> 1600", mass)}, {"fBrakeForce", fmt::format("{} -> 1.1", brake)}}));

    // The second field applied alone, as one step: the mass stays, Undo takes it back.
    const std::vector<std::uint8_t> before = ::Test::Bytes(g.Record(), 0x170);
    g.Highlight(2);
    g.Tap(kSelect);
    EXPECT_EQ(g.LastPosted(), "Applied fBrakeForce of PARTIAL");
    EXPECT_EQ(Sim::Get<float>(g.Record(), 0x6C), 1.1f);
    EXPECT_EQ(Sim::Get<float>(g.Record(), 0x0C), mass);
    g.Frame();
    EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, std::string>>{{"fMass", fmt::format("{} -> 1600", mass)}}));
    Undo();
    EXPECT_EQ(g.LastPosted(), "Undid: Applied fBrakeForce of PARTIAL");
    EXPECT_EQ(::Test::Bytes(g.Record(), 0x170), before);
}

TEST_F(Compare, AFileThatWouldChangeNothingSaysSoInOneRow) {
    Write("own.xml", OwnWithABoat());
    LoadMenuOnTheEntry();
    EXPECT_EQ(Differing(), 0) << "the boat record the car lacks is not counted";
    PressCompare();
    const std::string nothing = "Applying " + Sim::Fleet().front().handling.name + " changes nothing on this vehicle";
    const auto rows = Rows(nothing);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].first, nothing);
}

// Whatever the file, the rows and the count agree, and applying every row alone leaves nothing
// the file would change.
TEST_F(Compare, TheRowsAndTheCountAgreeAndApplyingEveryRowLeavesNoDifference) {
    const Sim::HandlingDef tuned = GetSet::TunedCar();
    Sim::CarDef fewer = tuned.subs.at(0).car;
    fewer.advanced.pop_back();
    // A pack in the game's own layout, the car's own definition tuned among others.
    const auto item = [](const Sim::HandlingDef& d) {
        const std::string file = GetSet::FileFor(d, d.subs.at(0).car);
        return file.substr(file.find("<Item"));
    };
    Sim::HandlingDef other = tuned;
    other.name = "ZOTHER";
    other.mass = 3000.0f;
    const std::string pack = "<?xml version=\"1.0\"?>\n<CHandlingDataMgr>\n<HandlingData>\n" + item(tuned) + item(other) +
                             "</HandlingData>\n</CHandlingDataMgr>\n";
    const std::pair<const char*, std::string> files[] = {
        {"tuned", GetSet::FileFor(tuned, tuned.subs.at(0).car)},
        {"fewer advanced entries", GetSet::FileFor(tuned, fewer)},
        {"partial with a car record",
         Partial("PART", "  <fSteeringLock value=\"33\" />\n  <fInitialDriveMaxFlatVel value=\"150\" />\n"
                         "  <SubHandlingData>\n    <Item type=\"CCarHandlingData\">\n"
                         "      <fCastor value=\"4\" />\n    </Item>\n  </SubHandlingData>\n")},
        {"a pack, the car's own first", pack},
    };
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        Write("file.xml", text);
        const std::vector<std::uint8_t> before = ::Test::Bytes(g.Record(), 0x170);
        LoadMenuOnTheEntry();
        const int counted = Differing();
        PressCompare();
        ASSERT_GT(counted, 0);
        ASSERT_EQ(static_cast<int>(Rows().size()), counted);
        for (int applied = 0; applied < counted; ++applied) {
            g.Highlight(1);
            g.Tap(kSelect);
            g.Frame();
        }
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_TRUE(rows[0].first.starts_with("Applying ")) << rows[0].first;
        g.Tap(EditorTest::kCancel);
        ASSERT_EQ(g.Menu().currentMenu, "LoadMenu");
        EXPECT_EQ(Differing(), 0);
        // Each row was a step of its own.
        for (int i = 0; i < counted; ++i) {
            Undo();
        }
        EXPECT_EQ(::Test::Bytes(g.Record(), 0x170), before);
        g.Tap(EditorTest::kCancel);
    }
}

}  // namespace
