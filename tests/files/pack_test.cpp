// Files in the game's own layout: one definition per CHandlingData Item of a CHandlingDataMgr.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/handling_reader.h"
#include "tests/files/file_fixture.h"
#include "tests/support/pack_xml.h"

namespace FilesTest {
namespace {

using PackTest = FileTest;

std::vector<std::string> NamesOf(const std::vector<VARN::CHandlingDataItem>& items) {
    std::vector<std::string> names;
    for (const auto& item : items) names.push_back(item.Name);
    return names;
}

TEST_F(PackTest, GivesEveryCHandlingDataItemInFileOrderWithItsSubHandling) {
    const std::string path = Put("handling.meta", ::Test::ThreeVehiclePack());
    const std::vector<VARN::CHandlingDataItem> items = ReadHandlingEntries(path);
    ASSERT_EQ(NamesOf(items), (std::vector<std::string>{"SPORTY", "MOTO", "JET"}));
    for (const auto& item : items) {
        EXPECT_EQ(item.FileName, "handling.meta");
        EXPECT_FLOAT_EQ(item.fSteeringLock, 35.0f) << item.Name;
    }
    EXPECT_FLOAT_EQ(items[0].fMass, 1200.0f);
    ASSERT_EQ(items[0].CarItems.size(), 1u);
    EXPECT_FLOAT_EQ(items[0].CarItems[0].fToeFront, 0.25f);
    EXPECT_EQ(items[0].CarItems[0].strAdvancedFlags, 0x8000u);
    ASSERT_EQ(items[0].CarItems[0].AdvancedDataItems.size(), 1u);
    EXPECT_EQ(items[0].CarItems[0].AdvancedDataItems[0].Slot, 2);
    EXPECT_FLOAT_EQ(items[0].CarItems[0].AdvancedDataItems[0].Value, 0.75f);
    EXPECT_FLOAT_EQ(items[1].fMass, 220.0f);
    ASSERT_EQ(items[1].BikeItems.size(), 1u);
    // A total of one beside the one bike entry means that no other kind of sub-item was read for
    // MOTO.
    EXPECT_EQ(items[1].SubItemCount(), 1u);
    EXPECT_FLOAT_EQ(items[1].BikeItems[0].fMaxBankAngle, 45.0f);
    ASSERT_EQ(items[2].FlyingItems.size(), 1u);
    EXPECT_EQ(items[2].FlyingItems[0].handlingType, VARN::HANDLING_TYPE_FLYING);
    EXPECT_FLOAT_EQ(items[2].FlyingItems[0].fThrust, 0.6f);

    // The number in the message counts Items from 1 in file order and includes the skipped ones.
    // The result has no gap for them: MOTO is at index 1 of the vector although it comes after
    // Item 2 in the file.
    EXPECT_EQ(LogLines(LogLevel::Debug, "[Parse] Reading handling file [handling.meta]").size(), 1u);
    EXPECT_EQ(LogLines(LogLevel::Debug, "[Parse] [handling.meta] Item 2 is not CHandlingData but "
                                        "CVehicleWeaponHandlingData, skipping").size(), 1u);
    for (const char* name : {"SPORTY", "MOTO", "JET"}) {
        EXPECT_EQ(LogLines(LogLevel::Debug, std::string("[Parse] Reading handling [") + name + "]").size(), 1u);
    }
    EXPECT_TRUE(LinesAtLeast(LogLevel::Warning).empty());
}

// The same definition reads the same on its own and inside a pack.
TEST_F(PackTest, AnEntryReadsAsTheSameDefinitionInAFileOfItsOwn) {
    const std::vector<VARN::CHandlingDataItem> pack = ReadHandlingEntries(Put("pack.meta", ::Test::ThreeVehiclePack()));
    ASSERT_EQ(pack.size(), 3u);
    // The last two arguments replace the default fMass line, so that this file gives the same 220
    // and the same bike entry as MOTO in the pack.
    const std::string single = ::Test::HandlingXml("MOTO", "  <SubHandlingData>\n    <Item type=\"CBikeHandlingData\">\n"
                                                          "      <fMaxBankAngle value=\"45.000000\" />\n    </Item>\n"
                                                          "  </SubHandlingData>\n",
                                                   "fMass", "  <fMass value=\"220.000000\" />");
    const VARN::CHandlingDataItem alone = ReadHandlingFile(Put("moto.xml", single));
    const std::vector<VARN::CHandlingDataItem> entries = ReadHandlingEntries(Put("moto2.xml", single));
    ASSERT_EQ(entries.size(), 1u);
    for (const VARN::CHandlingDataItem* item : {&alone, &entries[0]}) {
        EXPECT_EQ(item->Name, pack[1].Name);
        // The cast narrows the comparison to the CHandlingData part; the strings and vectors of
        // the derived type hold addresses that differ between equal items. memcmp also sees
        // padding and fields that the reader does not fill, so these must match as well.
        EXPECT_EQ(std::memcmp(static_cast<const VARN::CHandlingData*>(item), static_cast<const VARN::CHandlingData*>(&pack[1]),
                              sizeof(VARN::CHandlingData)), 0);
        ASSERT_EQ(item->BikeItems.size(), 1u);
        EXPECT_EQ(std::memcmp(&item->BikeItems[0], &pack[1].BikeItems[0], sizeof(VARN::CBikeHandlingData)), 0);
    }
    // ReadHandlingFile keeps to files of one definition.
    EXPECT_TRUE(ReadHandlingFile(Put("pack2.meta", ::Test::ThreeVehiclePack())).Name.empty());
}

// The game's own file is about 1.9 MB with 664 Items: within the limits of a pack, each Item
// within those of one definition. What passes them is refused with its reason.
TEST_F(PackTest, LimitsOfAPackAndOfEachItem) {
    std::vector<std::string> entries;
    for (int i = 0; i < 700; ++i) entries.push_back(::Test::PackEntry("CAR" + std::to_string(i)));
    const std::string big = ::Test::PackXml(entries);
    // Shows that the pack goes past the limit for one definition and is still read. With limits of
    // 1048576 and 4194304 bytes, 700 entries get there when they average between about 1498 and
    // 5991 bytes.
    ASSERT_GT(big.size(), kMaxHandlingFileBytes);
    EXPECT_EQ(ReadHandlingEntries(Put("big.meta", big)).size(), 700u);

    std::string broad = "      <SubHandlingData>\n";
    // Each empty element is one tag, so the loop alone reaches the limit and the tags of the entry
    // itself take it over.
    for (std::size_t i = 0; i < kMaxHandlingFileNodes; ++i) broad += "<x/>";
    broad += "</SubHandlingData>\n";
    const std::vector<VARN::CHandlingDataItem> one =
        ReadHandlingEntries(Put("broad.meta", ::Test::PackXml({::Test::PackEntry("WIDE", broad), ::Test::PackEntry("FINE")})));
    EXPECT_EQ(NamesOf(one), std::vector<std::string>{"FINE"});
    EXPECT_EQ(LogLines(LogLevel::Error, "[Parse] [broad.meta] Item 1 holds more than 4096 tags, skipping").size(), 1u);

    // The text reaches at least the limit for a pack, and the elements that PackXml puts around it
    // take the file past it. The size alone decides, so the repeated name X does not matter.
    std::string tooMany;
    while (tooMany.size() < kMaxHandlingPackBytes) tooMany += ::Test::PackEntry("X");
    const std::string path = Put("huge.meta", ::Test::PackXml({tooMany}));
    EXPECT_TRUE(ReadHandlingEntries(path).empty());
    EXPECT_EQ(LogLines(LogLevel::Error, "[Parse] Error details: the file is larger than 4194304 bytes").size(), 1u);

    // A file of one definition is held to the limits of one, whatever comes after it.
    std::string single = ::Test::HandlingXml("SINGLE") + "<CHandlingDataMgr>";
    while (single.size() <= kMaxHandlingFileBytes) single += "<!-- padding padding padding -->";
    // The loop stops at most 32 bytes past 1048576, the length of one comment, so the file is far
    // below the 4194304 bytes of a pack. Its refusal shows that a manager element after the Item
    // does not bring the larger limit.
    single += "</CHandlingDataMgr>";
    EXPECT_TRUE(ReadHandlingEntries(Put("single.xml", single)).empty());
    EXPECT_EQ(LogLines(LogLevel::Error, "[Parse] Error details: the file is larger than 1048576 bytes").size(), 1u);
    // A top-level Item makes a file of one definition, even after a manager element.
    const std::string first = "<!-- a --><CHandlingDataMgr><HandlingData>" + ::Test::PackEntry("INNER") +
                              "</HandlingData></CHandlingDataMgr><Item type=\"CHandlingData\"><handlingName>LEAD"
                              "</handlingName></Item>";
    EXPECT_EQ(NamesOf(ReadHandlingEntries(Put("first.xml", first))), std::vector<std::string>{"LEAD"});
}

// A pack's description is the file's, not each definition's: all of them, and every copy made
// of them, hold that one text. One missing from the VARN element is reported for each, as before.
TEST_F(PackTest, ItsDefinitionsHoldOneDescriptionBetweenThem) {
    const std::string description = "Street pack &amp; notes: " + std::string(300, 'x');
    const std::string pack = ::Test::ThreeVehiclePack() + "<VARN>\r\n  <description>" + description +
                             "</description>\r\n</VARN>\r\n";
    const std::vector<VARN::CHandlingDataItem> items = ReadHandlingEntries(Put("described.meta", pack));
    ASSERT_EQ(items.size(), 3u);
    const VARN::CHandlingDataItem copy = items[2];
    for (const VARN::CHandlingDataItem* item : {&items[0], &items[1], &items[2], &copy}) {
        EXPECT_EQ(item->Description, "Street pack & notes: " + std::string(300, 'x')) << item->Name;
        // Separate copies would pass the comparison of the text; equal addresses show that the
        // items refer to the same characters.
        EXPECT_EQ(item->Description.data(), items[0].Description.data()) << item->Name;
    }

    Logger::Clear();
    // The same pack without a VARN element logs no such error in the first test; it is the element
    // without a description that brings it, once for every definition.
    const std::vector<VARN::CHandlingDataItem> bare = ReadHandlingEntries(Put("bare.meta", ::Test::ThreeVehiclePack() + "<VARN/>"));
    ASSERT_EQ(bare.size(), 3u);
    for (const auto& item : bare) EXPECT_EQ(item.Description, "") << item.Name;
    EXPECT_EQ(LogLines(LogLevel::Error, "[Parse] Error reading element [description]").size(), 3u);
}

// Four ways to end up with nothing: no HandlingData, an empty one, an Item of another type and an
// Item with an empty name. The result is an empty vector and one common error.
TEST_F(PackTest, APackWithoutUsableDefinitionsGivesNone) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty.meta", "<CHandlingDataMgr />"},
        {"nodata.meta", "<CHandlingDataMgr><HandlingData /></CHandlingDataMgr>"},
        {"othertype.meta", "<CHandlingDataMgr><HandlingData><Item type=\"CWeapon\"><handlingName>W</handlingName></Item>"
                           "</HandlingData></CHandlingDataMgr>"},
        {"noname.meta", ::Test::PackXml({::Test::PackEntry("")})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ReadHandlingEntries(Put(c.name, c.text)).empty());
        // The message holds the file name, which differs from case to case, so the log need not be
        // cleared between them.
        EXPECT_EQ(LogLines(LogLevel::Error, std::string("[Parse] [") + c.name + "] No usable CHandlingData Item in HandlingData").size(), 1u);
    }
}

