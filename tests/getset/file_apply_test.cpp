// A handling file read with the editor's reader and applied to a vehicle stores what the
// simulated game's own code stores for the numbers written in the file.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "files/handling_reader.h"
#include "handling/handling_access.h"
#include "sim/install.h"
#include "tests/getset/record_layouts.h"
#include "tests/support/test_game.h"

namespace {

using namespace GetSet;

// Shortest text that reads back as the same float, so the file holds exactly the definition.
std::string Num(float value) { return fmt::format("{}", value); }

std::string ValueLine(const char* element, float value) {
    return fmt::format("  <{} value=\"{}\" />\n", element, Num(value));
}

std::string VectorLine(const char* element, const Sim::Vec3& v) {
    return fmt::format("  <{} x=\"{}\" y=\"{}\" z=\"{}\" />\n", element, Num(v.x), Num(v.y), Num(v.z));
}

// The file a modder would write for this definition: the main record and its car entry. Written
// here by hand, not by the editor's writer, so that a fault shared by writer and reader shows.
std::string FileFor(const Sim::HandlingDef& d, const Sim::CarDef& car) {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Item type=\"CHandlingData\">\n";
    x += fmt::format("  <handlingName>{}</handlingName>\n", d.name);
    x += ValueLine("fMass", d.mass);
    x += ValueLine("fInitialDragCoeff", d.initialDragCoeff);
    x += ValueLine("fDownforceModifier", d.downforceModifier);
    x += ValueLine("fPopUpLightRotation", d.popUpLightRotation);
    x += ValueLine("fPercentSubmerged", d.percentSubmerged);
    x += VectorLine("vecCentreOfMassOffset", d.centreOfMassOffset);
    x += VectorLine("vecInertiaMultiplier", d.inertiaMultiplier);
    x += ValueLine("fDriveBiasFront", d.driveBiasFront);
    x += fmt::format("  <nInitialDriveGears value=\"{}\" />\n", d.initialDriveGears);
    x += ValueLine("fInitialDriveForce", d.initialDriveForce);
    x += ValueLine("fDriveInertia", d.driveInertia);
    x += ValueLine("fClutchChangeRateScaleUpShift", d.clutchChangeRateScaleUpShift);
    x += ValueLine("fClutchChangeRateScaleDownShift", d.clutchChangeRateScaleDownShift);
    x += ValueLine("fInitialDriveMaxFlatVel", d.initialDriveMaxFlatVel);
    x += ValueLine("fBrakeForce", d.brakeForce);
    x += ValueLine("fBrakeBiasFront", d.brakeBiasFront);
    x += ValueLine("fHandBrakeForce", d.handBrakeForce);
    x += ValueLine("fSteeringLock", d.steeringLock);
    x += ValueLine("fTractionCurveMax", d.tractionCurveMax);
    x += ValueLine("fTractionCurveMin", d.tractionCurveMin);
    x += ValueLine("fTractionCurveLateral", d.tractionCurveLateral);
    x += ValueLine("fTractionSpringDeltaMax", d.tractionSpringDeltaMax);
    x += ValueLine("fLowSpeedTractionLossMult", d.lowSpeedTractionLossMult);
    x += ValueLine("fCamberStiffnesss", d.camberStiffness);
    x += ValueLine("fTractionBiasFront", d.tractionBiasFront);
    x += ValueLine("fTractionLossMult", d.tractionLossMult);
    x += ValueLine("fSuspensionForce", d.suspensionForce);
    x += ValueLine("fSuspensionCompDamp", d.suspensionCompDamp);
    x += ValueLine("fSuspensionReboundDamp", d.suspensionReboundDamp);
    x += ValueLine("fSuspensionUpperLimit", d.suspensionUpperLimit);
    x += ValueLine("fSuspensionLowerLimit", d.suspensionLowerLimit);
    x += ValueLine("fSuspensionRaise", d.suspensionRaise);
    x += ValueLine("fSuspensionBiasFront", d.suspensionBiasFront);
    x += ValueLine("fAntiRollBarForce", d.antiRollBarForce);
    x += ValueLine("fAntiRollBarBiasFront", d.antiRollBarBiasFront);
    x += ValueLine("fRollCentreHeightFront", d.rollCentreHeightFront);
    x += ValueLine("fRollCentreHeightRear", d.rollCentreHeightRear);
    x += ValueLine("fCollisionDamageMult", d.collisionDamageMult);
    x += ValueLine("fWeaponDamageMult", d.weaponDamageMult);
    x += ValueLine("fDeformationDamageMult", d.deformationDamageMult);
    x += ValueLine("fEngineDamageMult", d.engineDamageMult);
    x += ValueLine("fPetrolTankVolume", d.petrolTankVolume);
    x += ValueLine("fOilVolume", d.oilVolume);
    x += ValueLine("fSeatOffsetDistX", d.seatOffsetDistX);
    x += ValueLine("fSeatOffsetDistY", d.seatOffsetDistY);
    x += ValueLine("fSeatOffsetDistZ", d.seatOffsetDistZ);
    x += ValueLine("fRocketBoostCapacity", d.rocketBoostCapacity);
    x += ValueLine("fBoostMaxSpeed", d.boostMaxSpeed);
    x += fmt::format("  <nMonetaryValue value=\"{}\" />\n", d.monetaryValue);
    x += fmt::format("  <strModelFlags>{:X}</strModelFlags>\n", d.modelFlags);
    x += fmt::format("  <strHandlingFlags>{:X}</strHandlingFlags>\n", d.handlingFlags);
    x += fmt::format("  <strDamageFlags>{:X}</strDamageFlags>\n", d.damageFlags);
    x += fmt::format("  <AIHandling>{}</AIHandling>\n", d.aiHandling);
    x += "  <SubHandlingData>\n    <Item type=\"CCarHandlingData\">\n";
    x += "  " + ValueLine("fBackEndPopUpCarImpulseMult", car.backEndPopUpCarImpulseMult);
    x += "  " + ValueLine("fBackEndPopUpBuildingImpulseMult", car.backEndPopUpBuildingImpulseMult);
    x += "  " + ValueLine("fBackEndPopUpMaxDeltaSpeed", car.backEndPopUpMaxDeltaSpeed);
    x += "  " + ValueLine("fToeFront", car.toeFront);
    x += "  " + ValueLine("fToeRear", car.toeRear);
    x += "  " + ValueLine("fCamberFront", car.camberFront);
    x += "  " + ValueLine("fCamberRear", car.camberRear);
    x += "  " + ValueLine("fCastor", car.castor);
    x += "  " + ValueLine("fEngineResistance", car.engineResistance);
    x += "  " + ValueLine("fMaxDriveBiasTransfer", car.maxDriveBiasTransfer);
    x += "  " + ValueLine("fJumpForceScale", car.jumpForceScale);
    x += "  " + ValueLine("fIncreasedRammingForceScale", car.increasedRammingForceScale);
    x += fmt::format("      <strAdvancedFlags>{:X}</strAdvancedFlags>\n      <AdvancedData>\n", car.advancedFlags);
    for (const Sim::AdvancedDef& a : car.advanced) {
        x += fmt::format(
            "        <Item type=\"CAdvancedData\">\n          <Slot value=\"{}\" />\n          <Index value=\"{}\" />\n"
            "          <Value value=\"{}\" />\n        </Item>\n",
            a.slot, a.index, Num(a.value));
    }
    x += "      </AdvancedData>\n    </Item>\n    <Item type=\"NULL\" />\n  </SubHandlingData>\n</Item>\n";
    return x;
}

// The parked car's own definition, retuned in every field a tuner touches (converted, derived
// and plain ones), with as many advanced entries as the car has, so that all of them apply.
Sim::HandlingDef TunedCar() {
    Sim::HandlingDef d = Sim::Fleet().front().handling;
    d.mass = 1387.5f;
    d.initialDragCoeff = 7.25f;
    d.percentSubmerged = 78.0f;
    d.centreOfMassOffset = {0.02f, -0.08f, -0.15f};
    d.inertiaMultiplier = {1.2f, 1.05f, 1.6f};
    d.driveBiasFront = 0.35f;  // all-wheel drive: both derived words differ from the plain value
    d.initialDriveGears = 7;
    d.initialDriveForce = 0.41f;
    d.clutchChangeRateScaleUpShift = 5.5f;
    d.initialDriveMaxFlatVel = 212.0f;
    d.brakeForce = 1.35f;
    d.brakeBiasFront = 0.62f;
    d.handBrakeForce = 0.95f;
    d.steeringLock = 42.5f;
    d.tractionCurveMax = 2.85f;
    d.tractionCurveMin = 2.5f;
    d.tractionCurveLateral = 19.5f;
    d.tractionBiasFront = 0.47f;
    d.suspensionForce = 2.9f;
    d.suspensionCompDamp = 1.6f;
    d.suspensionUpperLimit = 0.08f;
    d.suspensionLowerLimit = -0.09f;
    d.suspensionRaise = -0.03f;
    d.suspensionBiasFront = 0.54f;
    d.antiRollBarForce = 1.1f;
    d.antiRollBarBiasFront = 0.45f;
    d.seatOffsetDistY = -0.2f;
    d.monetaryValue = 120000;
    d.handlingFlags = 0x20100;
    Sim::CarDef& car = d.subs.at(0).car;
    car.camberFront = -1.2f;
    car.castor = 6.0f;
    car.advancedFlags = 0x00818000;
    for (std::size_t i = 0; i < car.advanced.size(); ++i) {
        car.advanced[i].value += 0.5f + 0.25f * static_cast<float>(i);
    }
    return d;
}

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

}  // namespace
