// varnwright-handling as a modder uses it on a pack kept by hand: what check says about each
// mistake, and on which line; the habits of every command's line; rewrite that loses nothing; and
// merge of a tune back into the pack, byte for byte elsewhere.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "files/handling_reader.h"
#include "files/handling_writer.h"
#include "sim/host/install.h"
#include "tests/support/handling_xml.h"
#include "tests/support/test_game.h"
#include "tests/tools/tool_run.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ToolCommand::ToolRun;

// Only the first match is replaced, so a caller must pass a piece of text that picks out the right
// place by itself. A missing piece fails the test through EXPECT_NE, which doesn't stop it, and
// the text then comes back unchanged.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    // The piece that was looked for is printed on failure, since this line is the same for all
    // callers.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Splits at newlines and drops them: "a\n\nb\n" gives "a", "" and "b", and empty text gives no
// lines at all. A carriage return isn't treated as part of the line end and would stay at the end
// of its line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // A last line without a newline still counts. Text that ends in one adds no empty entry, so
    // comparing the result of Lines can't tell whether the last newline was there; tests that care
    // about it compare the raw text.
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

// The shared ground of the tests below: a temporary folder made before each test and removed after
// it, so the files of one test can't reach another. Within a test the files stay from one run of
// the tool to the next, and a second merge can work on the result of the first.
class ModderToolTest : public ::testing::Test {
protected:
    void SetUp() override { folder_ = Sim::MakeTempFolder("varnwright-modder"); }
    // The overload with an error code doesn't throw, so a folder that can't be removed doesn't
    // turn a passed test into a failed one.
    void TearDown() override {
        std::error_code error;
        fs::remove_all(folder_, error);
    }
    // Hands the test's folder to the runner with the arguments as given. The command comes as part
    // of args, so a test can also run the tool with no command, or with an option ahead of it.
    ToolRun Tool(const std::vector<std::string>& args) const { return ToolCommand::RunTool(folder_, args); }
    // Writes the file and returns its full path, so a call can stand straight in an argument list.
    // Tests use a name again for new text, as case.meta and one.xml are; they count on the later
    // text replacing the earlier.
    std::string Put(const std::string& name, const std::string& text) const {
        ::Test::WriteFile(folder_ / name, text);
        return (folder_ / name).string();
    }
    // Only forms the path and creates nothing. It serves for outputs the tool is to write and for
    // files that must be missing.
    std::string At(const std::string& name) const { return (folder_ / name).string(); }
    fs::path folder_;
};

// The fixture's lines: 1 the Item, 2 handlingName, 3 fMass, ... 15 fBrakeForce, ... 51
// AIHandling, then the tail from line 52.
std::string WithSub(const std::string& entries) {
    return "  <SubHandlingData>\n" + entries + "  </SubHandlingData>\n";
}