// An Item of exactly 4,096 tags as written (start and end tags, empty elements and comments alike)
// is read; one tag more and it alone is skipped. The count comes from the entry's own text.
TEST_F(PackTest, AnItemOfExactly4096TagsIsReadAndOneMoreIsSkipped) {
    // Counting the opening brackets counts the tags only because these texts have none inside
    // values, comments or CDATA.
    const auto tags = [](const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '<')); };
    const std::size_t plain = tags(::Test::PackEntry("EDGE"));
    // The subtraction below is unsigned and would wrap round to a huge number if the plain entry
    // were already larger.
    ASSERT_LT(plain, 4096u);
    for (const std::size_t total : {std::size_t{4096}, std::size_t{4097}}) {
        SCOPED_TRACE(total);
        Logger::Clear();
        // The comment is the first padding tag and the loop adds one at a time, so the total is
        // met exactly. If the plain entry had 50 tags, 4096 would need the comment and 4045
        // elements.
        std::string padding = "<!-- padding -->";
        while (tags(padding) < total - plain) padding += "<x/>";
        const std::string edge = ::Test::PackEntry("EDGE", padding);
        ASSERT_EQ(tags(edge), total);
        // FIRST and the elements around the entries come on top, so even the accepted file holds
        // more than 4096 tags: the limit applies to the Item, not to the pack.
        const auto items = ReadHandlingEntries(Put("edge.meta", ::Test::PackXml({::Test::PackEntry("FIRST"), edge})));
        if (total == 4096) {
            EXPECT_EQ(NamesOf(items), (std::vector<std::string>{"FIRST", "EDGE"}));
            EXPECT_TRUE(LinesAtLeast(LogLevel::Error).empty());
        } else {
            EXPECT_EQ(NamesOf(items), std::vector<std::string>{"FIRST"});
            EXPECT_EQ(LogLines(LogLevel::Error, "[Parse] [edge.meta] Item 2 holds more than 4096 tags, skipping").size(), 1u);
        }
    }
}

}  // namespace
}  // namespace FilesTest
