// The flags editor on each of the four flag words, played with the keys, the controller and the
// on-screen keyboard through the whole plug-in: the cursor, the bit table with the names from
// flags.json, toggles and typed hexadecimal words, and what happens without descriptions.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "editor/field_tables.h"
#include "prompt/value_entry.h"
#include "info/flags.h"
#include "sim/screen/fonts.h"
#include "sim/screen/renderer.h"
#include "tests/editor/editor_game.h"

namespace {

using namespace EditorTest;

constexpr int kToggleControl = 206;

// The shipped flags.json, read here on its own.
const Flags::SFlagsInfo& Shipped() {
    // Parsed once, on the first call, and kept for the whole process. The word table hands out
    // references into it, so it must not become a temporary.
    static const Flags::SFlagsInfo info =
        Flags::Parse(::Test::ReadFile(std::filesystem::path(VARN_BIN_DIR) / "data" / "flags.json"));
    return info;
}

// One flag word and the way to it. The descriptions are a function rather than a reference, so
// flags.json is read when a test asks for it and not while the statics are being initialised.
struct Word {
    const char* name;
    const char* menu;  // where its option is: the edit menu or the car's menu
    int option;
    std::size_t offset;  // in the main record, or in the car record
    const std::vector<Flags::SFlag>& (*descriptions)();
};

// The order matters: a word's index here is also its index in FlagCursors. The last option number
// is written out because MainOption searches only the main fields.
const Word kWords[] = {
    {"strModelFlags", "EditMenu", EditorGame::MainOption("strModelFlags"), 0x124, []() -> const auto& { return Shipped().ModelFlags; }},
    {"strHandlingFlags", "EditMenu", EditorGame::MainOption("strHandlingFlags"), 0x128,
     []() -> const auto& { return Shipped().HandlingFlags; }},
    {"strDamageFlags", "EditMenu", EditorGame::MainOption("strDamageFlags"), 0x12C, []() -> const auto& { return Shipped().DamageFlags; }},
    {"strAdvancedFlags", "EditCCarHandlingDataMenu", 13, 0x3C, []() -> const auto& { return Shipped().AdvancedFlags; }},
};

struct FlagsGame : EditorGame {
    // Returns a pointer into the game's live record, so a test sees each store at once and can
    // also set the word itself.
    std::uint32_t* OpenAt(const Word& w) {
        OpenEditMenu();
        std::uint8_t* record = Record();
        if (std::string(w.menu) != "EditMenu") {
            Enter(w.menu);
            // The car menu's word lies in the first sub-record, so the offset counts from there
            // instead of from the main record.
            record = Sim::World::SubRecords(Record())[0];
        }
        Highlight(w.option);
        return reinterpret_cast<std::uint32_t*>(record + w.offset);
    }
    // The space key held for a while and let go.
    void PressSpace(int frames) {
        Session().PressKey(kSpace, true);
        Frames(frames);
        Session().PressKey(kSpace, false);
        Frame();
    }
    // Cuts off the header and the one character after it. With nothing posted the text is shorter
    // than the cut and substr throws, which fails the test.
    std::string Feed() { return LastNotification().substr(std::string(kNotificationHeader).size() + 1); }
};

TEST(FlagsEditor, EachWordMovesItsCursorTogglesABitAndShowsItsNameFromFlagsJson) {
    for (const Word& w : kWords) {
        SCOPED_TRACE(w.name);
        FlagsGame g;
        std::uint32_t* word = g.OpenAt(w);
        const std::uint32_t start = *word;
        EXPECT_EQ(EditorGame::HighlightedText(g.Frame()), fmt::format("{}: {:X}", w.name, start));

        // Three steps right and one left end on bit 2, which shows that both directions work.
        g.Step(kRight);
        g.Step(kRight);
        g.Step(kRight);
        g.Step(kLeft);
        // The word's place in the array picks its cursor, which is why the loop variable must be a
        // reference and not a copy.
        EXPECT_EQ(FlagCursors[static_cast<std::size_t>(&w - kWords)], 2);
        const std::vector<Flags::SFlag>& names = w.descriptions();
        // One description for each bit. This stops the test before names[2] could be read past the
        // end.
        ASSERT_EQ(names.size(), 32u);
        const Sim::FrameRecord& panel = g.Frame();
        // Bit 2 is shown by its mask: 1 << 2 = 4.
        EXPECT_TRUE(EditorGame::Shows(panel, "Flag 0x00000004:"));
        EXPECT_TRUE(EditorGame::Shows(panel, "Name: " + names[2].Name));
        EXPECT_TRUE(EditorGame::Shows(panel, "Description: " + names[2].Description));
        EXPECT_EQ(*word, start) << "moving the cursor changes nothing";

        // Held for many frames, the space key toggles once, when it goes up.
        g.PressSpace(20);
        // Flipping bit 2 is an exclusive or with 4, whatever the word held at the start. A toggle
        // on each of the 20 held frames would have cancelled itself out.
        EXPECT_EQ(*word, start ^ 4u);
        // Controls change between frames, as the player's pad reports them to the game.
        Sim::Session& session = g.Session();
        session.At(session.Frame() + 1, [&session] { session.SetControlHeld(kToggleControl, true); });
        g.Frames(5);
        session.At(session.Frame() + 1, [&session] { session.SetControlHeld(kToggleControl, false); });
        g.Frame();
        EXPECT_EQ(*word, start) << "the right shoulder button toggles it back, once";
    }
}

TEST(FlagsEditor, EachWordTakesATypedHexadecimalWordAndRefusesWhatIsNone) {
    struct Entry {
        const char* typed;
        bool stored;  // true: the word becomes 0x1F
        const char* notification;
    };
    // The first entry is 2 to the power of 32, one more than the word can hold. The accepted ones
    // show that the 0x prefix is optional and that lower case will do. After those no error
    // follows, so "Enter value" stays the last notification.
    const Entry entries[] = {
        {"100000000", false, "Error: Entered value out of range."},
        {"zz", false, "Error: Couldn't convert entered value to int."},
        {"0x1F", true, "Enter value"},
        {"1f", true, "Enter value"},
    };
    for (const Word& w : kWords) {
        SCOPED_TRACE(w.name);
        FlagsGame g;
        std::uint32_t* word = g.OpenAt(w);
        const std::uint32_t start = *word;
        g.Cancel();
        EXPECT_EQ(g.Feed(), "Error: No flags entered.");
        EXPECT_EQ(*word, start);
        // The word is put back before each entry, so a refused text is checked against the start
        // value and not against what an earlier entry stored. The last keyboard therefore also
        // opens on the start value.
        for (const Entry& e : entries) {
            SCOPED_TRACE(e.typed);
            *word = start;
            g.Type(e.typed);
            EXPECT_EQ(*word, e.stored ? 0x1Fu : start);
            EXPECT_EQ(g.Feed(), e.notification);
        }
        // The keyboard opens on the word as the label shows it.
        EXPECT_EQ(g.Session().Ui().keyboard.Openings().back().defaultText, fmt::format("{:X}", start));
    }
}

TEST(FlagsEditor, TheCursorStopsAtBothEndsAndTakesTheKeysFromEverythingElse) {
    FlagsGame g;
    std::uint32_t* word = g.OpenAt(kWords[0]);
    // 0x130 bytes reach just past the damage word at 0x12C, so the comparison covers the three
    // flag words of the main record and all that lies before them.
    const std::vector<std::uint8_t> before = ::Test::Bytes(g.Record(), 0x130);
    g.Step(kLeft);
    EXPECT_EQ(FlagCursors[0], 0);
    // 31 steps reach the last bit; the other nine push against the end, where the cursor must
    // neither wrap round nor run on.
    for (int i = 0; i < 40; ++i) {
        g.Step(kRight);
    }
    EXPECT_EQ(FlagCursors[0], 31);
    EXPECT_TRUE(EditorGame::Shows(g.Frame(), "Flag 0x80000000:"));
    EXPECT_EQ(::Test::Bytes(g.Record(), 0x130), before);
    EXPECT_EQ(*word, 0x440010u);
}

TEST(FlagsEditor, TheTableShowsSetBitsInTheSetColoursAndTheCursorCell) {
    FlagsGame g;
    g.OpenAt(kWords[0]);  // 0x440010: bits 4, 18 and 22
    const Sim::FrameRecord& frame = g.Frame();
    std::vector<int> set;
    int cursorCells = 0;
    // The table begins two menu widths from the left edge of the screen: the menu takes the first
    // and its panel the second.
    const float x0 = 2.0f * g.Menu().menuWidth;
    for (const Sim::RectDraw* r : frame.Rects()) {
        // Skips what belongs to the menu and anything that is not exactly one cell wide.
        if (r->x < x0 || r->width != 0.11f) {
            continue;
        }
        // Turns a cell's centre back into its bit, with four cells to a row. A centre at y 0.22
        // and x0 + 0.275 is row (0.22 - 0.02) / 0.04 = 5 and column (0.275 - 0.055) / 0.11 = 2, so
        // bit 5 * 4 + 2 = 22. Rounding absorbs the float error.
        const int bit = static_cast<int>(std::lround((r->y - 0.02f) / 0.04f)) * 4 +
                        static_cast<int>(std::lround((r->x - x0 - 0.055f) / 0.11f));
        if (r->color == Sim::Rgba{0, 128, 0, 219}) {
            set.push_back(bit);
        }
        // The cursor has two colours of its own: grey on a clear bit and bright green on a set
        // one. It stands on bit 0, which is clear in this word, so only grey may appear.
        cursorCells += r->color == Sim::Rgba{107, 107, 107, 255} ? 1 : 0;
        EXPECT_NE(r->color, (Sim::Rgba{63, 255, 63, 255})) << "the cursor's bit 0 is clear";
    }
    // The bits are collected in drawing order, so this also expects the cells to be drawn from low
    // to high.
    EXPECT_EQ(set, (std::vector<int>{4, 18, 22}));
    EXPECT_EQ(cursorCells, 1);
    // Cell names are the shipped names, shortened: MF_IS_VAN is bit 0.
    EXPECT_TRUE(EditorGame::Shows(frame, "IsVan"));
}

TEST(FlagsEditor, OnEveryScreenAndMenuPlaceTheTableStandsBesideTheMenuAndItsPanelAndOnTheScreen) {
    struct Case {
        const char* aspect;
        const char* menuX;  // the settings file's left edge of the menu
    };
    const Case cases[] = {{"16:9", "0.0"}, {"21:9", "0.0"}, {"4:3", "0.0"}, {"16:9", "0.6"}, {"4:3", "0.45"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.aspect) + " MenuX " + c.menuX);
        FlagsGame g;
        // The screen's shape and the settings file are both in place before the menu is opened, so
        // that it opens with them.
        ASSERT_TRUE(g.Session().Ui().screen.SetAspectByName(c.aspect));
        ::Test::WriteFile(g.Menu().settings.path, std::string("[MENU]\nMenuX = ") + c.menuX + "\n");
        g.OpenAt(kWords[0]);
        const Sim::FrameRecord& frame = g.Frame();
        const Tessel::Menu& menu = g.Menu();
        // At run time menuX is the middle of the menu, unlike the left edge in the settings file.
        // The panel is one menu width wide and stands to its right, hence 0.5 to the left and 1.5
        // to the right.
        const float menuLeft = menu.menuX - menu.menuWidth * 0.5f;
        const float panelRight = menu.menuX + menu.menuWidth * 1.5f;
        int cells = 0;
        for (const Sim::RectDraw* r : frame.Rects()) {
            // A cell is known by its height and by one of the four cell colours, not by its width,
            // which is held to 0.11 only on the 16:9 screen.
            const bool cell = r->height == 0.04f &&
                              (r->color == Sim::Rgba{0, 128, 0, 219} || r->color == Sim::Rgba{0, 0, 0, 169} ||
                               r->color == Sim::Rgba{63, 255, 63, 255} || r->color == Sim::Rgba{107, 107, 107, 255});
            if (!cell) {
                continue;
            }
            ++cells;
            const float left = r->x - r->width * 0.5f, right = r->x + r->width * 0.5f;
            EXPECT_GE(left, -1e-5f);
            EXPECT_LE(right, 1.0f + 1e-5f);
            // Each cell must lie wholly to one side: left of the menu or right of the panel. The
            // small allowance is for float rounding where edges touch.
            EXPECT_TRUE(right <= menuLeft + 1e-5f || left >= panelRight - 1e-5f)
                << "a cell from " << left << " to " << right << " under the menu or its panel (" << menuLeft << " to "
                << panelRight << ")";
        }
        // Also keeps the loop above from passing because it recognised no cells.
        EXPECT_EQ(cells, 32);
        // Where there is room, the cells keep their width, and at the default place the table
        // stands where it always stood, right of the panel.
        if (std::string(c.aspect) == "16:9") {
            for (const Sim::RectDraw* r : frame.Rects()) {
                if (r->height == 0.04f) {
                    EXPECT_FLOAT_EQ(r->width, 0.11f);
                }
            }
        }
        if (std::string(c.aspect) == "16:9" && std::string(c.menuX) == "0.0") {
            EXPECT_NEAR(panelRight, 0.45f, 1e-5f);
        }
        g.Tap(kMenuKey);
    }
}

