// What an open menu draws, frame by frame: rows and their window, the highlight bar, shortened
// texts, check boxes, values with arrows, the footer, the details and extras panels, titles that
// do not fit, and the width on screens that are not 16:9.
#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <set>

#include "sim/screen/fonts.h"
#include "tests/menu/menu_fixture.h"

namespace {

using namespace MenuTest;

// Positions and heights here are fractions of the screen height, widths and x positions fractions
// of its width. The first row begins at 0.1 under a title alone; a subtitle pushes the rows down
// by another 0.035, which the extras panel test adds itself.
constexpr float kHeader = 0.1f;  // title only, no subtitle
constexpr float kRow = 0.035f;

// The option numbers whose rows were drawn, and the top of each (texts of font 0 are drawn
// 0.003 below the row's top).
std::map<int, float> DrawnRows(const Sim::FrameRecord& record) {
    // Keyed by option number, so the map sorts the rows whatever order they were drawn in, and
    // begin() and rbegin() give the first and last row of the window. A number drawn twice would
    // count once. The 7 skips "Option ", so "Option 12" gives 12.
    std::map<int, float> rows;
    for (const Sim::TextDraw* text : TextsStartingWith(record, "Option ")) {
        rows[std::stoi(text->text.substr(7))] = text->y - 0.003f;
    }
    return rows;
}

const Sim::SpriteDraw* HighlightBar(const Sim::FrameRecord& record) {
    // Null stands for no bar as well as for more than one, so a test that checks the pointer also
    // checks that exactly one row is highlighted.
    const auto bars = record.SpritesNamed("gradient_nav");
    return bars.size() == 1 ? bars[0] : nullptr;
}

// The window moves only as far as the highlight forces it: up to option 10 it starts at 1, after
// that at the highlighted number minus 9, so 11 gives 2 to 11 and 12 gives 3 to 12.
TEST_F(MenuInGame, TwelveOptionsShowAWindowOfTenThatEndsAtTheHighlightPastTheFirstPage) {
    DeclareList(12);
    Open();
    struct Case {
        int highlighted;
        int first, last;
    };
    // The last case jumps from 12 back to 1, so the window must also return to the top and not
    // stay where the earlier cases left it.
    for (const Case c : {Case{10, 1, 10}, Case{11, 2, 11}, Case{12, 3, 12}, Case{1, 1, 10}}) {
        SCOPED_TRACE(c.highlighted);
        menu->currentOption = c.highlighted;
        const Sim::FrameRecord& record = Frame();
        const auto rows = DrawnRows(record);
        // Checked with ASSERT because begin() and rbegin() are dereferenced next, which an empty
        // map does not allow.
        ASSERT_EQ(rows.size(), 10u);
        EXPECT_EQ(rows.begin()->first, c.first);
        EXPECT_EQ(rows.rbegin()->first, c.last);
        for (const auto& [number, top] : rows) {
            // Rows are placed by their position in the window, not by their number: option 11 in
            // the window 2 to 11 is nine rows down, at 0.1 + 9 * 0.035 = 0.415.
            EXPECT_NEAR(top, kHeader + static_cast<float>(number - c.first) * kRow, kTolerance) << number;
        }
        const Sim::SpriteDraw* bar = HighlightBar(record);
        ASSERT_NE(bar, nullptr);
        // A sprite's y is its centre and a row's is its top, so half a row (0.0175) is added: for
        // a row at 0.415 the bar stands at 0.4325.
        EXPECT_NEAR(bar->y, rows.at(c.highlighted) + 0.0175f, kTolerance);
        EXPECT_NEAR(bar->width, menu->menuWidth, kTolerance);
        EXPECT_NEAR(bar->height, kRow, kTolerance);
        // The highlighted row's text is dark on the bar, the others light.
        EXPECT_EQ(record.FindText(fmt::format("Option {}", c.highlighted))->color, (Sim::Rgba{0, 0, 0, 255}));
        // Needs a row of the window that is not highlighted: the first one, as with 11 highlighted
        // in 2 to 11, or the last when the first is itself highlighted, as with 1 in 1 to 10.
        EXPECT_EQ(record.FindText(fmt::format("Option {}", c.first == c.highlighted ? c.last : c.first))->color,
                  (Sim::Rgba{255, 255, 255, 255}));
        // Footer under the tenth row of the window, with the position text right-aligned in it.
        const Sim::TextDraw* position = record.FindText(fmt::format("{} / 12", c.highlighted));
        ASSERT_NE(position, nullptr);
        EXPECT_EQ(position->align, Sim::TextAlign::Right);
        // The footer starts where an eleventh row would, at 0.1 + 10 * 0.035 = 0.45, and its text
        // lies 0.003 below that like the text of a row.
        EXPECT_NEAR(position->y, kHeader + 10 * kRow + 0.003f, kTolerance);
        EXPECT_NEAR(position->wrapEnd, Right() - 0.0075f, kTolerance);
    }
}

TEST_F(MenuInGame, TheFooterFollowsTheLastRowOfAShortListAndTheBackgroundIsAsHighAsTheRows) {
    // A list shorter than the window, one in between, and one longer than it. The 25 rows are
    // capped at ten, so the footer stays at 0.45 while the position text still counts all 25.
    for (int count : {3, 5, 25}) {
        SCOPED_TRACE(count);
        DeclareList(count);
        // The first pass opens the menu and the later ones redeclare the list under the open menu.
        // The highlight stays on option 1 throughout, which the "1 / count" text looked up below
        // relies on.
        const Sim::FrameRecord& record = menu->menuLevel == 0 ? Open() : Frame();
        const int shown = std::min(count, 10);
        const float footer = kHeader + static_cast<float>(shown) * kRow;
        EXPECT_NEAR(record.FindText(fmt::format("1 / {}", count))->y, footer + 0.003f, kTolerance);
        const auto rects = record.Rects();
        // The strip is looked for by its centre and height among all rectangles of the frame, so
        // the test does not depend on how many others are drawn or in which order.
        EXPECT_TRUE(std::any_of(rects.begin(), rects.end(), [&](const Sim::RectDraw* r) {
            return std::fabs(r->y - (footer + 0.0175f)) < kTolerance && std::fabs(r->height - kRow) < kTolerance;
        })) << "footer strip";
        const auto backgrounds = record.SpritesNamed("gradient_bgd");
        ASSERT_EQ(backgrounds.size(), 1u);
        EXPECT_NEAR(backgrounds[0]->height, static_cast<float>(shown) * kRow, kTolerance);
        // One sprite covers all rows shown, placed by its centre: three rows are 0.105 high, so
        // the centre is at 0.1 + 0.0525 = 0.1525.
        EXPECT_NEAR(backgrounds[0]->y, kHeader + static_cast<float>(shown) * kRow * 0.5f, kTolerance);
    }
}

TEST_F(MenuInGame, ScrollArrowsPointWhereThereIsMoreToSee) {
    struct Case {
        int count, highlighted;
        std::vector<float> headings;
    };
    // One right-pointing sprite is turned to serve both ways: heading 90 points down and 270 up.
    // In the middle of a list both are drawn, up first. At 1 of 1 the highlight is on the first
    // and the last option at once, and the arrow expected is the one of the first.
    const std::vector<Case> cases = {{12, 1, {90}}, {12, 5, {270, 90}}, {12, 12, {270}}, {1, 1, {90}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} of {}", c.highlighted, c.count));
        DeclareList(c.count);
        if (menu->menuLevel == 0) {
            Open();
        }
        menu->currentOption = c.highlighted;
        const Sim::FrameRecord& record = Frame();
        std::vector<float> headings;
        for (const Sim::SpriteDraw* arrow : record.SpritesNamed("arrowright")) {
            // Value options use the same sprite at the right edge of their row; the scroll arrows
            // are the ones centred on the menu's own x.
            if (std::fabs(arrow->x - menu->menuX) < kTolerance) {
                headings.push_back(arrow->heading);
            }
        }
        // Comparing the vectors checks the number of arrows and their drawing order along with the
        // headings.
        EXPECT_EQ(headings, c.headings);
    }
}

// Characters (not bytes) in a UTF-8 text.
std::size_t Characters(const std::string& text) {
    // In UTF-8 the bytes after a character's first have the form 10xxxxxx, so counting the others
    // counts characters. The two bytes C3 A9 count once: C3 masked with C0 gives C0, A9 gives 80.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The cut keeps a head and a tail around "...", adding characters to the two in turn, head first.
// The test takes the drawn text apart and shows that it fits while the same text with one more
// character would not, so the length is the greatest possible.
TEST_F(MenuInGame, ATooWideOptionTextIsCutInTheMiddleToTheMostCharactersThatFit) {
    const std::string longText =
        "A remarkably long option text that no menu row of this width could ever hold in one piece";
    const std::string wide = "\xE2\x86\x92 \xC3\xA9\xC3\xA9 " + longText + " \xC3\xA9\xC3\xA9";  // multi-byte both ends
    // The length is given so that the string holds exactly the three raw bytes and the eleven
    // characters of " raw bytes ". FF and FE never occur in UTF-8, so this label is not valid text
    // at all.
    const std::string bytes = std::string("\xFF\xFE\x01 raw bytes ", 14) + longText;
    declare = [&](Tessel::Menu& m) {
        m.Title("Menu");
        m.Option("Short");
        m.Option(longText);
        m.Option(wide);
        m.Option(bytes);
        m.Option(std::string(5000, 'W'));
        m.Option("");
    };
    const Sim::FrameRecord& record = Open();
    // Text keeps a margin of 0.005 from both edges of the row, which leaves 0.215 of a menu 0.225
    // wide.
    const float limit = menu->menuWidth - 2 * 0.005f;
    // The ruler for the whole test: it has to use the font, scale and screen size the rows are
    // drawn with, or the checks against the limit would measure some other text.
    auto width = [](const std::string& text) { return Sim::Fonts::TextWidth(text, 0, 0.45f * 0.75f, 1920, 1080); };
    EXPECT_NE(record.FindText("Short"), nullptr);
    // An empty label is drawn as an empty text and not left out.
    EXPECT_NE(record.FindText(""), nullptr);
    for (const std::string* original : {&longText, &wide}) {
        // The five-byte prefix is compared as bytes, so it does not matter that in the multi-byte
        // label it ends inside a character: three bytes of arrow, a space, and the first byte of
        // the next letter.
        const auto shortened = TextsStartingWith(record, original->substr(0, 5));
        ASSERT_EQ(shortened.size(), 1u);
        const std::string& drawn = shortened[0]->text;
        // Neither label has dots of its own, so the first "..." found is the mark of the cut.
        const std::size_t dots = drawn.find("...");
        ASSERT_NE(dots, std::string::npos) << drawn;
        const std::string head = drawn.substr(0, dots);
        const std::string tail = drawn.substr(dots + 3);
        EXPECT_TRUE(original->starts_with(head)) << drawn;
        EXPECT_TRUE(original->ends_with(tail)) << drawn;
        EXPECT_FALSE(tail.empty()) << "the end is kept: " << drawn;
        const std::size_t h = Characters(head), t = Characters(tail);
        // The head takes the first turn, so it is level with the tail or one character ahead.
        // Characters are compared because the multi-byte label has different byte counts at its
        // two ends.
        EXPECT_TRUE(h == t || h == t + 1) << drawn;
        EXPECT_LE(width(drawn), limit) << drawn;
        // One character more, at the end whose turn it is, does not fit.
        std::size_t headEnd = head.size();
        // The head is a prefix and the tail a suffix of the original, so their byte lengths give
        // the two cut positions in it directly.
        std::size_t tailStart = original->size() - tail.size();
        // Equal counts mean the next character belongs to the head, otherwise to the tail. The
        // loops step over continuation bytes, so a two-byte letter moves the position by two and
        // the widened text is again made of whole characters.
        if (h == t) {
            do {
                ++headEnd;
            } while (headEnd < original->size() && (static_cast<unsigned char>((*original)[headEnd]) & 0xC0) == 0x80);
        } else {
            do {
                --tailStart;
            } while (tailStart > 0 && (static_cast<unsigned char>((*original)[tailStart]) & 0xC0) == 0x80);
        }
        // The text widened by that one character must exceed the limit; without this check a cut
        // that threw away far too much would pass as well.
        EXPECT_GT(width(original->substr(0, headEnd) + "..." + original->substr(tailStart)), limit) << drawn;
    }
    const auto ws = TextsStartingWith(record, "WWW");
    ASSERT_EQ(ws.size(), 1u);
    // Of 5000 wide letters only a few fit; the bound of 40 bytes shows that the shortening copes
    // with a text far longer than the row.
    EXPECT_LT(ws[0]->text.size(), 40u);
    // Bytes that are not UTF-8 are drawn as they came, and the row is neither dropped nor drawn
    // twice.
    EXPECT_EQ(TextsStartingWith(record, "\xFF\xFE").size(), 1u);
}

// A closing parenthesis without an opening " (" before it, or a label that is all note, is no
// note to keep: the label is cut like any other.
TEST_F(MenuInGame, AShortLabelEndingInAParenthesisWithoutANoteIsCutLikeAnyOther) {
    // A long value with three decimals takes up much of the row, so even these short labels have
    // to be cut. Both rows show the same variable, which nothing here changes.
    float value = -12345.678f;
    declare = [&](Tessel::Menu& m) {
        m.Title("Menu");
        m.FloatOption("WWWWWWWWWWWWW)", value, -100000.0f, 100000.0f, 0.001f);
        m.FloatOption(" (WWWWWWWWWWWWWW)", value, -100000.0f, 100000.0f, 0.001f);
    };
    const Sim::FrameRecord& record = Open();
    // Only the first label is found here, since the second one starts with a space.
    const auto shown = TextsStartingWith(record, "W");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0]->text.find("..."), std::string::npos) << shown[0]->text;
    // An ordinary cut in the middle keeps the end of the label, so the parenthesis survives as
    // part of the tail and not as a note.
    EXPECT_TRUE(shown[0]->text.ends_with("W)")) << shown[0]->text;
    const auto note = TextsStartingWith(record, " (W");
    ASSERT_EQ(note.size(), 1u);
    EXPECT_NE(note[0]->text.find("..."), std::string::npos) << note[0]->text;
    // Here " (" stands at the very start, with no label before it. Were it kept as a note, the
    // text would be left whole and run into the value.
    EXPECT_NE(note[0]->text, " (WWWWWWWWWWWWWW)");
}

