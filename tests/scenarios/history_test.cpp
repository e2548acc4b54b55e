// Undo and Redo as the player uses them: every kind of step the plug-in takes on the vehicle's
// records, undone and redone with Ctrl+Z and Ctrl+Y or the main menu's rows, with Rebinder, over
// a held arrow key, across a respawn and with the menu key on Z. What each record held comes from
// the simulated game's memory, copied before the step.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "editor/field_tables.h"
#include "files/handling_library.h"
#include "sim/world/world.h"
#include "tests/editor/editor_game.h"
#include "tests/getset/tuned_car_file.h"

namespace {

using EditorTest::EditorGame;
using EditorTest::kCancel;
using EditorTest::kRight;
using EditorTest::kSelect;
using EditorTest::kSpace;

// Main menu rows in a vehicle, numbered from 1 as the menu does.
constexpr int kRespawnRow = 2, kLoadRow = 3, kRestoreRow = 4, kChangesRow = 7, kUndoRow = 8, kRedoRow = 9;
// The Windows virtual-key code of Ctrl. Letters such as 'Z' need no constant, since the code of a
// letter key is its uppercase character.
constexpr int kControl = 0x11;

// Every byte of a record the game keeps values in: the main record, its car record and the
// car record's advanced-data entries.
struct Snapshot {
    // These are copies, so a snapshot keeps its bytes when the game's memory changes afterwards.
    std::vector<std::uint8_t> main, car, advanced;
    // Compares the lengths as well as the bytes, so a changed number of advanced entries counts as
    // a difference. The car bytes include the pointer to the entries and their count, so undo has
    // to bring those back too, not just the values they lead to.
    bool operator==(const Snapshot&) const = default;
};

// Follows the record to its first sub-record, which is taken to be the car record, and from there
// to the advanced entries. The record must therefore have a sub-record at index 0.
Snapshot Take(const std::uint8_t* record) {
    const std::uint8_t* car = Sim::World::SubRecords(record).at(0);
    const auto* entries = Sim::GetPointer(car, 0x40);
    const std::size_t count = Sim::Get<std::uint16_t>(car, 0x48);
    // Each advanced entry is 0x18 bytes long, so a count of 3 copies 72 bytes.
    return {::Test::Bytes(record, 0x170), ::Test::Bytes(car, 0x50), ::Test::Bytes(entries, count * 0x18)};
}

float Mass(const std::uint8_t* record) { return Sim::Get<float>(record, Sim::Stored::Mass); }

// googletest builds a new fixture for each test, so every test starts with its own game and an
// empty history. The menu and EditOriginal live outside the fixture and are reset by the
// destructor.
class History : public ::testing::Test {
protected:
    // The game in g is constructed before this body runs. The body then puts one tuned file in the
    // library, which the tests that load or mark a file pick by its row.
    explicit History(bool withRebinder = false) : g("corsair", withRebinder) {
        const Sim::HandlingDef tuned = GetSet::TunedCar();
        ::Test::WriteFile(std::filesystem::path(HandlingLibraryFolder()) / "tuned.xml",
                          GetSet::FileFor(tuned, tuned.subs.at(0).car));
    }
    ~History() override {
        GetMenu() = Tessel::Menu();
        EditOriginal = true;
    }

    std::string Posted() { return g.LastPosted(); }
    // Leaves the edit menu open for the caller to highlight a row. A failed ASSERT_EQ returns from
    // this helper alone, not from the test that called it.
    void EditMenu() {
        g.MainMenu();
        g.Highlight(1);
        g.Tap(kSelect);
        ASSERT_EQ(g.Menu().currentMenu, "EditMenu");
        g.Frame();
    }
    void Choose(int row) { g.ChooseMainRow(row); }
    // Ctrl and the letter, in whatever menu is open.
    void Shortcut(char letter) {
        // Ctrl goes down a frame before the letter and comes up after it, so the letter is tapped
        // while Ctrl is already held.
        g.Session().PressKey(kControl, true);
        g.Frame();
        g.Tap(letter);
        g.Session().PressKey(kControl, false);
        g.Frames(2);
    }
    // `below` counts rows past the place MainOption gives for the field. The Rebinder tests pass
    // 1, because there the "Edit original?" row pushes the fields down by one.
    void StepField(const char* name, int below = 0) {
        EditMenu();
        g.Highlight(EditorGame::MainOption(name) + below);
        g.Step(kRight);
    }
    void Load() {
        Choose(kLoadRow);
        ASSERT_EQ(g.Menu().currentMenu, "LoadMenu");
        g.Highlight(2);  // tuned.xml, the only entry, below "Search"
        g.Tap(kSelect);
    }
    // Whether the main-menu row, highlighted, shows `line` (its detail line).
    bool RowShows(int row, const std::string& line) {
        // The row stays highlighted afterwards, so a test can tap select straight after this to
        // choose the row it has just checked.
        g.MainMenu();
        return EditorGame::Shows(g.Highlight(row), line);
    }

