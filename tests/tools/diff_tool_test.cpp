// varnwright-handling on packs (--item) and its diff.
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim/host/install.h"
#include "tests/support/pack_xml.h"
#include "tests/support/test_game.h"
#include "tests/tools/tool_run.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

using ToolResult = ToolCommand::ToolRun;

// Runs the varnwright-handling program on small files and checks its exit code and its output,
// mainly where it compares two definitions. Each test writes its inputs with Put into a temporary
// folder made fresh in SetUp, hands the returned paths to Tool and looks at the ToolRun that comes
// back. The exit codes of diff are 0 for no difference, 1 for some and 2 for trouble such as a
// missing file. A file may be a single definition or a pack of several, where --item names the one
// to use.
class PackToolTest : public ::testing::Test {
protected:
    void SetUp() override { folder_ = Sim::MakeTempFolder("varnwright-diff"); }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(folder_, error);
    }
    ToolResult Tool(const std::vector<std::string>& args) const { return ToolCommand::RunTool(folder_, args); }
    // Gives back the full path, ready to be an argument. The table test below reuses left.xml and
    // right.xml for each case, so it relies on a second write replacing the first.
    std::string Put(const std::string& name, const std::string& text) const {
        ::Test::WriteFile(folder_ / name, text);
        return (folder_ / name).string();
    }
    fs::path folder_;
};

TEST_F(PackToolTest, DiffListsEveryDifferingFieldAndExitsAsDiffDoes) {
    const std::string a = Put("a.xml", ::Test::HandlingXml("A", "  <SubHandlingData>\n    <Item type=\"CCarHandlingData\">\n"
                                                               "      <fToeFront value=\"0.1\" />\n    </Item>\n  </SubHandlingData>\n"));
    // 0.1 and 0.100000 are the same float, so the comparison must go by the stored value and not
    // by the text.
    const std::string same = Put("same.xml", ::Test::HandlingXml("A", "  <SubHandlingData>\n    <Item type=\"CCarHandlingData\">\n"
                                                                 "      <fToeFront value=\"0.100000\" />\n    </Item>\n  </SubHandlingData>\n"));
    const std::string b = Put("b.xml", ::Test::HandlingXml("B", "  <SubHandlingData>\n    <Item type=\"CCarHandlingData\">\n"
                                                               "      <fToeFront value=\"0.2\" />\n      <AdvancedData>\n"
                                                               "        <Item><Slot value=\"1\" /><Index value=\"0\" /><Value value=\"2\" /></Item>\n"
                                                               "      </AdvancedData>\n    </Item>\n  </SubHandlingData>\n",
                                                          "fMass", "  <fMass value=\"1600\" />"));
    const std::string pack = Put("pack.meta", ::Test::ThreeVehiclePack());

    EXPECT_EQ(Tool({"diff", a, same}).exitCode, 0);
    EXPECT_EQ(Tool({"diff", a, same}).out, "");
    const ToolResult differ = Tool({"diff", a, b});
    EXPECT_EQ(differ.exitCode, 1) << differ.err;
    // The whole text is compared, which fixes the order too: name, main field, then sub-record. An
    // entry that one side lacks gives a line for each of its fields, with a lone hyphen for the
    // absent value.
    EXPECT_EQ(differ.out, "handlingName: A -> B\n"
                          "fMass: 1500 -> 1600\n"
                          "CCarHandlingData[0].fToeFront: 0.1 -> 0.2\n"
                          "CCarHandlingData[0].AdvancedData[0].Slot: - -> 1\n"
                          "CCarHandlingData[0].AdvancedData[0].Index: - -> 0\n"
                          "CCarHandlingData[0].AdvancedData[0].Value: - -> 2\n");

    // --item picks a definition of a pack on either side.
    const ToolResult moto = Tool({"diff", "--item", "MOTO", pack, "--item", "JET", pack});
    // Each --item goes with the file after it, so one pack can stand on both sides with a
    // different definition picked from each.
    EXPECT_EQ(moto.exitCode, 1);
    EXPECT_THAT(moto.out, HasSubstr("handlingName: MOTO -> JET\nfMass: 220 -> 9000\n"));
    EXPECT_THAT(moto.out, HasSubstr("CBikeHandlingData[0].fMaxBankAngle: 45 -> -\n"));
    // MOTO has no flying record and JET no bike record, so the hyphen is on the left here and on
    // the right in the check before.
    EXPECT_THAT(moto.out, HasSubstr("CFlyingHandlingData[0].fThrust: - -> 0.6\n"));
    EXPECT_EQ(Tool({"diff", "--item", "SPORTY", pack, pack}).exitCode, 0) << "the first is SPORTY";

    // One file, three files, a file that is not there, an unknown item and an --item with no name
    // after it: each must give 2, so that a script can tell trouble from a difference.
    for (const std::vector<std::string>& trouble : std::vector<std::vector<std::string>>{
             {"diff", a},
             {"diff", a, b, same},
             {"diff", a, (folder_ / "absent.xml").string()},
             {"diff", a, "--item", "NOPE", pack},
             {"diff", a, b, "--item"},
         }) {
        EXPECT_EQ(Tool(trouble).exitCode, 2) << trouble.back();
    }
}

