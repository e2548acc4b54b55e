// The changes of a tune as a player shares them: the fields changed since the game loaded the
// car, one put back from the "Changes" menu, the rest saved alone with "Save changes only" and
// applied to a vehicle of another model, which keeps every value the file does not hold. What
// each record held comes from the simulated game's memory before the plug-in touched it.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

#include <fmt/format.h>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/field_tables.h"
#include "files/handling_library.h"
#include "files/handling_reader.h"
#include "sim/world/world.h"
#include "tests/editor/editor_game.h"
#include "tests/support/handling_game.h"
#include "tests/support/test_game.h"

namespace {

using EditorTest::EditorGame;
using EditorTest::kCancel;
using EditorTest::kMenuKey;
using EditorTest::kRight;
using EditorTest::kSelect;

// Main menu rows in a vehicle, numbered from 1 as the menu does.
constexpr int kLoadRow = 3, kRestoreRow = 4, kSaveRow = 5, kSaveChangesRow = 6, kChangesRow = 7;

// The main record and the first sub-handling record of `kind`, as the world built them.
struct Words {
    std::vector<std::uint8_t> main, car;
};

std::uint8_t* SubOfKind(const std::uint8_t* record, const std::string& model, Sim::SubDef::Kind kind) {
    for (const Sim::FleetModel& m : Sim::Fleet()) {
        if (m.name != model) continue;
        for (std::size_t i = 0; i < m.handling.subs.size(); ++i) {
            if (m.handling.subs[i].kind == kind) return Sim::World::SubRecords(record).at(i);
        }
    }
    ADD_FAILURE() << model << " has no such record";
    return nullptr;
}

constexpr std::size_t kMainBytes = 0x158;  // up to the sub-handling array, the game's own
constexpr std::size_t kCarBytes = 0x40;    // up to the advanced-data array

Words Take(const std::uint8_t* record, const std::string& model) {
    return {::Test::Bytes(record, kMainBytes), ::Test::Bytes(SubOfKind(record, model, Sim::SubDef::Kind::Car), kCarBytes)};
}

// The offsets of the four-byte words in which two snapshots differ.
std::vector<std::size_t> ChangedWords(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    std::vector<std::size_t> changed;
    for (std::size_t at = 0; at + 4 <= a.size(); at += 4) {
        if (std::memcmp(a.data() + at, b.data() + at, 4) != 0) changed.push_back(at);
    }
    return changed;
}

class Changes : public ::testing::Test {
protected:
    ~Changes() override { GetMenu() = Tessel::Menu(); }

    std::string Posted() { return g.LastPosted(); }
    void MainMenu() { g.MainMenu(); }
    void Choose(int row) {
        MainMenu();
        g.Highlight(row);
        g.Tap(kSelect);
        g.Frames(2);
    }
    void CloseMenu() {
        while (g.Menu().menuLevel > 0) g.Tap(kCancel);
    }
    // Every text of the last frame, run together: the detail lines under the menu among them.
    std::string Details() {
        std::string detail;
        for (const Sim::TextDraw* text : g.Session().LastRecord().Texts()) {
            detail += text->text;
        }
        return detail;
    }
    // The Changes menu's rows: each label with its value.
    std::vector<std::string> ChangeRows() {
        Choose(kChangesRow);
        EXPECT_EQ(g.Menu().currentMenu, "ChangesMenu");
        std::vector<std::string> rows;
        for (int row = 1; row <= g.Menu().optionCount; ++row) {
            const Sim::FrameRecord& frame = g.Highlight(row);
            std::string texts;
            for (const Sim::TextDraw* t : frame.Texts()) {
                if (t->color == Sim::Rgba{0, 0, 0, 255} && t->font == 0) texts += (texts.empty() ? "" : " | ") + t->text;
            }
            rows.push_back(texts);
        }
        return rows;
    }