TEST(FlagsEditor, EveryCellsNameCanBeReadOnItsCellTheCursorsToo) {
    FlagsGame g;
    g.OpenAt(kWords[2]);  // the damage word, all clear: the cursor's cell is the opaque grey one
    const Sim::FrameRecord& frame = g.Frame();
    // Works on rendered pixels, because the list of draws alone does not tell whether a cell
    // covers its own text.
    const Sim::Picture p = Sim::RenderFrame(frame);
    const float x0 = 2.0f * g.Menu().menuWidth;
    // Ink of the clear bits' light text, in the cursor's cell (bit 0) and in a plain one (bit 5).
    for (const int bit : {0, 5}) {
        SCOPED_TRACE(bit);
        // Bit 5 is column 1 of row 1, so its cell starts at x0 + 0.11 and 0.04.
        const float left = x0 + 0.11f * static_cast<float>(bit % 4), top = 0.04f * static_cast<float>(bit / 4);
        int ink = 0;
        // Four pixels are left out on every side, so that nothing from a neighbouring cell is
        // counted.
        for (int x = static_cast<int>(left * p.width) + 4; x < static_cast<int>((left + 0.11f) * p.width) - 4; ++x) {
            for (int y = static_cast<int>(top * p.height) + 4; y < static_cast<int>((top + 0.04f) * p.height) - 4; ++y) {
                // The cursor cell's grey is 107, well below 180, so only the light text counts as
                // ink.
                ink += p.At(x, y).r > 180 ? 1 : 0;
            }
        }
        EXPECT_GT(ink, 30) << "the cell's name is drawn over its cell, not hidden under it";
    }
}

