// The changes of a tune as a player shares them: the fields changed since the game loaded the
// car, one put back from the "Changes" menu, the rest saved alone with "Save changes only" and
// applied to a vehicle of another model, which keeps every value the file does not hold; each
// field put back with the words stored beside it and nothing more, the advanced entries listed
// and saved, and behind Rebinder the record the edit menu edits saved. What each record held
// comes from the simulated game's memory before the plug-in touched it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>

#include <fmt/format.h>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/field_tables.h"
#include "files/handling_library.h"
#include "handling/original_handling.h"
#include "mainmenu/changes_menu.h"
#include "files/handling_reader.h"
#include "sim/world/world.h"
#include "tests/editor/editor_game.h"
#include "tests/getset/tuned_car_file.h"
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
    explicit Changes(bool withRebinder = false) : g("corsair", withRebinder) {}
    ~Changes() override { GetMenu() = Tessel::Menu(); }

    std::string Posted() { return g.LastPosted(); }
    void MainMenu() { g.MainMenu(); }
    void Choose(int row) { g.ChooseMainRow(row); }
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

    // Puts back the Changes menu's row of `label`; false when no row has that label.
    bool PutBackRow(const std::string& label) {
        const std::vector<std::string> rows = ChangeRows();
        for (std::size_t row = 0; row < rows.size(); ++row) {
            // A long label is shown cut in the middle, with "...".
            const std::string shown = rows[row].substr(0, rows[row].find(" | "));
            const std::size_t dots = shown.find("...");
            const bool cut = dots != std::string::npos && label.starts_with(shown.substr(0, dots)) &&
                             label.ends_with(shown.substr(dots + 3));
            if (shown == label || cut) {
                g.Highlight(static_cast<int>(row) + 1);
                g.Tap(kSelect);
                g.Frame();
                return true;
            }
        }
        ADD_FAILURE() << "no row " << label << " among " << ::testing::PrintToString(rows);
        return false;
    }
    // The car record's advanced-data entries, as the game keeps them.
    std::uint8_t* Entry(std::size_t i) {
        std::uint8_t* car = SubOfKind(g.Record(), "corsair", Sim::SubDef::Kind::Car);
        return Sim::GetPointer(car, Sim::Stored::CarAdvanced) + i * Sim::Stored::AdvancedStride;
    }

    EditorGame g;
};

class ChangesWithRebinder : public Changes {
protected:
    ChangesWithRebinder() : Changes(true) {}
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
    // Of the car's fields: its 53 main fields, the 13 of its car record (strAdvancedFlags among
    // them) and its three advanced-data entries' slot, index and value.
    EXPECT_NE(g.Session().LastRecord().FindText("Sets 1 of 75 fields "), nullptr);
    // The mass as an edit stores it, then as a restore puts it back.
    Sim::Put<float>(g.Record(), 0x0C, 1500.0f);
    EXPECT_NE(g.Frame().FindText("Differs from this vehicle in 0 fields "), nullptr);
    Sim::Put<float>(g.Record(), 0x0C, own);
    EXPECT_NE(g.Frame().FindText("Differs from this vehicle in 1 field "), nullptr);
}

