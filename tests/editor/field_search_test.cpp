// "Search" in the edit menu and the sub-handling menus: the rows narrowed to the names holding a
// typed text, ignoring case, each menu with its own; and a row filtered out still follows the
// rows it depends on (the traction curve's span, the live centre of mass).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/field_tables.h"
#include "tests/editor/editor_game.h"

namespace {

using namespace EditorTest;

// The labels of every row of the menu shown, from the first.
std::vector<std::string> RowLabels(EditorGame& g) {
    std::vector<std::string> labels;
    const int count = g.Menu().optionCount;
    for (int row = 1; row <= count; ++row) {
        labels.push_back(EditorGame::HighlightedText(g.Highlight(row)));
    }
    return labels;
}

void SearchFor(EditorGame& g, const std::string& text) {
    g.Highlight(1);
    g.Type(text);
    g.Frame();
}

TEST(FieldSearch, TheEditMenuListsTheRowsWhoseNameHoldsTheTextIgnoringCase) {
    EditorGame g;
    g.OpenEditMenu();
    EXPECT_EQ(EditorGame::HighlightedText(g.Highlight(1)), "Search");
    SearchFor(g, "TRACTIONCURVE");
    EXPECT_EQ(RowLabels(g), (std::vector<std::string>{"Search: TRACTIONCURVE", "fTractionCurveMax", "fTractionCurveMin",
                                                      "fTractionCurveLateral"}));
    // The sub-handling entry is a row like the others, by its record's name.
    SearchFor(g, "carhandling");
    EXPECT_EQ(RowLabels(g), (std::vector<std::string>{"Search: carhandling", "CCarHandlingData"}));
    SearchFor(g, "no such field");
    EXPECT_EQ(RowLabels(g), (std::vector<std::string>{"Search: no such field"}));

    // An empty text lists every row again.
    SearchFor(g, "");
    EXPECT_EQ(g.LastPosted(), "Search cleared");
    EXPECT_EQ(g.Menu().optionCount, static_cast<int>(MainFields().size()) + 3) << "Search, the fields, AI, the car";
    EXPECT_EQ(EditorGame::HighlightedText(g.Highlight(1)), "Search");
}

TEST(FieldSearch, ACancelledKeyboardKeepsTheTextInUse) {
    EditorGame g;
    g.OpenEditMenu();
    SearchFor(g, "mass");
    g.Highlight(1);
    g.Cancel();
    EXPECT_EQ(EditorGame::HighlightedText(g.Frame()), "Search: mass");
    EXPECT_EQ(RowLabels(g), (std::vector<std::string>{"Search: mass", "fMass", "vecCentreOfMassOffset.x",
                                                      "vecCentreOfMassOffset.y", "vecCentreOfMassOffset.z"}));
}

TEST(FieldSearch, EachSubHandlingMenuHasItsOwnSearchAboveEditOriginal) {
    EditorGame g;
    g.OpenEditMenu();
    SearchFor(g, "mass");
    g.Enter("EditCCarHandlingDataMenu");
    EXPECT_EQ(EditorGame::HighlightedText(g.Highlight(1)), "Search") << "the edit menu's text is its own";
    SearchFor(g, "[1]");
    EXPECT_EQ(RowLabels(g), (std::vector<std::string>{"Search: [1]", "[1] Slot ID", "[1] Index", "[1] Value"}));
    g.Tap(kCancel);
    ASSERT_EQ(g.Menu().currentMenu, "EditMenu");
    EXPECT_EQ(EditorGame::HighlightedText(g.Highlight(1)), "Search: mass");
}

TEST(FieldSearch, WithRebinderTheSearchComesAboveEditOriginal) {
    EditorGame g("corsair", true);
    g.World().ReplaceHandling(g.Vehicle());
    g.OpenEditMenu();
    EXPECT_EQ(EditorGame::HighlightedText(g.Highlight(1)), "Search");
    EXPECT_EQ(EditorGame::HighlightedText(g.Highlight(2)), "Edit original?");
    SearchFor(g, "steeringlock");
    EXPECT_EQ(RowLabels(g), (std::vector<std::string>{"Search: steeringlock", "Edit original?", "fSteeringLock"}));
}

// A row shown alone still keeps the words other rows hold in step with it.
TEST(FieldSearch, ARowShownAloneKeepsTheWordsThatFollowIt) {
    EditorGame g;
    g.OpenEditMenu();
    const float span = Sim::Get<float>(g.Record(), 0x94);
    SearchFor(g, "fTractionCurveMax");
    ASSERT_EQ(RowLabels(g), (std::vector<std::string>{"Search: fTractionCurveMax", "fTractionCurveMax"}));
    g.Highlight(2);
    g.Step(kRight);
    const float max = Sim::Get<float>(g.Record(), 0x88), min = Sim::Get<float>(g.Record(), 0x90);
    EXPECT_NE(Sim::Get<float>(g.Record(), 0x94), span);
    EXPECT_FLOAT_EQ(Sim::Get<float>(g.Record(), 0x94), 1.0f / (max - min)) << "the span's inverse, as the game keeps it";

    SearchFor(g, "vecCentreOfMassOffset.x");
    g.World().CentreOfMassCalls().clear();
    g.Highlight(2);
    g.Step(kRight);
    ASSERT_EQ(g.World().CentreOfMassCalls().size(), 1u) << "the live vehicle learns it";
    EXPECT_EQ(g.World().CentreOfMassCalls()[0].x, Sim::Get<float>(g.Record(), 0x20));
}

}  // namespace
