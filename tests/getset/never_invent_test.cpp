// A file applied to a vehicle writes only values it gives: a field there without a value, an
// advanced-data entry without its value and a flying record that names no type leave the
// simulated game's bytes as its own model built them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "files/handling_fields.h"
#include "files/handling_reader.h"
#include "memory/handling_access.h"
#include "sim/host/install.h"
#include "tests/support/handling_xml.h"
#include "tests/support/handling_game.h"
#include "tests/support/test_game.h"

namespace {

// Where the simulated game keeps what the tests read, from its own record building: the car
// record's twelve floats from 0x08 (castor the eighth), the advanced entries' slot, index and
// value, the flying record's thrust first and its type at 0xC8.
constexpr std::size_t kCastor = 0x08 + 4 * 7;
constexpr std::size_t kToeFront = 0x08 + 4 * 3;
constexpr std::size_t kEntrySlot = 0x08, kEntryIndex = 0x0C, kEntryValue = 0x10;
constexpr std::size_t kThrust = 0x08, kFlyingType = 0xC8;

struct Applied {
    VARN::CHandlingDataItem item;
    std::vector<std::string> skipped;
    std::vector<std::string> problems;  // lines of WARNING or worse the read wrote
};

class NeverInvent : public ::testing::Test {
protected:
    void SetUp() override { folder_ = Sim::MakeTempFolder("varnwright-invent"); }
    void TearDown() override {
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }

    // `main` is the main record's fields; the others are left out, and kept.
    Applied Apply(const std::string& model, const std::string& name, const std::string& sub,
                  const std::string& main = "") {
        const std::filesystem::path file = folder_ / "file.xml";
        ::Test::WriteFile(file, "<Item type=\"CHandlingData\">\n  <handlingName>" + name + "</handlingName>\n" + main +
                                    "  <SubHandlingData>\n" + sub + "  </SubHandlingData>\n</Item>\n");
        game_.NewLogLines();
        Applied applied;
        applied.item = ReadHandlingFile(file.string());
        for (const std::string& line : game_.NewLogLines()) {
            if (line.starts_with("[WARNING]") || line.starts_with("[ ERROR ]")) {
                applied.problems.push_back(line);
            }
        }
        const std::int32_t vehicle = game_.Vehicle(model);
        EXPECT_TRUE(SetHandling(vehicle, applied.item, &applied.skipped));
        return applied;
    }
    std::uint8_t* Sub(const std::string& model, std::size_t index) {
        return Sim::World::SubRecords(game_.Record(game_.Vehicle(model))).at(index);
    }