// The overview's count follows the car's advanced data too: the value of the entry a file sets,
// changed in the game's record, is counted again.
TEST_F(Changes, TheOverviewCountsAgainAfterAnAdvancedValueChanges) {
    const std::vector<Sim::AdvancedDef> own = Sim::Fleet().front().handling.subs.at(0).car.advanced;
    std::string entries;
    for (std::size_t i = 0; i < own.size(); ++i) {
        entries += fmt::format("<Item type=\"CAdvancedData\"><Slot value=\"{}\" /><Index value=\"{}\" /><Value value=\"{}\" /></Item>",
                               own[i].slot, own[i].index, i == 2 ? 9.5f : own[i].value);
    }
    ::Test::WriteFile(std::filesystem::path(HandlingLibraryFolder()) / "entries.xml",
                      "<Item type=\"CHandlingData\"><handlingName>ENTRIES</handlingName><SubHandlingData>"
                      "<Item type=\"CCarHandlingData\"><AdvancedData>" + entries + "</AdvancedData></Item></SubHandlingData></Item>");
    Choose(kLoadRow);
    ASSERT_EQ(g.Menu().currentMenu, "LoadMenu");
    int row = 2;
    for (; row <= g.Menu().optionCount && EditorGame::HighlightedText(g.Highlight(row)) != "ENTRIES"; ++row) {
    }
    ASSERT_LE(row, g.Menu().optionCount);
    EXPECT_NE(g.Highlight(row).FindText("Differs from this vehicle in 1 field "), nullptr);
    Sim::Put<float>(Entry(2), 0x10, 9.5f);
    EXPECT_NE(g.Frame().FindText("Differs from this vehicle in 0 fields "), nullptr);
    Sim::Put<float>(Entry(2), 0x10, own[2].value);
    EXPECT_NE(g.Frame().FindText("Differs from this vehicle in 1 field "), nullptr);
}

// Behind the sibling's replacement, "Save changes only" saves what "Changes" lists: the changes of
// the record the edit menu edits, the original while "Edit original?" is on, else the one the
// car drives on, which the load menu wrote.
TEST_F(ChangesWithRebinder, SaveChangesOnlySavesTheRecordTheEditMenuEdits) {
    std::uint8_t* original = g.World().ModelHandling("corsair");
    std::uint8_t* replacement = g.World().ReplaceHandling(g.Vehicle());
    ASSERT_NE(original, replacement);
    ChangeRows();  // the first look keeps the original's own values
    Sim::Put<float>(original, 0x0C, 1234.0f);  // as the edit menu writes it
    ::Test::WriteFile(std::filesystem::path(HandlingLibraryFolder()) / "brakes.xml",
                      "<Item type=\"CHandlingData\"><handlingName>BRAKES</handlingName><fBrakeForce value=\"0.25\" /></Item>");
    CloseMenu();  // the library is read as the menu opens
    Choose(kLoadRow);
    ASSERT_EQ(g.Menu().currentMenu, "LoadMenu");
    bool applied = false;
    for (int row = 2; row <= g.Menu().optionCount && !applied; ++row) {
        if (EditorGame::HighlightedText(g.Highlight(row)) == "BRAKES") {
            g.Tap(kSelect);
            applied = true;
        }
    }
    ASSERT_TRUE(applied);
    ASSERT_EQ(Sim::Get<float>(replacement, 0x6C), 0.25f);
    ASSERT_EQ(Sim::Get<float>(original, 0x6C), Sim::Fleet().front().handling.brakeForce);

    const struct {
        bool editOriginal;
        const char* file;
        const char* saved;
        const char* notSaved;
    } cases[] = {
        {true, "of original", "<fMass ", "<fBrakeForce "},
        {false, "of replacement", "<fBrakeForce ", "<fMass "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EditOriginal = c.editOriginal;
        g.Session().AnswerKeyboard({Sim::KeyboardAnswer::Kind::Text, "SAVED", 0});
        g.Session().AnswerKeyboard({Sim::KeyboardAnswer::Kind::Text, c.file, 0});
        Choose(kSaveChangesRow);
        g.Frames(20);
        ASSERT_EQ(Posted(), std::string("Saved as ") + c.file);
        const std::string text = ::Test::ReadFile(std::filesystem::path(HandlingLibraryFolder()) / (std::string(c.file) + ".xml"));
        EXPECT_NE(text.find(c.saved), std::string::npos) << text;
        EXPECT_EQ(text.find(c.notSaved), std::string::npos) << text;
    }
}

TEST_F(Changes, WithNothingChangedTheMenuAndTheSaveSaySo) {
    const std::vector<std::string> rows = ChangeRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], "Nothing changed") << "the subtitle names the vehicle; the row shows whole";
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

