// A handling file read with the editor's reader and applied to a vehicle stores what the
// simulated game's own code stores for the numbers written in the file.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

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

}  // namespace