TEST(FlagsEditor, WithoutDescriptionsTheWordIsStillTypedAndTheTableIsOff) {
    FlagsGame g;
    std::uint32_t* word = g.OpenAt(kWords[1]);
    // Takes the descriptions away while the editor is already open, so the next frame has to do
    // without them.
    Flags::SetActiveInfo({});
    const Sim::FrameRecord& frame = g.Frame();
    EXPECT_TRUE(EditorGame::Shows(frame, "Table editor disabled."));
    EXPECT_TRUE(EditorGame::Shows(frame, "Error reading flag descriptions, see Varnwright.log."));
    for (const Sim::RectDraw* r : frame.Rects()) {
        EXPECT_LT(r->x, 2.0f * g.Menu().menuWidth) << "no table cells";
    }
    const std::uint32_t start = *word;
    g.PressSpace(3);
    EXPECT_EQ(*word, start) << "no toggles without the table";
    g.Step(kRight);
    EXPECT_EQ(FlagCursors[1], 1) << "the cursor still moves";
    // Typing does not depend on the descriptions, so the whole word can still be replaced.
    g.Type("ABC");
    EXPECT_EQ(*word, 0xABCu);
}

TEST(FlagsEditor, ALongNameIsCutToFit) {
    FlagsGame g;
    // A copy, because the shipped descriptions are shared by the other tests of this process.
    Flags::SFlagsInfo info = Shipped();
    info.ModelFlags[0].Name = "MF_EXTRAORDINARILY_LONG_FLAG_NAME_FOR_A_CELL";
    // A run of wide letters, so that a cut made by counting characters instead of measuring the
    // text would show.
    info.ModelFlags[1].Name = "MF_WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
    Flags::SetActiveInfo(info);
    g.OpenAt(kWords[0]);
    const Sim::FrameRecord& frame = g.Frame();
    const float x0 = 2.0f * g.Menu().menuWidth;
    std::vector<std::string> cells;
    for (const Sim::TextDraw* t : frame.Texts()) {
        // Keeps the text of the table's first row only, which is bits 0 to 3.
        if (t->x >= x0 && t->y < 0.04f) {
            cells.push_back(t->text);
        }
    }
    ASSERT_EQ(cells.size(), 4u) << ::testing::PrintToString(cells);
    for (const std::string& cell : {cells[0], cells[1]}) {
        EXPECT_TRUE(cell.ends_with("...")) << cell;
        // At least five letters of the name must remain before the three dots.
        EXPECT_GE(cell.size(), 5u + 3u) << cell;
        // What stands before the dots must be the unchanged beginning of the shortened name, with
        // its MF_ prefix already dropped.
        EXPECT_TRUE(std::string("ExtraordinarilyLongFlagNameForACell").starts_with(cell.substr(0, cell.size() - 3)) ||
                    std::string("Wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww").starts_with(cell.substr(0, cell.size() - 3)))
            << ::testing::PrintToString(cells);
    }
}

}  // namespace