// The exit code follows the errors: a case with one or more errors expects 1, and a case with
// warnings alone expects 0, like the clean file.
TEST_F(ModderToolTest, CheckNamesEveryMistakeWithItsLine) {
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> args;  // before the file
        int exitCode;
        std::vector<std::string> err;  // after "FILE:"
    } cases[] = {
        {"a clean file", ::Test::HandlingXml("CLEAN"), {}, 0, {}},
        {"signed numbers where the form takes them",
         ::Test::HandlingXml("SIGNED", WithSub("    <Item type=\"CSeaPlaneHandlingData\"><fLeftPontoonComponentId value=\"-1\" />"
                                               "</Item>\n"),
                             "nMonetaryValue", "  <nMonetaryValue value=\"-5\" />"),
         {},
         0,
         {}},
        {"a gear count below zero",
         ::Test::HandlingXml("GEARS", "", "nInitialDriveGears", "  <nInitialDriveGears value=\"-1\" />"),
         {},
         1,
         {"9: error: nInitialDriveGears value=\"-1\" is not a number that fits: the vehicle keeps its own value"}},
        {"a typo of a field",
         ::Test::HandlingXml("TYPO", "", "fBrakeForce", "  <fBreakForce value=\"1.0\" />"),
         {},
         1,
         {"15: error: fBreakForce is not a field of CHandlingData; did you mean fBrakeForce?"}},
        {"a field of the game the plug-in does not edit",
         ::Test::HandlingXml("GAME", "  <fWeaponDamageScaledToVehHealthMult value=\"0.5\" />\n"),
         {},
         0,
         {"52: warning: fWeaponDamageScaledToVehHealthMult is not a field of CHandlingData that Varnwright edits: the "
          "plug-in passes over it, rewrite and merge keep it"}},
        {"a sub-handling type in the wrong case",
         ::Test::HandlingXml("CASE", WithSub("    <Item type=\"cCarHandlingData\">\n    </Item>\n")),
         {},
         1,
         {"53: error: cCarHandlingData is not a sub-handling type (names are case-sensitive); did you mean "
          "CCarHandlingData? The record is skipped"}},
        {"an unknown sub-handling type",
         ::Test::HandlingXml("TYPE", WithSub("    <Item type=\"CHovercraftHandlingData\" />\n")),
         {},
         1,
         {"53: error: CHovercraftHandlingData is not a sub-handling type: the record is skipped"}},
        {"a field given twice",
         ::Test::HandlingXml("TWICE", "  <fMass value=\"2000.0\" />\n"),
         {},
         0,
         {"52: warning: fMass is given twice in CHandlingData of Item TWICE: the first, on line 3, is used"}},
        {"an unknown AI class",
         ::Test::HandlingXml("AI", "", "AIHandling", "  <AIHandling>SPORTS</AIHandling>"),
         {},
         1,
         {"51: error: AIHandling \"SPORTS\" is not an AI class the game knows (AVERAGE, CRAP, SPORTS_CAR, TRUCK)"}},
        {"a flying record without handlingType",
         ::Test::HandlingXml("HELI", WithSub("    <Item type=\"CFlyingHandlingData\">\n      <fThrust value=\"0.5\" />\n"
                                             "    </Item>\n")),
         {},
         0,
         {"53: warning: the CFlyingHandlingData of Item HELI has no handlingType: it applies to the vehicle's first "
          "flying record"}},
        {"a value that cannot be read, in a sub-handling record",
         ::Test::HandlingXml("CASTOR", WithSub("    <Item type=\"CCarHandlingData\">\n      <fCastor value=\"abc\" />\n"
                                               "    </Item>\n")),
         {},
         1,
         {"54: error: fCastor value=\"abc\" is not a number that fits: the vehicle keeps its own value"}},
        {"a second record of one type, and Slot left out as the game's files leave it",
         ::Test::HandlingXml("TWO", WithSub("    <Item type=\"CCarHandlingData\">\n      <AdvancedData>\n"
                                            "        <Item type=\"CAdvancedData\"><Index value=\"0\" /><Value value=\"1\" /></Item>\n"
                                            "      </AdvancedData>\n    </Item>\n"
                                            "    <Item type=\"CCarHandlingData\" />\n")),
         {},
         0,
         {"58: warning: a second CCarHandlingData in Item TWO: the vehicle takes the first, on line 53"}},
        {"XML that is not well-formed",
         "<Item type=\"CHandlingData\">\n  <handlingName>BROKEN</handlingName>\n  <fMass value=\"1\">\n</Item>\n",
         {},
         1,
         {"3: error: the XML is not well-formed: Error=XML_ERROR_MISMATCHED_ELEMENT ErrorID=14 (0xe) Line number=3: "
          "XMLElement name=fMass"}},
        {"a definition nested where it is never read",
         "<CHandlingDataMgr>\n  <HandlingData>\n" + ::Test::HandlingXml("OUTER") + "    <Group>\n" +
             ::Test::HandlingXml("INNER") + "    </Group>\n  </HandlingData>\n</CHandlingDataMgr>\n",
         {},
         1,
         {"55: warning: Group in HandlingData is not an Item: it is never read",
          "56: error: this Item is never read: the game reads the Items of HandlingData alone"}},
        {"problems on one line, in the order of the line",
         "<Item type=\"CHandlingData\"><handlingName>ONE</handlingName><fBreakForce value=\"1\"/><fMass value=\"x\"/>"
         "<fSteerLock value=\"1\"/></Item>\n",
         {},
         1,
         {"1: error: fBreakForce is not a field of CHandlingData; did you mean fBrakeForce?",
          "1: error: fMass value=\"x\" is not a number that fits: the vehicle keeps its own value",
          "1: warning: fSteerLock is not a field of CHandlingData that Varnwright edits: the plug-in passes over it, "
          "rewrite and merge keep it"}},
        {"--item of a name the file lacks",
         ::Test::HandlingXml("HERE"),
         {"--item", "NOPE"},
         1,
         {"1: error: no Item is named NOPE"}},
        {"--item limits everything to that Item, in either case",
         "<CHandlingDataMgr>\n  <HandlingData>\n" +
             ::Test::HandlingXml("OTHER", "", "fBrakeForce", "  <fBreakForce value=\"1.0\" />") +
             ::Test::HandlingXml("AKULA", "", "fMass", "  <fmass value=\"1.0\" />") + "  </HandlingData>\n</CHandlingDataMgr>\n",
         {"--item", "akula"},
         1,
         {"57: error: fmass is not a field of CHandlingData; did you mean fMass?"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The same name serves for all cases. The path is kept because the messages begin with it.
        const std::string file = Put("case.meta", c.text);
        std::vector<std::string> args = {"check"};
        // The case's own options go between the command and the file, giving for example check
        // --item NOPE and then the path.
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(file);
        const ToolRun run = Tool(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        std::vector<std::string> expected;
        for (const std::string& line : c.err) {
            // The table leaves out the path, which isn't known until the folder is made. "9:
            // error: ..." becomes the full path of case.meta, a colon and then that text.
            expected.push_back(file + ":" + line);
        }
        // The whole list is compared, so an extra message, a missing one or a different order
        // fails the case. That is how the last case shows that the typo in OTHER goes unreported
        // when --item names akula.
        EXPECT_EQ(Lines(run.err), expected);
        // The totals are worked out from the expected messages and not listed a second time. A
        // line holding ": error: " counts as an error and the remaining ones as warnings, so a new
        // expected line must use one of these two words in that form.
        const std::size_t errors = static_cast<std::size_t>(std::count_if(
            c.err.begin(), c.err.end(), [](const std::string& line) { return line.find(": error: ") != std::string::npos; }));
        // The nested case has one error among two lines and expects ", 1 error, 1 warning"; the
        // clean file expects ", 0 errors, 0 warnings". The comma in front keeps 11 from passing
        // for 1, and the newline at the end keeps a wrong plural from passing.
        EXPECT_THAT(run.out, HasSubstr(fmt::format(", {} error{}, {} warning{}\n", errors, errors == 1 ? "" : "s",
                                                   c.err.size() - errors, c.err.size() - errors == 1 ? "" : "s")));
    }
}

// Goes through what the commands have in common: how they refuse a bad line or an unreadable file,
// how their help is laid out, and that success is silent. A new command needs its rows in the
// table and its name in both help lists.
TEST_F(ModderToolTest, EveryCommandKeepsTheSameHabits) {
    // This file is usable, so in the rows that name it the trouble must come from the arguments.
    const std::string good = Put("good.xml", ::Test::HandlingXml("GOOD"));
    // Never created: the rows that name it test what a command says when its input isn't there.
    const std::string missing = At("missing.xml");
    const struct {
        std::vector<std::string> args;
        std::string errHas;  // what standard error says, with a usage line for the command
        std::string usage;
    } troubles[] = {
        {{"check", "--itme", "ADDER", good}, "unknown option '--itme'", "usage: varnwright-handling check "},
        {{"check"}, "wrong arguments for check", "usage: varnwright-handling check "},
        {{"check", "--item"}, "--item needs a value", "usage: varnwright-handling check "},
        {{"check", missing}, "cannot read " + missing, ""},
        {{"show", "--bogus", good}, "unknown option '--bogus'", "usage: varnwright-handling show "},
        {{"show", missing}, missing, ""},
        {{"rewrite", good}, "wrong arguments for rewrite", "usage: varnwright-handling rewrite "},
        {{"rewrite", missing, At("out.xml")}, missing, ""},
        {{"diff", "-x", good, good}, "unknown option '-x'", "usage: varnwright-handling diff "},
        {{"split", good}, "wrong arguments for split", "usage: varnwright-handling split "},
        {{"split", "--force", good, At("out")}, "unknown option '--force'", "usage: varnwright-handling split "},
        {{"merge", good}, "wrong arguments for merge", "usage: varnwright-handling merge "},
        {{"merge", good, good, "--place"}, "--place needs a value", "usage: varnwright-handling merge "},
        {{"merge", "--place", "0", good, good}, "--place needs a number from 1, not '0'", "usage: varnwright-handling merge "},
        {{"merge", "-o"}, "-o needs a value", "usage: varnwright-handling merge "},
        {{"merge", missing, good}, missing, ""},
        {{"merge", good, missing}, "cannot read " + missing, ""},
        {{"frobnicate"}, "unknown command 'frobnicate'", "usage: varnwright-handling "},
        {{}, "no command given", "usage: varnwright-handling "},
    };
    for (const auto& c : troubles) {
        std::string line;
        // The joined arguments label the row in a failure message, as the rows have no description
        // of their own.
        for (const std::string& arg : c.args) line += arg + " ";
        SCOPED_TRACE(line);
        const ToolRun run = Tool(c.args);
        // 2 means that the command couldn't do its work. It is kept apart from 1, which check
        // returns for errors found in a file and diff for files that differ, so a script can tell
        // the two apart.
        EXPECT_EQ(run.exitCode, 2);
        // The expected text must follow the program's name directly. In rows that give only the
        // missing path, the message therefore has to begin with that path.
        EXPECT_THAT(run.err, HasSubstr("varnwright-handling: " + c.errHas));
        EXPECT_THAT(run.err, HasSubstr(c.usage));
        EXPECT_LE(Lines(run.err).size(), 3u) << "a short usage, not the whole help";
        // Messages meant for the user must not carry the time stamp of a log line.
        EXPECT_THAT(run.err, Not(HasSubstr("[00:")));
    }
    // The rows above named these two as outputs, out.xml for a rewrite of a missing file and out
    // for a split with an unknown option. A refused command must leave nothing behind, not even an
    // empty file or folder.
    EXPECT_FALSE(fs::exists(At("out.xml")));
    EXPECT_FALSE(fs::exists(At("out")));

    // A file the reader cannot use says why in one line: its last word, or the load's details.
    const std::string empty = Put("empty.meta", "<HandlingData><Item type=\"CBoatHandlingData\"/></HandlingData>");
    // The file is well-formed XML, but its one Item isn't a CHandlingData, so the reader finds
    // nothing to show. The test compares all of standard error, final newline included, so a
    // second line of log output would fail it.
    EXPECT_EQ(Tool({"show", empty}).err, "varnwright-handling: " + empty +
                                             " is not a usable handling file: [empty.meta] No usable CHandlingData Item in "
                                             "HandlingData\n");
    EXPECT_EQ(Tool({"show", missing}).err, "varnwright-handling: " + missing +
                                               " is not a usable handling file: tinyxml2 encountered an error:; Error ID: "
                                               "3; Error line: 0; Error name: XML_ERROR_FILE_NOT_FOUND; Error text: "
                                               "Error=XML_ERROR_FILE_NOT_FOUND ErrorID=3 (0x3) Line number=0: filename=" +
                                               missing + "\n");

    // Each command's help describes it alone.
    for (const std::string command : {"show", "check", "rewrite", "diff", "split", "merge"}) {
        SCOPED_TRACE(command);
        const ToolRun help = Tool({command, "--help"});
        EXPECT_EQ(help.exitCode, 0);
        // Asked-for help goes to standard output with exit code 0, while the usage after a mistake
        // goes to standard error with 2. The space after the command's name makes sure the whole
        // name is matched.
        EXPECT_TRUE(help.out.starts_with("usage: varnwright-handling " + command + " ")) << help.out;
        for (const std::string other : {"show", "check", "rewrite", "diff", "split", "merge"}) {
            if (other != command) {
                // The other names are looked for together with the program's name. The help of one
                // command may still use a plain word such as "check" or "show" in a sentence.
                EXPECT_THAT(help.out, Not(HasSubstr("varnwright-handling " + other))) << other;
            }
        }
    }
    EXPECT_THAT(Tool({"merge", "--help"}).out, HasSubstr("--place N"));
    const ToolRun all = Tool({"--help"});
    EXPECT_EQ(all.exitCode, 0);
    EXPECT_THAT(all.out, HasSubstr("varnwright-handling merge "));

    // Success says nothing, unless asked: -v adds the parse lines, without time stamps.
    const ToolRun quiet = Tool({"rewrite", good, At("quiet.xml")});
    EXPECT_EQ(quiet.exitCode, 0);
    // The two streams are joined so that one comparison shows both to be empty.
    EXPECT_EQ(quiet.out + quiet.err, "");
    const ToolRun verbose = Tool({"-v", "rewrite", good, At("verbose.xml")});
    EXPECT_EQ(verbose.out, "");
    // The parse lines go to standard error, which leaves standard output free for results. The log
    // gives the bare file name, unlike the tool's own messages, which give the path as typed.
    EXPECT_THAT(verbose.err, HasSubstr("[ DEBUG ] [Parse] Reading handling file [good.xml]\n"));
    EXPECT_THAT(verbose.err, Not(HasSubstr("[00:")));
}

// Rewrite reads the file into the fields it knows and writes it out again, so two things are at
// risk: elements it doesn't edit, and values it can't read. The first must come through; the
// second must be left out with a warning that names them.
TEST_F(ModderToolTest, RewriteLosesNoValue) {
    // A definition with what the plug-in does not edit, and two values it cannot read.
    std::string text = ::Test::HandlingXml(
        "GUNSHIP",
        "  <fWeaponDamageScaledToVehHealthMult value=\"0.5\" />\n" +
            WithSub("    <Item type=\"CCarHandlingData\">\n      <fCastor value=\"2.0\" />\n"
                    "      <fUnknownCarThing value=\"7\" />\n    </Item>\n"
                    "    <Item type=\"CVehicleWeaponHandlingData\">\n      <uWeaponHash>\n"
                    "        <Item>VEHICLE_WEAPON_TURRET</Item>\n      </uWeaponHash>\n"
                    "      <fTurretSpeed value=\"1.5\" />\n    </Item>\n"
                    "    <Item type=\"CBaseSubHandlingData\" />\n"),
        "fMass", "  <fMass value=\"heavy\" />");
    // HandlingXml is given one field to replace, here fMass, so the second unreadable value is put
    // in afterwards. Replaced also fails the test if the fixture no longer holds this exact
    // element.
    text = Replaced(text, "<strModelFlags>440010</strModelFlags>", "<strModelFlags>XYZ</strModelFlags>");
    const std::string in = Put("gunship.xml", text);
    const std::string out = At("gunship_out.xml");
    const ToolRun run = Tool({"rewrite", in, out});
    // Values that can't be read don't make the rewrite fail: the output is written and the loss is
    // told on standard error alone.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
    // The full list is compared, so the elements that were kept must not raise a warning. Both
    // paths are named, since the value is still in the one file and gone from the other.
    EXPECT_EQ(Lines(run.err), (std::vector<std::string>{
                                  "varnwright-handling: warning: fMass of " + in + " could not be read and is left out of " + out,
                                  "varnwright-handling: warning: strModelFlags of " + in +
                                      " could not be read and is left out of " + out}));
    const std::string written = ::Test::ReadFile(out);
    // Only the start of the tag is looked for, so an fMass with a made-up value such as 0 fails as
    // well as the unreadable one. A 0 in the output would look like a value that the modder had
    // chosen.
    EXPECT_THAT(written, Not(HasSubstr("<fMass")));
    EXPECT_THAT(written, Not(HasSubstr("<strModelFlags")));
    // The input has a space before the slash and the output has none: rewrite prints the file
    // anew, so these lines look for names and values and not for the input's bytes. Keeping the
    // bytes is what merge does.
    EXPECT_THAT(written, HasSubstr("<fWeaponDamageScaledToVehHealthMult value=\"0.5\"/>"));
    EXPECT_THAT(written, HasSubstr("<fUnknownCarThing value=\"7\"/>"));
    EXPECT_THAT(written, HasSubstr("<Item type=\"CVehicleWeaponHandlingData\">"));
    EXPECT_THAT(written, HasSubstr("<Item>VEHICLE_WEAPON_TURRET</Item>"));
    EXPECT_THAT(written, HasSubstr("<fTurretSpeed value=\"1.5\"/>"));
    EXPECT_THAT(written, HasSubstr("<Item type=\"CBaseSubHandlingData\"/>"));
    // What it edits reads back as before but for the two values left out, and a check of the
    // result finds what it found before, less those two.
    const ToolRun same = Tool({"diff", in, out});
    // 1 tells that the files differ, as they must here.
    EXPECT_EQ(same.exitCode, 1);
    // This is all that diff prints, so the other fields it compares are equal. On the left an
    // unreadable value counts as present and reads as 0; on the right the element is gone and
    // counts as not set.
    EXPECT_EQ(same.out, "fMass: 0 -> (not set)\nstrModelFlags: 00000000 -> (not set)\n");
    const ToolRun check = Tool({"check", out});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    // The unreadable fMass would be an error, as in the first test, and would make the exit code
    // 1. With it left out no error remains, and the warnings show that the elements the plug-in
    // doesn't edit are still in the file.
    EXPECT_THAT(check.out, HasSubstr(", 0 errors, 2 warnings\n"));
}

// A pack in the game's own layout, as its handling.meta is written: four spaces per level, a
// comment, car records with advanced data whose Slot is left out, placeholders.
std::string GameItem(const std::string& name) {
    // The fixture's field lines are moved four spaces deeper, to the depth of fields inside an
    // Item that itself stands at four. A line such as nMonetaryValue ends up with six, the exact
    // text that TunedAdder looks for.
    std::string fields;
    for (const std::string& line : Lines(::Test::RequiredMainFields())) {
        fields += "    " + line + "\n";
    }
    // The block ends in a newline, so blocks can be joined one after another between kHead and
    // kTail. Two of them with different names differ in nothing else, which makes a change in the
    // wrong Item easy to see in a byte comparison.
    return "    <Item type=\"CHandlingData\">\n      <handlingName>" + name + "</handlingName>\n" + fields +
           "      <SubHandlingData>\n"
           "        <Item type=\"CCarHandlingData\">\n"
           "          <fBackEndPopUpCarImpulseMult value=\"0.100000\" />\n"
           "          <fCastor value=\"4.500000\" />\n"
           "          <strAdvancedFlags>00000000</strAdvancedFlags>\n"
           "          <AdvancedData>\n"
           "            <Item type=\"CAdvancedData\">\n"
           "              <Index value=\"0\" />\n"
           "              <Value value=\"1.100000\" />\n"
           "            </Item>\n"
           "          </AdvancedData>\n"
           "        </Item>\n"
           "        <Item type=\"NULL\" />\n"
           "        <Item type=\"NULL\" />\n"
           "      </SubHandlingData>\n"
           "    </Item>\n";
}

// A pack is kHead, one or more blocks from GameItem, and kTail. The XML declaration and the
// comment are there as bytes that merge has to carry over untouched.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CHandlingDataMgr>\n  <HandlingData>\n"
                          "    <!-- super cars -->\n";
const std::string kTail = "  </HandlingData>\n</CHandlingDataMgr>\n";

// What "Save changes only" writes for ADDER after four edits, one of a field the pack lacks.
const std::string kTune =
    "<!-- Generated by Varnwright -->\n<Item type=\"CHandlingData\">\n    <handlingName>adder</handlingName>\n"
    "    <fMass value=\"1650.5\"/>\n    <fBrakeForce value=\"1.2\"/>\n    <fRocketBoostCapacity value=\"2\"/>\n"
    "    <SubHandlingData>\n        <Item type=\"CCarHandlingData\">\n            <fCastor value=\"3\"/>\n"
    "            <AdvancedData>\n                <Item type=\"CAdvancedData\">\n                    <Slot value=\"0\"/>\n"
    "                    <Index value=\"0\"/>\n                    <Value value=\"2.5\"/>\n                </Item>\n"
    "            </AdvancedData>\n        </Item>\n    </SubHandlingData>\n</Item>\n";

// The ADDER block with the tune's values, put in by hand as the writer formats them.
std::string TunedAdder(const std::string& block) {
    // The searches must match the text of GameItem to the byte. A changed number takes the six
    // decimals of the pack, so the tune's 1650.5 becomes 1650.500000 and its 3 becomes 3.000000.
    // The Item's name stays ADDER although the tune spells it adder.
    std::string tuned = Replaced(block, "<fMass value=\"1500.000000\" />", "<fMass value=\"1650.500000\" />");
    tuned = Replaced(tuned, "<fBrakeForce value=\"1.000000\" />", "<fBrakeForce value=\"1.200000\" />");
    tuned = Replaced(tuned, "<fCastor value=\"4.500000\" />", "<fCastor value=\"3.000000\" />");
    tuned = Replaced(tuned, "<Value value=\"1.100000\" />", "<Value value=\"2.500000\" />");
    // The pack has no fRocketBoostCapacity, so this is a new line and not a changed value. Its
    // place is after nMonetaryValue, the field before it in the record's order. The tune's Slot
    // isn't added: its 0 matches the pack's entry that leaves Slot out, and that entry stays
    // without one.
    return Replaced(tuned, "      <nMonetaryValue value=\"25000\" />\n",
                    "      <nMonetaryValue value=\"25000\" />\n      <fRocketBoostCapacity value=\"2.000000\" />\n");
}

// Puts a carriage return before each newline, so "a\nb" becomes "a\r\nb". The input must use bare
// newlines; a text already converted would get a second carriage return.
std::string Crlf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

TEST_F(ModderToolTest, MergeChangesOnlyTheLinesOfTheTunesFields) {
    // BANSHEE has the same fields and values as ADDER, so it would show at once if merge went by a
    // field's text and not by the Item it stands in.
    const std::string before = kHead + GameItem("ADDER") + GameItem("BANSHEE") + kTail;
    const std::string pack = Put("handling.meta", before);
    const std::string tune = Put("adder_changes.xml", kTune);

    const ToolRun run = Tool({"merge", tune, pack});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    const std::string expected = kHead + TunedAdder(GameItem("ADDER")) + GameItem("BANSHEE") + kTail;
    // Comparing all bytes covers the comment, the placeholders and the spacing as well as the
    // values.
    EXPECT_EQ(::Test::ReadFile(pack), expected);
    // Without -o the pack itself is overwritten, and its former bytes are kept beside it under the
    // same name with .bak added.
    EXPECT_EQ(::Test::ReadFile(pack + ".bak"), before);

    // The pack reads as the game would read it, with the tune's values in ADDER alone.
    std::vector<VARN::CHandlingDataItem> items = ReadHandlingEntries(pack);
    // ASSERT and not EXPECT, because the lines below index both items and must not run on a
    // shorter list.
    ASSERT_EQ(items.size(), 2u);
    // The numbers used here, such as 1650.5 and 2.5, have exact float values, so plain equality
    // holds after the trip through text.
    EXPECT_EQ(items[0].fMass, 1650.5f);
    EXPECT_EQ(items[0].fRocketBoostCapacity, 2.0f);
    EXPECT_EQ(items[0].CarItems.at(0).fCastor, 3.0f);
    EXPECT_EQ(items[0].CarItems.at(0).AdvancedDataItems.at(0).Value, 2.5f);
    EXPECT_EQ(items[1].fMass, 1500.0f);

    // Again: the same values, the same bytes; the backup is the pack of the last merge.
    EXPECT_EQ(Tool({"merge", tune, pack}).exitCode, 0);
    // On this second run fRocketBoostCapacity is already in the pack, so its value is written in
    // place. A merge that inserted it again would show here as a doubled line.
    EXPECT_EQ(::Test::ReadFile(pack), expected);
    // There is a single backup and it has been replaced: it now holds the once-merged pack, and
    // the text from before the first merge is gone from the folder.
    EXPECT_EQ(::Test::ReadFile(pack + ".bak"), expected);

    // --place 2: the second Item of the name; -o leaves the pack as it is.
    const std::string twice = Put("twice.meta", kHead + GameItem("ADDER") + GameItem("ADDER") + kTail);
    // The options come first, then the tune, then the pack. The order of the last two matters,
    // because the last one is what gets written when -o isn't given.
    const ToolRun second = Tool({"merge", "--place", "2", "-o", At("twice_out.meta"), tune, twice});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    // Places count from 1 among the Items of that name, so 2 leaves the first ADDER alone and
    // changes the one after it.
    EXPECT_EQ(::Test::ReadFile(At("twice_out.meta")), kHead + GameItem("ADDER") + TunedAdder(GameItem("ADDER")) + kTail);
    EXPECT_EQ(::Test::ReadFile(twice), kHead + GameItem("ADDER") + GameItem("ADDER") + kTail);
    // With -o the pack isn't written, so there is nothing to back up.
    EXPECT_FALSE(fs::exists(twice + ".bak"));
    const ToolRun third = Tool({"merge", "--place", "3", tune, twice});
    EXPECT_EQ(third.exitCode, 2);
    // The message uses the tune's spelling, adder, while the pack has ADDER twice: names are
    // matched without regard to case.
    EXPECT_THAT(third.err, HasSubstr("holds 2 Items named adder, not 3"));
}

// Fields the pack's Item lacks go where the record's field order puts them, several at one place
// in that order: after the field before them, or before the first field after them.
TEST_F(ModderToolTest, MergeInsertsMissingFieldsInFieldOrder) {
    // The mass in the modder's own style: only the value changes.
    const std::string pack = Put("sparse.meta",
                                 "<CHandlingDataMgr>\n  <HandlingData>\n    <Item type=\"CHandlingData\">\n"
                                 "      <handlingName>SPARSE</handlingName>\n      <fMass   value='1.0'/>\n"
                                 "      <nMonetaryValue value=\"5\" />\n      <SubHandlingData>\n"
                                 "        <Item type=\"CCarHandlingData\">\n          <fCastor value=\"1.000000\" />\n"
                                 "        </Item>\n      </SubHandlingData>\n    </Item>\n  </HandlingData>\n"
                                 "</CHandlingDataMgr>\n");
    // The tune gives its fields out of order, fBoostMaxSpeed before fRocketBoostCapacity and
    // fToeRear before fToeFront. A merge that simply followed the tune would write them the wrong
    // way round.
    const std::string tune = Put("sparse_tune.xml",
                                 "<Item type=\"CHandlingData\"><handlingName>SPARSE</handlingName><fMass value=\"2\"/>"
                                 "<fBoostMaxSpeed value=\"4\"/><fRocketBoostCapacity value=\"3\"/>"
                                 "<fDownforceModifier value=\"2\"/><fInitialDragCoeff value=\"1\"/>"
                                 "<SubHandlingData><Item type=\"CCarHandlingData\"><fToeRear value=\"0.2\"/>"
                                 "<fToeFront value=\"0.1\"/></Item></SubHandlingData></Item>");
    const ToolRun run = Tool({"merge", tune, pack});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Two of the new fields belong between fMass and nMonetaryValue and two after nMonetaryValue.
    // The toe fields have no earlier field in their record to follow, so they go before fCastor.
    // In fMass the spaces and the single quotes stay, and just 1.0 turns into 2.000000.
    EXPECT_EQ(::Test::ReadFile(pack),
              "<CHandlingDataMgr>\n  <HandlingData>\n    <Item type=\"CHandlingData\">\n"
              "      <handlingName>SPARSE</handlingName>\n      <fMass   value='2.000000'/>\n"
              "      <fInitialDragCoeff value=\"1.000000\" />\n      <fDownforceModifier value=\"2.000000\" />\n"
              "      <nMonetaryValue value=\"5\" />\n"
              "      <fRocketBoostCapacity value=\"3.000000\" />\n      <fBoostMaxSpeed value=\"4.000000\" />\n"
              "      <SubHandlingData>\n        <Item type=\"CCarHandlingData\">\n"
              "          <fToeFront value=\"0.100000\" />\n          <fToeRear value=\"0.200000\" />\n"
              "          <fCastor value=\"1.000000\" />\n        </Item>\n      </SubHandlingData>\n    </Item>\n"
              "  </HandlingData>\n</CHandlingDataMgr>\n");
}

// A tune file of several definitions, one name twice among them, gives what merging each in turn
// gives: the later's values over the earlier's.
// A pack that closes its empty elements without a space, as the writer prints them, gets its
// inserted element in the same style.
TEST_F(ModderToolTest, MergeInsertsInThePacksStyle) {
    // The vector's attributes spaced as the modder spaced them: only their values change.
    const std::string pack = Put("tight.meta", "<HandlingData>\n\t<Item type=\"CHandlingData\">\n\t\t<handlingName>T</handlingName>\n"
                                               "\t\t<fMass value=\"1.000000\"/>\n"
                                               "\t\t<vecCentreOfMassOffset x = \"0.0\"  y=\"0.0\" z=\"0.0\"/>\n\t</Item>\n"
                                               "</HandlingData>\n");
    // The tune's spacing differs from the pack's in both elements, so any style taken from the
    // tune would show in the result.
    const std::string tune = Put("tight_tune.xml", "<Item type=\"CHandlingData\"><handlingName>T</handlingName>"
                                                   "<fInitialDragCoeff value=\"2\" />"
                                                   "<vecCentreOfMassOffset x=\"0.1\" y=\"0\" z=\"-0.2\" /></Item>");
    EXPECT_EQ(Tool({"merge", tune, pack}).exitCode, 0);
    // The new element takes the pack's two tabs and its closing without a space, though the tune
    // wrote it with one. In the vector the three numbers are replaced one by one, so the odd gaps
    // around x and y remain, and -0.2 becomes -0.200000.
    EXPECT_EQ(::Test::ReadFile(pack), "<HandlingData>\n\t<Item type=\"CHandlingData\">\n\t\t<handlingName>T</handlingName>\n"
                                      "\t\t<fMass value=\"1.000000\"/>\n\t\t<fInitialDragCoeff value=\"2.000000\"/>\n"
                                      "\t\t<vecCentreOfMassOffset x = \"0.100000\"  y=\"0.000000\" z=\"-0.200000\"/>\n"
                                      "\t</Item>\n</HandlingData>\n");
}

// Advanced-data entries are the pack's of the same Slot and Index; a document type, a processing
// instruction and comments ahead of the list are bytes like any other.
TEST_F(ModderToolTest, MergeFindsTheAdvancedDataEntryOfItsSlotAndIndex) {
    // Both entries have Index 3. The first leaves Slot out, which counts as 0, and the second
    // gives 1, so a search by Index alone would stop at the wrong one. The values 1 and 2 differ
    // so that the result shows which entry was changed.
    const std::string car = "<Item type=\"CCarHandlingData\">\n<AdvancedData>\n"
                            "<Item type=\"CAdvancedData\"><Index value=\"3\" /><Value value=\"1.000000\" /></Item>\n"
                            "<Item type=\"CAdvancedData\"><Slot value=\"1\" /><Index value=\"3\" /><Value value=\"2.000000\" /></Item>\n"
                            "</AdvancedData>\n</Item>\n";
    const std::string head = "<?xml version=\"1.0\"?>\n<!DOCTYPE CHandlingDataMgr>\n<!-- mods -->\n<CHandlingDataMgr>\n<HandlingData>\n"
                             "<Item type=\"CHandlingData\">\n<handlingName>CAR</handlingName>\n<SubHandlingData>\n";
    const std::string tail = "</SubHandlingData>\n</Item>\n</HandlingData>\n</CHandlingDataMgr>\n";
    const std::string pack = Put("advanced.meta", head + car + tail);
    const std::string tune = Put("advanced_tune.xml", "<Item type=\"CHandlingData\"><handlingName>CAR</handlingName><SubHandlingData>"
                                                      "<Item type=\"CCarHandlingData\"><AdvancedData><Item type=\"CAdvancedData\">"
                                                      "<Slot value=\"1\"/><Index value=\"3\"/><Value value=\"7\"/></Item>"
                                                      "</AdvancedData></Item></SubHandlingData></Item>");
    const ToolRun run = Tool({"merge", tune, pack});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // 2.000000 stands once in the record, in the entry of Slot 1, so this expects a change there
    // and nowhere else.
    EXPECT_EQ(::Test::ReadFile(pack), head + Replaced(car, "2.000000", "7.000000") + tail);

    // An entry the pack's record lacks is refused, and the pack stays.
    const std::string absent = Put("absent_tune.xml", Replaced(::Test::ReadFile(tune), "<Index value=\"3\"/>", "<Index value=\"9\"/>"));
    const ToolRun refused = Tool({"merge", absent, pack});
    // A plain field that the pack lacks is inserted, but a missing entry is not: the merge is
    // refused.
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_THAT(refused.err, HasSubstr("has no AdvancedData entry of Slot 1 and Index 9"));
    // The pack still holds the 7 from the first merge, so it is compared with that state and not
    // with the text it started from.
    EXPECT_EQ(::Test::ReadFile(pack), head + Replaced(car, "2.000000", "7.000000") + tail);
}

TEST_F(ModderToolTest, MergeOfSeveralDefinitionsIsEachInTurn) {
    const std::string first = "<Item type=\"CHandlingData\"><handlingName>ADDER</handlingName><fMass value=\"1\"/>"
                              "<fBrakeForce value=\"2\"/></Item>";
    const std::string other = "<Item type=\"CHandlingData\"><handlingName>BANSHEE</handlingName><fMass value=\"5\"/></Item>";
    // This third definition names the same Item as the first, in lower case. It repeats fMass with
    // another value, says nothing of fBrakeForce and adds a field of the car record.
    const std::string again = "<Item type=\"CHandlingData\"><handlingName>adder</handlingName><fMass value=\"3\"/>"
                              "<SubHandlingData><Item type=\"CCarHandlingData\"><fCastor value=\"4\"/></Item>"
                              "</SubHandlingData></Item>";
    const std::string pack = kHead + GameItem("ADDER") + GameItem("BANSHEE") + kTail;
    const std::string inTurn = Put("in_turn.meta", pack);
    for (const std::string& one : {first, other, again}) {
        // The one-definition file is written anew on each pass, and the merges build on one
        // another in the same pack. ASSERT stops at the first failure, since later steps would
        // then start from the wrong text.
        ASSERT_EQ(Tool({"merge", Put("one.xml", one), inTurn}).exitCode, 0);
    }
    const std::string together = Put("together.meta", pack);
    // The list element lets one file hold several definitions; they keep the order in which the
    // loop above merged them.
    const ToolRun run = Tool({"merge", Put("three.meta", "<HandlingData>" + first + other + again + "</HandlingData>"),
                              together});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The step-by-step result serves as the expected text, so nothing has to be written out by
    // hand.
    EXPECT_EQ(::Test::ReadFile(together), ::Test::ReadFile(inTurn));
    // Two equal results could both be wrong, so the values are checked too. For ADDER the later 3
    // wins over the earlier 1, while the 2 for fBrakeForce stays, because the third definition
    // doesn't give that field.
    EXPECT_THAT(::Test::ReadFile(together), HasSubstr("<fMass value=\"3.000000\" />"));
    EXPECT_THAT(::Test::ReadFile(together), HasSubstr("<fBrakeForce value=\"2.000000\" />"));
}

// A VTOL plane's two flying records: the tune's vertical-flying one goes into the pack's record of
// that type, whichever comes first.
TEST_F(ModderToolTest, MergeFindsTheFlyingRecordOfTheTunesType) {
    // The three records have thrusts of 1, 2 and 3, so the result shows which of them was changed.
    const std::string flying = "<Item type=\"CFlyingHandlingData\">\n<fThrust value=\"1.000000\" />\n"
                               "<handlingType>HANDLING_TYPE_FLYING</handlingType>\n</Item>\n";
    const std::string vertical = "<Item type=\"CFlyingHandlingData\">\n<fThrust value=\"2.000000\" />\n"
                                 "<handlingType>HANDLING_TYPE_VERTICAL_FLYING</handlingType>\n</Item>\n";
    const std::string untyped = "<Item type=\"CFlyingHandlingData\">\n<fThrust value=\"3.000000\" />\n</Item>\n";
    // The record that should change comes last, behind one without a type and one of the other
    // type. Taking the first flying record, or the first with any handlingType, would change the
    // wrong thrust.
    const std::string pack = Put("vtol.meta", "<HandlingData>\n<Item type=\"CHandlingData\">\n<handlingName>VTOL</handlingName>\n"
                                              "<SubHandlingData>\n" + untyped + flying + vertical +
                                              "</SubHandlingData>\n</Item>\n</HandlingData>\n");
    // Here handlingType serves to pick the record. Its value already equals the pack's, so the
    // thrust is all that changes.
    const std::string tune = Put("vtol_tune.xml", "<Item type=\"CHandlingData\"><handlingName>VTOL</handlingName><SubHandlingData>"
                                                  "<Item type=\"CFlyingHandlingData\"><fThrust value=\"9\"/>"
                                                  "<handlingType>HANDLING_TYPE_VERTICAL_FLYING</handlingType></Item>"
                                                  "</SubHandlingData></Item>");
    const ToolRun run = Tool({"merge", tune, pack});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(::Test::ReadFile(pack), "<HandlingData>\n<Item type=\"CHandlingData\">\n<handlingName>VTOL</handlingName>\n"
                                      "<SubHandlingData>\n" + untyped + flying +
                                          Replaced(vertical, "2.000000", "9.000000") +
                                          "</SubHandlingData>\n</Item>\n</HandlingData>\n");
}

TEST_F(ModderToolTest, MergeKeepsLineEndingsAndTheByteOrderMark) {
    // The three bytes of the UTF-8 byte order mark. They stand ahead of the XML declaration and
    // must still be the first bytes after the merge.
    const std::string bom = "\xEF\xBB\xBF";
    const std::string pack = Put("crlf.meta", bom + Crlf(kHead + GameItem("ADDER") + kTail));
    // The tune itself has bare newlines. The line inserted for fRocketBoostCapacity must take the
    // pack's line ending, or the file would end up with a mix of both.
    const ToolRun run = Tool({"merge", Put("tune.xml", kTune), pack});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(::Test::ReadFile(pack), bom + Crlf(kHead + TunedAdder(GameItem("ADDER")) + kTail));
}

TEST_F(ModderToolTest, MergeOfANameThePackLacks) {
    const std::string before = kHead + GameItem("ADDER") + kTail;
    const std::string pack = Put("handling.meta", before);
    // Only the name changes. The tune still holds just a few fields, which is enough to change an
    // Item but not to make a new one.
    const std::string partial = Put("partial.xml", Replaced(kTune, "adder", "NOSUCH"));
    const ToolRun refused = Tool({"merge", partial, pack});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err, "varnwright-handling: " + pack + " has no NOSUCH, and " + partial + " does not hold every field\n");
    EXPECT_EQ(::Test::ReadFile(pack), before);
    // The refusal comes before anything is written, so no backup appears either.
    EXPECT_FALSE(fs::exists(pack + ".bak"));

    // A complete tune joins the end of HandlingData, in the pack's indentation.
    VARN::CHandlingDataItem whole = ReadHandlingFile(Put("full.xml", ::Test::HandlingXml("NEWCAR")));
    // With Absent cleared the item counts as giving all its fields, which merge asks for before it
    // adds a new Item. A file that left some out would be refused like the partial tune above.
    whole.Absent = 0;
    whole.fRocketBoostCapacity = 1.0f;
    // The merge below reads this file, so the test can't go on without it.
    ASSERT_TRUE(WriteHandlingFile(whole, At("newcar.xml")));
    const ToolRun added = Tool({"merge", At("newcar.xml"), pack});
    EXPECT_EQ(added.exitCode, 0) << added.err;
    const std::string after = ::Test::ReadFile(pack);
    // These two checks must stop the test on failure: the subtraction below relies on the old text
    // still being at both ends, and on a shorter file it would wrap round to a huge length.
    ASSERT_TRUE(after.starts_with(kHead + GameItem("ADDER"))) << after;
    ASSERT_TRUE(after.ends_with(kTail)) << after;
    // What is left when the old start and the old end are cut away is exactly the text that merge
    // added.
    const std::string addedText = after.substr(kHead.size() + GameItem("ADDER").size(),
                                               after.size() - kHead.size() - GameItem("ADDER").size() - kTail.size());
    // The Item stands at four spaces and its fields at six, as in the pack. The tool's own files
    // put them at none and four, so the block has been indented anew.
    EXPECT_TRUE(addedText.starts_with("    <Item type=\"CHandlingData\">\n      <handlingName>NEWCAR</handlingName>\n"))
        << addedText;
    // An Item added whole closes its empty elements as the writer prints them, without a space,
    // even though this pack uses one.
    EXPECT_THAT(addedText, HasSubstr("\n      <fRocketBoostCapacity value=\"1.000000\"/>\n"));
    const std::vector<VARN::CHandlingDataItem> items = ReadHandlingEntries(pack);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].Name, "NEWCAR");
    // A value that comes from the fixture and wasn't set here, which shows that the other fields
    // came along too.
    EXPECT_EQ(items[1].fOilVolume, 5.0f);
}