    EditorGame g;
};

// One kind of step: what comes before it, the step, and the name its notifications give it.
struct StepKind {
    // Also becomes the last part of the test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    // May be empty. What it changes happens before the first snapshot, so undoing the step must
    // return to this prepared state and not to the stock record.
    std::function<void(History&)> prepare;
    std::function<void(History&)> step;
    // Built from both snapshots because some names quote the old and the new value. An empty
    // result means that the exact wording is not checked.
    std::function<std::string(const Snapshot& before, const Snapshot& after)> label;
};

// Makes the fixture's protected helpers public, because the lambdas in the table below are not
// members. They receive a History& and cast it down, which is valid because only EachStep tests
// run them.
class EachStep : public History, public ::testing::WithParamInterface<StepKind> {
public:
    using History::Choose;
    using History::EditMenu;
    using History::Load;
    using History::StepField;
    EditorGame& Game() { return g; }
};

std::string NoLabel(const Snapshot&, const Snapshot&) { return ""; }

const StepKind kSteps[] = {
    {"EditStep", {}, [](History& h) { static_cast<EachStep&>(h).StepField("fMass"); },
     [](const Snapshot& b, const Snapshot& a) {
         return fmt::format("fMass {} -> {}", Mass(b.main.data()), Mass(a.main.data()));
     }},
    {"TypedValue", {},
     [](History& h) {
         auto& t = static_cast<EachStep&>(h);
         t.EditMenu();
         t.Game().Highlight(EditorGame::MainOption("fMass"));
         // The expected name spells out 1777 instead of reading it from the record, so the typed
         // number itself is checked.
         t.Game().Type("1777");
     },
     [](const Snapshot& b, const Snapshot&) { return fmt::format("fMass {} -> 1777", Mass(b.main.data())); }},
    {"FlagBit", {},
     [](History& h) {
         auto& t = static_cast<EachStep&>(h);
         t.EditMenu();
         t.Game().Highlight(EditorGame::MainOption("strModelFlags"));
         t.Game().Step(kSpace);
         t.Game().Frame();
     },
     [](const Snapshot& b, const Snapshot& a) {
         // The flags appear as uppercase hex without a prefix, so 0x2A reads 2A.
         return fmt::format("strModelFlags {:X} -> {:X}", Sim::Get<std::uint32_t>(b.main.data(), 0x124),
                            Sim::Get<std::uint32_t>(a.main.data(), 0x124));
     }},
    {"CarRecordField", {},
     [](History& h) {
         auto& t = static_cast<EachStep&>(h);
         t.EditMenu();
         t.Game().Enter("EditCCarHandlingDataMenu");
         t.Game().Highlight(2);  // below "Search"
         t.Game().Step(kRight);
     },
     NoLabel},
    {"AdvancedValue", {},
     [](History& h) {
         auto& t = static_cast<EachStep&>(h);
         t.EditMenu();
         t.Game().Enter("EditCCarHandlingDataMenu");
         // The row is counted from the field table, so it follows when fields are added. With 10
         // fields, "Search" is row 1, the fields are rows 2 to 11, and the flags, the count, [0]
         // Slot and [0] Index are rows 12 to 15, which puts [0] Value on row 16.
         const int fields = static_cast<int>(SubMenuOfType(VARN::HANDLING_TYPE_CAR)->fields.size());
         t.Game().Highlight(fields + 6);  // [0] Value, after "Search", the flags, the count, [0] Slot and [0] Index
         t.Game().Step(kRight);
     },
     NoLabel},
    {"Load", {}, [](History& h) { static_cast<EachStep&>(h).Load(); },
     [](const Snapshot&, const Snapshot&) { return "Applied " + GetSet::TunedCar().name; }},
    {"Restore", [](History& h) { static_cast<EachStep&>(h).Load(); },
     [](History& h) { static_cast<EachStep&>(h).Choose(kRestoreRow); },
     [](const Snapshot&, const Snapshot&) { return std::string("Restored original handling"); }},
    {"PutBack", [](History& h) { static_cast<EachStep&>(h).StepField("fMass"); },
     [](History& h) {
         auto& t = static_cast<EachStep&>(h);
         // The preparing edit of fMass is the only change at this point, so it is the first row of
         // the changes menu.
         t.Choose(kChangesRow);
         ASSERT_EQ(t.Game().Menu().currentMenu, "ChangesMenu");
         t.Game().Highlight(1);
         t.Game().Tap(kSelect);
     },
     [](const Snapshot&, const Snapshot&) { return std::string("Put back fMass"); }},
};

TEST_P(EachStep, UndoneLeavesEveryByteAsBeforeAndRedoneAsAfter) {
    const StepKind& kind = GetParam();
    if (kind.prepare) {
        kind.prepare(*this);
    }
    const Snapshot before = Take(g.Record());
    kind.step(*this);
    const Snapshot after = Take(g.Record());
    // Without this, a step that did nothing would let an undo that does nothing pass.
    ASSERT_FALSE(after == before) << "the step changed nothing";
    const std::string label = kind.label(before, after);

    // Drops the calls made by the step itself, so the single call expected below can only come
    // from the undo.
    g.World().CentreOfMassCalls().clear();
    Shortcut('Z');
    if (!label.empty()) {
        EXPECT_EQ(Posted(), "Undid: " + label);
    } else {
        EXPECT_TRUE(Posted().starts_with("Undid: ")) << Posted();
    }
    EXPECT_TRUE(Take(g.Record()) == before);
    ASSERT_EQ(g.World().CentreOfMassCalls().size(), 1u) << "the live vehicle learns the centre of mass";
    // The record was just shown to hold its old bytes, so this compares the vehicle's value with
    // the restored one.
    EXPECT_EQ(g.World().CentreOfMassCalls()[0].z, Sim::Get<float>(g.Record(), 0x28));

    Shortcut('Y');
    if (!label.empty()) {
        EXPECT_EQ(Posted(), "Redid: " + label);
    }
    EXPECT_TRUE(Take(g.Record()) == after);
    EXPECT_GT(g.Menu().menuLevel, 0) << "the keys never close the menu";
}

INSTANTIATE_TEST_SUITE_P(Kinds, EachStep, ::testing::ValuesIn(kSteps),
                         [](const ::testing::TestParamInfo<StepKind>& info) { return std::string(info.param.name); });

TEST_F(History, TheMainMenuRowsNameTheStepAndSayWhenThereIsNone) {
    EXPECT_TRUE(RowShows(kUndoRow, "Nothing to undo"));
    EXPECT_TRUE(RowShows(kRedoRow, "Nothing to redo"));
    Load();
    const std::string name = GetSet::TunedCar().name;
    EXPECT_TRUE(RowShows(kUndoRow, "Undo: Applied " + name));
    // Chooses the undo row, which RowShows left highlighted.
    g.Tap(kSelect);
    EXPECT_EQ(Posted(), "Undid: Applied " + name);
    EXPECT_TRUE(RowShows(kUndoRow, "Nothing to undo"));
    EXPECT_TRUE(RowShows(kRedoRow, "Redo: Applied " + name));
    g.Tap(kSelect);
    EXPECT_EQ(Posted(), "Redid: Applied " + name);
    // The one undone step has been redone by now, so a second redo finds nothing.
    Choose(kRedoRow);
    EXPECT_EQ(Posted(), "Nothing to redo");
}

TEST_F(History, AHeldArrowKeyIsOneStep) {
    const Snapshot before = Take(g.Record());
    EditMenu();
    g.Highlight(EditorGame::MainOption("fMass"));
    g.Session().PressKey(kRight, true);
    // Long enough for the held key to repeat. The check on the mass below proves that it did.
    g.Frames(90);
    g.Session().PressKey(kRight, false);
    g.Frames(2);
    const float mass = Mass(g.Record());
    ASSERT_GT(mass, Mass(before.main.data()) + 20.0f) << "the key repeated";
    // The name runs from the value before the key went down to the last one reached, with none of
    // the values between.
    EXPECT_TRUE(RowShows(kUndoRow, fmt::format("Undo: fMass {} -> {}", Mass(before.main.data()), mass)));
    Shortcut('Z');
    EXPECT_TRUE(Take(g.Record()) == before);
    // A second undo finds nothing, so the whole hold was stored as a single step.
    Shortcut('Z');
    EXPECT_EQ(Posted(), "Nothing to undo");
}

TEST_F(History, TheHighlightLeavingTheRowEndsTheStep) {
    const float mass = Mass(g.Record());
    StepField("fMass");
    const Snapshot first = Take(g.Record());
    // Moves off the row and back without changing another value. That alone must keep the next
    // step on fMass from joining the first.
    g.Highlight(EditorGame::MainOption("fBrakeForce"));
    g.Highlight(EditorGame::MainOption("fMass"));
    g.Step(kRight);
    ASSERT_FALSE(Take(g.Record()) == first);
    Shortcut('Z');
    EXPECT_TRUE(Take(g.Record()) == first) << "the second step alone";
    Shortcut('Z');
    EXPECT_EQ(Mass(g.Record()), mass);
}

TEST_F(History, TwoFieldsSteppedInTurnAreStepsOfTheirOwn) {
    const float mass = Mass(g.Record());
    StepField("fMass");
    const Snapshot oneStep = Take(g.Record());
    StepField("fBrakeForce");
    StepField("fMass");
    Shortcut('Z');
    // The two undos take back the second fMass step and then fBrakeForce, which leaves the first
    // fMass step in place. Had the two fMass steps been joined, this state could not be reached.
    Shortcut('Z');
    EXPECT_TRUE(Take(g.Record()) == oneStep);
    Shortcut('Z');
    EXPECT_EQ(Mass(g.Record()), mass);
}

TEST_F(History, AMarksApplyOverTwoEditsSaysSoAndUndoBringsThemBack) {
    StepField("fMass");
    StepField("fBrakeForce");
    const Snapshot edited = Take(g.Record());
    Choose(kLoadRow);
    g.Highlight(2);
    // Space on the file's row marks it for automatic use, and the mark applies it at once over the
    // two edits.
    g.Session().PressKey(kSpace, true);
    g.Frames(3);
    g.Session().PressKey(kSpace, false);
    g.Frames(2);
    const std::string name = GetSet::TunedCar().name;
    EXPECT_TRUE(Posted().ends_with("Applied " + name + " handling (automatic) (Undo puts back your 2 changes)"))
        << Posted();
    ASSERT_FALSE(Take(g.Record()) == edited);
    // One undo takes back the whole apply, and both edits return together.
    Shortcut('Z');
    EXPECT_EQ(Posted(), "Undid: Applied " + name + " (automatic)");
    EXPECT_TRUE(Take(g.Record()) == edited);
}

TEST_F(History, OutlivesARespawnOfTheSameModel) {
    const Snapshot before = Take(g.Record());
    StepField("fMass");
    const Snapshot first = Take(g.Record());
    StepField("fBrakeForce");
    // Kept to prove that the respawn gave the player a different vehicle, without which the test
    // would show nothing.
    const std::int32_t old = g.Vehicle();
    Choose(kRespawnRow);
    g.Frames(5);
    ASSERT_NE(g.Vehicle(), old);
    g.World().CentreOfMassCalls().clear();
    Shortcut('Z');
    // Only the fBrakeForce step is undone here. The fMass step made before the respawn is still
    // there for the next undo.
    EXPECT_TRUE(Take(g.Record()) == first);
    ASSERT_EQ(g.World().CentreOfMassCalls().size(), 1u);
    EXPECT_EQ(g.World().CentreOfMassCalls()[0].vehicle, g.Vehicle()) << "the vehicle the player sits in now";
    Shortcut('Z');
    EXPECT_TRUE(Take(g.Record()) == before);
}

TEST_F(History, OnFootThereIsNothingToTakeBackAndTheCarLeftKeepsItsEdit) {
    StepField("fMass");
    // The address is taken while the player is still in the car, so its record can be read after
    // they have left it.
    std::uint8_t* car = g.Record();
    const Snapshot edited = Take(car);
    g.World().PutPlayerIn(0);
    g.Frame();
    Shortcut('Z');
    EXPECT_EQ(Posted(), "Only available while in a vehicle.");
    EXPECT_TRUE(Take(car) == edited);
}

TEST_F(History, ANewStepAfterUndoLeavesNothingToRedo) {
    StepField("fMass");
    Shortcut('Z');
    // A new step discards what could be redone, so the undone fMass step cannot come back on top
    // of this one.
    StepField("fBrakeForce");
    Shortcut('Y');
    EXPECT_EQ(Posted(), "Nothing to redo");
}

TEST_F(History, WithTheMenuKeyOnZCtrlZUndoesAndNeverTogglesTheMenu) {
    // Read when the menu opens: the stock key opens it this once, Z from then on.
    for (const auto& folder : {g.game.ModuleDataFolder(), g.game.LocalDataFolder()}) {
        ::Test::WriteFile(folder / "settings_menu.ini", "[MENU]\nMenuKey = Z\n");
    }
    g.Tap(EditorTest::kMenuKey);
    g.Frames(20);
    g.Tap('Z');
    ASSERT_EQ(g.Menu().menuLevel, 0) << "Z alone closes the menu";
    g.Frames(20);
    g.Tap('Z');
    ASSERT_GT(g.Menu().menuLevel, 0) << "Z alone opens the menu";
    EditMenu();
    g.Highlight(EditorGame::MainOption("fMass"));
    const Snapshot before = Take(g.Record());
    g.Step(kRight);
    Shortcut('Z');
    EXPECT_TRUE(Take(g.Record()) == before);
    EXPECT_EQ(g.Menu().currentMenu, "EditMenu") << "the menu stays open";
    // Waits before looking again, so a menu toggle that came late would show as well.
    g.Frames(20);
    EXPECT_EQ(g.Menu().currentMenu, "EditMenu");

    // Closed, Ctrl+Z neither opens the menu nor takes a step.
    g.Frames(20);
    g.Tap('Z');
    ASSERT_EQ(g.Menu().menuLevel, 0) << "Z alone closes it";
    Shortcut('Z');
    g.Frames(20);
    EXPECT_EQ(g.Menu().menuLevel, 0);
    EXPECT_TRUE(Take(g.Record()) == before);
}

class HistoryWithRebinder : public History {
protected:
    // Starts the same game with Rebinder present, which the other tests leave out.
    HistoryWithRebinder() : History(true) {}
};

// Under Rebinder a step can write the record the car drives on, the original, or both; undone,
// both are word for word as before it, redone as after it.
TEST_F(HistoryWithRebinder, EachStepIsUndoneAndRedoneInBothRecords) {
    std::uint8_t* original = g.World().ModelHandling("corsair");
    std::uint8_t* replacement = g.World().ReplaceHandling(g.Vehicle());
    // From here on g.Record() means the replacement, so the original has to be read through its
    // own pointer.
    ASSERT_EQ(g.Record(), replacement);
    struct Case {
        const char* name;
        std::function<void()> step;
    };
    // The cases run in order on one game, and each ends with its step redone. The last one
    // therefore has the load and both edits to restore.
    const Case cases[] = {
        {"load", [&] { Load(); }},
        {"original edited", [&] { StepField("fMass", 1); }},  // below "Edit original?"
        {"replacement edited",
         [&] {
             // Switched off for the step alone and on again before Ctrl+Z, so undo has to return
             // to the record the step wrote, whatever the setting says by then.
             EditOriginal = false;
             StepField("fMass", 1);
             EditOriginal = true;
         }},
        {"restore of both", [&] { Choose(kRestoreRow); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Snapshot originalBefore = Take(original), replacementBefore = Take(replacement);
        c.step();
        const Snapshot originalAfter = Take(original), replacementAfter = Take(replacement);
        // Fails only if neither record changed, since a step may write just one of them.
        ASSERT_FALSE(originalAfter == originalBefore && replacementAfter == replacementBefore);
        Shortcut('Z');
        EXPECT_TRUE(Posted().starts_with("Undid: ")) << Posted();
        // Both records are compared even when the step wrote only one, so an undo that spills into
        // the other is caught.
        EXPECT_TRUE(Take(original) == originalBefore);
        EXPECT_TRUE(Take(replacement) == replacementBefore);
        Shortcut('Y');
        EXPECT_TRUE(Take(original) == originalAfter);
        EXPECT_TRUE(Take(replacement) == replacementAfter);
    }
}

}  // namespace
