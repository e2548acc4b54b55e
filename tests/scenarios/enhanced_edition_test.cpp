// The game's Enhanced edition, whose hook reports version numbers above 1000: the plug-in says
// so, scans nothing and leaves the game's memory alone, while the menus and the file library
// still work. The simulated game builds that edition's code image with every pattern of the
// newest build in it, so a plug-in that scanned anyway would find them and write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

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

// Main menu rows in a vehicle, numbered from 1 as the menu does.
constexpr int kLoadRow = 3, kRestoreRow = 4, kSaveRow = 5, kSaveChangesRow = 6;
constexpr int kMarkKey = 0x20;  // Space
constexpr const char* kUnavailable = "Not available in the game's Enhanced edition.";

constexpr const char* kNotice = "Varnwright does not support the game's Enhanced edition yet; nothing was changed";

// Every byte the game keeps the vehicle's values in: the main record, its car record and the
// car record's advanced-data entries.
std::vector<std::uint8_t> Bytes(const std::uint8_t* record) {
    const std::uint8_t* car = Sim::World::SubRecords(record).at(0);
    const auto* entries = Sim::Get<const std::uint8_t*>(car, 0x40);
    const std::size_t count = Sim::Get<std::uint16_t>(car, 0x48);
    std::vector<std::uint8_t> bytes = ::Test::Bytes(record, 0x170);
    for (const auto& part : {::Test::Bytes(car, 0x50), ::Test::Bytes(entries, count * 0x18)}) {
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

std::size_t TimesPosted(EditorGame& g, const std::string& text) {
    const auto& posted = g.Session().Ui().feed.Posted();
    return static_cast<std::size_t>(
        std::count_if(posted.begin(), posted.end(), [&](const auto& p) { return p.text.find(text) != std::string::npos; }));
}

struct EditionCase {
    int version;
    bool enhanced;
};

class Edition : public ::testing::TestWithParam<EditionCase> {};

TEST_P(Edition, SteppingAValueWritesOnlyInTheEditionsThePluginWasMadeFor) {
    ::Test::GameSetup setup;
    setup.gameVersion = GetParam().version;
    EditorGame g("corsair", false, setup);
    const std::vector<std::uint8_t> before = Bytes(g.Record());

    g.OpenEditMenu();
    g.Highlight(EditorGame::MainOption("fMass", 2));
    g.Step(kRight);
    g.Step(kRight);

    EXPECT_EQ(Bytes(g.Record()) == before, GetParam().enhanced);
    EXPECT_EQ(TimesPosted(g, kNotice), GetParam().enhanced ? 1u : 0u);
    // The player sits in the car: the menu says why it shows nothing (its detail line, wrapped),
    // not that they should get in.
    bool toldWhy = false, toldToGetIn = false;
    for (const Sim::TextDraw* text : g.Session().LastRecord().Texts()) {
        toldWhy = toldWhy || text->text.find("Not available in the game's Enhanced") != std::string::npos;
        toldToGetIn = toldToGetIn || text->text.find("Only available while in a vehicle.") != std::string::npos;
    }
    EXPECT_EQ(toldWhy, GetParam().enhanced);
    EXPECT_FALSE(toldToGetIn);
    const std::vector<std::string> log = ::Test::ReadLines(Logger::File());
    EXPECT_EQ(::Test::LinesWith(log, "Game version " + std::to_string(GetParam().version) + " (the Enhanced edition)").size(),
              GetParam().enhanced ? 1u : 0u);
    // The scan logs every offset it reads out of the game's code.
    EXPECT_EQ(::Test::LinesWith(log, "Handling Offset: 0x").empty(), GetParam().enhanced);
}

INSTANTIATE_TEST_SUITE_P(Versions, Edition,
                         ::testing::Values(EditionCase{102, false}, EditionCase{1000, false},
                                           EditionCase{1001, true}, EditionCase{1013, true}),
                         [](const auto& info) { return std::to_string(info.param.version); });

TEST(EnhancedEdition, ThePlayerIsToldAtTheFirstOpeningOnlyAndAFileFromTheLibraryChangesNothing) {
    ::Test::GameSetup setup;
    setup.gameVersion = 1013;
    EditorGame g("corsair", false, setup);
    const std::vector<std::uint8_t> before = Bytes(g.Record());
    const Sim::HandlingDef tuned = GetSet::TunedCar();
    ::Test::WriteFile(std::filesystem::path(HandlingLibraryFolder()) / "tuned.xml",
                      GetSet::FileFor(tuned, tuned.subs.at(0).car));
    EXPECT_EQ(TimesPosted(g, kNotice), 0u);

    g.Tap(kMenuKey);
    g.Frames(3);
    ASSERT_EQ(g.Menu().currentMenu, "mainmenu");
    EXPECT_EQ(TimesPosted(g, kNotice), 1u);
    g.Tap(kCancel);
    g.Frames(3);
    ASSERT_EQ(g.Menu().menuLevel, 0);
    g.Tap(kMenuKey);
    g.Frames(3);
    EXPECT_EQ(TimesPosted(g, kNotice), 1u);

    // The library reads the file as in any edition, and lists it.
    EXPECT_FALSE(::Test::LinesWith(::Test::ReadLines(Logger::File()), "Finished parsing [tuned.xml]").empty());
    g.Highlight(kLoadRow);
    g.Tap(kSelect);
    ASSERT_EQ(g.Menu().currentMenu, "LoadMenu");
    g.Highlight(2);  // the first entry, below "Search"
    g.Tap(kSelect);
    g.Frames(3);
    EXPECT_EQ(Bytes(g.Record()), before);
    EXPECT_EQ(g.LastPosted(), kUnavailable) << "applying says why nothing happened";
    const std::size_t beforeMark = g.Session().Ui().feed.Posted().size();
    g.Tap(kMarkKey);
    g.Frames(3);
    EXPECT_EQ(g.Session().Ui().feed.Posted().size(), beforeMark + 1);
    EXPECT_EQ(g.LastPosted(), kUnavailable) << "so does marking";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(HandlingLibraryFolder()).parent_path() / "autoload.json"));

    // Restore, Save and "Save changes only" too, and no keyboard opens.
    g.Tap(kCancel);
    g.Frames(3);
    ASSERT_EQ(g.Menu().currentMenu, "mainmenu");
    for (const int row : {kRestoreRow, kSaveRow, kSaveChangesRow}) {
        SCOPED_TRACE(row);
        const std::size_t posted = g.Session().Ui().feed.Posted().size();
        g.Highlight(row);
        g.Tap(kSelect);
        g.Frames(3);
        EXPECT_EQ(g.Session().Ui().feed.Posted().size(), posted + 1);
        EXPECT_EQ(g.LastPosted(), kUnavailable);
    }
    EXPECT_TRUE(g.Session().Ui().keyboard.Openings().empty());
    EXPECT_EQ(Bytes(g.Record()), before);
}

}  // namespace