TEST_F(MenuInGame, ACutLabelKeepsItsMarkAndLabelsAlikeAtTheStartKeepTheirEnds) {
    // Row labels of the game's own field names, too long beside a value.
    const std::vector<std::string> labels = {"fBackEndPopUpCarImpulseMult *", "fClutchChangeRateScaleUpShift",
                                             "fClutchChangeRateScaleDownShift", "fClutchChangeRateScaleDownShift *",
                                             "fPercentSubmerged (replacement)",
                                             "fInitialDragCoeffMultiplied (a note far too long)",
                                             "fDownforceModifierOfTheRow (sixteen bytes)", "fTractionLossMultOfTheRow (seventeen byte)"};
    // The value is wide on purpose: it makes all eight labels too long for the room left beside
    // it, as the checks on "..." below require.
    float value = -12345.678f;
    declare = [&](Tessel::Menu& m) {
        m.Title("Menu");
        for (const std::string& label : labels) {
            m.FloatOption(label, value, -100000.0f, 100000.0f, 0.001f);
        }
    };
    const Sim::FrameRecord& record = Open();
    std::vector<std::string> drawn;
    for (const std::string& label : labels) {
        // The prefix "fC" matches three rows at once, so texts already collected are passed over.
        // The three arrive in drawing order on the first "fC" label and the next two add nothing,
        // which keeps drawn[i] paired with labels[i].
        const auto shown = TextsStartingWith(record, label.substr(0, 2));
        for (const Sim::TextDraw* t : shown) {
            if (std::find(drawn.begin(), drawn.end(), t->text) == drawn.end()) drawn.push_back(t->text);
        }
    }
    // Two rows cut to the same text would be collected once and leave the list short, so the size
    // shows that rows alike at the start can still be told apart. It also makes the indexing below
    // valid.
    ASSERT_EQ(drawn.size(), labels.size()) << "a text of its own for each row: " << ::testing::PrintToString(drawn) << " of " << ::testing::PrintToString(labels);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(labels[i]);
        EXPECT_NE(drawn[i], labels[i]) << "too long to show whole";
        EXPECT_NE(drawn[i].find("..."), std::string::npos) << drawn[i];
        // Compared both ways: the closing " *" has to survive the cut where the label has it and
        // must not turn up where it does not.
        EXPECT_EQ(drawn[i].ends_with(" *"), labels[i].ends_with(" *")) << drawn[i];
    }
    EXPECT_TRUE(drawn[1].ends_with("UpShift")) << drawn[1];
    EXPECT_TRUE(drawn[2].ends_with("wnShift")) << drawn[2];
    EXPECT_TRUE(drawn[3].ends_with("wnShift *")) << drawn[3];
    EXPECT_TRUE(drawn[4].ends_with(" (replacement)")) << "a short closing note is kept whole: " << drawn[4];
    EXPECT_FALSE(drawn[5].ends_with("(a note far too long)")) << "a long one is cut like the rest: " << drawn[5];
    // The longest note kept is 16 bytes with its space.
    ASSERT_EQ(std::string_view(" (sixteen bytes)").size(), 16u);
    // The two sides of the limit: 16 bytes with the leading space are kept whole, and the 17 bytes
    // of " (seventeen byte)" on the next row are cut like the rest of the label.
    EXPECT_TRUE(drawn[6].ends_with(" (sixteen bytes)")) << drawn[6];
    EXPECT_FALSE(drawn[7].ends_with(" (seventeen byte)")) << drawn[7];
}