namespace {

// The characters of a UTF-8 text, each whole; empty when the text is not valid UTF-8.
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> characters;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            return {};
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return {};
            }
        }
        characters.push_back(text.substr(i, length));
        i += length;
    }
    return characters;
}

// Every cell of the table's first row holds the longest start of its name that fits 0.9 of the
// cell as the game measures it, five characters at the fewest, cut between characters, with "..."
// when it is not the whole name; the menu opened again on another screen fits them to it afresh.
TEST(FlagsEditor, NamesAreCutBetweenCharactersToTheLongestStartThatFitsTheScreenOfTheOpening) {
    FlagsGame g;
    Flags::SFlagsInfo info = Shipped();
    const std::string names[] = {
        "W" + std::string(40, 'w'),
        [] { std::string s; for (int i = 0; i < 40; ++i) s += "\xC3\x84"; return s; }(),          // Ä, two bytes each
        [] { std::string s; for (int i = 0; i < 40; ++i) s += "\xE2\x80\x94"; return s; }(),      // an em dash, three
        [] { std::string s; for (int i = 0; i < 40; ++i) s += "\xF0\x9F\x98\x80"; return s; }(),  // a face, four
    };
    for (std::size_t i = 0; i < 4; ++i) {
        info.ModelFlags[i].Name = names[i];
    }
    Flags::SetActiveInfo(info);
    // The wide screen, a narrow one with the menu in the middle, and the wide one again: each
    // opening fits the names to the cells and the screen it finds.
    const std::pair<const char*, const char*> screens[] = {{"16:9", "0.0"}, {"4:3", "0.45"}, {"16:9", "0.0"}};
    for (const auto& [aspect, menuX] : screens) {
        SCOPED_TRACE(aspect);
        ASSERT_TRUE(g.Session().Ui().screen.SetAspectByName(aspect));
        ::Test::WriteFile(g.Menu().settings.path, std::string("[MENU]\nMenuX = ") + menuX + "\n");
        if (g.Menu().menuLevel != 0) {
            g.Tap(kMenuKey);
        }
        g.OpenAt(kWords[0]);
        const Sim::FrameRecord& frame = g.Frame();
        const Sim::Screen& screen = g.Session().Ui().screen;
        const auto width = [&](const std::string& text) {
            return Sim::Fonts::TextWidth(text, 0, 0.25f, screen.width, screen.height);
        };
        // The first row's cells, left to right, and the names drawn on them.
        std::vector<const Sim::RectDraw*> row;
        for (const Sim::RectDraw* r : frame.Rects()) {
            if (r->height == 0.04f && r->y < 0.04f) {
                row.push_back(r);
            }
        }
        std::sort(row.begin(), row.end(), [](const auto* a, const auto* b) { return a->x < b->x; });
        ASSERT_EQ(row.size(), 4u);
        int checked = 0;
        for (const Sim::TextDraw* t : frame.Texts()) {
            if (t->scale != 0.25f || t->y >= 0.04f) {
                continue;
            }
            std::size_t bit = row.size();
            for (std::size_t i = 0; i < row.size(); ++i) {
                if (std::abs(row[i]->x - row[i]->width * 0.5f + 0.005f - t->x) < 1e-4f) {
                    bit = i;
                }
            }
            ASSERT_LT(bit, row.size()) << t->text;
            const Sim::RectDraw* cell = row[bit];
            SCOPED_TRACE(bit);
            ++checked;
            const float fit = 0.9f * cell->width;
            const std::vector<std::string> whole = Characters(names[bit]);
            ASSERT_TRUE(t->text.ends_with("...")) << t->text;
            const std::string shown = t->text.substr(0, t->text.size() - 3);
            const std::vector<std::string> characters = Characters(shown);
            ASSERT_FALSE(characters.empty()) << "valid UTF-8, cut between characters: " << t->text;
            ASSERT_TRUE(names[bit].starts_with(shown));
            ASSERT_GE(characters.size(), 5u);
            if (characters.size() > 5) {
                EXPECT_LE(width(shown), fit) << shown;
            }
            if (width(shown) <= fit) {
                EXPECT_GT(width(shown + whole[characters.size()]), fit) << "the longest start that fits: " << shown;
            }
        }
        EXPECT_EQ(checked, 4);
    }
}