// A converted field is stored as two words: putting it back puts back both, as the game loaded
// them. The words are the game's layout; what they held, the simulated game's record.
TEST_F(Changes, PuttingBackAConvertedFieldPutsBackTheWordBesideIt) {
    ChangeRows();  // the first look keeps the game's own record
    const std::vector<std::uint8_t> own = Take(g.Record(), "corsair").main;
    struct Case {
        const char* field;
        std::size_t word, companion;
    };
    const Case cases[] = {
        {"fInitialDriveMaxFlatVel", 0x68, 0x64},  // m/s, and the speed the gears take
        {"fSteeringLock", 0x80, 0x84},            // radians and their inverse
        {"fTractionCurveLateral", 0x98, 0x9C},
        {"fTractionCurveMax", 0x88, 0x8C},        // the value and its inverse
        {"fTractionSpringDeltaMax", 0xA0, 0xA4},
        {"fPercentSubmerged", 0x40, 0x44},        // and 100 over it
        {"fDriveBiasFront", 0x48, 0x4C},          // front and rear shares
        {"fBrakeBiasFront", 0x74, 0x78},
        {"fTractionBiasFront", 0xB0, 0xB4},
        {"fSuspensionBiasFront", 0xD4, 0xD8},
        {"fAntiRollBarBiasFront", 0xE0, 0xE4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // As an edit leaves them: both words moved.
        Sim::Put<float>(g.Record(), c.word, Sim::Get<float>(g.Record(), c.word) * 0.75f + 0.125f);
        Sim::Put<float>(g.Record(), c.companion, Sim::Get<float>(g.Record(), c.companion) * 0.5f + 0.25f);
        if (c.word == 0x88) {
            Sim::Put<float>(g.Record(), 0x94, 3.0f);  // and the span's inverse
        }
        ASSERT_TRUE(PutBackRow(c.field));
        EXPECT_EQ(Posted(), std::string("Put back ") + c.field + " of Corsair GT");
        EXPECT_EQ(ChangedWords(own, Take(g.Record(), "corsair").main), std::vector<std::size_t>{});
    }
}

// The traction curve's span inverse follows both its ends: with one end put back and the other
// still changed, it is the inverse of what the two hold now; with both back, the game's own word.
TEST_F(Changes, TheSpanInverseFollowsTheEndsPutBackAndThoseNot) {
    ChangeRows();
    const std::vector<std::uint8_t> own = Take(g.Record(), "corsair").main;
    const float max = Sim::Get<float>(g.Record(), 0x88), min = Sim::Get<float>(g.Record(), 0x90);
    // Both ends changed, as two edits leave them.
    const float newMax = max + 0.5f, newMin = min - 0.25f;
    Sim::Put<float>(g.Record(), 0x88, newMax);
    Sim::Put<float>(g.Record(), 0x8C, 1.0f / newMax);
    Sim::Put<float>(g.Record(), 0x90, newMin);
    Sim::Put<float>(g.Record(), 0x94, 1.0f / (newMax - newMin));

    ASSERT_TRUE(PutBackRow("fTractionCurveMax"));
    EXPECT_EQ(Sim::Get<float>(g.Record(), 0x88), max);
    EXPECT_EQ(Sim::Get<float>(g.Record(), 0x90), newMin);
    EXPECT_EQ(Sim::Get<float>(g.Record(), 0x94), 1.0f / (max - newMin));

    ASSERT_TRUE(PutBackRow("fTractionCurveMin"));
    EXPECT_EQ(ChangedWords(own, Take(g.Record(), "corsair").main), std::vector<std::size_t>{});

    // The other way round: the minimum back first.
    Sim::Put<float>(g.Record(), 0x88, newMax);
    Sim::Put<float>(g.Record(), 0x8C, 1.0f / newMax);
    Sim::Put<float>(g.Record(), 0x90, newMin);
    Sim::Put<float>(g.Record(), 0x94, 1.0f / (newMax - newMin));
    ASSERT_TRUE(PutBackRow("fTractionCurveMin"));
    EXPECT_EQ(Sim::Get<float>(g.Record(), 0x90), min);
    EXPECT_EQ(Sim::Get<float>(g.Record(), 0x94), 1.0f / (newMax - min));
    ASSERT_TRUE(PutBackRow("fTractionCurveMax"));
    EXPECT_EQ(ChangedWords(own, Take(g.Record(), "corsair").main), std::vector<std::size_t>{});
}

// A game may compute the span's inverse in its own precision: both ends put back give back the
// game's own word, not a recomputation; and an end put back leaves the lateral curve beside the
// span as it was changed.
TEST_F(Changes, TheSpanPutBackIsTheGamesOwnWordAndLeavesTheLateralCurve) {
    using Sim::Stored::TractionCurveLateral;
    using Sim::Stored::TractionCurveMax;
    using Sim::Stored::TractionCurveMin;
    using Sim::Stored::TractionCurveRangeInverse;
    const float max = Sim::Get<float>(g.Record(), TractionCurveMax), min = Sim::Get<float>(g.Record(), TractionCurveMin);
    const float gameSpan = std::nextafter(1.0f / (max - min), 1e9f);
    Sim::Put<float>(g.Record(), TractionCurveRangeInverse, gameSpan);
    ChangeRows();
    const float newMax = max + 0.5f, newMin = min - 0.25f;
    const float newLateral = Sim::Get<float>(g.Record(), TractionCurveLateral) * 1.37f;
    Sim::Put<float>(g.Record(), TractionCurveMax, newMax);
    Sim::Put<float>(g.Record(), TractionCurveMin, newMin);
    Sim::Put<float>(g.Record(), TractionCurveRangeInverse, 1.0f / (newMax - newMin));
    Sim::Put<float>(g.Record(), TractionCurveLateral, newLateral);

    ASSERT_TRUE(PutBackRow("fTractionCurveMax"));
    ASSERT_TRUE(PutBackRow("fTractionCurveMin"));
    EXPECT_EQ(Sim::Get<float>(g.Record(), TractionCurveRangeInverse), gameSpan);
    EXPECT_EQ(Sim::Get<float>(g.Record(), TractionCurveLateral), newLateral);
}

// The moving vehicle keeps a copy of its centre of mass: a part of it put back reaches the
// vehicle too, with the parts still changed.
TEST_F(Changes, ACentreOfMassPartPutBackReachesTheLiveVehicle) {
    ChangeRows();
    const float x = Sim::Get<float>(g.Record(), 0x20);
    Sim::Put<float>(g.Record(), 0x20, x + 0.5f);
    Sim::Put<float>(g.Record(), 0x28, 0.75f);
    g.World().CentreOfMassCalls().clear();
    ASSERT_TRUE(PutBackRow("vecCentreOfMassOffset.x"));
    const auto& calls = g.World().CentreOfMassCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].vehicle, g.Vehicle());
    EXPECT_EQ(calls[0].x, x);
    EXPECT_EQ(calls[0].y, Sim::Get<float>(g.Record(), 0x24));
    EXPECT_EQ(calls[0].z, 0.75f);
}