// Whether a text is valid UTF-8: whole characters of one to four bytes.
bool WholeCharacters(const std::string& text) {
    // Steps from character to character, so each position looked at must hold a first byte. An
    // empty text passes, since the loop never runs.
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The leading bits of the first byte give the length: 0 means one byte, 110 two, 1110
        // three, 11110 four. For E2, shifting right by 4 gives E, so three bytes. Anything else,
        // such as a continuation byte with nothing before it, gives 0 and fails.
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        // A length that runs past the end is what a cut through the last character leaves behind.
        // Testing it first also keeps the reads of the following bytes inside the text.
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// Every way a text is cut or broken to fit (a row's label, a value row's label, a detail line's
// word wider than the panel, a text past what a panel ever shows, the extras panel, a title)
// cuts between characters: texts of two-, three- and four-byte characters, each after a few
// ASCII bytes so that the cuts fall at every place within a character.
TEST_F(MenuInGame, EveryCutOfATextFallsBetweenCharacters) {
    const char* const characters[] = {"\xC3\x84", "\xE2\x80\x94", "\xF0\x9F\x98\x80"};
    for (const char* character : characters) {
        // Zero to three ASCII bytes shift the characters against a fixed byte position. Four
        // shifts reach every offset inside a character of two, three or four bytes, so a cut made
        // by byte count would split one in some pass.
        for (std::size_t ascii = 0; ascii < 4; ++ascii) {
            SCOPED_TRACE(fmt::format("{} bytes a character, {} before", std::strlen(character), ascii));
            // A word of `count` characters after the ASCII bytes.
            const auto piece = [&](std::size_t count) {
                std::string text(ascii, 'a');
                for (std::size_t i = 0; i < count; ++i) text += character;
                return text;
            };
            const std::string word = piece(2100);  // past what a panel ever shows, for every width
            // Words with spaces between them take the route of wrapping at a space, where the
            // single long word above has to be broken in its middle.
            const std::string spaced = std::string(ascii, 'b') + " " + piece(100) + " " + piece(3);
            const Tessel::Details details = {word, spaced};
            declare = [&](Tessel::Menu& m) {
                m.Title(piece(60));
                // The row is the first of the list and highlighted, so the same frame draws its
                // details and the extras panel. The same two texts go through both.
                if (m.TextOption(piece(150), "12.5", details).Highlighted) {
                    m.OptionPlusPanel({word, spaced}, "Info");
                }
                m.Option(piece(200));
            };
            const Sim::FrameRecord& record = menu->menuLevel == 0 ? Open() : Frame();
            std::size_t cut = 0;
            for (const Sim::TextDraw* text : record.Texts()) {
                EXPECT_TRUE(WholeCharacters(text->text)) << ::testing::PrintToString(text->text);
                // A row's label is cut in the middle, a panel's text at its end.
                cut += text->text.find("...") != std::string::npos ? 1 : 0;
            }
            // Guards the test itself: if nothing were cut, the check for whole characters would
            // pass without proving a thing. The four are the two row labels, a detail text and a
            // panel text.
            EXPECT_GE(cut, 4u) << "the rows, the detail and the panel were cut";
        }
    }
}

TEST_F(MenuInGame, CheckBoxesShowTheValueAndTheHighlightAndAreSquareOnScreen) {
    bool on = true;
    bool off = false;
    declare = [&](Tessel::Menu& m) {
        m.Title("Menu");
        m.BoolOption("On", on);
        m.BoolOption("Off", off);
    };
    Open();
    struct Case {
        int highlighted;
        const char* first;
        const char* second;
    };
    // The name carries both facts: "tick" or "blank" for the value, and a closing "b" for the
    // highlighted row. Moving the highlight from the first row to the second swaps the "b" while
    // the values stay.
    for (const Case c : {Case{1, "shop_box_tickb", "shop_box_blank"}, Case{2, "shop_box_tick", "shop_box_blankb"}}) {
        menu->currentOption = c.highlighted;
        const Sim::FrameRecord& record = Frame();
        std::vector<const Sim::SpriteDraw*> boxes;
        // Collected in drawing order, which puts the box of the first row at index 0 and that of
        // the second at index 1.
        for (const Sim::SpriteDraw* sprite : record.Sprites()) {
            if (sprite->name.rfind("shop_box_", 0) == 0) {
                boxes.push_back(sprite);
            }
        }
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0]->name, c.first);
        EXPECT_EQ(boxes[1]->name, c.second);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(boxes[i]->dict, "commonmenu");
            EXPECT_NEAR(boxes[i]->x, Right() - 0.015f, kTolerance);
            EXPECT_NEAR(boxes[i]->y, kHeader + static_cast<float>(i) * kRow + 0.0175f, kTolerance);
            // Width and height are fractions of different lengths, so equal numbers would not look
            // square; the comparison is made in pixels of a 1920 by 1080 screen.
            EXPECT_NEAR(boxes[i]->width * 1920.0f, boxes[i]->height * 1080.0f, 1e-3f);
        }
    }
}

