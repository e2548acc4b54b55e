// A handling file read with the editor's reader and applied to a vehicle stores what the
// simulated game's own code stores for the numbers written in the file; a file that sets some
// fields, or holds one it cannot read, keeps the vehicle's own for the rest, its advanced data
// matched as such a file's is.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "files/handling_reader.h"
#include "memory/handling_access.h"
#include "sim/host/install.h"
#include "tests/getset/record_layouts.h"
#include "tests/getset/tuned_car_file.h"
#include "tests/support/handling_xml.h"
#include "tests/support/test_game.h"

namespace {

using namespace GetSet;

TEST(FileApply, ItemReadFromAFileStoresWhatTheGameStoresForTheFilesNumbers) {
    ::Test::HandlingGame game;
    const Sim::HandlingDef tuned = TunedCar();
    ASSERT_EQ(tuned.subs.at(0).kind, Sim::SubDef::Kind::Car);
    const std::filesystem::path folder = Sim::MakeTempFolder("varnwright-apply");
    const std::filesystem::path file = folder / "corsair_tuned.xml";
    ::Test::WriteFile(file, FileFor(tuned, tuned.subs[0].car));

    const VARN::CHandlingDataItem item = ReadHandlingFile(file.string());
    ASSERT_EQ(item.Name, "CORSAIR");
    ASSERT_EQ(item.FileName, "corsair_tuned.xml");

    const std::int32_t car = game.Vehicle("corsair");
    std::uint8_t* record = game.Record(car);
    SetHandling(car, item);

    // The game's own build of the same numbers; bytes the editor leaves alone are compared with
    // themselves, so only what it writes has to agree.
    const std::uint8_t* expected = Sim::BuildHandlingRecord(game.World().Heap(), tuned);
    EXPECT_TRUE(MatchesWorld(record, expected, ::Test::Bytes(record, kMainLayout.size), kMainLayout));

    std::uint8_t* carRecord = Sim::World::SubRecords(record).at(0);
    const std::uint8_t* expectedCar = Sim::World::SubRecords(expected).at(0);
    const RecordLayout& carLayout = kSubLayouts.at(Sim::SubDef::Kind::Car);
    EXPECT_TRUE(MatchesWorld(carRecord, expectedCar, ::Test::Bytes(carRecord, carLayout.size), carLayout));
    const std::uint8_t* entries = Sim::GetPointer(carRecord, Sim::Stored::CarAdvanced);
    const std::uint8_t* expectedEntries = Sim::GetPointer(expectedCar, Sim::Stored::CarAdvanced);
    for (std::size_t e = 0; e < tuned.subs[0].car.advanced.size(); ++e) {
        const std::uint8_t* entry = entries + e * Sim::Stored::AdvancedStride;
        EXPECT_TRUE(MatchesWorld(entry, expectedEntries + e * Sim::Stored::AdvancedStride,
                                 ::Test::Bytes(entry, kAdvancedLayout.size), kAdvancedLayout))
            << "advanced data " << e;
    }
    // The live car follows the file's centre of mass.
    ASSERT_FALSE(game.World().CentreOfMassCalls().empty());
    EXPECT_FLOAT_EQ(game.World().CentreOfMassCalls().back().z, tuned.centreOfMassOffset.z);

    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// Most real definitions leave out the newer optional fields; applying one must not write 0
// over what the vehicle has there.
TEST(FileApply, ADefinitionWithoutTheOptionalFieldsLeavesThemAsTheVehicleHasThem) {
    ::Test::HandlingGame game;
    const Sim::HandlingDef tuned = TunedCar();
    std::string text = FileFor(tuned, tuned.subs.at(0).car);
    const char* leftOut[] = {"fDownforceModifier", "fPopUpLightRotation", "fMaxDriveBiasTransfer", "fJumpForceScale",
                             "fIncreasedRammingForceScale", "strAdvancedFlags"};
    for (const char* field : leftOut) {
        const std::size_t at = text.find(std::string("<") + field);
        ASSERT_NE(at, std::string::npos) << field;
        const std::size_t lineStart = text.rfind('\n', at) + 1;
        text.erase(lineStart, text.find('\n', at) + 1 - lineStart);
    }
    const std::filesystem::path folder = Sim::MakeTempFolder("varnwright-apply");
    ::Test::WriteFile(folder / "adder_like.meta", text);
    const VARN::CHandlingDataItem item = ReadHandlingFile((folder / "adder_like.meta").string());
    ASSERT_EQ(item.Name, "CORSAIR");
    EXPECT_TRUE(item.UnreadFields.empty());

    // What the game holds for the file's numbers where it has them, and the car's own elsewhere.
    const Sim::HandlingDef own = Sim::Fleet().front().handling;
    Sim::HandlingDef expectedDef = tuned;
    expectedDef.downforceModifier = own.downforceModifier;
    expectedDef.popUpLightRotation = own.popUpLightRotation;
    Sim::CarDef& expectedCar = expectedDef.subs.at(0).car;
    expectedCar.maxDriveBiasTransfer = own.subs.at(0).car.maxDriveBiasTransfer;
    expectedCar.jumpForceScale = own.subs.at(0).car.jumpForceScale;
    expectedCar.increasedRammingForceScale = own.subs.at(0).car.increasedRammingForceScale;
    expectedCar.advancedFlags = own.subs.at(0).car.advancedFlags;

    const std::int32_t car = game.Vehicle("corsair");
    std::uint8_t* record = game.Record(car);
    ASSERT_TRUE(SetHandling(car, item));
    const std::uint8_t* expected = Sim::BuildHandlingRecord(game.World().Heap(), expectedDef);
    EXPECT_TRUE(MatchesWorld(record, expected, ::Test::Bytes(record, kMainLayout.size), kMainLayout));
    std::uint8_t* carRecord = Sim::World::SubRecords(record).at(0);
    const RecordLayout& carLayout = kSubLayouts.at(Sim::SubDef::Kind::Car);
    EXPECT_TRUE(MatchesWorld(carRecord, Sim::World::SubRecords(expected).at(0), ::Test::Bytes(carRecord, carLayout.size),
                             carLayout));
    for (const std::string& line : game.NewLogLines()) {
        EXPECT_EQ(line.find("[WARNING]"), std::string::npos) << line;
        EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::string WriteFixture(const std::filesystem::path& folder, const char* name) {
    ::Test::WriteFile(folder / name, ::Test::HandlingXml("PLAIN"));
    return (folder / name).string();
}

TEST(FileApply, AFieldThatCouldNotBeReadIsListedAndLeftAsTheVehicleHasIt) {
    struct Case {
        const char* field;
        const char* line;                     // in place of the field's line; empty: left out
        std::vector<std::size_t> keptWords;   // the field's own words and its companion
    };
    const Case cases[] = {
        {"fInitialDriveMaxFlatVel", R"(<fInitialDriveMaxFlatVel value="1e39" />)", {0x68, 0x64}},
        {"fSteeringLock", "", {0x80, 0x84}},
        {"fMass", R"(<fMass value="heavy" />)", {0x0C}},
        {"strModelFlags", "<strModelFlags>XYZ</strModelFlags>", {0x124}},
        {"fTractionCurveMax", R"(<fTractionCurveMax value="-" />)", {0x88, 0x8C}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ::Test::HandlingGame game;
        // In the test's own working directory, which goes with the test.
        const std::filesystem::path folder = std::filesystem::current_path() / c.field;
        std::filesystem::create_directories(folder);
        const std::filesystem::path file = folder / "odd.xml";
        ::Test::WriteFile(file, ::Test::HandlingXml("ODD", "", c.field, c.line));
        const VARN::CHandlingDataItem item = ReadHandlingFile(file.string());
        ASSERT_EQ(item.Name, "ODD") << "the file is still listed";
        // A field left out is not one that could not be read: the file just does not set it.
        const bool leftOut = std::string(c.line).empty();
        EXPECT_EQ(item.UnreadFields, leftOut ? std::vector<std::string>{} : std::vector<std::string>{c.field});
        EXPECT_EQ(item.Absent != ReadHandlingFile(WriteFixture(folder, "plain.xml")).Absent, leftOut);

        const std::int32_t car = game.Vehicle("corsair");
        std::uint8_t* record = game.Record(car);
        const std::vector<std::uint8_t> before = ::Test::Bytes(record, Sim::Stored::kHandlingSize);
        ASSERT_TRUE(SetHandling(car, item));
        for (const std::size_t offset : c.keptWords) {
            EXPECT_EQ(Sim::Get<std::uint32_t>(record, offset), Sim::Get<std::uint32_t>(before.data(), offset))
                << fmt::format("0x{:X} kept", offset);
        }
        // The rest of the file is applied: its mass of 1500 unless the mass was the odd one.
        if (std::string(c.field) != "fMass") {
            EXPECT_EQ(Sim::Get<float>(record, 0x0C), 1500.0f);
        }
        // The span's inverse follows the maximum the record keeps and the file's minimum of 2.
        const float max = Sim::Get<float>(record, 0x88), min = Sim::Get<float>(record, 0x90);
        EXPECT_EQ(min, 2.0f);
        EXPECT_FLOAT_EQ(Sim::Get<float>(record, 0x94), 1.0f / (max - min));
    }
}

TEST(FileApply, AFileWhoseFieldsAllReadHasNoUnreadFields) {
    const std::filesystem::path folder = std::filesystem::current_path();
    ::Test::WriteFile(folder / "plain.xml", ::Test::HandlingXml("PLAIN"));
    EXPECT_TRUE(ReadHandlingFile((folder / "plain.xml").string()).UnreadFields.empty());
}

// The entries of the vehicle's car record, as the game keeps them: slot, index and value.
std::vector<std::tuple<std::int32_t, std::int32_t, float>> Entries(std::uint8_t* record) {
    std::uint8_t* car = Sim::World::SubRecords(record).at(0);
    const std::uint8_t* entries = Sim::GetPointer(car, Sim::Stored::CarAdvanced);
    std::vector<std::tuple<std::int32_t, std::int32_t, float>> out;
    for (std::size_t i = 0; i < Sim::Get<std::uint16_t>(car, Sim::Stored::CarAdvancedCount); ++i) {
        const std::uint8_t* e = entries + i * Sim::Stored::AdvancedStride;
        out.emplace_back(Sim::Get<std::int32_t>(e, 0x08), Sim::Get<std::int32_t>(e, 0x0C), Sim::Get<float>(e, 0x10));
    }
    return out;
}

using Entry = std::tuple<std::int32_t, std::int32_t, float>;

// The advanced data of a file as a modder writes it.
std::string AdvancedDataText(const std::vector<Entry>& entries) {
    std::string text = "      <AdvancedData>\n";
    for (const auto& [slot, index, value] : entries) {
        text += fmt::format("        <Item type=\"CAdvancedData\">\n          <Slot value=\"{}\" />\n          <Index value=\"{}\" />\n"
                            "          <Value value=\"{}\" />\n        </Item>\n",
                            slot, index, value);
    }
    return text + "      </AdvancedData>\n";
}

// A file that sets some fields: as many entries as the car has are its entries by position; fewer
// tune the entry of their slot and index, on a car whose entries share slots and indices: not the
// first of the slot, not the first of the index, not the first entry.
TEST(FileApply, APartialFilesAdvancedEntriesAreTheVehiclesByPositionOrBySlotAndIndex) {
    const struct {
        const char* what;
        std::vector<Entry> file, after;
    } cases[] = {
        {"one entry", {{4, 2, 9.5f}}, {{0, 2, 1.1f}, {4, 7, 0.85f}, {4, 2, 9.5f}}},
        {"two entries", {{4, 7, 5.5f}, {0, 2, 6.5f}}, {{0, 2, 6.5f}, {4, 7, 5.5f}, {4, 2, 1.25f}}},
        {"as many as the car's", {{7, 1, 2.5f}, {8, 2, 3.5f}, {9, 3, 4.5f}}, {{7, 1, 2.5f}, {8, 2, 3.5f}, {9, 3, 4.5f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::Test::HandlingGame game;
        const std::int32_t car = game.Vehicle("corsair");
        std::uint8_t* record = game.Record(car);
        // The car's entries (0,0), (1,3), (4,2), moved so that two share a slot and two an index.
        std::uint8_t* entries = Sim::GetPointer(Sim::World::SubRecords(record).at(0), Sim::Stored::CarAdvanced);
        Sim::Put<std::int32_t>(entries + 0x0C, 0, 2);
        Sim::Put<std::int32_t>(entries + Sim::Stored::AdvancedStride + 0x08, 0, 4);
        Sim::Put<std::int32_t>(entries + Sim::Stored::AdvancedStride + 0x0C, 0, 7);
        ASSERT_EQ(Entries(record), (std::vector<Entry>{{0, 2, 1.1f}, {4, 7, 0.85f}, {4, 2, 1.25f}}));
        const std::filesystem::path file = std::filesystem::current_path() / "tune.xml";
        ::Test::WriteFile(file, "<Item type=\"CHandlingData\">\n  <handlingName>CORSAIR</handlingName>\n"
                                "  <fMass value=\"1500.0\" />\n  <SubHandlingData>\n    <Item type=\"CCarHandlingData\">\n" +
                                    AdvancedDataText(c.file) + "    </Item>\n  </SubHandlingData>\n</Item>\n");
        const VARN::CHandlingDataItem item = ReadHandlingFile(file.string());
        ASSERT_EQ(item.CarItems.size(), 1u);
        std::vector<std::string> skipped;
        ASSERT_TRUE(SetHandling(car, item, &skipped));
        EXPECT_EQ(Entries(record), c.after);
        EXPECT_EQ(skipped, std::vector<std::string>{});
        EXPECT_EQ(Sim::Get<float>(record, Sim::Stored::Mass), 1500.0f);
    }
}

// A file that holds every field, one of them unreadable, is a whole definition: its advanced data
// is the vehicle's entry by entry, slots and indices included; of another count its entries are
// matched by slot and index, as any file's.
TEST(FileApply, AWholeFileWithOneUnreadableFieldSetsTheAdvancedDataAsAWholeFile) {
    const auto own = [] {
        std::vector<Entry> entries;
        for (const Sim::AdvancedDef& a : Sim::Fleet().front().handling.subs.at(0).car.advanced) {
            entries.emplace_back(a.slot, a.index, a.value);
        }
        return entries;
    }();
    ASSERT_EQ(own, (std::vector<Entry>{{0, 0, 1.1f}, {1, 3, 0.85f}, {4, 2, 1.25f}}));
    const struct {
        const char* what;
        std::vector<Sim::AdvancedDef> file;
        std::vector<Entry> after;
        std::vector<std::string> skipped;
    } cases[] = {
        {"as many as the car's", {{7, 1, 2.5f}, {8, 2, 3.5f}, {9, 3, 4.5f}}, {{7, 1, 2.5f}, {8, 2, 3.5f}, {9, 3, 4.5f}}, {}},
        {"fewer", {{1, 3, 5.5f}, {4, 2, 6.5f}}, {{0, 0, 1.1f}, {1, 3, 5.5f}, {4, 2, 6.5f}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::Test::HandlingGame game;
        const std::int32_t car = game.Vehicle("corsair");
        std::uint8_t* record = game.Record(car);
        const Sim::HandlingDef tuned = TunedCar();
        Sim::CarDef tunedCar = tuned.subs.at(0).car;
        tunedCar.advanced = c.file;
        std::string text = FileFor(tuned, tunedCar);
        const std::string mass = ValueLine("fMass", tuned.mass);
        ASSERT_NE(text.find(mass), std::string::npos);
        text.replace(text.find(mass), mass.size(), "  <fMass value=\"heavy\" />\n");
        const std::filesystem::path file = std::filesystem::current_path() / "whole.xml";
        ::Test::WriteFile(file, text);
        const VARN::CHandlingDataItem item = ReadHandlingFile(file.string());
        ASSERT_EQ(item.UnreadFields, std::vector<std::string>{"fMass"});
        const float ownMass = Sim::Get<float>(record, Sim::Stored::Mass);
        std::vector<std::string> skipped;
        ASSERT_TRUE(SetHandling(car, item, &skipped));
        EXPECT_EQ(Entries(record), c.after);
        EXPECT_EQ(skipped, c.skipped);
        EXPECT_EQ(Sim::Get<float>(record, Sim::Stored::Mass), ownMass) << "the unreadable field kept";
        EXPECT_EQ(Sim::Get<float>(record, 0x80), Sim::Get<float>(Sim::BuildHandlingRecord(game.World().Heap(), tuned), 0x80))
            << "the rest applied";
    }
}

}  // namespace