// Each advanced-data entry is listed by what changed in it, the last entry as the first, a
// changed Index as a changed value; "Save changes only" writes every entry once a Slot or Index
// moved, so the file still names each entry it tunes.
TEST_F(Changes, EveryAdvancedEntryIsListedTheLastAndAChangedIndexToo) {
    ChangeRows();
    const std::vector<Sim::AdvancedDef> own = Sim::Fleet().front().handling.subs.at(0).car.advanced;
    ASSERT_EQ(own.size(), 3u);
    ASSERT_EQ(Sim::Get<std::int32_t>(Entry(1), 0x0C), own[1].index);
    Sim::Put<float>(Entry(2), 0x10, own[2].value + 1.0f);
    EXPECT_EQ(ChangeRows(), (std::vector<std::string>{fmt::format("[2] Value | {} -> {}", own[2].value, own[2].value + 1.0f)}));
    // Saved alone: the one entry whose value moved, with the slot and index that say which it is.
    g.Session().AnswerKeyboard({Sim::KeyboardAnswer::Kind::Text, "REVALUED", 0});
    g.Session().AnswerKeyboard({Sim::KeyboardAnswer::Kind::Text, "revalued", 0});
    Choose(kSaveChangesRow);
    g.Frames(20);
    ASSERT_EQ(Posted(), "Saved as revalued");
    const VARN::CHandlingDataItem revalued =
        ReadHandlingFile((std::filesystem::path(HandlingLibraryFolder()) / "revalued.xml").string());
    ASSERT_EQ(revalued.CarItems.size(), 1u);
    ASSERT_EQ(revalued.CarItems[0].AdvancedDataItems.size(), 1u);
    EXPECT_EQ(revalued.CarItems[0].AdvancedDataItems[0].Slot, own[2].slot);
    EXPECT_EQ(revalued.CarItems[0].AdvancedDataItems[0].Index, own[2].index);
    EXPECT_EQ(revalued.CarItems[0].AdvancedDataItems[0].Value, own[2].value + 1.0f);

    ASSERT_TRUE(PutBackRow("[2] Value"));
    EXPECT_EQ(Sim::Get<float>(Entry(2), 0x10), own[2].value);

    Sim::Put<std::int32_t>(Entry(1), 0x0C, 7);
    EXPECT_EQ(ChangeRows(), (std::vector<std::string>{fmt::format("[1] Index | {} -> 7", own[1].index)}));
    g.Session().AnswerKeyboard({Sim::KeyboardAnswer::Kind::Text, "REINDEXED", 0});
    g.Session().AnswerKeyboard({Sim::KeyboardAnswer::Kind::Text, "reindexed", 0});
    Choose(kSaveChangesRow);
    g.Frames(20);
    ASSERT_EQ(Posted(), "Saved as reindexed");
    const VARN::CHandlingDataItem saved =
        ReadHandlingFile((std::filesystem::path(HandlingLibraryFolder()) / "reindexed.xml").string());
    ASSERT_EQ(saved.CarItems.size(), 1u);
    const auto& entries = saved.CarItems[0].AdvancedDataItems;
    ASSERT_EQ(entries.size(), 3u) << "every entry, the one whose Index moved among them";
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i].Slot, own[i].slot) << i;
        EXPECT_EQ(entries[i].Index, i == 1 ? 7 : own[i].index) << i;
        EXPECT_EQ(entries[i].Value, own[i].value) << i;
    }

    ASSERT_TRUE(PutBackRow("[1] Index"));
    EXPECT_EQ(Sim::Get<std::int32_t>(Entry(1), 0x0C), own[1].index);
}