TEST_F(MenuInGame, ValuesStandBetweenArrowsOnlyWhenTheyCanChange) {
    std::int32_t level = 3;
    std::int32_t fixed = 7;
    float fine = 0.5f;
    float quarter = 0.5f;
    float tiny = 0.5f;
    declare = [&](Tessel::Menu& m) {
        m.Title("Menu");
        m.IntOption("Level", level, 0, 10);
        // The range 7 to 7 leaves nothing to change, so this row has no arrows and its value moves
        // closer to the edge than in the other rows.
        m.IntOption("Fixed", fixed, 7, 7);
        // The step sets the decimals: 0.005 needs three, so 0.5 is shown as "0.500"; the step 0.25
        // gives "0.50" and 0.000001 gives "0.500000". The rows thus show different texts for equal
        // values, and each can be looked up on its own.
        m.FloatOption("Fine", fine, 0.0f, 1.0f, 0.005f);
        m.FloatOption("Quarter", quarter, 0.0f, 1.0f, 0.25f);
        m.FloatOption("Tiny", tiny, 0.0f, 1.0f, 0.000001f);
    };
    const Sim::FrameRecord& record = Open();
    // Decimals follow the step.
    for (const char* shown : {"3", "7", "0.500", "0.50", "0.500000"}) {
        const Sim::TextDraw* value = record.FindText(shown);
        ASSERT_NE(value, nullptr) << shown;
        EXPECT_EQ(value->align, Sim::TextAlign::Right);
    }
    const float aspect = 1920.0f / 1080.0f;
    // An arrow is 0.025 of the screen height wide, which is 27 pixels of 1080. As a fraction of
    // the 1920 pixel width that is 0.0140625.
    const float arrow = 0.025f / aspect;
    const auto lefts = record.SpritesNamed("arrowleft");
    std::vector<const Sim::SpriteDraw*> rights;
    for (const Sim::SpriteDraw* sprite : record.SpritesNamed("arrowright")) {
        if (std::fabs(sprite->x - menu->menuX) > kTolerance) {  // not a scroll arrow
            rights.push_back(sprite);
        }
    }
    // Five rows but four pairs of arrows. The fixed row leaves no gap in the lists, so index 1
    // belongs to "Fine", the third row.
    ASSERT_EQ(lefts.size(), 4u) << "no arrows for a value that cannot change";
    ASSERT_EQ(rights.size(), 4u);
    // The highlighted row's arrows are dark, the value text ends an arrow's width from the edge.
    EXPECT_EQ(lefts[0]->color, (Sim::Rgba{0, 0, 0, 255}));
    EXPECT_EQ(lefts[1]->color, (Sim::Rgba{255, 255, 255, 255}));
    EXPECT_NEAR(rights[0]->x, Right() - 0.015f, kTolerance);
    EXPECT_NEAR(rights[0]->width, arrow, kTolerance);
    const float textWidth = Sim::Fonts::TextWidth("3", 0, 0.45f * 0.75f, 1920, 1080);
    // Going left from the right arrow's centre: half an arrow to the end of the text, the text's
    // width to its start, and half an arrow more to the left arrow's centre. The two halves add up
    // to the one arrow width subtracted here.
    EXPECT_NEAR(lefts[0]->x, Right() - 0.015f - textWidth - arrow, 1e-4f);
    EXPECT_NEAR(record.FindText("3")->wrapEnd, Right() - 0.015f - arrow * 0.5f, kTolerance)
        << "ends where the right arrow begins";
    // Without arrows the value ends 0.0075 from the edge, half the distance at which a right arrow
    // has its centre.
    EXPECT_NEAR(record.FindText("7")->wrapEnd, Right() - 0.0075f, kTolerance);
}

TEST_F(MenuInGame, AValueOptionsLabelIsShortenedToEndLeftOfItsValue) {
    const std::string label = "fBackEndPopUpBuildingImpulseMult";  // fits a plain row, not one with a value
    std::int32_t count = 123456;
    std::int32_t fixed = 123456;
    float wide = -1234.5f;
    declare = [&](Tessel::Menu& m) {
        m.Title("Menu");
        m.Option(label);
        // The added spaces, one, two and three, give the rows labels that differ only at the very
        // end, so each shortened text can be matched to its own row by its tail.
        m.IntOption(label + " ", count, 0, 1000000);
        m.IntOption(label + "  ", fixed, 123456, 123456);
        m.FloatOption(label + "   ", wide, -10000.0f, 10000.0f, 0.01f);
    };
    const Sim::FrameRecord& record = Open();
    ASSERT_NE(record.FindText(label), nullptr) << "a plain row keeps the whole label";
    auto width = [](const std::string& text) { return Sim::Fonts::TextWidth(text, 0, 0.45f * 0.75f, 1920, 1080); };
    const float arrow = 0.025f / (1920.0f / 1080.0f);
    const auto lefts = record.SpritesNamed("arrowleft");
    ASSERT_EQ(lefts.size(), 2u);
    struct Row {
        const char* value;
        // Arrows are placed by their centre, so half their width is taken off to get the edge the
        // label must not reach. The fixed value has no arrows and begins at the start of its own
        // text.
        float valueLeft;  // where the row's value begins, its left arrow included
    };
    const Row rows[] = {
        {"123456", lefts[0]->x - lefts[0]->width / 2},
        {"123456", Right() - 0.0075f - width("123456")},
        {"-1234.50", lefts[1]->x - lefts[1]->width / 2},
    };
    const auto labels = TextsStartingWith(record, "fBackEnd");
    ASSERT_EQ(labels.size(), 4u);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // Index 0 is the plain row that keeps its label whole, so the rows with values begin at 1.
        const Sim::TextDraw& drawn = *labels[i + 1];
        SCOPED_TRACE(drawn.text);
        const std::size_t dots = drawn.text.find("...");
        ASSERT_NE(dots, std::string::npos);
        EXPECT_TRUE(label.starts_with(drawn.text.substr(0, dots)));
        const std::string full = label + std::string(i + 1, ' ');
        EXPECT_TRUE(full.ends_with(drawn.text.substr(dots + 3))) << "the end of its own label";
        EXPECT_LT(drawn.x + width(drawn.text), rows[i].valueLeft) << "the label ends before its value";
        // The lower bound keeps the cut honest: a label shortened to almost nothing would also end
        // before its value. It may stop at most 0.06 short.
        EXPECT_GT(drawn.x + width(drawn.text), rows[i].valueLeft - 0.06f) << "and does not lose more than it must";
    }
    EXPECT_NEAR(lefts[0]->width, arrow, kTolerance);
}

