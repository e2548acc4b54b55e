// "Restore original handling" as the player uses it: after edits of every kind (field options,
// the flags editor, the sub-handling menu and its advanced data), after a loaded file, with
// nothing changed, twice, after a respawn, from a second vehicle of the model and with Rebinder.
// What "original" means is what the simulated game built, read from its memory before the
// plug-in first touched the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/field_tables.h"
#include "files/handling_library.h"
#include "sim/world/world.h"
#include "tests/editor/editor_game.h"
#include "tests/getset/tuned_car_file.h"

namespace {

using EditorTest::EditorGame;
using EditorTest::kCancel;
using EditorTest::kMenuKey;
using EditorTest::kRight;
using EditorTest::kSelect;
using EditorTest::kSpace;

// Main menu rows in a vehicle, numbered from 1 as the menu does.
constexpr int kRespawnRow = 2, kLoadRow = 3, kRestoreRow = 4;

// Every byte of a record the game keeps values in: the main record, its car record and the
// car record's advanced-data entries.
struct Snapshot {
    std::vector<std::uint8_t> main, car, advanced;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const std::uint8_t* record) {
    const std::uint8_t* car = Sim::World::SubRecords(record).at(0);
    const auto* entries = Sim::Get<const std::uint8_t*>(car, 0x40);
    const std::size_t count = Sim::Get<std::uint16_t>(car, 0x48);
    return {::Test::Bytes(record, 0x170), ::Test::Bytes(car, 0x50), ::Test::Bytes(entries, count * 0x18)};
}

class Restore : public ::testing::Test {
protected:
    explicit Restore(bool withRebinder = false) : g("corsair", withRebinder) {}
    // The menu and the Rebinder choice outlive a game, as in a process that runs many: the tests
    // after this one find them as a fresh process has them.
    ~Restore() override {
        GetMenu() = Tessel::Menu();
        EditOriginal = true;
    }

    std::string Posted() { return g.LastPosted(); }
    void MainMenu() { g.MainMenu(); }
    void EditMenu() {
        MainMenu();
        g.Highlight(1);
        g.Tap(kSelect);
        ASSERT_EQ(g.Menu().currentMenu, "EditMenu");
        g.Frame();
    }
    void Choose(int row) { g.ChooseMainRow(row); }
    // A value stepped with right, a flag bit toggled with space, a car record field and an
    // advanced-data value stepped: each kind of edit the menus make.
    void EditEveryKind() {
        EditMenu();
        g.Highlight(EditorGame::MainOption("fMass"));
        g.Step(kRight);
        g.Highlight(EditorGame::MainOption("fSteeringLock"));
        g.Step(kRight);
        g.Highlight(EditorGame::MainOption("strModelFlags"));
        g.Step(kSpace);
        g.Frame();
        g.Enter("EditCCarHandlingDataMenu");
        const int fields = static_cast<int>(SubMenuOfType(VARN::HANDLING_TYPE_CAR)->fields.size());
        g.Highlight(2);  // below "Search"
        g.Step(kRight);
        g.Highlight(fields + 6);  // [0] Value, after the flags, the count, [0] Slot and [0] Index
        g.Step(kRight);
    }

