/*
 * Provides the two halves of a comparison between simulated definitions and game memory. The
 * converters each take one sub-definition and return a fresh item by value; ItemFromDef calls them
 * while it assembles a whole item. SameWords then compares two memory blocks, with a WordRule
 * saying which offsets may differ slightly or be left out, and the offset sets at the end are
 * ready to be used in such a rule. Nothing here keeps state between calls, and the definitions
 * passed in are only read.
 */
#pragma once
// The simulated game's handling definitions (file units) as the model items a handling file
// would give, and a word-by-word comparison of game-layout memory.
//
// Items and definitions are both in file units, so building an item is plain copying: nothing
// here converts, and the world's own code stays the only source of the game's stored form.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "handling/handling_item.h"
#include "sim/world/handling_records.h"

namespace GetSet {

using namespace VARN;

// Writes x, y and z only. The model's vector has a fourth member, which keeps whatever the item's
// construction gave it, so a comparison that covers it depends on that default.
inline void SetVector(CVector3& to, const Sim::Vec3& from) {
    to.x = from.x;
    to.y = from.y;
    to.z = from.z;
}

// Starts from a default item and overwrites the fields named here; one that is not named keeps its
// default without any error. The same holds for the other converters, so a field added to a
// definition has to be added to its converter as well.
inline CBikeHandlingDataItem BikeItem(const Sim::BikeDef& d) {
    CBikeHandlingDataItem b;
    b.fLeanFwdCOMMult = d.leanFwdCOMMult;
    b.fLeanFwdForceMult = d.leanFwdForceMult;
    b.fLeanBakCOMMult = d.leanBakCOMMult;
    b.fLeanBakForceMult = d.leanBakForceMult;
    b.fMaxBankAngle = d.maxBankAngle;
    b.fFullAnimAngle = d.fullAnimAngle;
    b.fDesLeanReturnFrac = d.desLeanReturnFrac;
    b.fStickLeanMult = d.stickLeanMult;
    b.fBrakingStabilityMult = d.brakingStabilityMult;
    b.fInAirSteerMult = d.inAirSteerMult;
    b.fWheelieBalancePoint = d.wheelieBalancePoint;
    b.fStoppieBalancePoint = d.stoppieBalancePoint;
    b.fWheelieSteerMult = d.wheelieSteerMult;
    b.fRearBalanceMult = d.rearBalanceMult;
    b.fFrontBalanceMult = d.frontBalanceMult;
    // The model puts Bike in the names of this field and the next three; the definition leaves it
    // out.
    b.fBikeGroundSideFrictionMult = d.groundSideFrictionMult;
    b.fBikeWheelGroundSideFrictionMult = d.wheelGroundSideFrictionMult;
    b.fBikeOnStandLeanAngle = d.onStandLeanAngle;
    b.fBikeOnStandSteerAngle = d.onStandSteerAngle;
    b.fJumpForce = d.jumpForce;
    return b;
}

// Covers the whole flying record, including the two resistance vectors, which go through SetVector
// because the types on the two sides differ.
inline CFlyingHandlingDataItem FlyingItem(const Sim::FlyingDef& d) {
    CFlyingHandlingDataItem f;
    f.fThrust = d.thrust;
    f.fThrustFallOff = d.thrustFallOff;
    f.fThrustVectoring = d.thrustVectoring;
    f.fInitialThrust = d.initialThrust;
    f.fInitialThrustFallOff = d.initialThrustFallOff;
    f.fYawMult = d.yawMult;
    f.fYawStabilise = d.yawStabilise;
    f.fSideSlipMult = d.sideSlipMult;
    f.fInitialYawMult = d.initialYawMult;
    f.fRollMult = d.rollMult;
    f.fRollStabilise = d.rollStabilise;
    f.fInitialRollMult = d.initialRollMult;
    f.fPitchMult = d.pitchMult;
    f.fPitchStabilise = d.pitchStabilise;
    f.fInitialPitchMult = d.initialPitchMult;
    f.fFormLiftMult = d.formLiftMult;
    f.fAttackLiftMult = d.attackLiftMult;
    f.fAttackDiveMult = d.attackDiveMult;
    f.fGearDownDragV = d.gearDownDragV;
    f.fGearDownLiftMult = d.gearDownLiftMult;
    f.fWindMult = d.windMult;
    f.fMoveRes = d.moveRes;
    SetVector(f.vecTurnRes, d.turnRes);
    SetVector(f.vecSpeedRes, d.speedRes);
    f.fGearDoorFrontOpen = d.gearDoorFrontOpen;
    f.fGearDoorRearOpen = d.gearDoorRearOpen;
    f.fGearDoorRearOpen2 = d.gearDoorRearOpen2;
    f.fGearDoorRearMOpen = d.gearDoorRearMOpen;
    // The model spells this and the next three fields Turublence, the definition turbulence. The
    // model's spelling has to stay as it is for the code to compile.
    f.fTurublenceMagnitudeMax = d.turbulenceMagnitudeMax;
    f.fTurublenceForceMulti = d.turbulenceForceMulti;
    f.fTurublenceRollTorqueMulti = d.turbulenceRollTorqueMulti;
    f.fTurublencePitchTorqueMulti = d.turbulencePitchTorqueMulti;
    f.fBodyDamageControlEffectMult = d.bodyDamageControlEffectMult;
    f.fInputSensitivityForDifficulty = d.inputSensitivityForDifficulty;
    f.fOnGroundYawBoostSpeedPeak = d.onGroundYawBoostSpeedPeak;
    f.fOnGroundYawBoostSpeedCap = d.onGroundYawBoostSpeedCap;
    f.fEngineOffGlideMulti = d.engineOffGlideMulti;
    f.fAfterburnerEffectRadius = d.afterburnerEffectRadius;
    f.fAfterburnerEffectDistance = d.afterburnerEffectDistance;
    f.fAfterburnerEffectForceMulti = d.afterburnerEffectForceMulti;
    f.fSubmergeLevelToPullHeliUnderwater = d.submergeLevelToPullHeliUnderwater;
    f.fExtraLiftWithRoll = d.extraLiftWithRoll;
    // Copied as a number. The file holds a name instead, such as HANDLING_TYPE_BIKE for 0, so a
    // number without a name would not survive being written and read back.
    f.handlingType = d.type;
    return f;
}

// Mostly single floats; the move and turn resistances are the only vectors and leave their fourth
// member untouched.
inline CBoatHandlingDataItem BoatItem(const Sim::BoatDef& d) {
    CBoatHandlingDataItem b;
    b.fBoxFrontMult = d.boxFrontMult;
    b.fBoxRearMult = d.boxRearMult;
    b.fBoxSideMult = d.boxSideMult;
    b.fSampleTop = d.sampleTop;
    b.fSampleBottom = d.sampleBottom;
    b.fSampleBottomTestCorrection = d.sampleBottomTestCorrection;
    b.fAquaplaneForce = d.aquaplaneForce;
    b.fAquaplanePushWaterMult = d.aquaplanePushWaterMult;
    b.fAquaplanePushWaterCap = d.aquaplanePushWaterCap;
    b.fAquaplanePushWaterApply = d.aquaplanePushWaterApply;
    b.fRudderForce = d.rudderForce;
    b.fRudderOffsetSubmerge = d.rudderOffsetSubmerge;
    b.fRudderOffsetForce = d.rudderOffsetForce;
    b.fRudderOffsetForceZMult = d.rudderOffsetForceZMult;
    b.fWaveAudioMult = d.waveAudioMult;
    SetVector(b.vecMoveResistance, d.moveResistance);
    SetVector(b.vecTurnResistance, d.turnResistance);
    b.fLook_L_R_CamHeight = d.lookLRCamHeight;
    b.fDragCoefficient = d.dragCoefficient;
    b.fKeelSphereSize = d.keelSphereSize;
    b.fPropRadius = d.propRadius;
    b.fLowLodAngOffset = d.lowLodAngOffset;
    b.fLowLodDraughtOffset = d.lowLodDraughtOffset;
    b.fImpellerOffset = d.impellerOffset;
    b.fImpellerForceMult = d.impellerForceMult;
    b.fDinghySphereBuoyConst = d.dinghySphereBuoyConst;
    b.fProwRaiseMult = d.prowRaiseMult;
    b.fDeepWaterSampleBuoyancyMult = d.deepWaterSampleBuoyancyMult;
    b.fTransmissionMultiplier = d.transmissionMultiplier;
    b.fTractionMultiplier = d.tractionMultiplier;
    return b;
}

// The component ids are copied just like the measurements, with no check that they name an
// existing component.
inline CSeaPlaneHandlingDataItem SeaPlaneItem(const Sim::SeaPlaneDef& d) {
    CSeaPlaneHandlingDataItem s;
    s.fLeftPontoonComponentId = d.leftPontoonComponentId;
    s.fRightPontoonComponentId = d.rightPontoonComponentId;
    s.fPontoonBuoyConst = d.pontoonBuoyConst;
    s.fPontoonSampleSizeFront = d.pontoonSampleSizeFront;
    s.fPontoonSampleSizeMiddle = d.pontoonSampleSizeMiddle;
    s.fPontoonSampleSizeRear = d.pontoonSampleSizeRear;
    s.fPontoonLengthFractionForSamples = d.pontoonLengthFractionForSamples;
    s.fPontoonDragCoefficient = d.pontoonDragCoefficient;
    s.fPontoonVerticalDampingCoefficientUp = d.pontoonVerticalDampingCoefficientUp;
    s.fPontoonVerticalDampingCoefficientDown = d.pontoonVerticalDampingCoefficientDown;
    s.fKeelSphereSize = d.keelSphereSize;
    return s;
}

// Turn resistance is a vector, but move resistance comes as two separate values, one shared by X
// and Y and one for Z.
inline CSubmarineHandlingDataItem SubmarineItem(const Sim::SubmarineDef& d) {
    CSubmarineHandlingDataItem s;
    SetVector(s.vTurnRes, d.turnRes);
    s.fMoveResXY = d.moveResXY;
    s.fMoveResZ = d.moveResZ;
    s.fPitchMult = d.pitchMult;
    s.fPitchAngle = d.pitchAngle;
    s.fYawMult = d.yawMult;
    s.fDiveSpeed = d.diveSpeed;
    s.fRollMult = d.rollMult;
    s.fRollStab = d.rollStab;
    return s;
}

// The attach limits stay in the unit the definition uses, like the angles in the other converters;
// converting them here would hide a mistake in the code under test.
inline CTrailerHandlingDataItem TrailerItem(const Sim::TrailerDef& d) {
    CTrailerHandlingDataItem t;
    t.fAttachLimitPitch = d.attachLimitPitch;
    t.fAttachLimitRoll = d.attachLimitRoll;
    t.fAttachLimitYaw = d.attachLimitYaw;
    t.fUprightSpringConstant = d.uprightSpringConstant;
    t.fUprightDampingConstant = d.uprightDampingConstant;
    t.fAttachedMaxDistance = d.attachedMaxDistance;
    t.fAttachedMaxPenetration = d.attachedMaxPenetration;
    t.fAttachRaiseZ = d.attachRaiseZ;
    t.fPosConstraintMassRatio = d.posConstraintMassRatio;
    return t;
}

// The only sub-item with a list of its own: besides the plain fields it carries any number of
// advanced entries, and none at all gives an empty vector.
inline CCarHandlingDataItem CarItem(const Sim::CarDef& d) {
    CCarHandlingDataItem c;
    c.fBackEndPopUpCarImpulseMult = d.backEndPopUpCarImpulseMult;
    c.fBackEndPopUpBuildingImpulseMult = d.backEndPopUpBuildingImpulseMult;
    c.fBackEndPopUpMaxDeltaSpeed = d.backEndPopUpMaxDeltaSpeed;
    c.fToeFront = d.toeFront;
    c.fToeRear = d.toeRear;
    c.fCamberFront = d.camberFront;
    c.fCamberRear = d.camberRear;
    c.fCastor = d.castor;
    c.fEngineResistance = d.engineResistance;
    c.fMaxDriveBiasTransfer = d.maxDriveBiasTransfer;
    c.fJumpForceScale = d.jumpForceScale;
    c.fIncreasedRammingForceScale = d.increasedRammingForceScale;
    c.strAdvancedFlags = d.advancedFlags;
    // Keeps the definition's order and any duplicates. Only Slot, Index and Value are set; the
    // entry's other members keep their defaults.
    for (const Sim::AdvancedDef& a : d.advanced) {
        CAdvancedData entry;
        entry.Slot = a.slot;
        entry.Index = a.index;
        entry.Value = a.value;
        c.AdvancedDataItems.push_back(entry);
    }
    return c;
}

// Each damping has a normal and a minimum vector, so the four calls below differ only by a Min
// suffix and are easy to swap by accident.
inline CSpecialFlightHandlingDataItem SpecialFlightItem(const Sim::SpecialFlightDef& d) {
    CSpecialFlightHandlingDataItem s;
    SetVector(s.vecAngularDamping, d.angularDamping);
    SetVector(s.vecAngularDampingMin, d.angularDampingMin);
    SetVector(s.vecLinearDamping, d.linearDamping);
    SetVector(s.vecLinearDampingMin, d.linearDampingMin);
    s.fLiftCoefficient = d.liftCoefficient;
    s.fCriticalLiftAngle = d.criticalLiftAngle;
    s.fInitialLiftAngle = d.initialLiftAngle;
    s.fMaxLiftAngle = d.maxLiftAngle;
    s.fDragCoefficient = d.dragCoefficient;
    s.fBrakingDrag = d.brakingDrag;
    s.fMaxLiftVelocity = d.maxLiftVelocity;
    s.fMinLiftVelocity = d.minLiftVelocity;
    s.fRollTorqueScale = d.rollTorqueScale;
    s.fMaxTorqueVelocity = d.maxTorqueVelocity;
    s.fMinTorqueVelocity = d.minTorqueVelocity;
    s.fYawTorqueScale = d.yawTorqueScale;
    s.fSelfLevelingPitchTorqueScale = d.selfLevelingPitchTorqueScale;
    // Spelled Inital on both sides, so a search for the usual spelling misses it.
    s.fInitalOverheadAssist = d.initalOverheadAssist;
    s.fMaxPitchTorque = d.maxPitchTorque;
    s.fMaxSteeringRollTorque = d.maxSteeringRollTorque;
    s.fPitchTorqueScale = d.pitchTorqueScale;
    s.fSteeringTorqueScale = d.steeringTorqueScale;
    s.fMaxThrust = d.maxThrust;
    s.fTransitionDuration = d.transitionDuration;
    s.fHoverVelocityScale = d.hoverVelocityScale;
    s.fStabilityAssist = d.stabilityAssist;
    s.fMinSpeedForThrustFalloff = d.minSpeedForThrustFalloff;
    s.fBrakingThrustScale = d.brakingThrustScale;
    s.mode = d.mode;
    s.strFlags = d.flags;
    return s;
}

// The item a handling file with this definition would give. The AI class is hashed with the
// game's own hash, as the world stores it.
CHandlingDataItem ItemFromDef(const Sim::HandlingDef& d);

// ---- Word comparison --------------------------------------------------------------------------

// How many representable floats lie between a and b; huge for values of opposite sign.
inline std::int64_t UlpDistance(float a, float b) {
    // Turns the bits into an integer that grows with the float. Positive floats already do;
    // negative ones run backwards, so they are mirrored: -1.0f is 0xBF800000 and becomes
    // -0x3F800000. Both zeros map to 0. The result has 64 bits because the distance between two
    // large floats of opposite sign does not fit in 32.
    auto ordered = [](float f) {
        std::int32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        return bits < 0 ? static_cast<std::int64_t>(INT32_MIN) - bits : static_cast<std::int64_t>(bits);
    };
    // For 1.0f and the next float up this is 0x3F800001 - 0x3F800000 = 1. NaN and infinity get a
    // number too, though a meaningless one, so callers must rule them out first.
    return std::llabs(ordered(a) - ordered(b));
}

// Float rounding allowed where the two sides convert with different but equally valid constants
// (the game's float pi against a double one, a division against a multiplication).
inline constexpr std::int64_t kConversionUlps = 2;

// Both sets hold byte offsets from the start of the block. SameWords steps by four, so an offset
// that is not a multiple of four never takes effect. An offset in both sets is skipped. An empty
// rule, the default, means every word must match bit for bit.
struct WordRule {
    std::set<std::size_t> converted;  // offsets where the ulp allowance applies
    std::set<std::size_t> skipped;    // offsets not compared at all
};

// Compares two blocks of game-layout memory four bytes at a time: bitwise, except within
// kConversionUlps at the converted offsets. Reports every differing offset.
inline ::testing::AssertionResult SameWords(const void* actual, const void* expected, std::size_t size,
                                            const WordRule& rule = {}) {
    std::string differences;
    // Only whole words are compared: with a size of 10 the words at 0 and 4 are checked and the
    // last two bytes are not. A size below four compares nothing and succeeds.
    for (std::size_t offset = 0; offset + 4 <= size; offset += 4) {
        if (rule.skipped.count(offset) != 0) {
            continue;
        }
        std::uint32_t a, e;
        // Copying the bytes out works for any alignment and avoids reading the records through a
        // pointer of the wrong type.
        std::memcpy(&a, static_cast<const std::uint8_t*>(actual) + offset, 4);
        std::memcpy(&e, static_cast<const std::uint8_t*>(expected) + offset, 4);
        // Comparing bits first lets integers, flags and identical NaNs pass without being treated
        // as floats. It also means 0.0 and -0.0 count as different, unless the offset is a
        // converted one.
        if (a == e) {
            continue;
        }
        float fa, fe;
        std::memcpy(&fa, &a, 4);
        std::memcpy(&fe, &e, 4);
        // The finite checks are needed because the largest float, 0x7F7FFFFF, is just one step
        // below infinity, 0x7F800000, and would otherwise pass for it.
        if (rule.converted.count(offset) != 0 && std::isfinite(fa) && std::isfinite(fe) &&
            UlpDistance(fa, fe) <= kConversionUlps) {
            continue;
        }
        // Room enough for the longest line: two eight-digit words, two short floats and the
        // offset. The float reading means something only where the word really is a float; for
        // integers and flags go by the hex digits.
        char line[96];
        std::snprintf(line, sizeof line, "\n  0x%03zX: %08X (%g), expected %08X (%g)", offset, a,
                      static_cast<double>(fa), e, static_cast<double>(fe));
        differences += line;
    }
    // Differences are gathered over the whole block before deciding, so one failing run shows all
    // the wrong offsets and not just the first.
    if (differences.empty()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "words differ:" << differences;
}

// Offsets of the main record whose values are converted or derived.
inline const std::set<std::size_t> kMainConverted = {0x10, 0x40, 0x44, 0x48, 0x4C, 0x64, 0x68, 0x74, 0x78,
                                                     0x80, 0x84, 0x8C, 0x94, 0x98, 0x9C, 0xA4, 0xB0, 0xB4,
                                                     0xC0, 0xC4, 0xD4, 0xD8, 0xE0, 0xE4};
// Counted from the start of the bike record, not the main one. Listing an offset only loosens its
// check to kConversionUlps; a word that is not listed must match exactly.
inline const std::set<std::size_t> kBikeConverted = {0x18, 0x1C, 0x34, 0x38, 0x50};
// Four neighbouring words of the flying record, again counted from that record's own start. If the
// layout moves, these offsets have to move with it, or the allowance lands on the wrong fields.
inline const std::set<std::size_t> kFlyingConverted = {0x80, 0x84, 0x88, 0x8C};

}  // namespace GetSet