TEST_F(MenuInGame, DetailsOfTheHighlightedOptionWrapUnderTheFooterOnAPanelThatGrowsPerLine) {
    // The last text's "for" ends past the panel when lines may be as wide as the panel itself.
    const Tessel::Details details = {
        "Save current handling to file.",
        "Note: All known values are saved. Nonrelevant or default values are also written.",
        "Put back the handling the game loaded for this model, undoing every edit and loaded file."};
    declare = [&](Tessel::Menu& m) {
        m.Title("Menu");
        m.Option("Plain");
        m.Option("Save", details);
    };
    // Opening highlights the first option, which has no details, so nothing of the second option's
    // text may be drawn yet.
    const Sim::FrameRecord& none = Open();
    EXPECT_EQ(TextsStartingWith(none, "Save current").size(), 0u) << "details only while highlighted";

    menu->currentOption = 2;
    const Sim::FrameRecord& record = Frame();
    const float footerCentre = kHeader + 2 * kRow + 0.0175f;
    // With two rows the footer's centre is at 0.1 + 0.07 + 0.0175 = 0.1875, and the panel starts
    // two thirds of a row below it, at about 0.2108.
    const float top = footerCentre + kRow * 0.6666667f;
    // Every text drawn at the detail lines' left edge below the footer is a detail line.
    std::vector<const Sim::TextDraw*> lines;
    for (const Sim::TextDraw* text : record.Texts()) {
        // Where the lines break depends on the font, so they are recognised by their place and not
        // by their text.
        if (text->y > footerCentre && std::fabs(text->x - (Left() + 0.005f)) < kTolerance) {
            lines.push_back(text);
        }
    }
    ASSERT_GE(lines.size(), 3u) << "the note wraps";
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NEAR(lines[i]->y, top + static_cast<float>(i) * 0.025f + 0.003f, kTolerance);
        // Inside the panel: a margin in from its left edge and a margin short of its right.
        std::string shown = lines[i]->text;
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        // A wrapped line keeps its trailing space, which may lie beyond the margin since nothing
        // of it is seen; only the visible part is measured.
        EXPECT_LE(lines[i]->x + Sim::Fonts::TextWidth(shown, 0, 0.45f * 0.75f, 1920, 1080),
                  Left() + menu->menuWidth - 0.005f + 1e-4f)
            << shown;
        joined += lines[i]->text;
    }
    // Each word is followed by one space, the last of a detail included, so the lines joined
    // without a separator give the details back. A word lost, doubled or split by the wrapping
    // would show here.
    EXPECT_EQ(joined, details[0] + " " + details[1] + " " + details[2] + " ");
    const auto rects = record.Rects();
    EXPECT_TRUE(std::any_of(rects.begin(), rects.end(), [&](const Sim::RectDraw* r) {
        // The separator is a thin bar, a sixteenth of a row high, centred on the panel's upper
        // edge.
        return std::fabs(r->y - top) < kTolerance && std::fabs(r->height - kRow * 0.0625f) < kTolerance;
    })) << "separator";
    const auto backgrounds = record.SpritesNamed("gradient_bgd");
    ASSERT_EQ(backgrounds.size(), 2u);
    // A fixed 0.01 plus 0.025 for each line, so a panel of four lines is 0.11 high. Index 0 of the
    // backgrounds is the one behind the rows.
    const float height = kRow - 0.025f + static_cast<float>(lines.size()) * 0.025f;
    EXPECT_NEAR(backgrounds[1]->height, height, kTolerance);
    EXPECT_NEAR(backgrounds[1]->y, top + height * 0.5f, kTolerance);

    // Many lines: one text each, on a panel that grows to the screen's bottom edge and no
    // further; the last line that fits says that more was left out.
    const Tessel::Details many(60, "line");
    declare = [&](Tessel::Menu& m) {
        m.Title("Menu");
        m.Option("Many", many);
    };
    // The new list has a single option, so the highlight left on option 2 has to be moved back for
    // the details to be shown.
    menu->currentOption = 1;
    const Sim::FrameRecord& tall = Frame();
    const auto shown = TextsStartingWith(tall, "line");
    ASSERT_GT(shown.size(), 20u);
    ASSERT_LT(shown.size(), 60u);
    // With one row the first line starts at about 0.1758 and 32 lines fit: the last starts at
    // 0.9508 and ends at 0.9758, while one more would end past 1.0.
    const float lastTop = shown.back()->y - 0.003f;
    EXPECT_LE(lastTop + 0.025f, 1.0f + kTolerance) << "the last line is on the screen";
    EXPECT_GT(lastTop + 2 * 0.025f, 1.0f) << "and the next would not be";
    // The mark takes the place of the trailing space on the last line that fits and does not use
    // up a line of its own, which would be missing from the panel.
    EXPECT_EQ(shown.back()->text, "line...");
    EXPECT_EQ(shown.front()->text, "line ");
    EXPECT_NEAR(tall.SpritesNamed("gradient_bgd")[1]->height,
                kRow - 0.025f + static_cast<float>(shown.size()) * 0.025f, 1e-4f);
}

