/*
 * Checks how Notes::Parse turns notes.json text into a version and a set of notes, and how
 * Notes::Lookup then answers from the active set. The parsing tests look at two results of one
 * call: the value returned, which may be partial after an error, and the lines written to the
 * plug-in's log. The lookup and version tests pass a parsed value on to Notes::SetActiveInfo
 * first, because Lookup and GetVersionString read that shared state and not the parse result. The
 * shared state outlives a test, so the fixture clears it after each one.
 */
#include <gtest/gtest.h>

#include "info/notes.h"
#include <filesystem>

#include "tests/info/info_fixtures.h"
#include "tests/support/test_game.h"

namespace {

using InfoTest::json;

class NotesFile : public InfoTest::AttachedGame {
protected:
    // VersionStringFollowsTheActiveInfo expects "0.0" before it sets anything, so notes left
    // active by an earlier test in the same process would break it.
    void TearDown() override { Notes::SetActiveInfo({}); }
};

TEST_F(NotesFile, ReadsDescriptionsAndExtraLinesInFileOrder) {
    // The four notes cover the accepted shapes: "extra" as a list, "extra" as one plain string, an
    // empty description without "extra", and members the parser does not know. Unknown members, in
    // a note or at the top level, must not count as errors.
    const json doc = {{"version", "2.3"},
                      {"notes",
                       {{"fMass", {{"description", "How heavy."}, {"extra", {"Kilograms.", "Typical 1500."}}}},
                        {"fBrakeForce", {{"description", "Brakes."}, {"extra", "One line."}}},
                        {"fOilVolume", {{"description", ""}}},
                        {"fExtraMember", {{"description", "x"}, {"ignored", 5}}}}},
                      {"something", "else"}};
    const Notes::SNotesInfo info = Notes::Parse(doc.dump());
    EXPECT_EQ(info.Major, 2);
    EXPECT_EQ(info.Minor, 3);
    ASSERT_EQ(info.Notes.size(), 4u);
    EXPECT_EQ(info.Notes.at("fMass").Description, "How heavy.");
    EXPECT_EQ(info.Notes.at("fMass").Extra, (std::vector<std::string>{"Kilograms.", "Typical 1500."}));
    // A plain string under "extra" becomes a list of one line.
    EXPECT_EQ(info.Notes.at("fBrakeForce").Extra, (std::vector<std::string>{"One line."}));
    EXPECT_TRUE(info.Notes.at("fOilVolume").Description.empty());
    EXPECT_TRUE(info.Notes.at("fOilVolume").Extra.empty());
    EXPECT_EQ(LogWith("[ INFO  ] [Notes] Version '2.3'").size(), 1u);
    EXPECT_EQ(LogWith("[ INFO  ] [Notes] Finished reading notes info").size(), 1u);
    EXPECT_TRUE(LogWith("ERROR").empty());
}

// Members are taken in sorted order, so "c" is the third whatever the text's order.
TEST_F(NotesFile, ThirdNoteLackingDescriptionKeepsTheFirstTwoAndTheVersion) {
    // "d" stands first in the text but is lost as well: parsing stops at "c", which has "extra"
    // but no "description", and by then only "a" and "b" are stored.
    const std::string text =
        R"({"version": "1.4", "notes": {"d": {"description": "4"}, "c": {"extra": []}, )"
        R"("b": {"description": "2"}, "a": {"description": "1"}}})";
    const Notes::SNotesInfo info = Notes::Parse(text);
    EXPECT_EQ(info.Major, 1);
    EXPECT_EQ(info.Minor, 4);
    ASSERT_EQ(info.Notes.size(), 2u);
    EXPECT_TRUE(info.Notes.count("a"));
    EXPECT_TRUE(info.Notes.count("b"));
    EXPECT_EQ(LogWith("[ ERROR ] [Notes] Failed to parse notes file. Error: '").size(), 1u);
    // The whole text is expected on the log line with the message, so the sample has to stay free
    // of line breaks to be found by a search that goes line by line.
    EXPECT_EQ(LogWith("[ ERROR ] [Notes] Raw json content: " + text).size(), 1u);
}

// One text that fails to parse, with the part of the result that must survive: the major version
// and the number of notes read before the error.
struct BrokenCase {
    const char* name;
    const char* text;
    int major;
    std::size_t kept;
};

// GoogleTest finds this overload through the parameter's namespace and prints the case name;
// without it a failure would show the struct as raw bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class NotesBroken : public NotesFile, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(NotesBroken, IsAParseErrorKeepingWhatCameBefore) {
    const BrokenCase& c = GetParam();
    const Notes::SNotesInfo info = Notes::Parse(c.text);
    EXPECT_EQ(info.Major, c.major);
    EXPECT_EQ(info.Notes.size(), c.kept);
    EXPECT_EQ(LogWith("[Notes] Failed to parse notes file. Error: '").size(), 1u);
    EXPECT_EQ(LogWith(std::string("[Notes] Raw json content: ") + c.text).size(), 1u);
}

