// varnwright-handling run as a program, the way a modder uses it.

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <tinyxml2.h>

#include "files/handling_fields.h"
#include "files/handling_reader.h"
#include "files/handling_writer.h"
#include "script/log.h"
#include "sim/host/install.h"
#include "tests/support/failing_writes.h"
#include "tests/support/handling_xml.h"
#include "tests/support/test_game.h"
#include "tests/tools/tool_run.h"
#include "tools/handling/split.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using ::testing::HasSubstr;
using ::testing::Not;

using ToolCommand::ToolRun;

// Runs varnwright-handling on files made from a fixture and checks exit codes, both output streams
// and the files it leaves, for its show, check, rewrite and split commands. Tests usually take the
// fixture's text, alter it with Replace, store it with Put and pass the path to Tool. Several also
// call the reader, the writer or the splitter in this process, either to get the values the
// program should give or to run them under a file-size limit. Replace changes the first match
// alone and fails the test when there is none, so a changed fixture cannot quietly turn a case
// into a different one.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    // EXPECT and not ASSERT, because ASSERT can only leave a function that returns void; the check
    // below then keeps replace from getting npos, which would throw.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Gives each test a folder of its own, which TearDown removes together with the inputs, outputs
// and logs the test put there.
class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = Sim::MakeTempFolder("varnwright-tool");
        // This sets up the logger of the test process, for the tests that call the reader and
        // writer directly. The tool runs as a program of its own, so its log is steered by its
        // arguments --log and --verbose instead.
        Logger::SetFile((folder_ / "test.log").string());
        Logger::SetMinLevel(LogLevel::Debug);
    }
    void TearDown() override {
        // With an error code remove_all does not throw, and the code is ignored: a folder that
        // cannot be removed does not fail the test.
        std::error_code error;
        fs::remove_all(folder_, error);
    }

    // The shell text goes on to RunTool. The cut-short rewrite uses it for commands that must take
    // effect before the tool starts, such as a file-size limit.
    ToolRun Tool(const std::vector<std::string>& args, const std::string& shell = "") const {
        return ToolCommand::RunTool(folder_, args, shell);
    }

    std::string Put(const std::string& name, const std::string& text) const {
        ::Test::WriteFile(folder_ / name, text);
        return (folder_ / name).string();
    }

    fs::path folder_;
};

// Compares the JSON of one record with the record as the reader gives it in this process.
// A field the file does not hold is not shown: it goes into `unset` instead.
struct JsonMatches {
    // A reference: the JSON document must outlive this object, so the tests keep it in a local
    // variable and never pass a temporary.
    const ordered_json& fields;
    // Each field the visitor came by, in visiting order, whether the JSON shows it or not. A
    // method that finds its field hidden adds the name itself before it returns; otherwise At adds
    // it. Doing both would list a field twice and break the comparison with the keys.
    std::vector<std::string> names;
    std::vector<std::string> unset{};