TEST_F(MenuInGame, TheExtrasPanelStandsRightOfTheMenuWithTextsImagesSpritesAndFormatErrors) {
    // One entry of each kind that works, then three that fail: a sprite without a name and size,
    // an image with no height or width, and an image without numbers. The good ones come first, so
    // their heights are added up before the errors are placed.
    const std::vector<std::string> extras = {"First line", "!IMG:1W2H1", "!SPR:commonmenu arrowright W64H32",
                                             "!SPR:commonmenu", "!IMG:5W0H0", "!IMG:x"};
    declare = [&](Tessel::Menu& m) {
        m.Title("Menu");
        m.Subtitle("sub");
        // The result of the option call already tells whether the row is highlighted in this
        // frame, so the panel is declared only then and disappears as soon as the highlight moves
        // on.
        if (m.Option("About").Highlighted) {
            m.OptionPlusPanel(extras, "Info");
        }
        m.Option("Other");
    };
    const Sim::FrameRecord& record = Open();
    // The panel is as wide as the menu and its centre lies one menu width to the right, so the two
    // meet at the menu's right edge.
    const float x = menu->menuX + menu->menuWidth;
    const float header = kHeader + 0.035f;
    const Sim::TextDraw* title = record.FindText("Info");
    ASSERT_NE(title, nullptr);
    EXPECT_NEAR(title->x, x, kTolerance);
    EXPECT_EQ(title->align, Sim::TextAlign::Centre);
    const auto headers = record.SpritesNamed("interaction_bgd");
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_FLOAT_EQ(headers[1]->heading, 180.0f);

    // Panel texts are wrapped like details, so the line is drawn with a space after its last word.
    const Sim::TextDraw* first = record.FindText("First line ");
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->x, Right() + 0.005f, kTolerance);
    EXPECT_NEAR(first->y, header + 0.003f, kTolerance);
    // From here h is the height used up by the entries so far, added up entry by entry as the
    // panel has to do it. A text line takes 0.8 of a row, which is 0.028.
    float h = kRow * 0.8f;

    // !IMG:1W2H1: half as high as wide, drawn at once with the host's texture call.
    const auto images = record.All<Sim::TextureDraw>();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->id, 1);
    EXPECT_NEAR(images[0]->sizeX, 0.215f, kTolerance);
    EXPECT_NEAR(images[0]->sizeY, 0.1075f, kTolerance);
    EXPECT_EQ(images[0]->level, -9999);
    // An image takes a margin of 0.005 above and below. Its height is given in units of the screen
    // width, so it is multiplied by 16:9 to become a fraction of the height: 0.1075 gives about
    // 0.1911.
    h += 2 * 0.005f + 1.7777778f * 0.1075f;

    const auto sprites = record.SpritesNamed("arrowright");
    // The menu's scroll arrow uses the same sprite, so the panel's one is picked by lying to the
    // right of the menu.
    const auto sprite = std::find_if(sprites.begin(), sprites.end(),
                                     [&](const Sim::SpriteDraw* s) { return s->x > Right(); });
    ASSERT_NE(sprite, sprites.end());
    // The sprite is stretched to the panel's inner width and keeps the proportions given as
    // W64H32: 0.215 / 64 * 32 = 0.1075 of the width, about 0.1911 of the height.
    const float dh = 0.215f / 64 * 32 * 1.7777778f;
    EXPECT_NEAR((*sprite)->width, 0.215f, kTolerance);
    EXPECT_NEAR((*sprite)->height, dh, kTolerance);
    EXPECT_NEAR((*sprite)->y, header + h + 0.005f + dh / 2, kTolerance);
    h += 2 * 0.005f + dh;

    for (const char* bad : {"!SPR:commonmenu", "!IMG:5W0H0", "!IMG:x"}) {
        const Sim::TextDraw* error = record.FindText(std::string("Format error: ") + bad);
        ASSERT_NE(error, nullptr) << bad;
        EXPECT_NEAR(error->y, header + h + 0.003f, kTolerance) << bad;
        // An error takes a whole row and not the 0.8 of a text line. A bad entry keeps its place
        // in the order and does not stop the entries after it.
        h += kRow;
    }
    const auto backgrounds = record.SpritesNamed("gradient_bgd");
    const auto panel = std::find_if(backgrounds.begin(), backgrounds.end(),
                                    [&](const Sim::SpriteDraw* s) { return std::fabs(s->x - x) < kTolerance; });
    ASSERT_NE(panel, backgrounds.end());
    // The background has to end exactly where the entries do: 0.028 for the text, about 0.2011
    // each for image and sprite, and three rows of errors make about 0.535.
    EXPECT_NEAR((*panel)->height, h, 1e-4f);
    EXPECT_NEAR((*panel)->y, header + h * 0.5f, 1e-4f);

    menu->currentOption = 2;
    EXPECT_EQ(Frame().FindText("Info"), nullptr) << "only while the option is highlighted";
}

// At most 50 steps of 0.01 (and never below half the largest scale): 0.65 from 1.15.
TEST_F(MenuInGame, ATitleThatCannotFitShrinksInFiftyStepsAtMostAndThenWraps) {
    const float limit = 0.225f - 2 * 0.005f;
    auto width = [](const std::string& text, float scale) { return Sim::Fonts::TextWidth(text, 1, scale, 1920, 1080); };
    // From a title that fits at full size to one that never can: 200 letters without a space offer
    // no place to wrap, so only a smaller scale can bring them inside the header.
    for (const std::string& title : {std::string("Menu"), std::string("Varnwright"), std::string("Varnwright Handling"),
                                     std::string("A title of forty characters, far too wide"), std::string(200, 'M')}) {
        SCOPED_TRACE(title);
        declare = [&](Tessel::Menu& m) {
            m.Title(title);
            m.Option("Row");
        };
        const Sim::FrameRecord& record = menu->menuLevel == 0 ? Open() : Frame();
        const auto texts = record.Texts();
        // Font 1 is used by titles alone in this menu, which makes the title easy to find among
        // the texts.
        const auto drawn = std::find_if(texts.begin(), texts.end(), [](const Sim::TextDraw* t) { return t->font == 1; });
        ASSERT_NE(drawn, texts.end());
        const float scale = (*drawn)->scale;
        const auto lineBreaks = static_cast<float>(std::count((*drawn)->text.begin(), (*drawn)->text.end(), '\n'));
        // A smaller title moves down and each line break moves it up by 0.02, to keep the block in
        // the middle of the header. At scale 0.65 with one break: 0.015 + 0.015 - 0.02 = 0.01.
        EXPECT_NEAR((*drawn)->y, 0.015f + 0.03f * (1.15f - scale) - lineBreaks * 0.02f, 1e-4f);
        // Which outcome is expected follows from measuring the title, not from its place in the
        // list, so the branches stay right if the font's widths change.
        if (width(title, 1.15f) <= limit) {
            EXPECT_FLOAT_EQ(scale, 1.15f);
            EXPECT_EQ((*drawn)->text, title);
        } else if (width(title, 0.65f) <= limit) {
            // The largest scale in steps of 0.01 that fits, on one line.
            EXPECT_LE(width(title, scale), limit);
            EXPECT_GT(width(title, scale + 0.01f), limit);
            EXPECT_EQ((*drawn)->text, title);
        } else {
            // Wrapped at the smallest step, and smaller still when a word alone is too wide.
            EXPECT_LE(scale, 0.65f + 1e-4f);
            // Line breaks are turned into spaces so that the last word can be searched for in one
            // string. For a title without a space rfind gives npos, and npos + 1 wraps round to 0,
            // so the whole title is searched for.
            std::string unwrapped = (*drawn)->text;
            std::replace(unwrapped.begin(), unwrapped.end(), '\n', ' ');
            // Every word is kept; wrapped lines keep their trailing space.
            EXPECT_NE(unwrapped.find(title.substr(title.rfind(' ') + 1)), std::string::npos);
            std::istringstream lines((*drawn)->text);
            for (std::string line; std::getline(lines, line);) {
                EXPECT_FALSE(line.empty()) << "no empty line";
                EXPECT_LE(width(line, scale), limit + 1e-4f) << line;
            }
        }
    }
}

