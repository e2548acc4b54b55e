/*
 * Feeds texts to Flags::Parse and paths to Flags::ReadFile, and checks both the returned info and
 * the log. Bad input gives an info that is empty or partly filled, and the log tells why. Parse
 * reads the whole text as JSON first, then the version, then the model, handling, damage and
 * advanced lists in that order. What survives an error depends on how far it got: a wrong item
 * count costs one list, while a broken item ends the reading there.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "info/flags.h"
#include "info/info_file.h"
#include "tests/info/info_fixtures.h"

namespace {

using InfoTest::FlagList;
using InfoTest::FlagsDocument;
using InfoTest::json;
namespace fs = std::filesystem;

// Adds nothing to the attached game; it names the suite and is the base of the two parameterised
// fixtures below.
class FlagsFile : public InfoTest::AttachedGame {};

// Each list has its own name prefix, and the samples sit at different indexes, so swapped lists or
// a changed order would show.
TEST_F(FlagsFile, FullFileGivesVersionAndEveryBitInOrder) {
    const Flags::SFlagsInfo info = Flags::Parse(FlagsDocument("1.5").dump());
    EXPECT_EQ(info.Major, 1);
    EXPECT_EQ(info.Minor, 5);
    ASSERT_EQ(info.ModelFlags.size(), 32u);
    ASSERT_EQ(info.HandlingFlags.size(), 32u);
    ASSERT_EQ(info.DamageFlags.size(), 32u);
    ASSERT_EQ(info.AdvancedFlags.size(), 32u);
    EXPECT_EQ(info.ModelFlags[0].Name, "M0");
    EXPECT_EQ(info.HandlingFlags[17].Name, "H17");
    EXPECT_EQ(info.DamageFlags[31].Description, "D bit 31");
    EXPECT_EQ(info.AdvancedFlags[9].Name, "A9");
    EXPECT_EQ(LogWith("[ INFO  ] [Flags] Version '1.5'").size(), 1u);
    EXPECT_EQ(LogWith("[ INFO  ] [Flags] Finished reading flag info").size(), 1u);
    EXPECT_TRUE(LogWith("ERROR").empty());
}

// Reading goes on to the lists here, unlike with a version text that fails the scan, which leaves
// them empty.
TEST_F(FlagsFile, MissingVersionReadsAsZeroWithFullLists) {
    const Flags::SFlagsInfo info = Flags::Parse(FlagsDocument("").dump());
    EXPECT_EQ(info.Major, 0);
    EXPECT_EQ(info.Minor, 0);
    EXPECT_EQ(info.ModelFlags.size(), 32u);
    EXPECT_EQ(info.AdvancedFlags.size(), 32u);
    EXPECT_EQ(LogWith("[Flags] Version '0.0'").size(), 1u);
}

// When known is false, the expected numbers are 0 and 0, whatever part of the text could be
// scanned.
struct VersionCase {
    const char* text;
    bool known;
    int major;
    int minor;
};

class FlagsVersion : public FlagsFile, public ::testing::WithParamInterface<VersionCase> {};

// The version is read as the scan format "%d.%d" reads it; fewer than two numbers empty the info.
TEST_P(FlagsVersion, IsScannedAsTwoIntegers) {
    const VersionCase& c = GetParam();
    const Flags::SFlagsInfo info = Flags::Parse(FlagsDocument(c.text).dump());
    if (c.known) {
        EXPECT_EQ(info.Major, c.major);
        EXPECT_EQ(info.Minor, c.minor);
        EXPECT_EQ(info.ModelFlags.size(), 32u);
        EXPECT_TRUE(LogWith("File version unknown").empty());
    } else {
        // A half-read version is dropped: for "2" the scan does get one number, yet Major is 0 and
        // not 2.
        EXPECT_EQ(info.Major, 0);
        EXPECT_EQ(info.Minor, 0);
        EXPECT_TRUE(info.ModelFlags.empty());
        EXPECT_TRUE(info.AdvancedFlags.empty());
        EXPECT_EQ(LogWith(std::string("[ ERROR ] [Flags] File version unknown: '") + c.text + "'").size(), 1u);
        EXPECT_TRUE(LogWith("Finished reading").empty());
    }
}

void PrintTo(const VersionCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

// The minor part is an integer, so "1.10" gives 10. In " +3. -4" each %d skips blanks and takes a
// sign, but in "1 .5" the dot in the format does not match the blank, so only one number is read.
// Text after the second number is ignored, as in "1.5beta". A major number too large for an int
// ends at 2147483647, and the scan still goes on to the 7.
INSTANTIATE_TEST_SUITE_P(Texts, FlagsVersion,
                         ::testing::Values(VersionCase{"2", false, 0, 0}, VersionCase{"1.10", true, 1, 10},
                                           VersionCase{" +3. -4", true, 3, -4}, VersionCase{"1.5beta", true, 1, 5},
                                           VersionCase{"1 .5", false, 0, 0}, VersionCase{"v1.0", false, 0, 0},
                                           VersionCase{"1.", false, 0, 0},
                                           VersionCase{"99999999999.7", true, 2147483647, 7}));

TEST_F(FlagsFile, WrongItemCountEmptiesOnlyThatList) {
    json doc = FlagsDocument("1.0");
    doc["flags"]["strDamageFlags"] = FlagList("D", 31);
    const Flags::SFlagsInfo info = Flags::Parse(doc.dump());
    EXPECT_EQ(info.ModelFlags.size(), 32u);
    EXPECT_EQ(info.HandlingFlags.size(), 32u);
    EXPECT_TRUE(info.DamageFlags.empty());
    EXPECT_EQ(info.AdvancedFlags.size(), 32u);
    EXPECT_EQ(LogWith("[ ERROR ]").size(), 1u);
    EXPECT_EQ(LogWith("[ ERROR ] [Flags] Expected 32 items in strDamageFlags").size(), 1u);
    EXPECT_EQ(LogWith("Finished reading flag info").size(), 1u);
}

// Neither fault is a parse error, so the reading goes on: the handling list between the two is
// still filled.
TEST_F(FlagsFile, MissingListOrListOfWrongTypeIsReportedLikeAWrongCount) {
    json doc = FlagsDocument("1.0");
    doc["flags"].erase("strModelFlags");
    doc["flags"]["strAdvancedFlags"] = "thirty-two";
    const Flags::SFlagsInfo info = Flags::Parse(doc.dump());
    EXPECT_TRUE(info.ModelFlags.empty());
    EXPECT_TRUE(info.AdvancedFlags.empty());
    EXPECT_EQ(info.HandlingFlags.size(), 32u);
    EXPECT_EQ(LogWith("Expected 32 items in strModelFlags").size(), 1u);
    EXPECT_EQ(LogWith("Expected 32 items in strAdvancedFlags").size(), 1u);
}

TEST_F(FlagsFile, ItemErrorKeepsListsReadBeforeAndTheVersion) {
    json doc = FlagsDocument("1.2");
    // The fifth handling item breaks. The four good items before it are dropped as well, the model
    // list read earlier stays, and the damage and advanced lists are not reached.
    doc["flags"]["strHandlingFlags"][4].erase("description");
    const std::string text = doc.dump();
    const Flags::SFlagsInfo info = Flags::Parse(text);
    EXPECT_EQ(info.Major, 1);
    EXPECT_EQ(info.Minor, 2);
    EXPECT_EQ(info.ModelFlags.size(), 32u);
    EXPECT_TRUE(info.HandlingFlags.empty());
    EXPECT_TRUE(info.DamageFlags.empty());
    EXPECT_TRUE(info.AdvancedFlags.empty());
    EXPECT_EQ(LogWith("[ ERROR ] [Flags] Failed to parse flags file. Error: '").size(), 1u);
    EXPECT_EQ(LogWith("[ ERROR ] [Flags] Raw json content: " + text).size(), 1u);
    EXPECT_TRUE(LogWith("Finished reading").empty());
}

// The members are added from b31 down to b00, so insertion order would put Nb31 first. The
// two-digit padding makes name order equal bit order; without it "b10" would sort before "b2".
TEST_F(FlagsFile, ListGivenAsObjectIsReadInMemberNameOrder) {
    json doc = FlagsDocument("1.0");
    json members = json::object();
    for (int i = 31; i >= 0; --i) {
        char key[8];
        std::snprintf(key, sizeof key, "b%02d", i);
        members[key] = {{"name", std::string("N") + key}, {"description", ""}};
    }
    doc["flags"]["strModelFlags"] = members;
    const Flags::SFlagsInfo info = Flags::Parse(doc.dump());
    ASSERT_EQ(info.ModelFlags.size(), 32u);
    EXPECT_EQ(info.ModelFlags[0].Name, "Nb00");
    EXPECT_EQ(info.ModelFlags[31].Name, "Nb31");
}

// The expected major number tells whether the version was read before the error: 3 for a text with
// "3.1" whose flags are unusable, 0 if the error came earlier.
struct BrokenCase {
    const char* name;
    std::string text;
    int major;
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class FlagsBroken : public FlagsFile, public ::testing::WithParamInterface<BrokenCase> {};

// Structural errors are parse errors: logged with the raw text, keeping only the version if read.
TEST_P(FlagsBroken, IsAParseErrorWithTheRawText) {
    const BrokenCase& c = GetParam();
    const Flags::SFlagsInfo info = Flags::Parse(c.text);
    EXPECT_EQ(info.Major, c.major);
    EXPECT_TRUE(info.ModelFlags.empty());
    EXPECT_EQ(LogWith("[Flags] Failed to parse flags file. Error: '").size(), 1u);
    // This compares with the text as it was given, so a case must not hold line breaks or control
    // characters, which the log writes as escapes.
    EXPECT_EQ(LogWith("[Flags] Raw json content: " + c.text).size(), 1u);
}

// Malformed does contain a version, but it expects 0 because no value is taken from a text that is
// not valid JSON as a whole. VersionNotText shows that a number is not converted to text.
INSTANTIATE_TEST_SUITE_P(
    Texts, FlagsBroken,
    ::testing::Values(BrokenCase{"Malformed", R"({"version": "1.0", "flags": {)", 0},
                      BrokenCase{"TopLevelArray", R"([1, 2, 3])", 0},
                      BrokenCase{"VersionNotText", R"({"version": 1.5, "flags": {}})", 0},
                      BrokenCase{"FlagsMissing", R"({"version": "3.1"})", 3},
                      BrokenCase{"FlagsNotObject", R"({"version": "3.1", "flags": []})", 3},
                      // A hostile answer must not exhaust the script's stack.
                      BrokenCase{"DeeplyNested", std::string(200000, '[') + std::string(200000, ']'), 0},
                      BrokenCase{"NameNotText", [] {
                                     // The broken item is the first of the first list, so no list
                                     // is complete before the error, and only the version 4
                                     // remains.
                                     json doc = FlagsDocument("4.0");
                                     doc["flags"]["strModelFlags"][0]["name"] = 7;
                                     return doc.dump();
                                 }(), 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlagsFile, MissingFileLogsOpenErrorThenAnEmptyParse) {
    const std::string path = (DataFolder() / "nothing-here.json").string();
    const std::string text = Flags::ReadFile(path);
    // An unreadable file comes back as an empty text, which Parse then reports as a second error;
    // callers get no other sign of the failure.
    EXPECT_EQ(text, "");
    const Flags::SFlagsInfo info = Flags::Parse(text);
    EXPECT_EQ(info.Major, 0);
    EXPECT_TRUE(info.ModelFlags.empty());
    EXPECT_EQ(LogWith("[ ERROR ] [Flags] Failed to open file '" + path + "'").size(), 1u);
    EXPECT_EQ(LogWith("[Flags] Failed to parse flags file").size(), 1u);
    const auto raw = LogWith("[Flags] Raw json content:");
    ASSERT_EQ(raw.size(), 1u);
    // Nothing may follow the label, so the line has to end right after its blank.
    EXPECT_TRUE(raw[0].ends_with("] [Flags] Raw json content: ")) << raw[0];
}

// Local files get the cap of downloads, and only regular files are opened: a pipe would wait for
// a writer forever, and a huge file would go into the log whole on its parse error.
TEST_F(FlagsFile, OversizedOrNonRegularLocalFileIsNotRead) {
    const std::string big = (DataFolder() / "big.json").string();
    ::Test::WriteFile(big, std::string(Info::kMaxFileBytes + 1, ' '));
    const std::string justFits = (DataFolder() / "fits.json").string();
    std::string fitting = FlagsDocument("2.0").dump();
    // JSON allows blanks after the document, so the padding brings the file to exactly
    // kMaxFileBytes and it still parses. The document must not be longer than the cap, or this
    // unsigned subtraction would wrap around.
    fitting += std::string(Info::kMaxFileBytes - fitting.size(), ' ');
    ::Test::WriteFile(justFits, fitting);
    const std::string pipe = (DataFolder() / "pipe.json").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0) << std::strerror(errno);

    EXPECT_EQ(Flags::ReadFile(big), "");
    EXPECT_EQ(LogWith("[ ERROR ] [Flags] File '" + big + "' is larger than " + std::to_string(Info::kMaxFileBytes) +
                      " bytes, not read")
                  .size(),
              1u);
    // Nobody writes to this pipe, so if ReadFile opened it, the test would hang here rather than
    // fail.
    EXPECT_EQ(Flags::ReadFile(pipe), "");
    EXPECT_EQ(LogWith("[ ERROR ] [Flags] Failed to open file '" + pipe + "': not a regular file").size(), 1u);
    EXPECT_EQ(Flags::Parse(Flags::ReadFile(justFits)).Major, 2);
    // Covers the whole log after all three reads, so that file contents written into it would show
    // as size.
    EXPECT_LT(fs::file_size(Logger::File()), 10000u);
}

// Outside text goes into one log line each: the raw content of a broken file and its version.
TEST_F(FlagsFile, RawContentAndVersionStayOnTheirLine) {
    // In this raw literal \n is a JSON escape. It becomes a real line break only when the JSON is
    // parsed, and so reaches the log through the version.
    Flags::Parse(R"({"version": "x\n[00:00:00.000] [ ERROR ] forged"})");
    // Here the line break and the escape byte are real. The text after the closing brace makes the
    // JSON invalid, so everything goes into the raw content line.
    Flags::Parse("{\"version\": \"1.0\"}\n[00:00:00.000] [FATAL] \x1b[2J");
    for (const std::string& line : Log()) {
        // Searching backwards from position 0 only matches at the start of the line, so this asks
        // whether a line begins with the forged time stamp; the same text further inside a line is
        // allowed.
        EXPECT_EQ(line.rfind("[00:00:00.000] [", 0), std::string::npos) << line;
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    }
    // The doubled backslash stands for one backslash and an n in the log, the escaped form of the
    // line break. The version is logged twice, when it is read and again when it fails the scan,
    // and both lines must escape it.
    EXPECT_EQ(LogWith("[ INFO  ] [Flags] Version 'x\\n[00:00:00.000] [ ERROR ] forged'").size(), 1u);
    EXPECT_EQ(LogWith("[ ERROR ] [Flags] File version unknown: 'x\\n[00:00:00.000] [ ERROR ] forged'").size(), 1u);
    EXPECT_EQ(LogWith("] [Flags] Raw json content: {\"version\": \"1.0\"}\\n[00:00:00.000] [FATAL] \\x1B[2J").size(),
              1u);
}

// An info that was never filled reads as "0.0". "1.10" must come back unchanged, which it would
// not if the version were kept as a decimal number.
TEST_F(FlagsFile, VersionStringFollowsTheActiveInfo) {
    Flags::SetActiveInfo({});
    EXPECT_EQ(Flags::GetVersionString(), "0.0");
    Flags::SetActiveInfo(Flags::Parse(FlagsDocument("1.10").dump()));
    EXPECT_EQ(Flags::GetVersionString(), "1.10");
}

}  // namespace