// A field put back takes its own bytes alone: the field beside it keeps its change, and the car
// record's flag word leaves the pointer to the advanced data after it as it is.
TEST_F(Changes, AFieldPutBackLeavesTheBytesBesideIt) {
    ChangeRows();
    const std::vector<std::uint8_t> own = Take(g.Record(), "corsair").main;
    Sim::Put<float>(g.Record(), 0x0C, 1234.0f);
    Sim::Put<float>(g.Record(), 0x10, 0.0123f);
    ASSERT_TRUE(PutBackRow("fMass"));
    EXPECT_EQ(ChangedWords(own, Take(g.Record(), "corsair").main), std::vector<std::size_t>{0x10});
    EXPECT_EQ(Sim::Get<float>(g.Record(), 0x10), 0.0123f) << "every byte of the change kept";
    ASSERT_TRUE(PutBackRow("fInitialDragCoeff"));

    std::uint8_t* car = SubOfKind(g.Record(), "corsair", Sim::SubDef::Kind::Car);
    const std::vector<std::uint8_t> carBefore = ::Test::Bytes(car, Sim::Stored::CarAdvanced + 8);
    Sim::Put<std::uint32_t>(car, 0x3C, Sim::Get<std::uint32_t>(car, 0x3C) ^ 0x10u);
    ASSERT_TRUE(PutBackRow("strAdvancedFlags"));
    EXPECT_EQ(::Test::Bytes(car, Sim::Stored::CarAdvanced + 8), carBefore);
    EXPECT_EQ(Sim::Get<float>(Entry(2), 0x10), Sim::Fleet().front().handling.subs.at(0).car.advanced.at(2).value);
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
    // The converted words (180 km/h is not 50 m/s) are the game's own again, companions and all:
    // the memory, "Changes" and Restore agree that nothing changed.
    EXPECT_EQ(ChangedWords(before.main, Take(g.Record(), "corsair").main), std::vector<std::size_t>{});

    const std::vector<std::string> rows = ChangeRows();
    ASSERT_EQ(rows.size(), 1u) << rows[0];
    EXPECT_EQ(rows[0], "Nothing changed") << "the subtitle names the vehicle; the row shows whole";
    Choose(kSaveChangesRow);
    EXPECT_EQ(Posted(), "Nothing to save: Corsair GT is as the game loaded it");
    Choose(kRestoreRow);
    EXPECT_EQ(Posted(), "Nothing to restore: Corsair GT is as the game loaded it");
}