// The expected numbers follow from where reading stops. "Malformed" is not complete JSON, so not
// even its version is taken and major stays 0. In "NoteNotObject" note "a" is stored before "b"
// fails, which leaves 1. In "ExtraElementNotText" the description and "ok" are fine, but the 2
// fails the note before it is stored, which leaves 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, NotesBroken,
    ::testing::Values(BrokenCase{"Malformed", R"({"version": "1.0", "notes": {"a": )", 0, 0},
                      BrokenCase{"NotesMissing", R"({"version": "5.0"})", 5, 0},
                      BrokenCase{"NoteNotObject", R"({"version": "1.0", "notes": {"a": {"description": ""}, "b": "x"}})", 1, 1},
                      BrokenCase{"DescriptionNotText", R"({"version": "1.0", "notes": {"a": {"description": 3}}})", 1, 0},
                      BrokenCase{"ExtraElementNotText", R"({"version": "1.0", "notes": {"a": {"description": "", "extra": ["ok", 2]}}})", 1, 0},
                      BrokenCase{"ExtraNumber", R"({"version": "1.0", "notes": {"a": {"description": "", "extra": 2}}})", 1, 0},
                      BrokenCase{"VersionNotText", R"({"version": 1, "notes": {}})", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NotesFile, UnknownVersionEmptiesEvenValidNotes) {
    // The note itself is valid here. A version that cannot be read discards everything, unlike an
    // error inside the notes, which keeps those already read.
    const Notes::SNotesInfo info = Notes::Parse(R"({"version": "one", "notes": {"fMass": {"description": "m"}}})");
    EXPECT_TRUE(info.Notes.empty());
    EXPECT_EQ(LogWith("[ ERROR ] [Notes] File version unknown: 'one'").size(), 1u);
}

TEST_F(NotesFile, MissingFileLogsOpenErrorAndParsesToNothing) {
    const std::string path = (DataFolder() / "absent.json").string();
    const Notes::SNotesInfo info = Notes::Parse(Notes::ReadFile(path));
    EXPECT_TRUE(info.Notes.empty());
    EXPECT_EQ(LogWith("[ ERROR ] [Notes] Failed to open file '" + path + "'").size(), 1u);
    // What ReadFile returns for the missing file still goes through Parse, which fails on it and
    // logs a second error.
    EXPECT_EQ(LogWith("[Notes] Raw json content:").size(), 1u);
}

// The shipped note on the top speed gives the overview's rule (x1.3333) and says it is an
// estimate; its version is above the first release's 1.0, so installed copies take the text.
TEST_F(NotesFile, TheShippedTopSpeedNoteGivesTheOverviewsRuleAsAnEstimate) {
    const Notes::SNotesInfo info = Notes::Parse(::Test::ReadFile(std::filesystem::path(VARN_SOURCE_DIR) / "data" / "notes.json"));
    // Passes for 1.1, 1.2 or 2.0 and fails for 1.0.
    EXPECT_TRUE(info.Major > 1 || (info.Major == 1 && info.Minor >= 1)) << info.Major << "." << info.Minor;
    ASSERT_EQ(info.Notes.count("fInitialDriveMaxFlatVel"), 1u);
    std::string extra;
    for (const std::string& line : info.Notes.at("fInitialDriveMaxFlatVel").Extra) extra += line + "\n";
    EXPECT_NE(extra.find("1.3333"), std::string::npos) << extra;
    // Leaving out the first letter lets the search match both "Estimate" and "estimate".
    EXPECT_NE(extra.find("stimate"), std::string::npos) << extra;
    EXPECT_EQ(extra.find("1.2 times"), std::string::npos) << extra;
}

TEST_F(NotesFile, LookupGoesThroughAliasesAndIsCaseSensitive) {
    Notes::SetActiveInfo(Notes::Parse(json{{"version", "1.0"},
                                           {"notes",
                                            {{"vecCentreOfMassOffset", {{"description", "com"}}},
                                             {"vecInertiaMultiplier", {{"description", "inertia"}}},
                                             {"vecSeatOffsetDist", {{"description", "seat"}}},
                                             {"vecTurnRes", {{"description", "parent only"}}},
                                             {"vecTurnRes.y", {{"description", "own"}}},
                                             {"fmass", {{"description", "lower case"}}}}}}
                                          .dump()));
    struct Case {
        const char* field;
        const char* description;  // null: no note
    };
    // "vecCentreOfMassOffset.x" is served by its parent's note, "com". "vecTurnRes.x" gets null
    // although "vecTurnRes" has a note, and "vecTurnRes.y" gets "own" and not "parent only". The
    // seat offset's aliases end in a bare letter without a dot, and W is not among them.
    const Case cases[] = {
        {"vecCentreOfMassOffset.x", "com"}, {"vecCentreOfMassOffset.y", "com"}, {"vecCentreOfMassOffset.z", "com"},
        {"vecInertiaMultiplier.z", "inertia"}, {"vecSeatOffsetDistX", "seat"}, {"vecSeatOffsetDistZ", "seat"},
        {"vecCentreOfMassOffset", "com"},
        // Sub-handling components have no alias: only their own key serves them.
        {"vecTurnRes.y", "own"}, {"vecTurnRes.x", nullptr},
        {"fMass", nullptr}, {"fmass", "lower case"}, {"vecSeatOffsetDistW", nullptr}, {"", nullptr},
    };
    for (const Case& c : cases) {
        const Notes::SNote* note = Notes::Lookup(c.field);
        if (c.description == nullptr) {
            EXPECT_EQ(note, nullptr) << c.field;
        } else {
            // Stops the test here on null, since the next line reads through the pointer.
            ASSERT_NE(note, nullptr) << c.field;
            EXPECT_EQ(note->Description, c.description) << c.field;
        }
    }
}

TEST_F(NotesFile, VersionStringFollowsTheActiveInfo) {
    EXPECT_EQ(Notes::GetVersionString(), "0.0");
    Notes::SetActiveInfo(Notes::Parse(R"({"version": "1.4", "notes": {}})"));
    EXPECT_EQ(Notes::GetVersionString(), "1.4");
}

}  // namespace
