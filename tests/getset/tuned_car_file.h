/*
 * Produces a retuned car definition and the XML text for a definition, so that a test can feed the
 * text to a reader and know which values should come out. TunedCar copies the first fleet model
 * and changes its fields. FileFor turns a definition into text by appending one element after
 * another, using small helpers for single values and vectors. The two don't call each other:
 * FileFor takes the car entry as a separate argument, so the caller must pick it out of the
 * definition's sub-records. Values are written as the definition has them, before any conversion
 * for the game's record.
 */
#pragma once
// A handling file for a definition of the simulated game, written by hand rather than by the
// editor's writer (so that a fault shared by writer and reader shows), and the parked car's
// definition retuned in every field a tuner touches.

#include <string>

#include <fmt/format.h>

#include "sim/world/handling_records.h"
#include "sim/world/world.h"

namespace GetSet {

// Shortest text that reads back as the same float, so the file holds exactly the definition.
inline std::string Num(float value) { return fmt::format("{}", value); }

// Returns a whole line, with its two-space indent and line break, so callers just append it. For
// fMass and 1387.5 it gives an element fMass whose value attribute is 1387.5. The element name
// goes in unescaped and must be a valid XML name.
inline std::string ValueLine(const char* element, float value) {
    return fmt::format("  <{} value=\"{}\" />\n", element, Num(value));
}

// Puts the three components in attributes x, y and z of one element, in contrast to the single
// value attribute of ValueLine.
inline std::string VectorLine(const char* element, const Sim::Vec3& v) {
    return fmt::format("  <{} x=\"{}\" y=\"{}\" z=\"{}\" />\n", element, Num(v.x), Num(v.y), Num(v.z));
}

// The file a modder would write for this definition: the main record and its car entry. Written
// here by hand, not by the editor's writer, so that a fault shared by writer and reader shows.
inline std::string FileFor(const Sim::HandlingDef& d, const Sim::CarDef& car) {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Item type=\"CHandlingData\">\n";
    // The name is element text and isn't escaped, so a definition passed here must not have
    // characters that XML reserves, such as an ampersand.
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
    // Written in the definition's own unit. The tuned 212 stays 212 here; the division by 3.6
    // belongs to the step that stores the item in the game's record.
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
    // The element name ends in three s, unlike the field camberStiffness. Tidying the spelling
    // would write a different element.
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
    // The flags are upper-case hexadecimal text with no 0x in front, and they stand between the
    // tags and not in a value attribute. Handling flags of 0x20100 come out as 20100, which would
    // be another number if read as decimal.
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
    // Leading zeros are dropped, so 0x00818000 is written as 818000. The list is opened on the
    // same call and is closed after the loop, which leaves an empty list when the car has no
    // entries.
    x += fmt::format("      <strAdvancedFlags>{:X}</strAdvancedFlags>\n      <AdvancedData>\n", car.advancedFlags);
    // The order of car.advanced is kept, and it matters: SetHandling matches advanced entries by
    // position, not by slot.
    for (const Sim::AdvancedDef& a : car.advanced) {
        x += fmt::format(
            "        <Item type=\"CAdvancedData\">\n          <Slot value=\"{}\" />\n          <Index value=\"{}\" />\n"
            "          <Value value=\"{}\" />\n        </Item>\n",
            a.slot, a.index, Num(a.value));
    }
    // An item of type NULL follows the car entry, so a reader of this text also has to cope with
    // an entry that has no content.
    x += "      </AdvancedData>\n    </Item>\n    <Item type=\"NULL\" />\n  </SubHandlingData>\n</Item>\n";
    return x;
}

// The parked car's own definition, retuned in every field a tuner touches (converted, derived
// and plain ones), with as many advanced entries as the car has, so that all of them apply.
inline Sim::HandlingDef TunedCar() {
    // Works on a copy, so the fleet's definition keeps its values and can still serve as the
    // untuned car.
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
    // Stored as 212 / 3.6, about 58.89, and 1.2 times that, about 70.67.
    d.initialDriveMaxFlatVel = 212.0f;
    d.brakeForce = 1.35f;
    d.brakeBiasFront = 0.62f;
    d.handBrakeForce = 0.95f;
    d.steeringLock = 42.5f;
    // Must stay different from the minimum below, since the record holds the inverse of their
    // difference: 1 / (2.85 - 2.5) is about 2.857. Equal values would give a zero divisor, for
    // which 0 is written with a warning.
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
    // The first sub-record has to be the car entry. With no sub-records at all, at() throws
    // instead of handing back a bad reference.
    Sim::CarDef& car = d.subs.at(0).car;
    car.camberFront = -1.2f;
    car.castor = 6.0f;
    car.advancedFlags = 0x00818000;
    for (std::size_t i = 0; i < car.advanced.size(); ++i) {
        // Each entry moves by a different amount: 0.5, 0.75 and 1.0 for the first three. Slot,
        // index and the number of entries stay as they were, because a different count would make
        // SetHandling skip the list.
        car.advanced[i].value += 0.5f + 0.25f * static_cast<float>(i);
    }
    return d;
}

}  // namespace GetSet
