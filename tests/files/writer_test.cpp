/*
 * Checks that handling records survive being written as XML and read back, and pins the text and
 * log lines that go with it. EveryKindItem runs one Filler over an item through the HandlingFields
 * visitors, and SameBytes compares that item with what the reader returns. The other tests set
 * fields by hand and look at the file text, the values read back, or both; the last two make the
 * write fail. Many log checks count lines, so an extra write or read inside a test can change the
 * numbers they expect.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "files/handling_fields.h"
#include "files/handling_reader.h"
#include "files/handling_writer.h"
#include "tests/files/file_fixture.h"
#include "tests/support/failing_writes.h"

namespace FilesTest {
namespace {

using VARN::CHandlingDataItem;

// Gives every field of a record its own value, each exact in binary and in six decimals.
struct Filler {
    // One counter runs through all records filled by the same Filler, so a float stored in the
    // wrong field or record shows up as a mismatch.
    int next = 1;
    // Starts at -2.875 and climbs by 0.25. The odd eighth in the offset keeps the result off zero:
    // 12 gives -0.125 and 13 gives 0.125.
    float NextFloat() { return static_cast<float>(next++) * 0.25f - 3.125f; }
    void Float(const char*, float& v, bool) { v = NextFloat(); }
    // The fourth component is left as the record had it, yet SameBytes compares its bytes too.
    void Vector(const char*, VARN::CVector3& v, bool) {
        v.x = NextFloat();
        v.y = NextFloat();
        v.z = NextFloat();
    }
    void Int(const char*, std::int32_t& v, bool) { v = -1000 * next++; }
    // The remainder is taken first, so the range is 200 to 249: it fits a byte, and it would turn
    // negative if handled as a signed one.
    void Gears(const char*, std::uint8_t& v, bool) { v = static_cast<std::uint8_t>(200 + next++ % 50); }
    // The top bit is set, so a reader that squeezed flags through a signed 32-bit number would be
    // caught.
    void Flags(const char*, std::uint32_t& v, bool) { v = 0xF0000000u + static_cast<std::uint32_t>(next++); }
    // A counter value would not do here: the writer replaces a class it does not know with
    // AVERAGE, which reads back as a different number.
    void ClassName(const char*, std::uint32_t& v, bool) { v = 0x428100C5u; }  // TRUCK
    void TypeName(const char*, std::int32_t& v) { v = 2; }
};

// Compares raw memory, so padding and pointer members count, and 0 differs from -0. Use it only on
// records without strings or vectors, whose bytes differ even when their contents match.
template <class Record>
bool SameBytes(const Record& a, const Record& b) {
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(Record)) == 0;
}

// Builds one sub-item of each kind plus a second car. The two cars get two and one advanced
// entries, so entries attached to the wrong car change the counts.
CHandlingDataItem EveryKindItem() {
    Filler fill;
    CHandlingDataItem item;
    item.Name = "EVERYTHING <&> \"quoted\"";
    HandlingFields::VisitMain(static_cast<VARN::CHandlingData&>(item), fill);
    HandlingFields::ForEachSubKind(item, [&](std::string_view, auto& items) {
        items.emplace_back();
        HandlingFields::VisitSub(items.back(), fill);
    });
    // The visit above already added the first car, so this one becomes CarItems[1]; the indexing
    // below relies on that.
    item.CarItems.emplace_back();
    HandlingFields::VisitSub(item.CarItems.back(), fill);
    item.CarItems[0].AdvancedDataItems = {{nullptr, 1, 2, 0.5f, {}}, {nullptr, -3, 4, -1.75f, {}}};
    item.CarItems[1].AdvancedDataItems = {{nullptr, 7, 8, 9.0f, {}}};
    return item;
}

class WriterTest : public FileTest {};

TEST_F(WriterTest, RoundTripKeepsEveryFieldOfEveryKind) {
    const CHandlingDataItem original = EveryKindItem();
    const std::string path = (Folder() / "every.xml").string();
    ASSERT_TRUE(WriteHandlingFile(original, path));
    const CHandlingDataItem read = ReadHandlingFile(path);

    EXPECT_EQ(read.Name, original.Name);
    EXPECT_EQ(read.FileName, "every.xml");
    // The explicit type limits the comparison to the base record; the whole item also holds
    // strings and vectors.
    EXPECT_TRUE(SameBytes<VARN::CHandlingData>(read, original));
    // One sub-item for each of eight kinds, plus the extra car.
    ASSERT_EQ(read.SubItemCount(), 9u);
    HandlingFields::ForEachSubKind(read, [&](std::string_view className, const auto& items) {
        SCOPED_TRACE(std::string(className));
        HandlingFields::ForEachSubKind(original, [&](std::string_view otherName, const auto& originals) {
            // Both loops walk all kinds, and this keeps only the pair whose vectors have the same
            // type, since SameBytes needs two records of one type.
            if constexpr (std::is_same_v<decltype(items), decltype(originals)>) {
                ASSERT_EQ(className, otherName);
                // A failed ASSERT leaves only this inner lambda, which is enough to keep the index
                // loop from running past the shorter vector.
                ASSERT_EQ(items.size(), originals.size());
                for (std::size_t i = 0; i < items.size(); ++i) {
                    using Item = typename std::decay_t<decltype(items[i])>;
                    // The car item's own vector is compared below.
                    using Base = std::conditional_t<std::is_same_v<Item, VARN::CCarHandlingDataItem>, VARN::CCarHandlingData, Item>;
                    EXPECT_TRUE(SameBytes<Base>(items[i], originals[i])) << "entry " << i;
                }
            }
        });
    });
    ASSERT_EQ(read.CarItems.size(), 2u);
    for (std::size_t c = 0; c < 2; ++c) {
        const auto& got = read.CarItems[c].AdvancedDataItems;
        const auto& want = original.CarItems[c].AdvancedDataItems;
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_TRUE(SameBytes(got[i], want[i])) << "car " << c << " advanced entry " << i;
        }
    }
    // Two car records: the vehicle has one, so the second is worth a word and nothing else is.
    ASSERT_EQ(LinesAtLeast(LogLevel::Warning).size(), 1u);
    EXPECT_NE(LinesAtLeast(LogLevel::Warning)[0].find("A second CCarHandlingData in Item ["), std::string::npos);
    EXPECT_EQ(LogLines(LogLevel::Debug, "[Write] [" + original.Name + "] Writing CCarHandlingData").size(), 2u);
    EXPECT_EQ(LogLines(LogLevel::Debug, "[Write] Finished writing [every.xml]").size(), 1u);
}

TEST_F(WriterTest, SmallItemMatchesTheGoldenFile) {
    CHandlingDataItem item;
    item.Name = "GOLDEN";
    // The log lines checked below name golden.xml, so the name comes from the path and not from
    // this field.
    item.FileName = "ignored.xml";
    item.Description = "not written";
    item.fMass = 1500.0f;
    item.fInitialDragCoeff = 7.25f;
    item.fDownforceModifier = 1.0f;
    item.fPopUpLightRotation = 0.0f;
    item.vecCentreOfMassOffset = {0.0f, 0.1f, -0.25f, 0};
    item.vecInertiaMultiplier = {1.0f, 1.0f, 1.5f, 0};
    item.fPercentSubmerged = 85.0f;
    item.fDriveBiasFront = 0.2f;
    item.nInitialDriveGears = 250;
    // The nearest float is 100000002004087734272, so six decimals make a text of 28 characters, a
    // test of any fixed buffer.
    item.fInitialDriveMaxFlatVel = 1e20f;
    item.fSteeringLock = 35.0f;
    item.fSuspensionLowerLimit = -0.12f;
    item.nMonetaryValue = -5;
    item.strModelFlags = 0x440010;
    item.strHandlingFlags = 0xDEADBEEF;
    item.AIHandling = 0x428100C5;
    const std::string path = (Folder() / "golden.xml").string();
    ASSERT_TRUE(WriteHandlingFile(item, path));
    // The whole text is compared, so a change in layout, field order or number format needs a
    // matching change in the golden file.
    EXPECT_EQ(::Test::ReadFile(path), ::Test::ReadFile(std::string(VARN_SOURCE_DIR) + "/tests/files/data/golden_small.xml"));
    EXPECT_EQ(LogLines(LogLevel::Debug, "[Write] Writing handling file [golden.xml]").size(), 1u);
    EXPECT_EQ(LogLines(LogLevel::Debug, "[Write] [golden.xml] No SubHandlingData").size(), 1u);

    // The placeholders read back as nothing, silently; a field at zero is written, and read back.
    Logger::Clear();
    // The log was cleared just before, so the checks below see this read alone and not the write.
    const CHandlingDataItem read = ReadHandlingFile(path);
    EXPECT_EQ(read.Name, "GOLDEN");
    EXPECT_EQ(read.SubItemCount(), 0u);
    EXPECT_EQ(read.fPopUpLightRotation, 0.0f);
    EXPECT_EQ(read.nInitialDriveGears, 250);
    EXPECT_EQ(read.strHandlingFlags, 0xDEADBEEFu);
    EXPECT_EQ(read.Description, "");
    EXPECT_TRUE(LinesAtLeast(LogLevel::Warning).empty());
    EXPECT_TRUE(::Test::LinesWith(Log(), "Unknown SubHandlingData member").empty());
}

TEST_F(WriterTest, RenderingsOfSpecialValues) {
    CHandlingDataItem item;
    item.Name = "SPECIAL";
    // NaN has no text in the file: the whole element is left out.
    item.fDownforceModifier = std::numeric_limits<float>::quiet_NaN();
    item.fPopUpLightRotation = -0.5f;
    item.AIHandling = 0x12345678;  // not one of the known class names
    item.FlyingItems.resize(2);
    item.FlyingItems[0].handlingType = 0;
    // An unknown type is still written, under a name the reader rejects with one error; the
    // sub-item itself is kept.
    item.FlyingItems[1].handlingType = 99;
    item.CarItems.resize(1);
    const std::string path = (Folder() / "special.xml").string();
    ASSERT_TRUE(WriteHandlingFile(item, path));
    const std::string text = ::Test::ReadFile(path);
    EXPECT_EQ(text.find("fDownforceModifier"), std::string::npos);
    EXPECT_NE(text.find("<fPopUpLightRotation value=\"-0.500000\"/>"), std::string::npos);
    EXPECT_NE(text.find("<AIHandling>AVERAGE</AIHandling>"), std::string::npos);
    EXPECT_NE(text.find("<handlingType>HANDLING_TYPE_BIKE</handlingType>"), std::string::npos);
    EXPECT_NE(text.find("<handlingType>HANDLING_TYPE_UNKNOWN</handlingType>"), std::string::npos);
    EXPECT_EQ(text.find("AdvancedData"), std::string::npos);
    EXPECT_EQ(text.find("\"NULL\""), std::string::npos);

    const CHandlingDataItem read = ReadHandlingFile(path);
    EXPECT_EQ(read.AIHandling, 0xBE32B83Au);
    ASSERT_EQ(read.FlyingItems.size(), 2u);
    EXPECT_EQ(read.FlyingItems[0].handlingType, 0);
    EXPECT_EQ(LogLines(LogLevel::Error, "[Parse] [special.xml] Unrecognized handlingType 'HANDLING_TYPE_UNKNOWN'").size(), 1u);
}

// Every value reads back as the same float: six decimals where they do, else the shortest text
// that does. Six decimals turned 0.0001465 into 0.000146 and -1.49e-09 into -0 in real files.
TEST_F(WriterTest, EveryValueReadsBackAsTheSameFloat) {
    // 0.1234567 in six decimals is 0.123457, another float, so the longer text is needed; 1e-7
    // would become zero. 16777216 is a whole number and stays exact.
    const struct {
        float value;
        const char* text;  // as the file has it
    } cases[] = {
        {1500.0f, "1500.000000"},
        {-0.1f, "-0.100000"},
        {0.0001465f, "0.0001465"},
        {-1.49e-09f, "-1.49e-09"},
        {1.0e-7f, "1e-07"},
        {0.1234567f, "0.1234567"},
        {16777216.0f, "16777216.000000"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {-0.0f, "-0.000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CHandlingDataItem item;
        item.Name = "EXACT";
        item.fMass = c.value;
        // The same value also goes through a vector, a sub-item field and an advanced entry; only
        // fMass has its text checked, the others are checked by reading back.
        item.vecCentreOfMassOffset.y = c.value;
        item.CarItems.resize(1);
        item.CarItems[0].fToeFront = c.value;
        item.CarItems[0].AdvancedDataItems = {{nullptr, 1, 2, c.value, {}}};
        const std::string path = (Folder() / "exact.xml").string();
        ASSERT_TRUE(WriteHandlingFile(item, path));
        const std::string text = ::Test::ReadFile(path);
        EXPECT_NE(text.find(std::string("<fMass value=\"") + c.text + "\"/>"), std::string::npos) << text;
        const CHandlingDataItem read = ReadHandlingFile(path);
        ASSERT_EQ(read.CarItems.size(), 1u);
        ASSERT_EQ(read.CarItems[0].AdvancedDataItems.size(), 1u);
        for (const float back : {read.fMass, read.vecCentreOfMassOffset.y, read.CarItems[0].fToeFront,
                                 read.CarItems[0].AdvancedDataItems[0].Value}) {
            // Bytes are compared because == would accept 0 for -0.
            EXPECT_EQ(std::memcmp(&back, &c.value, sizeof(float)), 0) << back;
        }
    }
}

TEST_F(WriterTest, UnwritablePathFailsWithTheLibrarysError) {
    CHandlingDataItem item;
    item.Name = "NOWHERE";
    // The folder does not exist and the writer is expected not to create it.
    const std::string path = (Folder() / "missing" / "x.xml").string();
    EXPECT_FALSE(WriteHandlingFile(item, path));
    EXPECT_FALSE(fs::exists(path));
    const std::string log = ::Test::ReadFile(Folder() / "test.log");
    EXPECT_NE(log.find("[ ERROR ] [Write] Can't load file [" + path + "]\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[ ERROR ] [Write] Error details: tinyxml2 encountered an error:\nError ID: 4\nError line: 0\n"
                       "Error name: XML_ERROR_FILE_COULD_NOT_BE_OPENED\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(LogLines(LogLevel::Debug, "[Write] Finished writing [x.xml]").empty());
}

// Room runs out partway (a file-size limit, so that it holds for root too and touches no device):
// the write is a failure and leaves no file.
TEST_F(WriterTest, FullDiskIsAFailure) {
    CHandlingDataItem item;
    item.Name = "FULL";
    // Forty cars push the file past the 4096-byte limit set below; a smaller item might fit and
    // the write would succeed.
    item.CarItems.resize(40);
    const std::string path = (Folder() / "full.xml").string();
    const int written = ::Test::RunUnderFileSizeLimit(4096, [&] { return WriteHandlingFile(item, path) ? 1 : 0; });
    EXPECT_EQ(written, 0);
    EXPECT_EQ(LogLines(LogLevel::Error, "[Write] Can't load file [" + path + "]").size(), 1u);
    // Only the log may remain, which rules out both a cut-off full.xml and a leftover temporary
    // file.
    EXPECT_EQ(::Test::FilesIn(Folder()), std::set<std::string>{"test.log"});
}

}  // namespace
}  // namespace FilesTest