TEST_F(MenuInGame, OnEveryScreenEveryTitleIsReadableWholeInsideItsHeaderAndCentred) {
    for (const char* aspect : {"16:9", "21:9", "4:3"}) {
        SCOPED_TRACE(aspect);
        ASSERT_TRUE(session.Ui().screen.SetAspectByName(aspect));
        const int w = session.Ui().screen.width, h = session.Ui().screen.height;
        // Outlives the loop: the menu declared with it runs again when the menu closes.
        std::string title;
        // The first three names have no space to wrap at, so they can only shrink; the last one
        // could also be broken in two.
        for (const char* name : {"CSubmarineHandlingData", "CSeaPlaneHandlingData", "CSpecialFlightHandlingData",
                                 "Handling overview"}) {
            title = name;
            SCOPED_TRACE(title);
            declare = [&](Tessel::Menu& m) {
                m.Title(title);
                m.Option("Row");
                // The only row is the highlighted one, so the panel is drawn in every frame
                // without asking for the highlight first. It repeats the menu's title, which puts
                // the same text through both headers.
                m.OptionPlusPanel({"Line"}, title);
            };
            const Sim::FrameRecord& record = menu->menuLevel == 0 ? Open() : Frame();
            std::vector<const Sim::TextDraw*> titles;
            for (const Sim::TextDraw* t : record.Texts()) {
                if (t->font == 1) titles.push_back(t);
            }
            ASSERT_EQ(titles.size(), 2u) << "the menu's header and the panel's";
            // In drawing order: the menu's header first, then the panel's, one menu width to the
            // right.
            const float centres[] = {menu->menuX, menu->menuX + menu->menuWidth};
            for (int i = 0; i < 2; ++i) {
                const Sim::TextDraw& t = *titles[static_cast<std::size_t>(i)];
                EXPECT_EQ(t.align, Sim::TextAlign::Centre);
                EXPECT_NEAR(t.x, centres[i], kTolerance);
                std::istringstream lines(t.text);
                for (std::string line; std::getline(lines, line);) {
                    // Measured with the size of the screen in use, because the same text covers a
                    // different share of the width on each aspect.
                    EXPECT_LE(Sim::Fonts::TextWidth(line, 1, t.scale, w, h), menu->menuWidth - 2 * 0.005f + 1e-4f)
                        << line << " at " << t.scale;
                }
                // Shrunk, a title moves down to stay in the header's middle: the panel's as the menu's.
                const auto breaks = static_cast<float>(std::count(t.text.begin(), t.text.end(), '\n'));
                EXPECT_NEAR(t.y, menu->menuY + 0.015f + 0.03f * (1.15f - t.scale) - breaks * 0.02f, 1e-4f);
            }
        }
        // The menu is closed before the aspect changes, so the next pass begins with a fresh
        // Open() on the new screen.
        Tap(kMenuKey);
        ASSERT_EQ(menu->menuLevel, 0);
    }
}

TEST_F(MenuInGame, OnEveryScreenAValueStandsBetweenItsArrows) {
    float value = 1234.5f;
    std::int32_t count = 3;
    declare = [&](Tessel::Menu& m) {
        m.Title("Menu");
        m.FloatOption("Value", value, -10000.0f, 10000.0f, 0.5f);
        m.IntOption("Count", count, 0, 10);
    };
    for (const char* aspect : {"16:9", "21:9", "4:3"}) {
        SCOPED_TRACE(aspect);
        ASSERT_TRUE(session.Ui().screen.SetAspectByName(aspect));
        const int w = session.Ui().screen.width, h = session.Ui().screen.height;
        const Sim::FrameRecord& record = Open();
        const auto lefts = record.SpritesNamed("arrowleft");
        std::vector<const Sim::SpriteDraw*> rights;
        for (const Sim::SpriteDraw* sprite : record.SpritesNamed("arrowright")) {
            if (std::fabs(sprite->x - menu->menuX) > kTolerance) rights.push_back(sprite);
        }
        ASSERT_EQ(lefts.size(), 2u);
        ASSERT_EQ(rights.size(), 2u);
        // A step of 0.5 still shows two decimals, so 1234.5 appears as "1234.50".
        const char* shown[] = {"1234.50", "3"};
        for (std::size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(shown[i]);
            const Sim::TextDraw* text = record.FindText(shown[i]);
            ASSERT_NE(text, nullptr);
            const float end = text->wrapEnd;
            // The text is right-aligned and ends at wrapEnd, so its start has to be worked out
            // from its measured width on this screen.
            const float start = end - Sim::Fonts::TextWidth(text->text, text->font, text->scale, w, h);
            // A pixel's slack for the rounding of positions to pixels.
            const float pixel = 1.0f / static_cast<float>(w);
            // An arrow reaches half its width to each side of its centre, so these are the edges
            // facing the value.
            EXPECT_GE(start + pixel, lefts[i]->x + lefts[i]->width * 0.5f) << "clear of the left arrow";
            EXPECT_LE(end - pixel, rights[i]->x - rights[i]->width * 0.5f) << "clear of the right arrow";
        }
        Tap(kMenuKey);
        ASSERT_EQ(menu->menuLevel, 0);
    }
}

TEST_F(MenuInGame, OnAWiderScreenTheMenuKeepsItsPhysicalWidth) {
    // 16:9 comes last, so the menu must also return to its usual width after a wider and a
    // narrower screen.
    for (const char* aspect : {"21:9", "4:3", "16:9"}) {
        SCOPED_TRACE(aspect);
        ASSERT_TRUE(session.Ui().screen.SetAspectByName(aspect));
        DeclareList(3);
        const Sim::FrameRecord& record = Open();
        // The menu's width is a fraction of the screen's, so it shrinks as the screen gets wider:
        // 0.4 / aspect, which is 0.225 on 16:9, 0.3 on 4:3 and about 0.171 on 21:9. In pixels each
        // comes to about 432.
        const float expected = 0.225f * 1.7777778f / session.Ui().screen.Aspect();
        EXPECT_NEAR(menu->menuWidth, expected, 1e-3f);
        const auto headers = record.SpritesNamed("interaction_bgd");
        ASSERT_EQ(headers.size(), 1u);
        EXPECT_NEAR(headers[0]->width, menu->menuWidth, kTolerance);
        // Pixels on screen: the same whatever the aspect.
        EXPECT_NEAR(headers[0]->width * static_cast<float>(session.Ui().screen.width), 0.225f * 1920.0f, 3.0f);
        Tap(kMenuKey);
        EXPECT_EQ(menu->menuLevel, 0);
    }
}

TEST_F(MenuInGame, WithSmoothScrollingTheBarSlidesTowardsTheHighlightedRow) {
    menu->smoothScrolling = true;
    // The factor is the share of the distance left after one second, so a frame leaves the factor
    // raised to the frame's length in seconds, and the slide takes the same time at other frame
    // rates.
    menu->smoothFactor = 0.00001f;
    DeclareList(5);
    Open();
    // Sixty frames leave less than 0.01 % of the distance, so the bar rests on the first row
    // before the slide begins.
    Frames(60);
    const float first = kHeader + 0.0175f;
    ASSERT_NEAR(HighlightBar(Frame())->y, first, 1e-4f);
    Step(kDown);
    Step(kDown);
    Frames(1);
    // Each 16 ms frame leaves 0.00001^0.016 (about 83 %) of the distance.
    const float target = first + 2 * kRow;
    // How far the bar has come depends on the frames used by the key presses, so its place is only
    // bounded here. The exact check starts from this measured position.
    float last = HighlightBar(Frame())->y;
    EXPECT_GT(last, first);
    EXPECT_LT(last, target - 0.01f);
    for (int i = 0; i < 5; ++i) {
        const float y = HighlightBar(Frame())->y;
        // The distance left, not the position, shrinks by the fixed share: 0.05 before the target
        // becomes about 0.0416 after one frame and 0.0346 after two.
        EXPECT_NEAR(target - y, (target - last) * std::pow(0.00001f, 0.016f), 1e-4f);
        last = y;
    }
    EXPECT_NEAR(HighlightBar(Frames(120))->y, target, 1e-4f);
}