    EditorGame g;
};

TEST_F(Restore, EditsOfEveryKindAreUndoneInTheMainCarAndAdvancedRecords) {
    const Snapshot original = Take(g.Record());
    EditEveryKind();
    const Snapshot edited = Take(g.Record());
    ASSERT_NE(edited.main, original.main);
    ASSERT_NE(edited.car, original.car);
    ASSERT_NE(edited.advanced, original.advanced);

    g.World().CentreOfMassCalls().clear();
    Choose(kRestoreRow);
    EXPECT_EQ(Posted(), "Restored original handling of Corsair GT");
    EXPECT_TRUE(Take(g.Record()) == original);
    ASSERT_EQ(g.World().CentreOfMassCalls().size(), 1u) << "the live vehicle learns the old centre of mass";
    EXPECT_EQ(g.World().CentreOfMassCalls()[0].vehicle, g.Vehicle());
    EXPECT_EQ(g.World().CentreOfMassCalls()[0].z, Sim::Get<float>(g.Record(), 0x28));
}

TEST_F(Restore, ALoadedFileIsUndoneMainAndSubHandlingAlike) {
    const Snapshot original = Take(g.Record());
    const Sim::HandlingDef tuned = GetSet::TunedCar();
    ::Test::WriteFile(std::filesystem::path(HandlingLibraryFolder()) / "tuned.xml",
                      GetSet::FileFor(tuned, tuned.subs.at(0).car));
    Choose(kLoadRow);
    ASSERT_EQ(g.Menu().currentMenu, "LoadMenu");
    g.Highlight(2);  // the first entry, below "Search"
    g.Tap(kSelect);
    ASSERT_EQ(Posted(), "Applied " + tuned.name + " handling");
    const Snapshot loaded = Take(g.Record());
    ASSERT_NE(loaded.main, original.main);
    ASSERT_NE(loaded.car, original.car);
    ASSERT_NE(loaded.advanced, original.advanced);

    Choose(kRestoreRow);
    EXPECT_EQ(Posted(), "Restored original handling of Corsair GT");
    EXPECT_TRUE(Take(g.Record()) == original);
}

TEST_F(Restore, WithNothingChangedItSaysSoAndWritesNothing) {
    const Snapshot original = Take(g.Record());
    // Looking is not changing: the edit menu opened and left, a value stepped back and forth.
    EditMenu();
    g.Highlight(EditorGame::MainOption("fBrakeForce"));
    g.Step(kRight);
    g.Step(EditorTest::kLeft);
    g.World().CentreOfMassCalls().clear();
    Choose(kRestoreRow);
    EXPECT_EQ(Posted(), "Nothing to restore: Corsair GT is as the game loaded it");
    EXPECT_TRUE(Take(g.Record()) == original);
    EXPECT_TRUE(g.World().CentreOfMassCalls().empty());

    // A model the plug-in never touched at all.
    g.World().PutPlayerIn(g.World().VehicleOfModel("kestrel"));
    g.Frame();
    Choose(kRestoreRow);
    EXPECT_EQ(Posted(), "Nothing to restore: Kestrel 600 is as the game loaded it");
}

TEST_F(Restore, TwiceIsHarmlessAndAnEditAfterARestoreIsRestorableAgain) {
    const Snapshot original = Take(g.Record());
    EditEveryKind();
    Choose(kRestoreRow);
    ASSERT_TRUE(Take(g.Record()) == original);
    Choose(kRestoreRow);
    EXPECT_EQ(Posted(), "Nothing to restore: Corsair GT is as the game loaded it");
    EXPECT_TRUE(Take(g.Record()) == original);

    EditEveryKind();
    ASSERT_FALSE(Take(g.Record()) == original);
    Choose(kRestoreRow);
    EXPECT_EQ(Posted(), "Restored original handling of Corsair GT");
    EXPECT_TRUE(Take(g.Record()) == original);
}

TEST_F(Restore, AfterARespawnTheNewVehicleOfTheModelGetsItBack) {
    const Snapshot original = Take(g.Record());
    const std::int32_t before = g.Vehicle();
    EditEveryKind();
    Choose(kRespawnRow);
    g.Frames(5);
    ASSERT_NE(g.Vehicle(), before);
    ASSERT_FALSE(Take(g.Record()) == original) << "the model's record keeps the edits";

    g.World().CentreOfMassCalls().clear();
    Choose(kRestoreRow);
    EXPECT_EQ(Posted(), "Restored original handling of Corsair GT");
    EXPECT_TRUE(Take(g.Record()) == original);
    ASSERT_EQ(g.World().CentreOfMassCalls().size(), 1u);
    EXPECT_EQ(g.World().CentreOfMassCalls()[0].vehicle, g.Vehicle());
}

TEST_F(Restore, TwoVehiclesOfOneModelShareTheRecordAndItsOriginal) {
    const Snapshot original = Take(g.Record());
    EditEveryKind();
    const std::int32_t second = g.World().Spawn("corsair");
    ASSERT_NE(second, 0);
    g.World().PutPlayerIn(second);
    g.Frame();
    ASSERT_EQ(g.Record(), g.World().ModelHandling("corsair"));
    Choose(kRestoreRow);
    EXPECT_EQ(Posted(), "Restored original handling of Corsair GT");
    EXPECT_TRUE(Take(g.World().ModelHandling("corsair")) == original);
}

class RestoreWithRebinder : public Restore {
protected:
    RestoreWithRebinder() : Restore(true) {}
};

// The sibling's vehicle drives on its replacement; the load menu and marks write that record, the
// edit menu the original while "Edit original?" is on. Whatever was written, restore leaves both
// records word for word as the game built them, and says "Nothing to restore" only then.
TEST_F(RestoreWithRebinder, LoadEditAndMarkAreUndoneInBothRecords) {
    std::uint8_t* original = g.World().ModelHandling("corsair");
    std::uint8_t* replacement = g.World().ReplaceHandling(g.Vehicle());
    ASSERT_EQ(g.Record(), replacement);
    const Snapshot originalBefore = Take(original);
    const Snapshot replacementBefore = Take(replacement);
    const auto restoredBoth = [&](const char* when) {
        SCOPED_TRACE(when);
        Choose(kRestoreRow);
        EXPECT_EQ(Posted(), "Restored original handling of Corsair GT");
        EXPECT_TRUE(Take(original) == originalBefore);
        EXPECT_TRUE(Take(replacement) == replacementBefore);
        Choose(kRestoreRow);
        EXPECT_EQ(Posted(), "Nothing to restore: Corsair GT is as the game loaded it");
        EXPECT_TRUE(Take(replacement) == replacementBefore);
    };
    Sim::HandlingDef tuned = GetSet::TunedCar();
    ::Test::WriteFile(std::filesystem::path(HandlingLibraryFolder()) / "tuned.xml",
                      GetSet::FileFor(tuned, tuned.subs.at(0).car));
    tuned.mass = 1999.0f;
    ::Test::WriteFile(std::filesystem::path(HandlingLibraryFolder()) / "tuned_heavy.xml",
                      GetSet::FileFor(tuned, tuned.subs.at(0).car));

    // A loaded file alone: the car drives on it, the original's own main record is untouched.
    Choose(kLoadRow);
    ASSERT_EQ(g.Menu().currentMenu, "LoadMenu");
    g.Highlight(2);  // tuned.xml, the first entry below "Search"
    g.Tap(kSelect);
    ASSERT_FALSE(Take(replacement) == replacementBefore);
    ASSERT_EQ(::Test::Bytes(original, 0x170), originalBefore.main);
    restoredBoth("loaded");

    // Loaded, then the original edited.
    Choose(kLoadRow);
    g.Highlight(2);
    g.Tap(kSelect);
    EditMenu();
    g.Highlight(EditorGame::MainOption("fMass") + 1);  // below "Edit original?"
    g.Step(kRight);
    ASSERT_NE(::Test::Bytes(original, 0x170), originalBefore.main);
    ASSERT_FALSE(Take(replacement) == replacementBefore);
    restoredBoth("loaded and the original edited");

    // The replacement edited.
    EditOriginal = false;
    EditMenu();
    g.Highlight(EditorGame::MainOption("fMass") + 1);
    g.Step(kRight);
    ASSERT_FALSE(Take(replacement) == replacementBefore);
    restoredBoth("the replacement edited");
    EditOriginal = true;

    // A mark's automatic apply.
    Choose(kLoadRow);
    g.Highlight(3);  // tuned_heavy.xml
    g.Session().PressKey(kSpace, true);
    g.Frames(3);
    g.Session().PressKey(kSpace, false);
    g.Frames(2);
    ASSERT_EQ(Sim::Get<float>(replacement, Sim::Stored::Mass), 1999.0f) << "the mark was applied to the car's own record";
    restoredBoth("marked");
}

// After a respawn the new car drives on the model's record, which nothing wrote itself; the file
// loaded onto the replacement changed the car record the two share, and Restore puts it back.
TEST_F(RestoreWithRebinder, AfterARespawnTheSharedSubRecordsAreRestoredToo) {
    std::uint8_t* original = g.World().ModelHandling("corsair");
    g.World().ReplaceHandling(g.Vehicle());
    const Snapshot originalBefore = Take(original);
    const Sim::HandlingDef tuned = GetSet::TunedCar();
    ::Test::WriteFile(std::filesystem::path(HandlingLibraryFolder()) / "tuned.xml",
                      GetSet::FileFor(tuned, tuned.subs.at(0).car));
    Choose(kLoadRow);
    g.Highlight(2);
    g.Tap(kSelect);
    ASSERT_EQ(::Test::Bytes(original, 0x170), originalBefore.main) << "the file went into the replacement";
    ASSERT_FALSE(Take(original) == originalBefore) << "and into the car record the two share";

    const std::int32_t before = g.Vehicle();
    Choose(kRespawnRow);
    g.Frames(5);
    ASSERT_NE(g.Vehicle(), before);
    ASSERT_EQ(g.Record(), original) << "the new car drives on the model's record";
    Choose(kRestoreRow);
    EXPECT_EQ(Posted(), "Restored original handling of Corsair GT");
    EXPECT_TRUE(Take(original) == originalBefore);
    Choose(kRestoreRow);
    EXPECT_EQ(Posted(), "Nothing to restore: Corsair GT is as the game loaded it");
}

}  // namespace