    // Notes the name and gives the field's value. For an absent field it gives a null that
    // outlives the call, so that the caller's type check fails with a message where at() would
    // throw.
    const ordered_json& At(const char* name) {
        names.emplace_back(name);
        static const ordered_json missing;
        return fields.contains(name) ? fields.at(name) : missing;
    }
    bool Shown(const char* name) {
        if (!fields.contains(name)) {
            unset.emplace_back(name);
            return false;
        }
        return true;
    }
    // The names that should be the JSON object's keys, in order. With fDownforceModifier third in
    // names and also in unset, the result goes straight from the second name to the fourth.
    std::vector<std::string> ShownNames() const {
        std::vector<std::string> shown;
        for (const std::string& name : names) {
            if (std::find(unset.begin(), unset.end(), name) == unset.end()) shown.push_back(name);
        }
        return shown;
    }
    // Same 32-bit float, bit for bit, after the JSON text went through a double.
    static void SameFloat(const ordered_json& j, float expected, const std::string& what) {
        // The JSON parser takes a number without a point or exponent for an integer, so a float of
        // whole value must be written as 1500.0 and not 1500 to pass here.
        ASSERT_TRUE(j.is_number_float()) << what << ": " << j.dump();
        const float back = static_cast<float>(j.get<double>());
        // Comparing bytes also tells 0.0 from -0.0, which the == operator calls equal.
        EXPECT_EQ(std::memcmp(&back, &expected, sizeof(float)), 0) << what << ": " << j.dump() << " vs " << expected;
    }
    // The unnamed bool that the visitor passes is not used, here or in the other methods: whether
    // a field is shown is read from the JSON itself.
    void Float(const char* name, float value, bool) { if (!Shown(name)) { names.emplace_back(name); return; } SameFloat(At(name), value, name); }
    void Vector(const char* name, const VARN::CVector3& value, bool) {
        if (!Shown(name)) {
            names.emplace_back(name);
            return;
        }
        const ordered_json& j = At(name);
        // ASSERT leaves this method only, before the elements are indexed; the visit then goes on
        // with the next field, so one run can report several wrong fields.
        ASSERT_TRUE(j.is_array() && j.size() == 3) << name << ": " << j.dump();
        SameFloat(j[0], value.x, std::string(name) + ".x");
        SameFloat(j[1], value.y, std::string(name) + ".y");
        SameFloat(j[2], value.z, std::string(name) + ".z");
    }
    void Int(const char* name, std::int32_t value, bool) {
        if (!Shown(name)) {
            names.emplace_back(name);
            return;
        }
        const ordered_json& j = At(name);
        ASSERT_TRUE(j.is_number_integer()) << name << ": " << j.dump();
        // Read as 64 bits, so that a number outside the 32-bit range cannot wrap round and pass
        // for the expected one.
        EXPECT_EQ(j.get<std::int64_t>(), value) << name;
    }
    void Gears(const char* name, std::uint8_t value, bool) {
        if (!Shown(name)) {
            names.emplace_back(name);
            return;
        }
        const ordered_json& j = At(name);
        ASSERT_TRUE(j.is_number_unsigned()) << name << ": " << j.dump();
        EXPECT_EQ(j.get<std::uint64_t>(), value) << name;
    }
    // Flags and class names are both expected as plain unsigned numbers, not as the hexadecimal
    // text or the name that stands in the file.
    void Flags(const char* name, std::uint32_t value, bool) { Unsigned(name, value); }
    void ClassName(const char* name, std::uint32_t value, bool) { Unsigned(name, value); }
    void TypeName(const char* name, std::int32_t value) {
        if (!Shown(name)) {
            names.emplace_back(name);
            return;
        }
        const ordered_json& j = At(name);
        ASSERT_TRUE(j.is_number_integer()) << name << ": " << j.dump();
        EXPECT_EQ(j.get<std::int64_t>(), value) << name;
    }
    void Unsigned(const char* name, std::uint32_t value) {
        if (!Shown(name)) {
            names.emplace_back(name);
            return;
        }
        const ordered_json& j = At(name);
        // The parser calls a number unsigned only when it has no minus sign. Flags of 0x80000001
        // must therefore appear as 2147483649; written as a signed 32-bit value they would be
        // negative and fail here.
        ASSERT_TRUE(j.is_number_unsigned()) << name << ": " << j.dump();
        EXPECT_EQ(j.get<std::uint64_t>(), value) << name;
    }
};

// The order is the one in the JSON text, since ordered_json keeps its keys as they came; the plain
// json type would sort them and hide a wrong order.
std::vector<std::string> Keys(const ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) {
        keys.push_back(key);
    }
    return keys;
}