    EditorGame g;
};

TEST_F(Changes, TwoChangedFieldsSavedAloneSetOnlyThoseOnAnotherModel) {
    const Words corsairBefore = Take(g.Record(), "corsair");
    const float massBefore = Sim::Get<float>(g.Record(), 0x0C);

    // Three fields changed: the mass, the steering lock (stored with its inverse beside it) and
    // the car record's first field.
    MainMenu();
    g.Highlight(1);
    g.Tap(kSelect);
    g.Frame();
    g.Highlight(EditorGame::MainOption("fMass"));
    g.Step(kRight);
    g.Highlight(EditorGame::MainOption("fSteeringLock"));
    g.Step(kRight);
    g.Enter("EditCCarHandlingDataMenu");
    g.Highlight(2);  // below "Search"
    g.Step(kRight);
    const Words edited = Take(g.Record(), "corsair");
    const std::vector<std::size_t> carChanged = ChangedWords(corsairBefore.car, edited.car);
    ASSERT_EQ(carChanged.size(), 1u);
    ASSERT_EQ(ChangedWords(corsairBefore.main, edited.main).size(), 3u) << "the mass, the lock and its inverse";

    std::vector<std::string> rows = ChangeRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], fmt::format("fMass | {} -> {}", massBefore, Sim::Get<float>(g.Record(), 0x0C)));
    EXPECT_TRUE(rows[1].starts_with("fSteeringLock | ")) << rows[1];
    EXPECT_TRUE(rows[2].find(" -> ") != std::string::npos) << rows[2];

    // The steering lock put back alone, its inverse with it.
    g.Highlight(2);
    g.Tap(kSelect);
    EXPECT_EQ(Posted(), "Put back fSteeringLock of Corsair GT");
    g.Frame();
    EXPECT_EQ(g.Menu().optionCount, 2) << "the row went";
    const Words putBack = Take(g.Record(), "corsair");
    EXPECT_EQ(ChangedWords(corsairBefore.main, putBack.main), std::vector<std::size_t>{0x0C});
    EXPECT_EQ(ChangedWords(corsairBefore.car, putBack.car), carChanged);

    // Saved alone: the mass and the car field, nothing else.
    g.Session().AnswerKeyboard({Sim::KeyboardAnswer::Kind::Text, "SHARED_TUNE", 0});
    g.Session().AnswerKeyboard({Sim::KeyboardAnswer::Kind::Text, "shared tune", 0});
    Choose(kSaveChangesRow);
    g.Frames(20);
    EXPECT_EQ(Posted(), "Saved as shared tune");
    const std::filesystem::path file = std::filesystem::path(HandlingLibraryFolder()) / "shared tune.xml";
    const std::string text = ::Test::ReadFile(file);
    EXPECT_NE(text.find("<handlingName>SHARED_TUNE</handlingName>"), std::string::npos);
    EXPECT_NE(text.find("<fMass "), std::string::npos);
    EXPECT_EQ(text.find("<fSteeringLock"), std::string::npos) << "put back, so not a change";
    EXPECT_EQ(text.find("<fInitialDragCoeff"), std::string::npos);
    EXPECT_EQ(text.find("<AIHandling"), std::string::npos);
    g.NewLogLines();
    const VARN::CHandlingDataItem read = ReadHandlingFile(file.string());
    EXPECT_EQ(read.Name, "SHARED_TUNE");
    for (const std::string& line : g.NewLogLines()) {
        EXPECT_EQ(line.find("[WARNING]"), std::string::npos) << line;
        EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
    }

    // Applied to the hover car, which has a car record too: only those two fields move.
    CloseMenu();
    g.World().PutPlayerIn(g.World().VehicleOfModel("skylark"));
    g.Frame();
    const Words skylarkBefore = Take(g.Record(), "skylark");
    Choose(kLoadRow);
    ASSERT_EQ(g.Menu().currentMenu, "LoadMenu");
    bool shown = false;
    for (int row = 2; row <= g.Menu().optionCount && !shown; ++row) {
        const Sim::FrameRecord& frame = g.Highlight(row);
        if (EditorGame::HighlightedText(frame) == "SHARED_TUNE") {
            shown = true;
            EXPECT_NE(frame.FindText("Differs from this vehicle in 2 fields "), nullptr) << "the two it sets";
            g.Tap(kSelect);
        }
    }
    ASSERT_TRUE(shown);
    EXPECT_EQ(Posted(), "Applied SHARED_TUNE handling");
    const Words skylarkAfter = Take(g.Record(), "skylark");
    Words expected = skylarkBefore;
    std::memcpy(expected.main.data() + 0x0C, putBack.main.data() + 0x0C, 4);
    std::memcpy(expected.car.data() + carChanged[0], putBack.car.data() + carChanged[0], 4);
    EXPECT_EQ(ChangedWords(skylarkAfter.main, expected.main), std::vector<std::size_t>{});
    EXPECT_EQ(ChangedWords(skylarkAfter.car, expected.car), std::vector<std::size_t>{});
    g.Frame();
    EXPECT_NE(g.Session().LastRecord().FindText("Differs from this vehicle in 0 fields "), nullptr)
        << "counted again against the record as it is now";

    // The corsair kept what it had.
    EXPECT_EQ(ChangedWords(Take(g.World().VehicleHandling(g.World().VehicleOfModel("corsair")), "corsair").main,
                           putBack.main),
              std::vector<std::size_t>{});
}