    ::Test::HandlingGame game_;
    std::filesystem::path folder_;
};

TEST_F(NeverInvent, AFieldWithoutAValueKeepsTheVehiclesAndIsNamed) {
    const Applied applied = Apply("corsair", "CORSAIR",
                                  "    <Item type=\"CCarHandlingData\">\n"
                                  "      <fToeFront value=\"0.25\" />\n"
                                  "      <fCastor value=\"abc\" />\n"
                                  "    </Item>\n");
    const std::uint8_t* car = Sub("corsair", 0);
    EXPECT_EQ(Sim::Get<float>(car, kCastor), 4.5f) << "the fleet's castor";
    EXPECT_EQ(Sim::Get<float>(car, kToeFront), 0.25f) << "the rest of the record is applied";
    EXPECT_EQ(applied.item.UnreadFields, std::vector<std::string>{"CCarHandlingData.fCastor"});
    // Toe set, castor not: one of the car record's fields.
    const HandlingFields::FieldTally tally = HandlingFields::TallyFields(applied.item);
    EXPECT_EQ(tally.set, 1u);
}

TEST_F(NeverInvent, AnOptionalMainFieldWithoutAValueKeepsTheVehiclesAndIsNamed) {
    // The simulated game builds every record with a downforce modifier of 1 (at 0x14).
    const Applied applied = Apply("corsair", "CORSAIR", "",
                                  "  <fMass value=\"1700\" />\n  <fDownforceModifier value=\"x\" />\n");
    const std::uint8_t* record = game_.Record(game_.Vehicle("corsair"));
    EXPECT_EQ(Sim::Get<float>(record, 0x14), 1.0f);
    EXPECT_EQ(Sim::Get<float>(record, 0x0C), 1700.0f);
    EXPECT_EQ(applied.item.UnreadFields, std::vector<std::string>{"fDownforceModifier"});
    EXPECT_EQ(HandlingFields::TallyFields(applied.item).set, 1u) << "the mass alone";
}

// A game may compute the traction curve's span inverse in its own precision: a file that holds
// neither end leaves the game's word exactly, not a recomputation of it.
TEST_F(NeverInvent, AFileOfNeitherTractionCurveEndKeepsTheGamesSpanWord) {
    std::uint8_t* record = game_.Record(game_.Vehicle("corsair"));
    const float max = Sim::Get<float>(record, Sim::Stored::TractionCurveMax);
    const float min = Sim::Get<float>(record, Sim::Stored::TractionCurveMin);
    const float gameSpan = std::nextafter(1.0f / (max - min), 1e9f);
    Sim::Put<float>(record, Sim::Stored::TractionCurveRangeInverse, gameSpan);
    Apply("corsair", "CORSAIR", "", "  <fMass value=\"1700\" />\n");
    EXPECT_EQ(Sim::Get<float>(record, Sim::Stored::Mass), 1700.0f);
    EXPECT_EQ(Sim::Get<float>(record, Sim::Stored::TractionCurveRangeInverse), gameSpan);
}

TEST_F(NeverInvent, AdvancedDataEntriesWithoutSlotAreSlotZeroAndOneWithoutValueKeepsTheVehicles) {
    // The fleet's corsair: {0, 0, 1.1}, {1, 3, 0.85}, {4, 2, 1.25}. The game's own files leave
    // Slot out where it is 0.
    const Applied slotless = Apply("corsair", "CORSAIR",
                                   "    <Item type=\"CCarHandlingData\">\n      <AdvancedData>\n"
                                   "        <Item type=\"CAdvancedData\"><Index value=\"0\" /><Value value=\"2.5\" /></Item>\n"
                                   "      </AdvancedData>\n    </Item>\n");
    EXPECT_TRUE(slotless.problems.empty()) << slotless.problems.front();
    EXPECT_TRUE(slotless.skipped.empty());
    const std::uint8_t* entries = Sim::GetPointer(Sub("corsair", 0), Sim::Stored::CarAdvanced);
    EXPECT_EQ(Sim::Get<std::int32_t>(entries, kEntrySlot), 0);
    EXPECT_EQ(Sim::Get<float>(entries, kEntryValue), 2.5f);
    EXPECT_EQ(Sim::Get<float>(entries + Sim::Stored::AdvancedStride, kEntryValue), 0.85f);

    // Slot 1, Index 3 without a Value, and Slot 4, Index 2 set: the first keeps 0.85.
    const Applied valueless = Apply("corsair", "CORSAIR",
                                    "    <Item type=\"CCarHandlingData\">\n      <AdvancedData>\n"
                                    "        <Item type=\"CAdvancedData\"><Slot value=\"1\" /><Index value=\"3\" /></Item>\n"
                                    "        <Item type=\"CAdvancedData\"><Slot value=\"4\" /><Index value=\"2\" /><Value value=\"3\" /></Item>\n"
                                    "      </AdvancedData>\n    </Item>\n");
    EXPECT_EQ(Sim::Get<float>(entries + Sim::Stored::AdvancedStride, kEntryValue), 0.85f);
    EXPECT_EQ(Sim::Get<std::int32_t>(entries + Sim::Stored::AdvancedStride, kEntryIndex), 3);
    EXPECT_EQ(Sim::Get<float>(entries + 2 * Sim::Stored::AdvancedStride, kEntryValue), 3.0f);
    EXPECT_EQ(valueless.item.UnreadFields, std::vector<std::string>{"CCarHandlingData.AdvancedData[0].Value"});
    EXPECT_FALSE(valueless.problems.empty());
}

TEST_F(NeverInvent, AFlyingRecordWithoutTypeLandsInTheVehiclesFirstFlyingRecord) {
    // The fleet's heron, a VTOL plane: a flying record (thrust 0.9), then a vertical-flying one
    // (thrust 0.5).
    const Applied applied = Apply("heron", "HERON",
                                  "    <Item type=\"CFlyingHandlingData\">\n      <fThrust value=\"0.75\" />\n    </Item>\n");
    const std::uint8_t* flying = Sub("heron", 0);
    EXPECT_EQ(Sim::Get<float>(flying, kThrust), 0.75f);
    EXPECT_EQ(Sim::Get<std::int32_t>(flying, kFlyingType), 1) << "HANDLING_TYPE_FLYING, kept";
    EXPECT_EQ(Sim::Get<float>(Sub("heron", 1), kThrust), 0.5f) << "the second flying record is not the first";
    EXPECT_EQ(Sim::Get<std::int32_t>(Sub("heron", 1), kFlyingType), 2);
    EXPECT_TRUE(applied.skipped.empty()) << applied.skipped.front();
    ASSERT_EQ(applied.problems.size(), 1u);
    EXPECT_NE(applied.problems[0].find("has no handlingType"), std::string::npos) << applied.problems[0];

    // A plane without flying record names the entry as skipped.
    const Applied onCar = Apply("corsair", "CORSAIR",
                                "    <Item type=\"CFlyingHandlingData\">\n      <fThrust value=\"0.75\" />\n    </Item>\n");
    EXPECT_EQ(onCar.skipped, std::vector<std::string>{"CFlyingHandlingData skipped: the vehicle has none"});
}

TEST_F(NeverInvent, AFieldGivenTwiceAndASecondRecordOfOneTypeAreNamedAndTheFirstIsUsed) {
    const Applied applied = Apply("corsair", "CORSAIR",
                                  "    <Item type=\"CCarHandlingData\">\n"
                                  "      <fCastor value=\"3\" />\n"
                                  "      <fCastor value=\"9\" />\n"
                                  "    </Item>\n"
                                  "    <Item type=\"CCarHandlingData\">\n"
                                  "      <fToeFront value=\"0.5\" />\n"
                                  "    </Item>\n");
    const std::uint8_t* car = Sub("corsair", 0);
    EXPECT_EQ(Sim::Get<float>(car, kCastor), 3.0f);
    EXPECT_EQ(Sim::Get<float>(car, kToeFront), -0.1f) << "the fleet's toe: the second record is not applied";
    ASSERT_EQ(applied.problems.size(), 2u);
    EXPECT_NE(applied.problems[0].find("fCastor is given twice in CCarHandlingData of Item [CORSAIR] (lines 5 and 6): "
                                       "the first is used"),
              std::string::npos)
        << applied.problems[0];
    EXPECT_NE(applied.problems[1].find("A second CCarHandlingData in Item [CORSAIR] (line 8)"), std::string::npos)
        << applied.problems[1];
    EXPECT_EQ(HandlingFields::TallyFields(applied.item).set, 1u) << "the second record counts for nothing";
}

TEST_F(NeverInvent, FlyingRecordsRepeatOnlyWithinOneType) {
    // A VTOL plane's flying and vertical-flying records are two; two vertical-flying ones repeat.
    const std::string vertical = "<handlingType>HANDLING_TYPE_VERTICAL_FLYING</handlingType>";
    const Applied applied = Apply("heron", "HERON",
                                  "    <Item type=\"CFlyingHandlingData\"><fThrust value=\"0.6\" />" + vertical + "</Item>\n"
                                  "    <Item type=\"CFlyingHandlingData\"><fThrust value=\"0.7\" />"
                                  "<handlingType>HANDLING_TYPE_FLYING</handlingType></Item>\n"
                                  "    <Item type=\"CFlyingHandlingData\"><fThrust value=\"0.8\" />" + vertical + "</Item>\n");
    EXPECT_EQ(Sim::Get<float>(Sub("heron", 0), kThrust), 0.7f);
    EXPECT_EQ(Sim::Get<float>(Sub("heron", 1), kThrust), 0.6f);
    ASSERT_EQ(applied.problems.size(), 1u);
    EXPECT_NE(applied.problems[0].find("A second CFlyingHandlingData in Item [HERON] (line 6)"), std::string::npos)
        << applied.problems[0];
    // The first two count, the third does not.
    EXPECT_EQ(HandlingFields::TallyFields(applied.item).set, 2u * 2u);
}

}  // namespace