TEST_F(ToolTest, ShowJsonGivesEveryFieldInTableOrderWithExactFloats) {
    // Values whose shortest decimal form is not their six-decimal form, or that are not exact.
    std::string text = ::Test::HandlingXml("JSON \"CAR\"", R"(  <fPopUpLightRotation value="1e-7" />
  <SubHandlingData>
    <Item type="CCarHandlingData"><fToeFront value="0.3" /><strAdvancedFlags>0x8000</strAdvancedFlags>
      <AdvancedData><Item type="CAdvancedData"><Slot value="3" /><Index value="-2" /><Value value="0.1" /></Item>
                    <Item type="CAdvancedData"><Slot value="4" /><Index value="5" /><Value value="123456.789" /></Item></AdvancedData></Item>
    <Item type="CCarHandlingData"><fCastor value="2" /></Item>
    <Item type="CBoatHandlingData"><vecMoveResistance x="0.7" y="1e30" z="-3.3" /></Item>
    <Item type="CFlyingHandlingData"><fThrust value="0.45" /><handlingType>HANDLING_TYPE_VERTICAL_FLYING</handlingType></Item>
    <Item type="CBikeHandlingData"><fMaxBankAngle value="42.42" /></Item>
    <Item type="CSeaPlaneHandlingData"><fLeftPontoonComponentId value="-7" /></Item>
    <Item type="CSpecialFlightHandlingData"><mode value="1" /><strFlags>FFFFFFFF</strFlags></Item>
    <Item type="CSubmarineHandlingData"><vTurnRes x="0.1" y="0.2" z="0.3" /></Item>
    <Item type="CTrailerHandlingData"><fAttachLimitYaw value="0.05" /></Item>
  </SubHandlingData>
)");
    // 16777217 is 2^24 + 1, the first whole number a 32-bit float cannot hold. It is stored as
    // 16777216, which is what the check of fMass below expects.
    text = Replace(text, R"(<fMass value="1500.000000" />)", R"(<fMass value="16777217" />)");
    text = Replace(text, R"(<fDriveBiasFront value="0.500000" />)", R"(<fDriveBiasFront value="0.1" />)");
    // Rounds to the largest finite float, so a little more on the way out and back would become
    // infinity.
    text = Replace(text, R"(<fSteeringLock value="35.000000" />)", R"(<fSteeringLock value="3.4028234e38" />)");
    text = Replace(text, R"(<fSuspensionLowerLimit value="-0.100000" />)",
                   R"(<fSuspensionLowerLimit value="-0.33333333333" />)");
    // The lowest 32-bit integer, whose positive counterpart does not fit the type.
    text = Replace(text, R"(<nMonetaryValue value="25000" />)", R"(<nMonetaryValue value="-2147483648" />)");
    text = Replace(text, "<strHandlingFlags>0</strHandlingFlags>", "<strHandlingFlags>80000001</strHandlingFlags>");
    text = Replace(text, "<AIHandling>AVERAGE</AIHandling>", "<AIHandling>SPORTS_CAR</AIHandling>");
    const std::string path = Put("json.xml", text);

    // Verbose log lines and JSON in one run: the log has to stay on standard error, or the parse
    // of standard output below would fail.
    const ToolRun run = Tool({"show", "--verbose", "--json", path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const ordered_json json = ordered_json::parse(run.out);
    // The fixture leaves fields out: it says how many it sets, and shows those alone.
    EXPECT_EQ(Keys(json), (std::vector<std::string>{"Name", "FileName", "Description", "Sets", "fields", "SubHandlingData"}));
    EXPECT_TRUE(json["Sets"].get<std::string>().starts_with("sets ")) << json["Sets"].dump();
    EXPECT_EQ(json["Name"], "JSON \"CAR\"");
    EXPECT_EQ(json["FileName"], "json.xml");
    EXPECT_EQ(json["Description"], "");

    // The expected values come from the reader run on the same file, so this test is about how the
    // tool shows values. The literal numbers further down check some of the reading as well.
    const VARN::CHandlingDataItem item = ReadHandlingFile(path);
    JsonMatches main{json["fields"], {}};
    HandlingFields::VisitMain(static_cast<const VARN::CHandlingData&>(item), main);
    EXPECT_EQ(Keys(json["fields"]), main.ShownNames());
    EXPECT_EQ(main.unset, (std::vector<std::string>{"fDownforceModifier", "fRocketBoostCapacity", "fBoostMaxSpeed"}))
        << "the three the fixture leaves out";
    ASSERT_FALSE(main.names.empty());
    EXPECT_EQ(main.names.front(), "fMass");
    // An unset field keeps its place in names, so the third entry is there although the JSON does
    // not show it.
    EXPECT_EQ(main.names[2], "fDownforceModifier");
    EXPECT_EQ(main.names.back(), "AIHandling");
    EXPECT_EQ(json["fields"]["fMass"].get<double>(), 16777216.0);
    EXPECT_EQ(json["fields"]["strHandlingFlags"].get<std::uint64_t>(), 0x80000001u);
    // The file says SPORTS_CAR; the JSON gives the number stored for it.
    EXPECT_EQ(json["fields"]["AIHandling"].get<std::uint64_t>(), 0xA4A256CFu);

    // The item's order of kinds, whatever the file's order; two cars stay two.
    const ordered_json& subs = json["SubHandlingData"];
    std::vector<std::string> types;
    for (const ordered_json& sub : subs) {
        types.push_back(sub["type"].get<std::string>());
    }
    // The file starts with a car and has its boat before its bike. The tool groups the records by
    // kind, cars last, and keeps records of one kind apart.
    EXPECT_EQ(types, (std::vector<std::string>{"CBikeHandlingData", "CFlyingHandlingData", "CSpecialFlightHandlingData",
                                                "CBoatHandlingData", "CSeaPlaneHandlingData", "CSubmarineHandlingData",
                                                "CTrailerHandlingData", "CCarHandlingData", "CCarHandlingData"}));
    // Must stop the test on a wrong size, because the checks below index the array up to 8 and a
    // constant JSON array does not check its bounds.
    ASSERT_EQ(subs.size(), 9u);
    std::size_t at = 0;
    // The visit goes through the kinds in the order the JSON lists them, so one counter running
    // across the kinds pairs the records: the bike gets entry 0, the flying record 1, and the two
    // cars 7 and 8.
    HandlingFields::ForEachSubKind(item, [&](std::string_view className, const auto& items) {
        for (const auto& sub : items) {
            SCOPED_TRACE(std::string(className));
            const ordered_json& entry = subs[at++];
            JsonMatches fields{entry["fields"], {}};
            // Fields the file leaves out of a sub-record are gathered in unset and not checked
            // further; here only the shown ones must match in value and order.
            HandlingFields::VisitSub(sub, fields);
            EXPECT_EQ(Keys(entry["fields"]), fields.ShownNames());
        }
    });
    EXPECT_EQ(subs[1]["fields"]["handlingType"], 2);
    EXPECT_EQ(subs[2]["fields"]["strFlags"].get<std::uint64_t>(), 0xFFFFFFFFu);
    EXPECT_EQ(subs[4]["fields"]["fLeftPontoonComponentId"], -7);
    // Entry 7 is the first car. Its AdvancedData stands beside fields and not inside it, so the
    // comparison of the field keys above does not meet it.
    EXPECT_EQ(Keys(subs[7]), (std::vector<std::string>{"type", "fields", "AdvancedData"}));
    const ordered_json& advanced = subs[7]["AdvancedData"];
    ASSERT_EQ(advanced.size(), 2u);
    EXPECT_EQ(Keys(advanced[0]), (std::vector<std::string>{"Slot", "Index", "Value"}));
    EXPECT_EQ(advanced[0]["Index"], -2);
    JsonMatches::SameFloat(advanced[0]["Value"], 0.1f, "Value");
    JsonMatches::SameFloat(advanced[1]["Value"], 123456.789f, "Value");
    EXPECT_TRUE(subs[8]["AdvancedData"].is_array());
    // The second car has no such entries in the file: the key is still there, with an empty array.
    EXPECT_TRUE(subs[8]["AdvancedData"].empty());
    EXPECT_THAT(run.err, HasSubstr("[ DEBUG ] [Parse] Reading handling file [json.xml]"));
}

TEST_F(ToolTest, ShowExitCodes) {
    const std::string good = Put("good.xml", ::Test::HandlingXml("GOOD"));
    const std::string nameless = Put("nameless.xml", ::Test::HandlingXml(""));
    const std::string malformed = Put("malformed.xml", "<Item><handlingName>X</handlingName>");
    // Exit code 2 stands both for a file that cannot be used, as with no name, broken XML or no
    // file at all, and for a wrong command line, such as two files, an unknown command or --log
    // with nothing after it.
    const struct {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {{"show", good}, 0},
        {{"show", "--json", good}, 0},
        {{"show", nameless}, 2},
        {{"show", "--json", malformed}, 2},
        {{"show", (folder_ / "absent.xml").string()}, 2},
        {{"show"}, 2},
        {{"show", good, good}, 2},
        {{"show", "--json"}, 2},
        {{"frobnicate", good}, 2},
        {{}, 2},
        {{"--log"}, 2},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& arg : c.args) line += arg + " ";
        SCOPED_TRACE(line);
        const ToolRun run = Tool(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        // Each failure must name the program on standard error, so that its message can be told
        // from others in a script's output.
        if (c.exitCode == 2) {
            EXPECT_THAT(run.err, HasSubstr("varnwright-handling: "));
        }
    }
    const ToolRun listing = Tool({"show", good});
    EXPECT_THAT(listing.out, HasSubstr("GOOD"));
    EXPECT_THAT(listing.out, HasSubstr("fSteeringLock"));
    // The model flags stand in the fixture as 440010; the listing pads them to eight digits.
    EXPECT_THAT(listing.out, HasSubstr("00440010"));
}

TEST_F(ToolTest, CheckReportsEveryProblemOfEveryFile) {
    const std::string clean = Put("clean.xml", ::Test::HandlingXml("CLEAN"));
    std::string flawedText = ::Test::HandlingXml("FLAWED");
    flawedText = Replace(flawedText, "<strModelFlags>440010</strModelFlags>", "<strModelFlags>XYZ</strModelFlags>");
    flawedText = Replace(flawedText, R"(<fMass value="1500.000000" />)", R"(<fMass value="heavy" />)");
    const std::string flawed = Put("flawed.xml", flawedText);
    const std::string broken = Put("broken.xml", "<Item type=\"CHandlingData\">\n<handlingName>B</handlingName>\n</Itm>\n");

    const ToolRun good = Tool({"check", clean});
    EXPECT_EQ(good.exitCode, 0) << good.err;
    EXPECT_THAT(good.out, HasSubstr(clean + ": usable"));
    EXPECT_THAT(good.out, HasSubstr("0 errors, 0 warnings"));
    EXPECT_EQ(good.err, "");

    const fs::path log = folder_ / "tool.log";
    // Three files in one run: the two with problems must not keep the others from being reported,
    // and one file with an error is enough for exit code 1, even where the file stays usable.
    const ToolRun all = Tool({"--log", log.string(), "check", clean, flawed, broken});
    EXPECT_EQ(all.exitCode, 1);
    // A piece counts as a line only once its line feed has come. Text after the last one is
    // dropped, so output that does not end its last line makes the comparison fail.
    const auto split = [](const std::string& text) {
        std::vector<std::string> out;
        std::string line;
        for (const char c : text) {
            if (c == '\n') {
                out.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        return out;
    };
    // The fixture leaves out four of the main record's 53 fields: a partial file is usable. The
    // two fields that cannot be read are not set either.
    EXPECT_EQ(split(all.out), (std::vector<std::string>{
                                  clean + ": usable (handling CLEAN, sets 49 of 53 fields), 0 errors, 0 warnings",
                                  flawed + ": usable (handling FLAWED, sets 47 of 53 fields), 2 errors, 0 warnings",
                                  broken + ": unusable, 1 error, 0 warnings"}));
    // One line each, in the compiler's form, with the element's line (fMass is line 3 of the
    // fixture, strModelFlags line 48; the XML library names the broken file's element whose end
    // tag does not match, on line 1).
    EXPECT_EQ(split(all.err),
              (std::vector<std::string>{
                  flawed + ":3: error: fMass value=\"heavy\" is not a number that fits: the vehicle keeps its own value",
                  flawed + ":48: error: strModelFlags \"XYZ\" is not a hexadecimal number: the vehicle keeps its own value",
                  broken + ":1: error: the XML is not well-formed: Error=XML_ERROR_MISMATCHED_ELEMENT ErrorID=14 (0xe) "
                           "Line number=1: XMLElement name=Item"}));
    // With --log the log lines go to the file and not to standard error: warnings and errors, and
    // with --verbose every line.
    EXPECT_THAT(all.err, Not(HasSubstr("[Parse]")));
    EXPECT_THAT(all.err, Not(HasSubstr("[00:"))) << "no time stamps";
    // Kept for the check below that the next run adds to the log file and does not start it anew.
    const std::string logText = ::Test::ReadFile(log);
    EXPECT_THAT(logText, Not(HasSubstr("[ DEBUG ]")));
    EXPECT_THAT(logText, HasSubstr("[ ERROR ] [Parse] Can't load file [" + broken + "]"));
    const ToolRun verbose = Tool({"--log", log.string(), "-v", "check", clean});
    EXPECT_EQ(verbose.exitCode, 0) << verbose.err;
    EXPECT_THAT(::Test::ReadFile(log), HasSubstr("[ DEBUG ] [Parse] Finished parsing [clean.xml]"));
    EXPECT_TRUE(::Test::ReadFile(log).starts_with(logText)) << "appended to what the log held";
    const ToolRun quiet = Tool({"show", clean});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.err, "") << "a clean file gives no log line without --verbose";

    const ToolRun none = Tool({"check"});
    // A check of no files is a wrong command line and gives 2, not the 1 that stands for problems
    // found.
    EXPECT_EQ(none.exitCode, 2);
}

// The text of a file reaches the log; it must neither break the tool nor pass for a problem.
TEST_F(ToolTest, FileTextCannotCrashTheToolOrInventProblems) {
    // Puts a chosen text where the AI handling class stands. The reader logs that text when it
    // does not know it, which is how a file's content gets into the log.
    const auto withClass = [](const std::string& name, const std::string& className) {
        return Replace(::Test::HandlingXml(name), "<AIHandling>AVERAGE</AIHandling>",
                       "<AIHandling>" + className + "</AIHandling>");
    };
    // The second line of the class name is exactly a prefix of a log line.
    const std::string prefixOnly = Put("prefix.xml", withClass("PREFIX", "AVERAGE\n[00:00:00.000] [ ERROR ]"));
    const std::string injected = Put("injected.xml", withClass("INJECTED", "AVERAGE\n[00:00:00.000] [ ERROR ] injected"));
    for (const std::string& file : {prefixOnly, injected}) {
        SCOPED_TRACE(file);
        const ToolRun show = Tool({"show", "-v", file});
        // An unknown class name leaves the definition usable, so show and rewrite go through,
        // while check counts it as an error and gives 1.
        EXPECT_EQ(show.exitCode, 0) << show.err;
        // The class name is no name the game knows: one error, on one line of its own.
        const ToolRun check = Tool({"check", file});
        EXPECT_EQ(check.exitCode, 1) << check.err;
        EXPECT_THAT(check.out, HasSubstr(": usable (handling "));
        EXPECT_THAT(check.out, HasSubstr(", 1 error, 0 warnings"));
        // A line feed copied raw from the class name would give a second line here, which could
        // look like an error of its own.
        EXPECT_EQ(std::count(check.err.begin(), check.err.end(), '\n'), 1) << check.err;
        EXPECT_THAT(check.err, HasSubstr(file + ":51: error: AIHandling \"AVERAGE\\n[00:00:00.000] [ ERROR ]"));
        const ToolRun rewrite = Tool({"rewrite", file, (folder_ / "out.xml").string()});
        EXPECT_EQ(rewrite.exitCode, 0) << rewrite.err;
        // On standard error the text stays inside its own line.
        EXPECT_THAT(show.err, Not(HasSubstr("\n[00:00:00.000]")));
        EXPECT_THAT(show.err, HasSubstr("AVERAGE\\n[00:00:00.000] [ ERROR ]"));
    }
}

// A file-size limit (ulimit -f) below the output's size: nothing that was there before is
// touched, and nothing partial is left.
std::string BigDefinition(const std::string& name) {
    std::string cars;
    // Thirty records with five fields each make the written file larger than the limits of the two
    // tests below, as the size check after the successful rewrite confirms.
    for (int i = 0; i < 30; ++i) {
        cars += "    <Item type=\"CCarHandlingData\"><fToeFront value=\"0.1\"/><fToeRear value=\"0.2\"/>"
                "<fCamberFront value=\"0.3\"/><fCamberRear value=\"0.4\"/><fCastor value=\"0.5\"/></Item>\n";
    }
    return ::Test::HandlingXml(name, "  <SubHandlingData>\n" + cars + "  </SubHandlingData>\n");
}

TEST_F(ToolTest, RewriteOverItselfCutShortKeepsTheFile) {
    const std::string victim = Put("victim.xml", BigDefinition("VICTIM"));
    const std::string before = ::Test::ReadFile(victim);

    // The limit holds for every file the tool writes, its log and standard error included.
    const ToolRun cut = Tool({"rewrite", victim, victim}, "trap '' XFSZ; ulimit -f 8; ");
    EXPECT_EQ(cut.exitCode, 2) << cut.err;
    EXPECT_EQ(::Test::ReadFile(victim), before);
    EXPECT_EQ(::Test::FilesIn(folder_).count("victim.xml"), 1u);
    // A name with .tmp in it would be the remains of the write that was cut short.
    for (const std::string& name : ::Test::FilesIn(folder_)) {
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }

    // The same command without the limit succeeds, which shows that the limit alone stopped the
    // first one.
    const ToolRun fine = Tool({"rewrite", victim, victim});
    EXPECT_EQ(fine.exitCode, 0) << fine.err;
    EXPECT_EQ(ReadHandlingFile(victim).CarItems.size(), 30u);
    EXPECT_GT(fs::file_size(victim), 8192u) << "the whole file is larger than the limit";
}

TEST_F(ToolTest, SplitCutShortLeavesOnlyWholeFiles) {
    const std::string input = Put("container.meta", "<M>\n" + BigDefinition("BIG") +
                                                        "<Item type=\"CHandlingData\"><handlingName>SMALL</handlingName></Item>\n</M>\n");
    const fs::path outDir = folder_ / "split";
    fs::create_directories(outDir);
    // The callback can hand back one number only, so the two findings are packed as bits: 1 for
    // BIG reported as the sole problem, 2 for SMALL as the sole file written. The 3 below means
    // both held.
    const int result = ::Test::RunUnderFileSizeLimit(4096, [&] {
        const HandlingTool::SplitResult split = HandlingTool::SplitHandlingFile(input, outDir);
        // Searching backwards from position 0 is a test for the start of the text. The words File
        // too large are the system's own message for a write past the limit.
        const bool reported = split.problems.size() == 1 && split.problems[0].rfind("BIG: ", 0) == 0 &&
                              split.problems[0].find("File too large") != std::string::npos;
        const bool smallWritten = split.written.size() == 1 && split.written[0].handlingName == "SMALL";
        return (reported ? 1 : 0) | (smallWritten ? 2 : 0);
    });
    EXPECT_EQ(result, 3);
    EXPECT_EQ(::Test::FilesIn(outDir), (std::set<std::string>{"SMALL.xml"}));
}

TEST_F(ToolTest, RewriteWritesWhatThePluginWrites) {
    const std::string typical = std::string(VARN_SOURCE_DIR) + "/tests/files/data/typical_car.xml";
    const fs::path out = folder_ / "rewritten.xml";
    // Here --verbose comes before the command, elsewhere after it; both places must work.
    const ToolRun run = Tool({"--verbose", "rewrite", typical, out.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");

    const fs::path reference = folder_ / "reference.xml";
    ASSERT_TRUE(WriteHandlingFile(ReadHandlingFile(typical), reference.string()));
    // Compared byte for byte with what the writer gives in this process, so the tool may add no
    // layout or header of its own.
    EXPECT_EQ(::Test::ReadFile(out), ::Test::ReadFile(reference));
    EXPECT_THAT(run.err, HasSubstr("[Write] Finished writing [rewritten.xml]"));

    const std::string unusable = Put("unusable.xml", "<Other/>");
    const fs::path notWritten = folder_ / "not_written.xml";
    EXPECT_EQ(Tool({"rewrite", unusable, notWritten.string()}).exitCode, 2);
    // A refused input must not leave even an empty output file behind.
    EXPECT_FALSE(fs::exists(notWritten));

    // Rewrite does not make the missing folder. It fails and names the path, so the user sees
    // which file was not written.
    const ToolRun noFolder = Tool({"rewrite", typical, (folder_ / "missing" / "x.xml").string()});
    EXPECT_EQ(noFolder.exitCode, 2);
    EXPECT_THAT(noFolder.err, HasSubstr("varnwright-handling: writing " + (folder_ / "missing" / "x.xml").string() + " failed: "));
    EXPECT_EQ(Tool({"rewrite", typical}).exitCode, 2);
}

// The game's own data: a manager element around many definitions.
std::string ContainerFile() {
    // A comment and an element that the reader has no field for: they survive a split only if it
    // copies the XML itself and does not write the definition anew from what was read.
    const std::string commented = Replace(::Test::HandlingXml("ADDER"), "  <fMass",
                                          "  <!-- tuned by hand -->\n  <extraField value=\" kept  \" />\n  <fMass");
    // The note attribute marks the first definition, so the test finds its file whatever name it
    // got. The names that follow are hard to turn into files: a reserved device name, path
    // separators, a tab, one that differs from ADDER only in case, and a second ADDER.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CHandlingDataMgr>\n  <HandlingData>\n" +
           Replace(commented, "<Item type=\"CHandlingData\">", "<Item type=\"CHandlingData\" note=\"first\">") +
           ::Test::HandlingXml("CON") + ::Test::HandlingXml("../up\\and:out*?") + ::Test::HandlingXml("TAB\tNAME") +
           ::Test::HandlingXml("adder") + ::Test::HandlingXml("ADDER") +
           "<Item type=\"CBoatHandlingData\"><handlingName>NOTHANDLING</handlingName></Item>\n" +
           ::Test::HandlingXml("OUTER", "  <SubHandlingData>\n" + ::Test::HandlingXml("INNER") + "  </SubHandlingData>\n") +
           "<Group><Deeper>" +
           ::Test::HandlingXml("DEEP") + "</Deeper></Group>\n  </HandlingData>\n</CHandlingDataMgr>\n";
}

// A rule written apart from the tool's own, so the two check each other. It does not cover
// reserved names such as CON, which the split test looks for separately.
bool SafeName(const std::string& name) {
    for (const char c : name) {
        // Where char is signed, bytes from 0x80 up are negative; without the cast they would be
        // compared as such.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F || std::strchr("<>:\"/\\|?*", c) != nullptr) {
            return false;
        }
    }
    // The test for empty comes first, since front and back may not be called on an empty string.
    return !name.empty() && name.front() != '.' && name.back() != '.' && name.back() != ' ';
}

TEST_F(ToolTest, SplitWritesEveryDefinitionToItsOwnSafeNewFile) {
    const std::string input = Put("handling.meta", ContainerFile());
    const fs::path outDir = folder_ / "split";
    fs::create_directories(outDir);
    ::Test::WriteFile(outDir / "ADDER.xml", "already here");

    const ToolRun run = Tool({"split", input, outDir.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "") << "a split that went well says nothing";
    EXPECT_EQ(::Test::ReadFile(outDir / "ADDER.xml"), "already here");

    std::vector<std::string> names;
    std::vector<std::string> files;
    // The order of a directory listing is not fixed, hence the comparison below that ignores
    // order.
    for (const auto& entry : fs::directory_iterator(outDir)) {
        const std::string file = entry.path().filename().string();
        if (file == "ADDER.xml") {
            continue;
        }
        files.push_back(file);
        EXPECT_TRUE(SafeName(file)) << file;
        // The name is read back from inside the file: only the file name is changed to suit the
        // file system, and the handlingName keeps its slashes and its tab.
        const VARN::CHandlingDataItem item = ReadHandlingFile(entry.path().string());
        EXPECT_FALSE(item.Name.empty()) << file;
        EXPECT_FLOAT_EQ(item.fOilVolume, 5.0f) << file;
        names.push_back(item.Name);
    }
    // Not the boat record, nor the definition inside another definition.
    EXPECT_THAT(names, ::testing::UnorderedElementsAre("ADDER", "CON", "../up\\and:out*?", "TAB\tNAME", "adder", "ADDER",
                                                       "OUTER", "DEEP"));
    // CON is a device name on Windows, with or without an extension, so the underscore has to go
    // in front.
    EXPECT_THAT(files, ::testing::Contains("_CON.xml"));
    EXPECT_THAT(files, Not(::testing::Contains("CON.xml")));
    EXPECT_THAT(run.out, Not(HasSubstr("INNER")));

    // The first definition's own XML as it stood: comment, unknown child and attribute.
    std::string first;
    for (const std::string& file : files) {
        const std::string text = ::Test::ReadFile(outDir / file);
        if (text.find("note=\"first\"") != std::string::npos) {
            first = text;
        }
    }
    ASSERT_FALSE(first.empty());
    tinyxml2::XMLDocument copy;
    ASSERT_EQ(copy.Parse(first.c_str()), tinyxml2::XML_SUCCESS);
    ASSERT_NE(copy.RootElement(), nullptr);
    EXPECT_STREQ(copy.RootElement()->Name(), "Item");
    // The first element is also the last, so the file holds this one definition and none of its
    // neighbours.
    EXPECT_EQ(copy.FirstChildElement(), copy.LastChildElement());
    EXPECT_THAT(first, HasSubstr("<!-- tuned by hand -->"));
    EXPECT_THAT(first, HasSubstr("<extraField value=\" kept  \"/>"));

    // A second split into the same folder finds its files where it left them: no copies, and the
    // other file at ADDER.xml keeps its place.
    std::map<std::string, std::string> before;
    for (const std::string& file : files) {
        before[file] = ::Test::ReadFile(outDir / file);
    }
    const ToolRun again = Tool({"split", input, outDir.string()});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    // Eight definitions were written, and the file that was there before makes nine entries; a
    // second copy of one would make ten.
    EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(outDir), fs::directory_iterator())),
              1 + files.size());
    for (const std::string& file : files) {
        EXPECT_EQ(::Test::ReadFile(outDir / file), before[file]) << file;
    }
    EXPECT_EQ(::Test::ReadFile(outDir / "ADDER.xml"), "already here");
}

TEST_F(ToolTest, SplitFailures) {
    // The folder is not made here. Split has to do it, as the file read back from it below shows.
    const fs::path outDir = folder_ / "out";
    const ToolRun malformed = Tool({"split", Put("bad.meta", "<CHandlingDataMgr><Item>"), outDir.string()});
    EXPECT_EQ(malformed.exitCode, 2);
    EXPECT_THAT(malformed.err, HasSubstr("XML_ERROR"));

    // A lone handling file is a definition of its own; a file of none is refused.
    const ToolRun single = Tool({"split", Put("single.xml", ::Test::HandlingXml("ALONE")), outDir.string()});
    EXPECT_EQ(single.exitCode, 0) << single.err;
    EXPECT_EQ(ReadHandlingFile((outDir / "ALONE.xml").string()).Name, "ALONE");
    // An Item is there, but of another type, which does not count as a definition.
    const ToolRun none = Tool({"split", Put("none.xml", "<Other><Item type=\"CCarHandlingData\"/></Other>"), outDir.string()});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_THAT(none.err, HasSubstr("no Item of type CHandlingData"));

    // A nameless definition is reported; the others are still written.
    const ToolRun nameless = Tool({"split",
                               Put("nameless.meta", "<M>" + ::Test::HandlingXml("") + ::Test::HandlingXml("NAMED") + "</M>"),
                               outDir.string()});
    // Exit code 2 although NAMED was written: one definition that could not be split off is enough
    // for a failure, so the code does not mean that nothing came out.
    EXPECT_EQ(nameless.exitCode, 2);
    EXPECT_THAT(nameless.err, HasSubstr("no handlingName"));
    EXPECT_TRUE(fs::exists(outDir / "NAMED.xml"));
    EXPECT_EQ(Tool({"split", "only-one-argument"}).exitCode, 2);

    // Thousands of attributes on one element would take the XML library minutes.
    std::string wide = "<M><Item type=\"CHandlingData\" ";
    // With its type the element has 5001 attributes, far over the 16 the message below allows.
    for (int i = 0; i < 5000; ++i) wide += " a" + std::to_string(i) + "=\"1\"";
    const ToolRun hostile = Tool({"split", Put("wide.meta", wide + "><handlingName>W</handlingName></Item></M>"), outDir.string()});
    EXPECT_EQ(hostile.exitCode, 2);
    EXPECT_THAT(hostile.err, HasSubstr("an element holds more than 16 attributes"));
    EXPECT_FALSE(fs::exists(outDir / "W.xml"));
}

TEST(SafeFileStem, GivesNamesEveryFileSystemTakes) {
    // A reserved name is recognised in either case and by the part before the first dot, with
    // trailing spaces left out, while COM10 and CONSOLE only begin like one. Bytes outside ASCII
    // are replaced singly: the accented letter is two bytes in UTF-8 and gives two underscores.
    // Dots are taken off at the front, dots and spaces at the end, and a name with nothing left
    // becomes unnamed.
    const struct {
        std::string name;
        std::string stem;
    } cases[] = {
        {"ADDER", "ADDER"},
        {"corsair_custom-v1.5", "corsair_custom-v1.5"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"tab\there\nnl", "tab_here_nl"},
        {"caf\xc3\xa9", "caf__"},
        {"CON", "_CON"},
        {"con", "_con"},
        {"Nul.backup", "_Nul.backup"},
        {"AUX .x", "_AUX .x"},
        {"COM1", "_COM1"},
        {"lpt9", "_lpt9"},
        {"CONOUT$", "_CONOUT$"},
        {"COM10", "COM10"},
        {"CONSOLE", "CONSOLE"},
        {"...hidden", "hidden"},
        {"trailing. . ", "trailing"},
        {"", "unnamed"},
        {" . ", "unnamed"},
        {std::string(300, 'x'), std::string(100, 'x')},
    };
    for (const auto& c : cases) {
        // Different names can give the same stem, as the empty one and a dot between spaces do, so
        // the stem alone does not make a file name unique; whoever writes the files has to keep
        // them apart.
        EXPECT_EQ(HandlingTool::SafeFileStem(c.name), c.stem) << "'" << c.name << "'";
    }
}

}  // namespace