// An edit that brings a converted field back to the value shown when the game loaded it writes
// the game's own words back, so that Restore has nothing left to put back either.
TEST_F(Changes, AnEditBackToTheLoadedValueLeavesTheGamesOwnWords) {
    const Words before = Take(g.Record(), "corsair");
    MainMenu();
    g.Highlight(1);
    g.Tap(kSelect);
    g.Frame();
    for (const char* field : {"fInitialDragCoeff", "fInitialDriveMaxFlatVel", "fSteeringLock", "fBrakeBiasFront"}) {
        SCOPED_TRACE(field);
        g.Highlight(EditorGame::MainOption(field));
        g.Step(kRight);
        ASSERT_FALSE(ChangedWords(before.main, Take(g.Record(), "corsair").main).empty());
        g.Step(EditorTest::kLeft);
        g.Frames(2);
        EXPECT_EQ(ChangedWords(before.main, Take(g.Record(), "corsair").main), std::vector<std::size_t>{});
    }
    CloseMenu();
    Choose(kRestoreRow);
    EXPECT_EQ(Posted(), "Nothing to restore: Corsair GT is as the game loaded it");
}

// "Sets N of M" counts the car's own fields, the same M whatever the file; a file that sets none
// of them (a helicopter's flying record alone) says so on applying and writes nothing.
TEST_F(Changes, TheOverviewCountsTheVehiclesFieldsAndAFileOfNoneOfThemSaysSo) {
    const std::filesystem::path library = HandlingLibraryFolder();
    ::Test::WriteFile(library / "a_rotor.xml",
                      "<Item type=\"CHandlingData\"><handlingName>ROTOR</handlingName><SubHandlingData>"
                      "<Item type=\"CFlyingHandlingData\"><fThrust value=\"0.5\" /><fYawMult value=\"-1\" />"
                      "<handlingType>HANDLING_TYPE_FLYING</handlingType></Item></SubHandlingData></Item>");
    ::Test::WriteFile(library / "b_part.xml",
                      "<Item type=\"CHandlingData\"><handlingName>PART</handlingName><fMass value=\"1500\" />"
                      "<SubHandlingData><Item type=\"CCarHandlingData\"><fCastor value=\"2\" /></Item></SubHandlingData></Item>");
    // Two of the car's three advanced-data entries: their slot, index and value are six fields.
    ::Test::WriteFile(library / "c_entries.xml",
                      "<Item type=\"CHandlingData\"><handlingName>ENTRIES</handlingName><SubHandlingData>"
                      "<Item type=\"CCarHandlingData\"><fCastor value=\"2\" /><AdvancedData>"
                      "<Item type=\"CAdvancedData\"><Slot value=\"0\" /><Index value=\"0\" /><Value value=\"1.5\" /></Item>"
                      "<Item type=\"CAdvancedData\"><Slot value=\"4\" /><Index value=\"2\" /><Value value=\"1.5\" /></Item>"
                      "</AdvancedData></Item></SubHandlingData></Item>");
    const Words before = Take(g.Record(), "corsair");
    Choose(kLoadRow);
    ASSERT_EQ(g.Menu().currentMenu, "LoadMenu");
    const auto rowOf = [&](const std::string& name) {
        for (int row = 2; row <= g.Menu().optionCount; ++row) {
            if (EditorGame::HighlightedText(g.Highlight(row)) == name) return row;
        }
        ADD_FAILURE() << name;
        return 0;
    };
    const int rotor = rowOf("ROTOR");
    EXPECT_NE(g.Highlight(rotor).FindText("Sets 0 of 75 fields "), nullptr);
    EXPECT_NE(g.Highlight(rowOf("PART")).FindText("Sets 2 of 75 fields "), nullptr);
    EXPECT_NE(g.Highlight(rowOf("ENTRIES")).FindText("Sets 7 of 75 fields "), nullptr);
    g.Highlight(rotor);
    g.Tap(kSelect);
    EXPECT_EQ(Posted(), "ROTOR sets no field of this vehicle; nothing changed");
    const Words after = Take(g.Record(), "corsair");
    EXPECT_EQ(ChangedWords(before.main, after.main), std::vector<std::size_t>{});
    EXPECT_EQ(ChangedWords(before.car, after.car), std::vector<std::size_t>{});
}