// A file that sets two fields against a whole definition: a field only one side sets is "(not
// set)" on the other, and show lists the two alone.
TEST_F(PackToolTest, AFileOfSomeFieldsShowsWhatItSetsAndDiffsAsNotSet) {
    const std::string some = Put("some.xml", "<Item type=\"CHandlingData\"><handlingName>SOME</handlingName>"
                                             "<fMass value=\"1700\" /><fBrakeForce value=\"0.9\" /></Item>");
    const std::string whole = Put("whole.xml", ::Test::HandlingXml("WHOLE"));
    const ToolResult show = Tool({"show", some});
    EXPECT_EQ(show.exitCode, 0);
    // The file has three child elements, but handlingName is not counted as a field, so the count
    // is 2.
    EXPECT_THAT(show.out, HasSubstr("Sets         2 of 53 fields\n"));
    EXPECT_THAT(show.out, HasSubstr("fMass"));
    EXPECT_THAT(show.out, ::testing::Not(HasSubstr("fInitialDragCoeff")));
    EXPECT_THAT(Tool({"check", some}).out, HasSubstr("some.xml: usable (handling SOME, sets 2 of 53 fields), 0 errors, 0 warnings\n"));
    const ToolResult diff = Tool({"diff", some, whole});
    EXPECT_THAT(diff.out, HasSubstr("fMass: 1700 -> 1500\n"));
    EXPECT_THAT(diff.out, HasSubstr("fInitialDragCoeff: (not set) -> "));
    EXPECT_THAT(diff.out, ::testing::Not(HasSubstr("fRocketBoostCapacity")))  << "set on neither side";
}