TEST_F(ModderToolTest, MergeNeverWritesThroughALink) {
    const std::string before = kHead + GameItem("ADDER") + kTail;
    const std::string real = Put("real.meta", before);
    const std::string link = At("link.meta");
    // This overload throws if the link can't be made, as on a system where the user has no right
    // to create one, and the test then fails here.
    fs::create_symlink(real, link);
    const std::string tune = Put("tune.xml", kTune);
    const ToolRun run = Tool({"merge", tune, link});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, HasSubstr(link + " is a link, and merge writes through none (give -o OUT)"));
    // The file behind the link is checked by its own path, since a write through the link would
    // land there.
    EXPECT_EQ(::Test::ReadFile(real), before);
    // The link must still be a link: replacing it with a regular file would leave the real pack
    // untouched too, but cut the tie between the two.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_FALSE(fs::exists(link + ".bak"));

    // -o elsewhere reads the pack through its link; an OUT that is a link is refused too.
    EXPECT_EQ(Tool({"merge", "-o", At("out.meta"), tune, link}).exitCode, 0);
    EXPECT_EQ(::Test::ReadFile(At("out.meta")), kHead + TunedAdder(GameItem("ADDER")) + kTail);
    // Tune and pack are both usable here, so the output path alone causes the refusal. The link
    // leads to the pack itself, which must keep its text.
    EXPECT_EQ(Tool({"merge", "-o", link, tune, real}).exitCode, 2);
    EXPECT_EQ(::Test::ReadFile(real), before);
}

}  // namespace