// The load menu's count follows the vehicle as it is now, and counts only what the file sets.
TEST_F(Changes, TheOverviewCountsAgainAfterTheRecordChanges) {
    ::Test::WriteFile(std::filesystem::path(HandlingLibraryFolder()) / "heavy.xml",
                      "<Item type=\"CHandlingData\"><handlingName>HEAVY</handlingName><fMass value=\"1500\" /></Item>");
    const float own = Sim::Get<float>(g.Record(), 0x0C);
    ASSERT_NE(own, 1500.0f);
    Choose(kLoadRow);
    ASSERT_EQ(g.Menu().currentMenu, "LoadMenu");
    int row = 2;
    for (; row <= g.Menu().optionCount && EditorGame::HighlightedText(g.Highlight(row)) != "HEAVY"; ++row) {
    }
    ASSERT_LE(row, g.Menu().optionCount);
    EXPECT_NE(g.Highlight(row).FindText("Differs from this vehicle in 1 field "), nullptr);
    EXPECT_NE(g.Session().LastRecord().FindText("Sets 1 of 53 fields "), nullptr);
    // The mass as an edit stores it, then as a restore puts it back.
    Sim::Put<float>(g.Record(), 0x0C, 1500.0f);
    EXPECT_NE(g.Frame().FindText("Differs from this vehicle in 0 fields "), nullptr);
    Sim::Put<float>(g.Record(), 0x0C, own);
    EXPECT_NE(g.Frame().FindText("Differs from this vehicle in 1 field "), nullptr);
}

TEST_F(Changes, WithNothingChangedTheMenuAndTheSaveSaySo) {
    const std::vector<std::string> rows = ChangeRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].starts_with("Nothing changed since")) << rows[0];
    EXPECT_NE(Details().find("Nothing changed since the game loaded Corsair GT"), std::string::npos) << Details();
    const auto before = std::filesystem::exists(HandlingLibraryFolder())
                            ? std::distance(std::filesystem::directory_iterator(HandlingLibraryFolder()), {})
                            : 0;
    Choose(kSaveChangesRow);
    EXPECT_EQ(Posted(), "Nothing to save: Corsair GT is as the game loaded it");
    const auto after = std::filesystem::exists(HandlingLibraryFolder())
                           ? std::distance(std::filesystem::directory_iterator(HandlingLibraryFolder()), {})
                           : 0;
    EXPECT_EQ(after, before) << "no file written";

    // A restore leaves nothing to list either.
    MainMenu();
    g.Highlight(1);
    g.Tap(kSelect);
    g.Frame();
    g.Highlight(EditorGame::MainOption("fMass"));
    g.Step(kRight);
    Choose(kRestoreRow);
    EXPECT_EQ(ChangeRows().size(), 1u);
    EXPECT_NE(Details().find("Nothing changed since the game loaded Corsair GT"), std::string::npos) << Details();
}

// The car saved whole and that file applied back: the conversions bring some words back a last
// bit away from the game's own (the top speed's 50 m/s reads 180 km/h, which writes 50.0000038),
// which is no change the player made: nothing is listed, and nothing is saved as a change.
TEST_F(Changes, TheVehiclesOwnFileAppliedBackIsNoChange) {
    g.Session().AnswerKeyboard({Sim::KeyboardAnswer::Kind::Text, "OWN", 0});
    g.Session().AnswerKeyboard({Sim::KeyboardAnswer::Kind::Text, "own", 0});
    Choose(kSaveRow);
    g.Frames(60);
    ASSERT_EQ(Posted(), "Saved as own");
    CloseMenu();
    const Words before = Take(g.Record(), "corsair");

    Choose(kLoadRow);
    ASSERT_EQ(g.Menu().currentMenu, "LoadMenu");
    bool applied = false;
    for (int row = 2; row <= g.Menu().optionCount && !applied; ++row) {
        if (EditorGame::HighlightedText(g.Highlight(row)) == "OWN") {
            g.Tap(kSelect);
            applied = true;
        }
    }
    ASSERT_TRUE(applied);
    EXPECT_EQ(Posted(), "Applied OWN handling");
    ASSERT_FALSE(ChangedWords(before.main, Take(g.Record(), "corsair").main).empty())
        << "the fixture no longer shows a word the conversions bring back differently";

    const std::vector<std::string> rows = ChangeRows();
    ASSERT_EQ(rows.size(), 1u) << rows[0];
    EXPECT_TRUE(rows[0].starts_with("Nothing changed since")) << rows[0];
    Choose(kSaveChangesRow);
    EXPECT_EQ(Posted(), "Nothing to save: Corsair GT is as the game loaded it");
}

}  // namespace