TEST_F(PackToolTest, ShowCheckAndRewriteNameTheDefinitionOfAPack) {
    const std::string pack = Put("pack.meta", ::Test::ThreeVehiclePack());
    const ToolResult show = Tool({"show", "--item", "MOTO", pack});
    EXPECT_EQ(show.exitCode, 0);
    EXPECT_THAT(show.out, HasSubstr("Item         2 of 3\nName         MOTO\n"));
    EXPECT_THAT(Tool({"show", pack}).out, HasSubstr("Item         1 of 3\nName         SPORTY\n"));
    EXPECT_THAT(Tool({"show", "--json", "--item", "JET", pack}).out, HasSubstr("\"Item\": 3"));
    // An unknown item is trouble for show and gives 2, while check below treats it as a finding
    // about the file, prints it with the results and gives 1.
    EXPECT_EQ(Tool({"show", "--item", "NOPE", pack}).exitCode, 2);

    EXPECT_THAT(Tool({"check", pack}).out, HasSubstr("pack.meta: usable (3 items: SPORTY, MOTO, JET), 0 errors, 0 warnings\n"));
    // Fields of sub-records count as well: a definition without sub-records has 53, while JET,
    // which carries a flying record, has 96.
    EXPECT_THAT(Tool({"check", "--item", "JET", pack}).out, HasSubstr("pack.meta: usable (handling JET, item 3 of 3, sets 51 of 96 fields), 0 errors, 0 warnings\n"));
    const ToolResult missing = Tool({"check", "--item", "NOPE", pack});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_THAT(missing.out, HasSubstr("pack.meta: unusable (no item NOPE)"));

    const std::string out = (folder_ / "moto.xml").string();
    const ToolResult rewrite = Tool({"rewrite", "--item", "MOTO", pack, out});
    EXPECT_EQ(rewrite.exitCode, 0) << rewrite.err;
    EXPECT_EQ(rewrite.out, "") << "a rewrite that went well says nothing";
    EXPECT_EQ(rewrite.err, "");
    // The rewritten file holds MOTO alone and needs no --item; the one given here belongs to the
    // pack. Exit code 0 means the rewrite kept the values that diff compares.
    EXPECT_EQ(Tool({"diff", out, "--item", "MOTO", pack}).exitCode, 0);
}

}  // namespace

namespace {

// Pairs of files alike but for one known place: the diff names that place alone, each value with
// the digits that tell it apart, and nothing for two files that store the same values.
TEST_F(PackToolTest, DiffFindsTheOnePlaceTwoFilesDiffer) {
    struct Case {
        const char* what;
        const char* field;
        const char* left;
        const char* right;
        const char* line;  // empty: no difference
    };
    // The small steps rule out a coarse comparison or print: 0.5 and 0.500005 are only 0.000005
    // apart, which a fixed tolerance of 0.0001 would swallow, and 2000.02 cut to five digits would
    // read 2000 on both sides.
    const Case cases[] = {
        {"a vector's z alone", "vecCentreOfMassOffset", R"(  <vecCentreOfMassOffset x="0.1" y="0.2" z="0.3" />)",
         R"(  <vecCentreOfMassOffset x="0.1" y="0.2" z="0.4" />)",
         "vecCentreOfMassOffset: 0.1, 0.2, 0.3 -> 0.1, 0.2, 0.4\n"},
        {"a vector's x alone", "vecInertiaMultiplier", R"(  <vecInertiaMultiplier x="1" y="1" z="1" />)",
         R"(  <vecInertiaMultiplier x="2" y="1" z="1" />)",
         "vecInertiaMultiplier: 1, 1, 1 -> 2, 1, 1\n"},
        {"one part in 100,000 of a large value", "fMass", R"(  <fMass value="2000" />)",
         R"(  <fMass value="2000.02" />)", "fMass: 2000 -> 2000.02\n"},
        {"one part in 100,000 of a small value", "fBrakeForce", R"(  <fBrakeForce value="0.5" />)",
         R"(  <fBrakeForce value="0.500005" />)", "fBrakeForce: 0.5 -> 0.500005\n"},
        {"the same value written two ways", "fMass", R"(  <fMass value="1500" />)",
         R"(  <fMass value="1.5e3" />)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string left = Put("left.xml", ::Test::HandlingXml("SAME", "", c.field, c.left));
        const std::string right = Put("right.xml", ::Test::HandlingXml("SAME", "", c.field, c.right));
        const ToolResult result = Tool({"diff", left, right});
        EXPECT_EQ(result.exitCode, *c.line == '\0' ? 0 : 1) << result.err;
        EXPECT_EQ(result.out, c.line);
        // Swapped sides would print the values the other way round, so only the exit code is
        // compared here.
        const ToolResult back = Tool({"diff", right, left});
        EXPECT_EQ(back.exitCode, *c.line == '\0' ? 0 : 1) << "either way round";
    }
}

}  // namespace