// Behind the sibling's replacement, a file applied to the record the car drives on and an edit of
// the model's original are both listed, each row naming its record, the car record the two share
// once; a row put back changes its own record alone.
TEST(ChangesBehindRebinder, BothRecordsAreListedEachRowNamingItsRecord) {
    EditorGame g("corsair", true);
    std::uint8_t* original = g.World().ModelHandling("corsair");
    std::uint8_t* replacement = g.World().ReplaceHandling(g.Vehicle());
    const float originalMass = Sim::Get<float>(original, Sim::Stored::Mass);
    const Sim::HandlingDef tuned = GetSet::TunedCar();  // its mass is 1387.5, its castor 6
    ::Test::WriteFile(std::filesystem::path(HandlingLibraryFolder()) / "tuned.xml",
                      GetSet::FileFor(tuned, tuned.subs.at(0).car));
    g.MainMenu();
    g.Highlight(kLoadRow);
    g.Tap(kSelect);
    g.Highlight(2);
    g.Tap(kSelect);
    ASSERT_EQ(Sim::Get<float>(replacement, Sim::Stored::Mass), 1387.5f);
    g.MainMenu();
    g.Highlight(1);
    g.Tap(kSelect);
    g.Frame();
    g.Highlight(EditorGame::MainOption("fMass") + 1);  // below "Edit original?"
    g.Step(kRight);
    ASSERT_NE(Sim::Get<float>(original, Sim::Stored::Mass), originalMass);

    g.MainMenu();
    g.Highlight(kChangesRow);
    g.Tap(kSelect);
    ASSERT_EQ(g.Menu().currentMenu, "ChangesMenu");
    std::vector<std::string> labels;
    int originalMassRow = 0;
    for (int row = 1; row <= g.Menu().optionCount; ++row) {
        const Sim::FrameRecord& frame = g.Highlight(row);
        const std::string label = EditorGame::HighlightedText(frame);
        labels.push_back(label);
        if (label.starts_with("fMass") && label.ends_with("(original)")) originalMassRow = row;
    }
    const auto count = [&](const std::string& text) { return std::count(labels.begin(), labels.end(), text); };
    EXPECT_EQ(count("fMass (replacement)"), 1) << ::testing::PrintToString(labels);
    EXPECT_EQ(count("fMass (original)"), 1) << ::testing::PrintToString(labels);
    EXPECT_EQ(count("fCastor (replacement)") + count("fCastor (original)"), 1) << "the shared car record, once";
    EXPECT_GT(labels.size(), 8u) << "the file's fields, not only the car record's";
    for (const std::string& label : labels) {
        EXPECT_TRUE(label.ends_with(" (replacement)") || label.ends_with(" (original)")) << label;
    }

    ASSERT_NE(originalMassRow, 0);
    g.Highlight(originalMassRow);
    g.Tap(kSelect);
    EXPECT_EQ(g.LastPosted(), "Put back fMass (original) of Corsair GT");
    EXPECT_EQ(Sim::Get<float>(original, Sim::Stored::Mass), originalMass);
    EXPECT_EQ(Sim::Get<float>(replacement, Sim::Stored::Mass), 1387.5f) << "the replacement keeps the file's";
}

