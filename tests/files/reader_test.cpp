/*
 * Checks how one handling file becomes one CHandlingDataItem, by looking at both the returned item
 * and the lines that reading leaves in the log. The tests write their XML into the fixture's
 * folder, or take a typical file from the source tree, pass the path to ReadHandlingFile and then
 * search the log by level and text. A file that cannot be used gives a default item, so an empty
 * Name is the sign of a refusal. The log adds up over several reads, which is why tests clear it
 * before a new count.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "files/handling_reader.h"
#include "sim/host/session.h"
#include "tests/files/file_fixture.h"
#include "tests/support/pipe_swap.h"

namespace FilesTest {
namespace {

using VARN::CHandlingDataItem;

// The path starts from the source folder given by the build, so the tests do not depend on the
// working directory.
const std::string kTypicalCar = std::string(VARN_SOURCE_DIR) + "/tests/files/data/typical_car.xml";

class ReaderTest : public FileTest {};

TEST_F(ReaderTest, TypicalCarFileReadsEveryForm) {
    const CHandlingDataItem item = ReadHandlingFile(kTypicalCar);
    EXPECT_EQ(item.Name, "CORSAIR");
    EXPECT_EQ(item.FileName, "typical_car.xml");
    EXPECT_EQ(item.Description, "");
    EXPECT_FLOAT_EQ(item.fMass, 1400.0f);
    EXPECT_FLOAT_EQ(item.fInitialDragCoeff, 8.5f);  // file units: no scaling on reading
    EXPECT_FLOAT_EQ(item.fDownforceModifier, 1.5f);
    EXPECT_FLOAT_EQ(item.fPopUpLightRotation, 0.0f);
    EXPECT_FLOAT_EQ(item.vecCentreOfMassOffset.y, 0.05f);
    EXPECT_FLOAT_EQ(item.vecCentreOfMassOffset.z, -0.1f);
    EXPECT_FLOAT_EQ(item.vecInertiaMultiplier.z, 1.4f);
    EXPECT_EQ(item.nInitialDriveGears, 6);
    EXPECT_FLOAT_EQ(item.fInitialDriveMaxFlatVel, 154.0f);
    EXPECT_FLOAT_EQ(item.fSteeringLock, 40.0f);
    EXPECT_FLOAT_EQ(item.fSuspensionLowerLimit, -0.14f);
    EXPECT_FLOAT_EQ(item.fSeatOffsetDistY, -0.05f);
    EXPECT_EQ(item.nMonetaryValue, 35000);
    EXPECT_EQ(item.strModelFlags, 0x00440010u);
    EXPECT_EQ(item.strHandlingFlags, 0x00020000u);
    EXPECT_EQ(item.strDamageFlags, 0u);
    EXPECT_EQ(item.AIHandling, 0xA4A256CFu);
    // Fields without a file counterpart stay zero.
    EXPECT_EQ(item.handlingName, 0u);
    EXPECT_EQ(item.fDriveBiasRear, 0.0f);
    EXPECT_EQ(item.SubHandlingData, nullptr);

    ASSERT_EQ(item.CarItems.size(), 1u);
    EXPECT_EQ(item.SubItemCount(), 1u);
    const auto& car = item.CarItems[0];
    EXPECT_FLOAT_EQ(car.fToeRear, -0.1f);
    EXPECT_FLOAT_EQ(car.fCastor, 3.0f);
    EXPECT_EQ(car.strAdvancedFlags, 0x8000u);
    // Entries stay in file order, and Slot is a value read from the entry, not its place in the
    // list: the second one has Slot 2.
    ASSERT_EQ(car.AdvancedDataItems.size(), 2u);
    EXPECT_EQ(car.AdvancedDataItems[0].Slot, 0);
    EXPECT_EQ(car.AdvancedDataItems[0].Index, 1);
    EXPECT_FLOAT_EQ(car.AdvancedDataItems[0].Value, 0.75f);
    EXPECT_EQ(car.AdvancedDataItems[1].Slot, 2);
    EXPECT_FLOAT_EQ(car.AdvancedDataItems[1].Value, 1.25f);

    EXPECT_TRUE(LinesAtLeast(LogLevel::Warning).empty());
    EXPECT_EQ(LogLines(LogLevel::Debug, "[Parse] Reading handling file [typical_car.xml]").size(), 1u);
    EXPECT_EQ(LogLines(LogLevel::Debug, "[Parse] Reading handling [CORSAIR]").size(), 1u);
    EXPECT_EQ(LogLines(LogLevel::Debug, "[Parse] fMass: 1400").size(), 1u);
    EXPECT_EQ(LogLines(LogLevel::Debug, "[Parse] [typical_car.xml] Parsing SubHandlingData").size(), 1u);
    EXPECT_EQ(LogLines(LogLevel::Debug, "[Parse] [typical_car.xml] Parsing CCarHandlingData").size(), 1u);
    EXPECT_EQ(LogLines(LogLevel::Debug, "[Parse] [typical_car.xml] Parsing CCarHandlingData->AdvancedData").size(), 1u);
    EXPECT_EQ(LogLines(LogLevel::Debug, "[Parse] Finished parsing [typical_car.xml]").size(), 1u);
}

// One main field given in a particular text: what it reads as, and whether it is reported.
struct FieldCase {
    const char* field;
    const char* line;
    // A double holds every float and every 32-bit integer exactly, so one type serves for all
    // fields and the comparison can be exact.
    double expected;
    bool reported;
    // Flag words are reported differently: text that is no hexadecimal number of 32 bits gives a
    // warning instead of an error.
    bool hexWarning;
    bool absent = false;  // the element is not there: the vehicle keeps its own, nothing reported
};

// Gives the member for an element name as a number. Of the vector only y is looked at. An unknown
// name fails the test explicitly, because a silent 0 would match the many cases that expect 0.
double FieldValue(const CHandlingDataItem& item, const std::string& field) {
    if (field == "fMass") return item.fMass;
    if (field == "nInitialDriveGears") return item.nInitialDriveGears;
    if (field == "nMonetaryValue") return item.nMonetaryValue;
    if (field == "strModelFlags") return item.strModelFlags;
    if (field == "vecCentreOfMassOffset") return item.vecCentreOfMassOffset.y;
    if (field == "fDownforceModifier") return item.fDownforceModifier;
    if (field == "AIHandling") return item.AIHandling;
    ADD_FAILURE() << field;
    return 0;
}

// Numbers are read from the start of the text: leading blanks are passed over and whatever follows
// the number is ignored, so " 12abc" is 12 and "0x10" is 0, as reading ends at the x. Too small a
// number becomes 0 without a report, while one too large for a float, such as 3.5e38 against a
// maximum of about 3.4e38, is reported and stays 0. Names are case-sensitive: fmass is no fMass
// and counts as absent, whereas fMass without a value attribute is there and is reported.
TEST_F(ReaderTest, FieldFormsReadLenientlyAndReportWhatCannotBeRead) {
    // nInitialDriveGears keeps the low eight bits, so 300 is read as 300 - 256 = 44, but -1 is
    // refused. nMonetaryValue takes the signed 32-bit range: -2147483648 is its lowest value and
    // 2147483648 is one above its highest. Flag words are hexadecimal with or without 0x. Leading
    // zeros do not count, so 000440010 is accepted with nine digits, while 123456789 needs 33 bits
    // and is not. A comment before the text also makes it unreadable.
    const std::vector<FieldCase> cases = {
        {"fMass", R"(<fMass value="  -2.5E-1kg" />)", -0.25, false, false},
        {"fMass", R"(<fMass value="1e3" />)", 1000.0, false, false},
        {"fMass", R"(<fMass value=".5" />)", 0.5, false, false},
        {"fMass", R"(<fMass value="+7." />)", 7.0, false, false},
        {"fMass", R"(<fMass value="1e-999" />)", 0.0, false, false},
        {"fMass", R"(<fMass value="1e999" />)", 0.0, true, false},
        {"fMass", R"(<fMass value="3.5e38" />)", 0.0, true, false},
        {"fMass", R"(<fMass value="nan" />)", 0.0, true, false},
        {"fMass", R"(<fMass value="inf" />)", 0.0, true, false},
        {"fMass", R"(<fMass value="0x10" />)", 0.0, false, false},
        {"fMass", R"(<fMass value="heavy" />)", 0.0, true, false},
        {"fMass", R"(<fMass value="" />)", 0.0, true, false},
        {"fMass", R"(<fMass val="1500" />)", 0.0, true, false},
        {"fMass", R"(<fmass value="1500" />)", 0.0, false, false, true},
        {"fMass", "", 0.0, false, false, true},
        {"nInitialDriveGears", R"(<nInitialDriveGears value="6" />)", 6, false, false},
        {"nInitialDriveGears", R"(<nInitialDriveGears value="300" />)", 44, false, false},
        {"nInitialDriveGears", R"(<nInitialDriveGears value="5.9" />)", 5, false, false},
        {"nInitialDriveGears", R"(<nInitialDriveGears value="-1" />)", 0, true, false},
        {"nInitialDriveGears", R"(<nInitialDriveGears value="99999999999999999999" />)", 0, true, false},
        {"nMonetaryValue", R"(<nMonetaryValue value="-2147483648" />)", -2147483648.0, false, false},
        {"nMonetaryValue", R"(<nMonetaryValue value="2147483648" />)", 0, true, false},
        {"nMonetaryValue", R"(<nMonetaryValue value=" 12abc" />)", 12, false, false},
        {"strModelFlags", "<strModelFlags>0x440010</strModelFlags>", 0x440010, false, false},
        {"strModelFlags", "<strModelFlags>440010</strModelFlags>", 0x440010, false, false},
        {"strModelFlags", "<strModelFlags>  ffffffff trailing</strModelFlags>", 0xFFFFFFFFu, false, false},
        {"strModelFlags", "<strModelFlags>000440010</strModelFlags>", 0x440010, false, false},
        {"strModelFlags", "<strModelFlags>123456789</strModelFlags>", 0, false, true},
        {"strModelFlags", "<strModelFlags>XYZ</strModelFlags>", 0, false, true},
        {"strModelFlags", "<strModelFlags></strModelFlags>", 0, false, true},
        {"strModelFlags", "<strModelFlags><!-- c -->1</strModelFlags>", 0, false, true},
        {"strModelFlags", "", 0, false, false, true},
        {"vecCentreOfMassOffset", R"(<vecCentreOfMassOffset x="1" y="2.5" z="3" />)", 2.5, false, false},
        {"vecCentreOfMassOffset", R"(<vecCentreOfMassOffset x="1" y="2.5" />)", 2.5, true, false},
        {"fDownforceModifier", "", 0.0, false, false},
        // Optional, but there without a value: reported, the vehicle keeps its own.
        {"fDownforceModifier", R"(<fDownforceModifier value="x" />)", 0.0, true, false},
        {"AIHandling", "<AIHandling>TRUCK</AIHandling>", 0x428100C5u, false, false},
        {"AIHandling", "<AIHandling>crap</AIHandling>", 0x856B2468u, false, false},
        {"AIHandling", "<AIHandling />", 0, false, false},
        {"AIHandling", "", 0, false, false, true},
    };
    const CHandlingDataItem plain = ReadHandlingFile(Put("plain.xml", HandlingXml("CASE")));
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " given as '" + c.line + "'");
        Logger::Clear();
        // For an empty case only two blanks take the place of the field's line, so the element is
        // missing from the file.
        const std::string line = std::string("  ") + c.line;
        const std::string path = Put("field.xml", HandlingXml("CASE", "", c.field, line));
        const CHandlingDataItem item = ReadHandlingFile(path);
        EXPECT_EQ(item.Name, "CASE");
        EXPECT_EQ(FieldValue(item, c.field), c.expected);
        const auto errors = LogLines(LogLevel::Error, std::string("[Parse] Error reading element [") + c.field + "]");
        EXPECT_EQ(errors.size(), c.reported ? 1u : 0u);
        // The details give the reason and where, never the XML library's "No error" for a file it
        // parsed.
        std::size_t details = 0;
        // A reported field leaves a second line with the details, which must name the Item.
        // Counting them also catches a detail line where no field was reported.
        for (const std::string& error : LinesAtLeast(LogLevel::Error)) {
            if (error.find("[Parse] Error details: ") != std::string::npos) {
                ++details;
                EXPECT_EQ(error.find("No error"), std::string::npos) << error;
                EXPECT_NE(error.find(", in Item [CASE]"), std::string::npos) << error;
            }
        }
        EXPECT_EQ(details, c.reported ? 1u : 0u);
        EXPECT_EQ(LogLines(LogLevel::Warning, std::string("    Failed to convert hex value. (element ") + c.field +
                                                  " of Item [CASE])")
                      .size(),
                  c.hexWarning ? 1u : 0u);
        // Absent is compared with that of the plain file instead of zero. It changes when an
        // element is missing, but not when it is there and unreadable, so the two can be told
        // apart.
        if (std::string(c.field) != "fDownforceModifier") {  // the plain file leaves it out already
            EXPECT_EQ(item.Absent != plain.Absent, c.absent);
        }
        // Reading goes on after a field that could not be read.
        EXPECT_FLOAT_EQ(item.fOilVolume, 5.0f);
        EXPECT_EQ(LogLines(LogLevel::Debug, "[Parse] Finished parsing [field.xml]").size(), 1u);
    }
}

// An Item holding `depth` nested elements, closed properly.
std::string Nested(int depth) {
    // The name comes before the nested elements, so an item that was handed back half read would
    // show DEEP. At depth 2 the text holds two opening tags and then two closing ones; at 100000
    // these take 700000 bytes, which is below the size limit of 1048576.
    std::string text = "<Item type=\"CHandlingData\"><handlingName>DEEP</handlingName>";
    for (int i = 0; i < depth; ++i) text += "<a>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    return text + "</Item>";
}

// The error depends on how far the reading gets. Text that is not well formed, or is empty, fails
// on loading; a document without an Item at the top fails on reading; an Item without a name
// element is reported for that element. A name that is there but empty gives no error, and the
// item is still returned as a default one: even the fMass of 1 in the self-closing case is
// dropped.
TEST_F(ReaderTest, UnusableFilesGiveTheDefaultItem) {
    struct Case {
        const char* name;
        std::string text;
        const char* firstError;  // "" when nothing beyond the missing-name lines is logged
    };
    // The binary text needs its length given, because it contains zero bytes at which a plain
    // string constructor would stop. Its literal is split after \x7f since the E that follows is a
    // hexadecimal digit and would become part of the escape.
    const std::vector<Case> cases = {
        {"container.meta", "<CHandlingDataMgr><HandlingData>" + HandlingXml("INNER") + "</HandlingData></CHandlingDataMgr>",
         "[Parse] Error during reading file ["},
        {"comment_only.xml", "<?xml version=\"1.0\"?><!-- nothing -->", "[Parse] Error during reading file ["},
        {"empty.xml", "", "[Parse] Can't load file ["},
        {"binary.xml", std::string("\x7f" "ELF\x02\x01\x01\x00\x00\xff\xfe<<>>", 16), "[Parse] Can't load file ["},
        {"truncated.xml", HandlingXml("CUT").substr(0, 200), "[Parse] Can't load file ["},
        {"deep.xml", Nested(100000), "[Parse] Can't load file ["},
        {"empty_name.xml", HandlingXml(""), ""},
        {"self_closing_name.xml", "<Item type=\"CHandlingData\"><handlingName /><fMass value=\"1\" /></Item>", ""},
        {"no_name.xml", "<Item type=\"CHandlingData\"><fMass value=\"1\" /></Item>", "[Parse] Error reading element [handlingName]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Logger::Clear();
        const std::string path = Put(c.name, c.text);
        const CHandlingDataItem item = ReadHandlingFile(path);
        EXPECT_TRUE(item.Name.empty());
        EXPECT_TRUE(item.FileName.empty());
        EXPECT_EQ(item.fMass, 0.0f);
        EXPECT_EQ(item.SubItemCount(), 0u);
        const auto errors = LinesAtLeast(LogLevel::Error);
        if (std::strlen(c.firstError) == 0) {
            EXPECT_TRUE(errors.empty());
        } else {
            ASSERT_FALSE(errors.empty());
            EXPECT_NE(errors.front().find(c.firstError), std::string::npos) << errors.front();
        }
        EXPECT_TRUE(LogLines(LogLevel::Debug, std::string("[Parse] Finished parsing [") + c.name + "]").empty());
    }
}

TEST_F(ReaderTest, MissingFileIsReportedWithItsPath) {
    // Nothing is written at this path. The error gives the whole path as it was passed in, unlike
    // FileName, which is just the last part.
    const std::string path = (Folder() / "absent.xml").string();
    EXPECT_TRUE(ReadHandlingFile(path).Name.empty());
    EXPECT_EQ(LogLines(LogLevel::Error, "[Parse] Can't load file [" + path + "]").size(), 1u);
}

// " a0="1" a1="1" ..." with `count` attributes.
std::string AttributeList(std::size_t count) {
    std::string text;
    // XML does not allow the same attribute twice in one element, so the number goes into the
    // name. The leading blank lets the list follow an element name directly.
    for (std::size_t i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=\"1\"";
    return text;
}

// An Item whose first child carries `count` attributes.
std::string ManyAttributes(std::size_t count) {
    // The value attribute comes on top of the list, so the element has count + 1 attributes. With
    // count one below the limit it holds exactly the allowed number.
    return "<Item type=\"CHandlingData\"><handlingName>WIDE</handlingName><fMass" + AttributeList(count) +
           " value=\"1\"/>" + ::Test::RequiredMainFields() + "</Item>";
}

// An Item with `count` empty children after its fields.
std::string ManyChildren(std::size_t count) {
    std::string children;
    for (std::size_t i = 0; i < count; ++i) children += "<x/>";
    return HandlingXml("BROAD", children);
}

// Files whose structure would hold the game for seconds are refused before they are parsed, with
// the load failure's two lines; files just inside the limits are read as usual.
TEST_F(ReaderTest, HostileStructureIsRefusedBeforeParsing) {
    struct Case {
        const char* name;
        std::string text;
        std::string details;  // "" when the file is usable
    };
    const std::string bigName(kMaxHandlingFileBytes, 'N');
    // Some cases come in pairs around a limit: 5000 attributes against exactly the allowed number,
    // and a full set of empty elements, which the Item's own tags take over the limit, against
    // half of it. Tags and attributes are counted as written, so end tags and comments are covered
    // too. The last case has far more equals signs and brackets than attributes and elements; a
    // count that did not follow quotes, comments and CDATA would get those wrong.
    const std::vector<Case> cases = {
        {"wide.xml", ManyAttributes(5000),
         "an element holds more than " + std::to_string(kMaxHandlingFileAttributes) + " attributes"},
        {"wide_enough.xml", ManyAttributes(kMaxHandlingFileAttributes - 1), ""},
        // The library parses the attributes of an end tag as well, and "</a/>" as an element.
        {"wide_end_tag.xml", HandlingXml("END", "<e></e" + AttributeList(5000) + ">"),
         "an element holds more than " + std::to_string(kMaxHandlingFileAttributes) + " attributes"},
        {"closed_end_tags.xml", HandlingXml("ENDS", [] {
             std::string tags;
             for (std::size_t i = 0; i < kMaxHandlingFileNodes; ++i) tags += "</x/>";
             return tags;
         }()), "the file holds more than " + std::to_string(kMaxHandlingFileNodes) + " tags"},
        {"broad.xml", ManyChildren(kMaxHandlingFileNodes), "the file holds more than " +
                                                               std::to_string(kMaxHandlingFileNodes) + " tags"},
        {"broad_enough.xml", ManyChildren(kMaxHandlingFileNodes / 2), ""},
        {"comments.xml", HandlingXml("TALK", std::string(20000, ' ') + [] {
             std::string c;
             for (int i = 0; i < 20000; ++i) c += "<!---->";
             return c;
         }()), "the file holds more than " + std::to_string(kMaxHandlingFileNodes) + " tags"},
        {"big.xml", HandlingXml(bigName), "the file is larger than " + std::to_string(kMaxHandlingFileBytes) + " bytes"},
        // Markup characters inside comments, values and CDATA are no structure.
        {"quoted.xml",
         HandlingXml("QUOTED", "<!-- a=1 b=2 c=3 d=4 e=5 f=6 g=7 h=8 i=9 j=10 k=11 l=12 m=13 n=14 o=15 p=16 q=17 -->"
                               "<note v=\"a=b=c=d=e=f=g=h=i=j=k=l=m=n=o=p=q=r>s\" w='x=y'><![CDATA[=<a=b>]]></note>"),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Logger::Clear();
        const std::string path = Put(c.name, c.text);
        const CHandlingDataItem item = ReadHandlingFile(path);
        if (c.details.empty()) {
            EXPECT_FALSE(item.Name.empty());
            EXPECT_FLOAT_EQ(item.fOilVolume, 5.0f);
            EXPECT_TRUE(LinesAtLeast(LogLevel::Error).empty());
            continue;
        }
        EXPECT_TRUE(item.Name.empty());
        EXPECT_EQ(LinesAtLeast(LogLevel::Error).size(), 2u);
        EXPECT_EQ(LogLines(LogLevel::Error, "[Parse] Can't load file [" + path + "]").size(), 1u);
        EXPECT_EQ(LogLines(LogLevel::Error, "[Parse] Error details: " + c.details).size(), 1u);
    }
}

// Opening a pipe would wait for a writer forever, and the game with it; a folder cannot be read.
TEST_F(ReaderTest, OnlyRegularFilesAreOpened) {
    const fs::path pipe = Folder() / "pipe.xml";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0) << std::strerror(errno);
    const fs::path folder = Folder() / "folder.xml";
    fs::create_directory(folder);
    // A link is judged by what it leads to: this one to a pipe is refused, and the one to the
    // typical car file is read.
    const fs::path link = Folder() / "link.xml";
    fs::create_symlink(pipe, link);
    const fs::path goodLink = Folder() / "good_link.xml";
    fs::create_symlink(kTypicalCar, goodLink);

    const struct {
        fs::path path;
        const char* details;
    } cases[] = {
        {pipe, "the path is not a regular file"},
        {link, "the path is not a regular file"},
        {folder, "the path is a folder, not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        Logger::Clear();
        EXPECT_TRUE(ReadHandlingFile(c.path.string()).Name.empty());
        EXPECT_EQ(LogLines(LogLevel::Error, "[Parse] Can't load file [" + c.path.string() + "]").size(), 1u);
        EXPECT_EQ(LogLines(LogLevel::Error, std::string("[Parse] Error details: ") + c.details).size(), 1u);
    }
    EXPECT_EQ(ReadHandlingFile(goodLink.string()).Name, "CORSAIR");
}

// A file swapped for a pipe after the reader looked at its path: the open does not wait for a
// writer, and what was opened is refused. Should the open wait, a writer comes after a few
// seconds so that the test ends, and says so.
TEST_F(ReaderTest, AFileSwappedForAPipeJustBeforeTheOpenIsRefusedWithoutWaiting) {
    // The path starts out as a regular file with the text of the typical car, so without the swap
    // the read would succeed and return CORSAIR.
    const std::string path = Put("swapped.xml", ::Test::ReadFile(kTypicalCar));
    // The swap is given this session, which is declared first and so is destroyed after it.
    Sim::Session session({Folder(), std::nullopt});
    ::Test::PipeSwap swap(session, path);
    const CHandlingDataItem item = ReadHandlingFile(path);
    EXPECT_FALSE(swap.Waited()) << "the reader waited for a writer on the pipe";
    EXPECT_TRUE(item.Name.empty());
    EXPECT_EQ(LogLines(LogLevel::Error, "[Parse] Error details: the path is not a regular file").size(), 1u);
    // Confirms that the swap did take place, so the refusal above was for a pipe.
    EXPECT_TRUE(fs::is_fifo(path));
}

// A file's text never starts a log line of its own: line breaks and other control characters in
// names, class names, type names and file names are written as escapes.
TEST_F(ReaderTest, FileTextCannotForgeLogLines) {
    const std::string forged = "\n[00:00:00.000] [ ERROR ] forged";
    // The return and one of the line breaks are written as character references, which the parser
    // turns into the characters themselves. The other control characters stand in the text
    // directly.
    std::string text = WithSubHandling("NAME" + forged,
                                       "    <Item type=\"CFlyingHandlingData\"><handlingType>T&#13;\x1B[2J" + forged +
                                           "</handlingType></Item>\n    <Item type=\"odd&#10;[00:00:00.000] [ ERROR ] forged\"/>\n");
    const std::string ai = "<AIHandling>AVERAGE</AIHandling>";
    const auto at = text.find(ai);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, ai.size(), "<AIHandling>SPORT" + forged + "</AIHandling>");
    const std::string path = Put("name\nforged.xml", text);
    const CHandlingDataItem item = ReadHandlingFile(path);
    EXPECT_EQ(item.Name, "NAME" + forged);
    EXPECT_EQ(item.FileName, "name\nforged.xml");

    const std::vector<std::string> lines = Log();
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        // Character 0 opens the time stamp, whose 12 characters end before position 13, where the
        // bracket closes and the one for the level opens. With a level field as wide as that of
        // ERROR the whole prefix takes 24 characters, so a longer line has text after it.
        EXPECT_TRUE(line.size() > 24 && line[0] == '[' && line.compare(13, 3, "] [") == 0) << line;
        // Searching backwards from position 0 can match at the start only. The forged text may
        // appear inside a line, but must not begin one.
        EXPECT_NE(line.rfind("[00:00:00.000] [ ERROR ] forged", 0), 0u) << line;
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
        EXPECT_EQ(line.find('\x1B'), std::string::npos) << line;
        EXPECT_NE(line.find("[Parse]"), std::string::npos) << line;
    }
    const std::string escaped = "\\n[00:00:00.000] [ ERROR ] forged";
    EXPECT_EQ(LogLines(LogLevel::Debug, "[Parse] Reading handling [NAME" + escaped + "]").size(), 1u);
    EXPECT_EQ(LogLines(LogLevel::Debug, "[Parse] AIHandling: SPORT" + escaped).size(), 1u);
    EXPECT_EQ(LogLines(LogLevel::Error, "[Parse] [name\\nforged.xml] Unrecognized handlingType 'T\\r\\x1B[2J" + escaped + "'")
                  .size(),
              1u);
    EXPECT_EQ(LogLines(LogLevel::Debug, "[Parse] [name\\nforged.xml] Unknown SubHandlingData member odd" + escaped).size(),
              1u);
}

// The details text carries the library's own number, line, name and text for the error.
TEST_F(ReaderTest, ErrorDetailsOfAMalformedFile) {
    const std::string path = Put("broken.xml", "<Item type=\"CHandlingData\">\n  <handlingName>X</handlingName>\n  <fMass value=\"1\">\n</Item>\n");
    EXPECT_TRUE(ReadHandlingFile(path).Name.empty());

    // The same file is parsed with the library directly, so that the expected text takes the
    // library's own wording and not a copy of it.
    tinyxml2::XMLDocument reference;
    reference.LoadFile(path.c_str());
    ASSERT_EQ(reference.ErrorID(), tinyxml2::XML_ERROR_MISMATCHED_ELEMENT);
    const std::string expected = "[Parse] Error details: tinyxml2 encountered an error:\nError ID: " +
                                 std::to_string(tinyxml2::XML_ERROR_MISMATCHED_ELEMENT) +
                                 "\nError line: 3\nError name: XML_ERROR_MISMATCHED_ELEMENT\nError text: " +
                                 reference.ErrorStr() + "\n\n";
    const std::string log = ::Test::ReadFile(Folder() / "test.log");
    EXPECT_NE(log.find("[ ERROR ] [Parse] Can't load file [" + path + "]\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[ ERROR ] " + expected), std::string::npos) << log;
    // With an empty error text the comparison above would pass without showing that the text is
    // passed on.
    EXPECT_NE(std::string(reference.ErrorStr()), "");
}

TEST_F(ReaderTest, OnlyTheFirstTopLevelItemAndVarnElementCount) {
    // The VARN element may come before the Item. Of each kind the first one at the top level is
    // taken and the later one is ignored.
    const std::string text = "<!-- c --><VARN><description> first\ndescription </description></VARN>" +
                             HandlingXml("FIRST") + HandlingXml("SECOND") +
                             "<VARN><description>second</description></VARN>";
    const CHandlingDataItem item = ReadHandlingFile(Put("two.meta", text));
    EXPECT_EQ(item.Name, "FIRST");
    EXPECT_EQ(item.FileName, "two.meta");
    EXPECT_EQ(item.Description, " first\ndescription ");

    Logger::Clear();
    // A VARN element without a description costs one error line, but the item is still usable.
    // Blanks around the name are kept and the ampersand is decoded.
    const CHandlingDataItem after = ReadHandlingFile(Put("after.xml", HandlingXml("  SPACED &amp; NAMED ") + "<VARN />"));
    EXPECT_EQ(after.Name, "  SPACED & NAMED ");
    EXPECT_EQ(after.Description, "");
    EXPECT_EQ(LogLines(LogLevel::Error, "[Parse] Error reading element [description]").size(), 1u);
}

TEST_F(ReaderTest, SubHandlingEntriesByType) {
    // The search begins at the first Item, so the Ignored element before it is passed over; after
    // that the type attribute decides and not the element name, which is why Entry is read as a
    // boat. The same goes for Other in AdvancedData. NULL types are placeholders that are skipped
    // without a message.
    const std::string entries = R"(
    <Ignored type="CBoatHandlingData" />
    <Item type="NULL" />
    <Item type="CBikeHandlingData"><fLeanFwdCOMMult value="0.1" /><fMaxBankAngle value="45" /><fJumpForce value="2" /></Item>
    <!-- between entries -->
    <Item type="NULL" />
    <Item type="CFlyingHandlingData"><fThrust value="0.5" /><vecTurnRes x="1" y="2" z="3" /><handlingType>HANDLING_TYPE_VERTICAL_FLYING</handlingType></Item>
    <Item type="CFlyingHandlingData"><handlingType>HANDLING_TYPE_FLYING </handlingType></Item>
    <Item type="CFlyingHandlingData"><fThrust value="1" /></Item>
    <Item type="CSpecialFlightHandlingData"><vecAngularDamping x="1" y="1" z="1" /><mode value="2" /></Item>
    <Entry type="CBoatHandlingData"><fBoxFrontMult value="3" /><vecMoveResistance x="0.5" y="0.5" z="0.5" /></Entry>
    <Item type="CSeaPlaneHandlingData"><fLeftPontoonComponentId value="-1" /><fKeelSphereSize value="1.5" /></Item>
    <Item type="CSubmarineHandlingData"><vTurnRes x="1" y="2" z="3" /><fRollStab value="0.2" /></Item>
    <Item type="CTrailerHandlingData"><fAttachLimitPitch value="0.4" /></Item>
    <Item type="CCarHandlingData"><fToeFront value="0.1" /><strAdvancedFlags>0x1</strAdvancedFlags></Item>
    <Item type="CCarHandlingData"><AdvancedData><Item type="CAdvancedData"><Slot value="3" /><Index value="4" /><Value value="5.5" /></Item><Other><Slot value="6" /><Value value="7" /></Other></AdvancedData></Item>
    <Item type="ccarhandlingdata" />
    <Item type="CTrainHandlingData" />
    <Item />
)";
    const CHandlingDataItem item = ReadHandlingFile(Put("subs.xml", WithSubHandling("SUBS", entries)));
    ASSERT_EQ(item.Name, "SUBS");
    ASSERT_EQ(item.BikeItems.size(), 1u);
    EXPECT_FLOAT_EQ(item.BikeItems[0].fMaxBankAngle, 45.0f);  // degrees, as in the file
    EXPECT_FLOAT_EQ(item.BikeItems[0].fJumpForce, 2.0f);
    ASSERT_EQ(item.FlyingItems.size(), 3u);
    EXPECT_EQ(item.FlyingItems[0].handlingType, 2);
    EXPECT_EQ(item.FlyingItems[0].GetHandlingType(), 2);
    EXPECT_FLOAT_EQ(item.FlyingItems[0].vecTurnRes.z, 3.0f);
    // The trailing blank keeps the name from being recognised, so the type falls back to 0 with an
    // error. The next entry has no type at all and gets the same 0, but with a warning.
    EXPECT_EQ(item.FlyingItems[1].handlingType, 0);
    EXPECT_EQ(item.FlyingItems[2].handlingType, 0);
    EXPECT_FLOAT_EQ(item.FlyingItems[2].fThrust, 1.0f);
    ASSERT_EQ(item.SpecialFlightItems.size(), 1u);
    EXPECT_EQ(item.SpecialFlightItems[0].mode, 2);
    EXPECT_EQ(item.SpecialFlightItems[0].strFlags, 0u);
    ASSERT_EQ(item.BoatItems.size(), 1u);  // the entry before the first Item does not count
    EXPECT_FLOAT_EQ(item.BoatItems[0].fBoxFrontMult, 3.0f);
    ASSERT_EQ(item.SeaPlaneItems.size(), 1u);
    EXPECT_EQ(item.SeaPlaneItems[0].fLeftPontoonComponentId, -1);
    EXPECT_FLOAT_EQ(item.SeaPlaneItems[0].fKeelSphereSize, 1.5f);
    ASSERT_EQ(item.SubmarineItems.size(), 1u);
    EXPECT_FLOAT_EQ(item.SubmarineItems[0].vTurnRes.y, 2.0f);
    ASSERT_EQ(item.TrailerItems.size(), 1u);
    ASSERT_EQ(item.CarItems.size(), 2u);
    EXPECT_EQ(item.CarItems[0].strAdvancedFlags, 1u);
    EXPECT_TRUE(item.CarItems[0].AdvancedDataItems.empty());
    ASSERT_EQ(item.CarItems[1].AdvancedDataItems.size(), 2u);
    EXPECT_EQ(item.CarItems[1].AdvancedDataItems[0].Index, 4);
    EXPECT_FLOAT_EQ(item.CarItems[1].AdvancedDataItems[0].Value, 5.5f);
    EXPECT_EQ(item.CarItems[1].AdvancedDataItems[1].Slot, 6);
    EXPECT_EQ(item.CarItems[1].AdvancedDataItems[1].Index, 0);

    // Flying entries without a known type name, and the advanced entry without an Index.
    EXPECT_EQ(LogLines(LogLevel::Error, "[Parse] [subs.xml] Unrecognized handlingType 'HANDLING_TYPE_FLYING '").size(), 1u);
    // A flying entry without any type is the vehicle's first flying record: a warning, no error.
    EXPECT_EQ(LogLines(LogLevel::Error, "[Parse] [subs.xml] Unrecognized handlingType ''").size(), 0u);
    EXPECT_EQ(LogLines(LogLevel::Warning, "[Parse] [subs.xml] CFlyingHandlingData of Item [SUBS] has no handlingType: "
                                          "it applies to the vehicle's first flying record, whose type stays")
                  .size(),
              1u);
    EXPECT_EQ(LogLines(LogLevel::Error, "[Parse] Error reading element [Index]").size(), 1u);
    // Special flight and the second car entry have no flag word: the vehicle keeps its own.
    EXPECT_EQ(LogLines(LogLevel::Warning, "    Failed to convert hex value.").size(), 0u);
    // The vehicle has one car record: the second entry is named.
    EXPECT_EQ(::Test::LinesWith(Log(), "A second CCarHandlingData in Item [SUBS] (line ").size(), 1u);
    // The unrecognised type gives one line, the missing Index two, as an error and its details,
    // the entry without a type one, and the second car entry one. That makes five and leaves no
    // room for other warnings.
    EXPECT_EQ(LinesAtLeast(LogLevel::Warning).size(), 1u + 2u + 1u + 1u);
    // Absent records that the flag words are missing, which tells a 0 in strFlags from one that
    // was written in the file.
    EXPECT_NE(item.SpecialFlightItems[0].Absent, 0u);
    EXPECT_NE(item.CarItems[1].Absent, 0u);
    EXPECT_EQ(LogLines(LogLevel::Debug, "[Parse] [subs.xml] Unknown SubHandlingData member ccarhandlingdata").size(), 1u);
    EXPECT_EQ(LogLines(LogLevel::Debug, "[Parse] [subs.xml] Unknown SubHandlingData member CTrainHandlingData").size(), 1u);
    EXPECT_EQ(LogLines(LogLevel::Debug, "[Parse] [subs.xml] Unknown SubHandlingData member nullptr").size(), 1u);
    // The three are the name in lower case, the train and the Item without a type; matching is
    // case-sensitive, and the NULL entries are not among them.
    EXPECT_EQ(::Test::LinesWith(Log(), "Unknown SubHandlingData member").size(), 3u);
    EXPECT_EQ(LogLines(LogLevel::Debug, "[Parse] [subs.xml] Parsing CFlyingHandlingData").size(), 3u);
}

TEST_F(ReaderTest, PlaceholdersAndEmptyContainersAddNothing) {
    // An entry without any fields still counts as a car entry, while the two NULL ones before it
    // leave nothing.
    const CHandlingDataItem one = ReadHandlingFile(
        Put("one.xml", WithSubHandling("ONE", "<Item type=\"NULL\" /><Item type=\"NULL\" /><Item type=\"CCarHandlingData\" />")));
    EXPECT_EQ(one.CarItems.size(), 1u);
    EXPECT_EQ(one.SubItemCount(), 1u);
    EXPECT_TRUE(::Test::LinesWith(Log(), "Unknown SubHandlingData member").empty());

    Logger::Clear();
    // Neither container holds an element, so no sub-item comes out, but the container is still
    // logged once per file, which makes the two lines counted below.
    for (const char* container : {"  <SubHandlingData />\n", "  <SubHandlingData>text only</SubHandlingData>\n"}) {
        const CHandlingDataItem empty = ReadHandlingFile(Put("empty_sub.xml", HandlingXml("EMPTY", container)));
        EXPECT_EQ(empty.Name, "EMPTY");
        EXPECT_EQ(empty.SubItemCount(), 0u);
    }
    EXPECT_EQ(LogLines(LogLevel::Debug, "[Parse] [empty_sub.xml] Parsing SubHandlingData").size(), 2u);
    EXPECT_TRUE(LinesAtLeast(LogLevel::Warning).empty());
}

}  // namespace
}  // namespace FilesTest