// A name is never cut below five characters: of wide characters too many for its cell, a name of
// five is shown whole, and a longer one as its first five and "...".
TEST(FlagsEditor, ANameIsNeverCutBelowFiveCharacters) {
    FlagsGame g;
    // A narrow screen with the menu and its panel in its middle: the table's cells are narrowed
    // to the room left on either side.
    ASSERT_TRUE(g.Session().Ui().screen.SetAspectByName("4:3"));
    ::Test::WriteFile(g.Menu().settings.path, "[MENU]\nMenuX = 0.2\n");
    const std::string wide = "\xF0\x9F\x98\x80";  // a face, as wide as a W
    const auto of = [&](std::size_t count) {
        std::string name;
        for (std::size_t i = 0; i < count; ++i) name += wide;
        return name;
    };
    Flags::SFlagsInfo info = Shipped();
    const std::string names[] = {of(5), of(6), of(40), "Wide" + of(3)};
    for (std::size_t i = 0; i < 4; ++i) {
        info.ModelFlags[i].Name = names[i];
    }
    Flags::SetActiveInfo(info);
    g.OpenAt(kWords[0]);
    g.Tap(kMenuKey);  // the settings are read as the menu opens
    g.OpenAt(kWords[0]);
    const Sim::FrameRecord& frame = g.Frame();
    const Sim::Screen& screen = g.Session().Ui().screen;
    std::vector<const Sim::RectDraw*> row;
    for (const Sim::RectDraw* r : frame.Rects()) {
        if (r->height == 0.04f && r->y < 0.04f) row.push_back(r);
    }
    std::sort(row.begin(), row.end(), [](const auto* a, const auto* b) { return a->x < b->x; });
    ASSERT_EQ(row.size(), 4u);
    const float fit = 0.9f * row[0]->width;
    ASSERT_GT(Sim::Fonts::TextWidth(of(5), 0, 0.25f, screen.width, screen.height), fit) << "five do not fit the cell";
    std::vector<std::string> cells(4);
    for (const Sim::TextDraw* t : frame.Texts()) {
        if (t->scale != 0.25f || t->y >= 0.04f) continue;
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (std::abs(row[i]->x - row[i]->width * 0.5f + 0.005f - t->x) < 1e-4f) cells[i] = t->text;
        }
    }
    EXPECT_EQ(cells[0], of(5));
    EXPECT_EQ(cells[1], of(5) + "...");
    EXPECT_EQ(cells[2], of(5) + "...");
    EXPECT_EQ(cells[3], "Wide" + wide + "...");
}

}  // namespace