// A record listed after another leaves out only the sub-handling records the first has too.
TEST(ChangesOfTwoRecords, OnlySharedSubRecordsAreLeftOutOfTheSecondList) {
    EditorGame g("corsair", false);
    auto* corsair = reinterpret_cast<VARN::CHandlingData*>(g.World().ModelHandling("corsair"));
    auto* skylark = reinterpret_cast<VARN::CHandlingData*>(g.World().ModelHandling("skylark"));
    KeepOriginalHandling(*corsair);
    KeepOriginalHandling(*skylark);
    // The castor of each one's own car record (skylark: the second entry).
    Sim::Put<float>(Sim::World::SubRecords(g.World().ModelHandling("corsair")).at(0), 0x24, 7.0f);
    Sim::Put<float>(Sim::World::SubRecords(g.World().ModelHandling("skylark")).at(1), 0x24, 7.0f);
    OriginalHandlingCopy copy;
    ASSERT_TRUE(copy.Take(*skylark));
    std::vector<FieldChange> alone, after;
    ListChanges(*skylark, copy, alone);
    ListChanges(*skylark, copy, after, corsair);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(after.size(), 1u) << "the corsair shares none of the skylark's records";
    ListChanges(*skylark, copy, after, skylark);
    EXPECT_TRUE(after.empty()) << "listed with the record before";
    GetMenu() = Tessel::Menu();
}

// Behind a replacement the two save rows write two records: each detail line names its own.
TEST(ChangesBehindRebinder, EachSaveRowNamesTheRecordItWrites) {
    const auto details = [](EditorGame& g, int row) {
        std::string text;
        for (const Sim::TextDraw* t : g.Highlight(row).Texts()) text += t->text;
        return text;
    };
    {
        EditorGame g("corsair", false);
        g.MainMenu();
        EXPECT_EQ(details(g, kSaveRow).find("replacement"), std::string::npos) << "one record: nothing to tell apart";
    }
    GetMenu() = Tessel::Menu();
    EditorGame g("corsair", true);
    g.World().ReplaceHandling(g.Vehicle());
    g.MainMenu();
    std::string save = details(g, kSaveRow);
    std::string changes = details(g, kSaveChangesRow);
    EXPECT_NE(save.find("the replacement this car drives on"), std::string::npos) << save;
    EXPECT_NE(save.find("\"Save changes only\""), std::string::npos) << "the edits are there: " << save;
    EXPECT_NE(changes.find("the model's original, which your edits change"), std::string::npos) << changes;

    EditOriginal = false;
    save = details(g, kSaveRow);
    changes = details(g, kSaveChangesRow);
    EditOriginal = true;
    EXPECT_NE(save.find("the replacement this car drives on"), std::string::npos) << save;
    EXPECT_EQ(save.find("\"Save changes only\""), std::string::npos) << "the edits are in the record saved: " << save;
    EXPECT_NE(changes.find("the replacement this car drives on"), std::string::npos) << changes;
    GetMenu() = Tessel::Menu();
}

}  // namespace
