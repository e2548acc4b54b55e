// What a hostile text can cost a frame: flag names, notes, extras and handling-file descriptions
// as long as the files' caps let them be. A frame's work is counted in the game's own terms,
// width queries and draw calls, against a ceiling far below what measuring such texts every
// frame would need (thousands of queries).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editor/field_tables.h"
#include "mainmenu/load_menu.h"
#include "mainmenu/main_menu.h"
#include "info/flags.h"
#include "info/notes.h"
#include "script/data_folder.h"
#include "tests/editor/editor_game.h"
#include "tests/support/handling_xml.h"
#include "tests/support/filler_words.h"

namespace {

using EditorTest::EditorGame;

constexpr std::uint64_t kEndTextWidthQuery = 0x85F061DA64ED2F67;
// A steady frame of the edit menu measures its ten visible rows and their values; the flags
// table and the panels, once fitted, add nothing.
constexpr std::uint64_t kMostWidthQueries = 60;
// The menu, its footer and details, the side panel's lines that fit the screen, the 32 cells.
constexpr std::size_t kMostDraws = 300;

struct HostileText {
    const char* name;
    // Puts the text where the menu will show it and highlights its row.
    std::function<void(EditorGame&)> setUp;
};

void PrintTo(const HostileText& c, std::ostream* os) { *os << c.name; }

void LongFlagNames(EditorGame& g, std::size_t length) {
    Flags::SFlagsInfo info = Flags::ActiveInfo();
    ASSERT_EQ(info.ModelFlags.size(), 32u);
    for (Flags::SFlag& flag : info.ModelFlags) {
        flag.Name = "MF_" + std::string(length, 'W');
        flag.Description = ::Test::FillerWords(length);
    }
    Flags::SetActiveInfo(info);
    g.OpenEditMenu();
    g.Highlight(EditorGame::MainOption("strModelFlags"));
}

void MassNote(EditorGame& g, Notes::SNote note) {
    Notes::SNotesInfo info = Notes::ActiveInfo();
    info.Notes["fMass"] = std::move(note);
    Notes::SetActiveInfo(info);
    g.OpenEditMenu();
    g.Highlight(EditorGame::MainOption("fMass"));
}

const HostileText kCases[] = {
    {"FlagNamesOf1000Characters", [](EditorGame& g) { LongFlagNames(g, 1000); }},
    {"FlagNamesOf3000Characters", [](EditorGame& g) { LongFlagNames(g, 3000); }},
    {"NoteOf100KB", [](EditorGame& g) { MassNote(g, {::Test::FillerWords(100 * 1024), {}}); }},
    {"NoteOf2MiB", [](EditorGame& g) { MassNote(g, {::Test::FillerWords(2 * 1024 * 1024 - 4096), {}}); }},
    {"NoteWith600Extras", [](EditorGame& g) { MassNote(g, {"mass", std::vector<std::string>(600, ::Test::FillerWords(200))}); }},
    {"NoteWithOneWordOf100KB", [](EditorGame& g) { MassNote(g, {std::string(100 * 1024, 'x'), {::Test::FillerWords(100 * 1024)}}); }},
};

class FrameCost : public ::testing::TestWithParam<HostileText> {
protected:
    void TearDown() override {
        Flags::SetActiveInfo({});
        Notes::SetActiveInfo({});
    }
};

TEST_P(FrameCost, ASteadyFrameWithAHugeTextStaysUnderTheCeiling) {
    EditorGame g;
    GetParam().setUp(g);
    g.Frame();  // the text is wrapped or fitted once
    const std::uint64_t before = g.Session().Natives().CallCount(kEndTextWidthQuery);
    const Sim::FrameRecord& steady = g.Frame();
    const std::uint64_t queries = g.Session().Natives().CallCount(kEndTextWidthQuery) - before;
    EXPECT_LE(queries, kMostWidthQueries);
    EXPECT_LE(steady.draws.size(), kMostDraws);
    // Whatever is drawn stays on the screen, and a text cut short says so.
    bool dots = false;
    for (const Sim::TextDraw* text : steady.Texts()) {
        EXPECT_LT(text->y, 1.0f) << text->text.substr(0, 40);
        EXPECT_LE(text->text.size(), Tessel::kMostShownTextBytes + 3);
        dots = dots || text->text.ends_with("...");
    }
    EXPECT_TRUE(dots);
}

INSTANTIATE_TEST_SUITE_P(HostileTexts, FrameCost, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The load menu's side panel shows a handling file's description: one of nearly a megabyte
// (under the file's cap) costs a steady frame no more than a short one.
TEST(FrameCostInTheLoadMenu, AMegabyteDescriptionCostsNoMoreThanAShortOne) {
    struct Cost {
        std::uint64_t queries = 0;
        std::size_t draws = 0;
        bool shown = false;
    };
    auto costWith = [](const std::string& description) {
        EditorGame g;
        ::Test::WriteFile(std::filesystem::path(GetDataFolder()) / "HandlingFiles" / "described.xml",
                          ::Test::HandlingXml("DESCRIBED") + "<VARN>\n  <description>" + description +
                              "</description>\n</VARN>\n");
        // Opened directly: the keys' timing would carry over to the next game of this process.
        g.Menu().OpenMenu();
        g.Frame();
        g.Enter(kLoadMenuName);
        g.Highlight(2);  // the file, below "Search"
        g.Frame();
        const std::uint64_t before = g.Session().Natives().CallCount(kEndTextWidthQuery);
        const Sim::FrameRecord& steady = g.Frame();
        Cost cost;
        cost.queries = g.Session().Natives().CallCount(kEndTextWidthQuery) - before;
        cost.draws = steady.draws.size();
        cost.shown = EditorGame::Shows(steady, "Description: lorem ipsum dolor sit amet");
        return cost;
    };
    const Cost small = costWith(::Test::FillerWords(200));
    const Cost large = costWith(::Test::FillerWords(1000 * 1000));
    EXPECT_TRUE(small.shown);
    EXPECT_TRUE(large.shown);
    EXPECT_LE(large.queries, small.queries);
    // The short one fits whole; the long one fills the screen's height and no more.
    EXPECT_LE(large.draws, kMostDraws);
}

}  // namespace