TEST_F(MenuInGame, LayersPutBackgroundsUnderBarsAndTextsOnTopAndTheFrameIsBracketed) {
    bool box = true;
    std::int32_t level = 3;
    declare = [&](Tessel::Menu& m) {
        m.Title("Menu");
        m.BoolOption("Box", box);
        m.IntOption("Level", level, 0, 10);
        m.Option("Plain");
    };
    // The check box's row highlighted, then the value's: each lies on the bar and the rows' background.
    for (int highlighted : {1, 2}) {
        SCOPED_TRACE(highlighted);
        if (highlighted == 1) {
            Open();
        }
        menu->currentOption = highlighted;
        const Sim::FrameRecord& record = Frame();
        // Position of the draw calls of each kind that the layers order.
        int firstBackground = -1, lastBackground = -1, firstBar = -1, firstMark = -1, firstText = -1, lastSprite = -1,
            alignSet = -1, alignReset = -1;
        int marks = 0;
        // Later draws cover earlier ones, so a call's index in the record is its layer, and
        // comparing first and last indexes shows which kind lies on top.
        for (int i = 0; i < static_cast<int>(record.draws.size()); ++i) {
            const Sim::DrawCall& call = record.draws[static_cast<std::size_t>(i)];
            if (const auto* sprite = std::get_if<Sim::SpriteDraw>(&call)) {
                const bool background = sprite->name == "interaction_bgd" || sprite->name == "gradient_bgd";
                if (background && firstBackground < 0) firstBackground = i;
                if (background) lastBackground = i;
                if (sprite->name == "gradient_nav" && firstBar < 0) firstBar = i;
                // Check boxes and value arrows (the scroll arrows stand on the footer, in the middle).
                const bool mark = sprite->name.starts_with("shop_box_") || sprite->name == "arrowleft" ||
                                  (sprite->name == "arrowright" && std::fabs(sprite->x - menu->menuX) > kTolerance);
                if (mark) {
                    ++marks;
                    if (firstMark < 0) firstMark = i;
                }
                // Updated for every sprite, backgrounds and scroll arrows included, so the check
                // that it comes before the first text covers them all.
                lastSprite = i;
            } else if (std::holds_alternative<Sim::TextDraw>(call) && firstText < 0) {
                firstText = i;
            } else if (const auto* align = std::get_if<Sim::GfxAlign>(&call)) {
                (align->reset ? alignReset : alignSet) = i;
            }
        }
        EXPECT_EQ(marks, 3) << "the box and the value's two arrows";
        // The alignment is set before the first background and reset after the texts have begun,
        // which is how the frame is bracketed.
        EXPECT_LT(alignSet, firstBackground);
        EXPECT_LT(firstBackground, firstBar);
        // Uses the last background and not the first: one drawn late, such as that of the rows,
        // would otherwise cover the bar unnoticed.
        EXPECT_LT(lastBackground, firstBar);
        EXPECT_LT(firstBar, firstMark) << "marks over the bar";
        EXPECT_LT(lastBackground, firstMark) << "marks over the rows' background";
        EXPECT_LT(firstBar, firstText);
        EXPECT_LT(lastSprite, firstText);
        EXPECT_GT(alignReset, firstText);
    }
    // The last frame of the loop, with the value row highlighted.
    const Sim::FrameRecord& record = session.LastRecord();
    EXPECT_TRUE(record.helpTextHidden);
    EXPECT_EQ(record.hiddenHudComponents, (std::vector<int>{6, 7, 8, 9, 10}));
    const auto movies = record.All<Sim::MovieDraw>();
    ASSERT_EQ(movies.size(), 1u);
    EXPECT_EQ(movies[0]->movie, "instructional_buttons");
    std::vector<std::string> methods;
    for (const Sim::MovieMethod& method : movies[0]->methods) {
        methods.push_back(method.name);
    }
    // Compared as an ordered list: the buttons are cleared before the slots are filled and drawn
    // only after the last one. Indexes 3 to 6 are the four slots, of which the two for moving up
    // and down are looked at below.
    EXPECT_EQ(methods, (std::vector<std::string>{"CLEAR_ALL", "TOGGLE_MOUSE_BUTTONS", "CREATE_CONTAINER",
                                                 "SET_DATA_SLOT", "SET_DATA_SLOT", "SET_DATA_SLOT", "SET_DATA_SLOT",
                                                 "DRAW_INSTRUCTIONAL_BUTTONS"}));
    // Each button with what it does: up (control 172) the previous option, down (173) the next.
    EXPECT_EQ(std::get<std::string>(movies[0]->methods[5].args[1]), "t_Up");
    EXPECT_EQ(std::get<std::string>(movies[0]->methods[5].args[2]), "Previous option");
    EXPECT_EQ(std::get<std::string>(movies[0]->methods[6].args[1]), "t_Down");
    EXPECT_EQ(std::get<std::string>(movies[0]->methods[6].args[2]), "Next option");
}

TEST_F(MenuInGame, AClosedMenuDrawsNothingAndAMissingDictionaryOnlyCostsItsSprites) {
    DeclareList(3);
    EXPECT_FALSE(Frames(3).DrewAnything());
    // Set before opening, so the menu never has its sprites. Texts do not depend on the dictionary
    // and have to be drawn in the same places of the menu regardless.
    session.Ui().textures.NeverLoad("commonmenu");
    const Sim::FrameRecord& record = Open();
    EXPECT_TRUE(record.Sprites().empty());
    EXPECT_NE(record.FindText("Option 3"), nullptr);
    EXPECT_NE(record.FindText("1 / 3"), nullptr);
}

}  // namespace

namespace MenuTest {
namespace {

// A long list calls only its shown rows and skips the others: every frame draws what calling
// every row draws, wherever the highlight is, and accepting works on the rows called.
TEST_F(MenuInGame, SkippedRowsDrawAndCountAsTheirOptionCallsWould) {
    constexpr int kRows = 40;
    bool skipping = false;
    int accepted = 0;
    declare = [&](Tessel::Menu& m) {
        m.Title("List");
        // FirstShownOption() counts from 1 and is turned into an index from 0. LastShownOption()
        // needs no such change, as the last number included is also the index just past it. With
        // 25 highlighted the window 16 to 25 gives 15 and 25. Both are capped at the length of the
        // list.
        const int first = skipping ? std::min(kRows, m.FirstShownOption() - 1) : 0;
        const int end = skipping ? std::min(kRows, m.LastShownOption()) : kRows;
        m.SkipOptions(first);
        for (int i = first; i < end; ++i) {
            if (m.Option(fmt::format("Option {}", i + 1)).Accepted) {
                accepted = i + 1;
            }
        }
        // The rows skipped before, called and skipped after must always add up to 40, here 15 + 10
        // + 15. Taking the larger of the two keeps the sum right even if the window ends before it
        // starts.
        m.SkipOptions(kRows - std::max(first, end));
    };
    Open();
    for (const int highlighted : {1, 10, 11, 25, 40}) {
        SCOPED_TRACE(highlighted);
        menu->currentOption = highlighted;
        skipping = false;
        // Copied and not held by reference, so that drawing the next frame cannot change what it
        // is compared with.
        const Sim::FrameRecord all = Frame();
        skipping = true;
        const Sim::FrameRecord& shown = Frame();
        // Equal numbers of draw calls show that skipping neither loses nor adds anything, beyond
        // the numbers and places of the rows compared next.
        ASSERT_EQ(shown.draws.size(), all.draws.size());
        EXPECT_EQ(DrawnRows(shown), DrawnRows(all));
        EXPECT_NE(shown.FindText(fmt::format("{} / {}", highlighted, kRows)), nullptr);
        EXPECT_EQ(menu->optionCount, kRows);
    }
    // The loop ends on row 40 with skipping still on. The key reaches that row only if the skipped
    // ones were counted; otherwise it would be taken for the tenth option.
    Tap(kSelect);
    EXPECT_EQ(accepted, 40);
}

}  // namespace
}  // namespace MenuTest
