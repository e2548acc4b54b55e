#pragma once
// The file fields of every handling record, in file order, as one list per record that the
// reader, the writer and the command-line tool all walk. Keeping a single list is what keeps
// the three in step: a field added here is read, written and shown.
//
// A visitor provides one member per field form:
//   Float(name, float&, required)            decimal number in attribute "value"
//   Vector(name, CVector3&, required)        attributes "x", "y", "z"
//   Int(name, int32_t&, required)            signed decimal in attribute "value"
//   Gears(name, uint8_t&, required)          unsigned decimal in "value", low eight bits kept
//   Flags(name, uint32_t&, required)         hexadecimal text content
//   ClassName(name, uint32_t&, required)     AI class name text, kept as its hash
//   TypeName(name, int32_t&)                 handling type name text, kept as its number
// Record is the mirror type, const or not, so the same list serves reading and writing.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "handling/handling_data.h"
#include "handling/handling_item.h"

namespace HandlingFields {

inline constexpr bool kRequired = true;
inline constexpr bool kOptional = false;

template <class T, class Base>
concept RecordOf = std::is_same_v<std::remove_const_t<T>, Base> || std::is_base_of_v<Base, std::remove_const_t<T>>;

// The main record's fields after handlingName; SubHandlingData is walked separately.
template <class Record, class Visitor>
    requires RecordOf<Record, VARN::CHandlingData>
void VisitMain(Record& r, Visitor& v) {
    v.Float("fMass", r.fMass, kRequired);
    v.Float("fInitialDragCoeff", r.fInitialDragCoeff, kRequired);
    v.Float("fDownforceModifier", r.fDownforceModifier, kOptional);
    v.Float("fPopUpLightRotation", r.fPopUpLightRotation, kOptional);
    v.Float("fPercentSubmerged", r.fPercentSubmerged, kRequired);
    v.Vector("vecCentreOfMassOffset", r.vecCentreOfMassOffset, kRequired);
    v.Vector("vecInertiaMultiplier", r.vecInertiaMultiplier, kRequired);
    v.Float("fDriveBiasFront", r.fDriveBiasFront, kRequired);
    v.Gears("nInitialDriveGears", r.nInitialDriveGears, kRequired);
    v.Float("fInitialDriveForce", r.fInitialDriveForce, kRequired);
    v.Float("fDriveInertia", r.fDriveInertia, kRequired);
    v.Float("fClutchChangeRateScaleUpShift", r.fClutchChangeRateScaleUpShift, kRequired);
    v.Float("fClutchChangeRateScaleDownShift", r.fClutchChangeRateScaleDownShift, kRequired);
    v.Float("fInitialDriveMaxFlatVel", r.fInitialDriveMaxFlatVel, kRequired);
    v.Float("fBrakeForce", r.fBrakeForce, kRequired);
    v.Float("fBrakeBiasFront", r.fBrakeBiasFront, kRequired);
    v.Float("fHandBrakeForce", r.fHandBrakeForce, kRequired);
    v.Float("fSteeringLock", r.fSteeringLock, kRequired);
    v.Float("fTractionCurveMax", r.fTractionCurveMax, kRequired);
    v.Float("fTractionCurveMin", r.fTractionCurveMin, kRequired);
    v.Float("fTractionCurveLateral", r.fTractionCurveLateral, kRequired);
    v.Float("fTractionSpringDeltaMax", r.fTractionSpringDeltaMax, kRequired);
    v.Float("fLowSpeedTractionLossMult", r.fLowSpeedTractionLossMult, kRequired);
    v.Float("fCamberStiffnesss", r.fCamberStiffnesss, kRequired);
    v.Float("fTractionBiasFront", r.fTractionBiasFront, kRequired);
    v.Float("fTractionLossMult", r.fTractionLossMult, kRequired);
    v.Float("fSuspensionForce", r.fSuspensionForce, kRequired);
    v.Float("fSuspensionCompDamp", r.fSuspensionCompDamp, kRequired);
    v.Float("fSuspensionReboundDamp", r.fSuspensionReboundDamp, kRequired);
    v.Float("fSuspensionUpperLimit", r.fSuspensionUpperLimit, kRequired);
    v.Float("fSuspensionLowerLimit", r.fSuspensionLowerLimit, kRequired);
    v.Float("fSuspensionRaise", r.fSuspensionRaise, kRequired);
    v.Float("fSuspensionBiasFront", r.fSuspensionBiasFront, kRequired);
    v.Float("fAntiRollBarForce", r.fAntiRollBarForce, kRequired);
    v.Float("fAntiRollBarBiasFront", r.fAntiRollBarBiasFront, kRequired);
    v.Float("fRollCentreHeightFront", r.fRollCentreHeightFront, kRequired);
    v.Float("fRollCentreHeightRear", r.fRollCentreHeightRear, kRequired);
    v.Float("fCollisionDamageMult", r.fCollisionDamageMult, kRequired);
    v.Float("fWeaponDamageMult", r.fWeaponDamageMult, kRequired);
    v.Float("fDeformationDamageMult", r.fDeformationDamageMult, kRequired);
    v.Float("fEngineDamageMult", r.fEngineDamageMult, kRequired);
    v.Float("fPetrolTankVolume", r.fPetrolTankVolume, kRequired);
    v.Float("fOilVolume", r.fOilVolume, kRequired);
    v.Float("fSeatOffsetDistX", r.fSeatOffsetDistX, kRequired);
    v.Float("fSeatOffsetDistY", r.fSeatOffsetDistY, kRequired);
    v.Float("fSeatOffsetDistZ", r.fSeatOffsetDistZ, kRequired);
    v.Int("nMonetaryValue", r.nMonetaryValue, kRequired);
    v.Float("fRocketBoostCapacity", r.fRocketBoostCapacity, kOptional);
    v.Float("fBoostMaxSpeed", r.fBoostMaxSpeed, kOptional);
    v.Flags("strModelFlags", r.strModelFlags, kRequired);
    v.Flags("strHandlingFlags", r.strHandlingFlags, kRequired);
    v.Flags("strDamageFlags", r.strDamageFlags, kRequired);
    v.ClassName("AIHandling", r.AIHandling, kRequired);
}

template <class Record, class Visitor>
    requires RecordOf<Record, VARN::CBikeHandlingData>
void VisitSub(Record& r, Visitor& v) {
    v.Float("fLeanFwdCOMMult", r.fLeanFwdCOMMult, kOptional);
    v.Float("fLeanFwdForceMult", r.fLeanFwdForceMult, kOptional);
    v.Float("fLeanBakCOMMult", r.fLeanBakCOMMult, kOptional);
    v.Float("fLeanBakForceMult", r.fLeanBakForceMult, kOptional);
    v.Float("fMaxBankAngle", r.fMaxBankAngle, kOptional);
    v.Float("fFullAnimAngle", r.fFullAnimAngle, kOptional);
    v.Float("fDesLeanReturnFrac", r.fDesLeanReturnFrac, kOptional);
    v.Float("fStickLeanMult", r.fStickLeanMult, kOptional);
    v.Float("fBrakingStabilityMult", r.fBrakingStabilityMult, kOptional);
    v.Float("fInAirSteerMult", r.fInAirSteerMult, kOptional);
    v.Float("fWheelieBalancePoint", r.fWheelieBalancePoint, kOptional);
    v.Float("fStoppieBalancePoint", r.fStoppieBalancePoint, kOptional);
    v.Float("fWheelieSteerMult", r.fWheelieSteerMult, kOptional);
    v.Float("fRearBalanceMult", r.fRearBalanceMult, kOptional);
    v.Float("fFrontBalanceMult", r.fFrontBalanceMult, kOptional);
    v.Float("fBikeGroundSideFrictionMult", r.fBikeGroundSideFrictionMult, kOptional);
    v.Float("fBikeWheelGroundSideFrictionMult", r.fBikeWheelGroundSideFrictionMult, kOptional);
    v.Float("fBikeOnStandLeanAngle", r.fBikeOnStandLeanAngle, kOptional);
    v.Float("fBikeOnStandSteerAngle", r.fBikeOnStandSteerAngle, kOptional);
    v.Float("fJumpForce", r.fJumpForce, kOptional);
}

template <class Record, class Visitor>
    requires RecordOf<Record, VARN::CFlyingHandlingData>
void VisitSub(Record& r, Visitor& v) {
    v.Float("fThrust", r.fThrust, kOptional);
    v.Float("fThrustFallOff", r.fThrustFallOff, kOptional);
    v.Float("fThrustVectoring", r.fThrustVectoring, kOptional);
    v.Float("fInitialThrust", r.fInitialThrust, kOptional);
    v.Float("fInitialThrustFallOff", r.fInitialThrustFallOff, kOptional);
    v.Float("fYawMult", r.fYawMult, kOptional);
    v.Float("fYawStabilise", r.fYawStabilise, kOptional);
    v.Float("fSideSlipMult", r.fSideSlipMult, kOptional);
    v.Float("fInitialYawMult", r.fInitialYawMult, kOptional);
    v.Float("fRollMult", r.fRollMult, kOptional);
    v.Float("fRollStabilise", r.fRollStabilise, kOptional);
    v.Float("fInitialRollMult", r.fInitialRollMult, kOptional);
    v.Float("fPitchMult", r.fPitchMult, kOptional);
    v.Float("fPitchStabilise", r.fPitchStabilise, kOptional);
    v.Float("fInitialPitchMult", r.fInitialPitchMult, kOptional);
    v.Float("fFormLiftMult", r.fFormLiftMult, kOptional);
    v.Float("fAttackLiftMult", r.fAttackLiftMult, kOptional);
    v.Float("fAttackDiveMult", r.fAttackDiveMult, kOptional);
    v.Float("fGearDownDragV", r.fGearDownDragV, kOptional);
    v.Float("fGearDownLiftMult", r.fGearDownLiftMult, kOptional);
    v.Float("fWindMult", r.fWindMult, kOptional);
    v.Float("fMoveRes", r.fMoveRes, kOptional);
    v.Vector("vecTurnRes", r.vecTurnRes, kOptional);
    v.Vector("vecSpeedRes", r.vecSpeedRes, kOptional);
    v.Float("fGearDoorFrontOpen", r.fGearDoorFrontOpen, kOptional);
    v.Float("fGearDoorRearOpen", r.fGearDoorRearOpen, kOptional);
    v.Float("fGearDoorRearOpen2", r.fGearDoorRearOpen2, kOptional);
    v.Float("fGearDoorRearMOpen", r.fGearDoorRearMOpen, kOptional);
    v.Float("fTurublenceMagnitudeMax", r.fTurublenceMagnitudeMax, kOptional);
    v.Float("fTurublenceForceMulti", r.fTurublenceForceMulti, kOptional);
    v.Float("fTurublenceRollTorqueMulti", r.fTurublenceRollTorqueMulti, kOptional);
    v.Float("fTurublencePitchTorqueMulti", r.fTurublencePitchTorqueMulti, kOptional);
    v.Float("fBodyDamageControlEffectMult", r.fBodyDamageControlEffectMult, kOptional);
    v.Float("fInputSensitivityForDifficulty", r.fInputSensitivityForDifficulty, kOptional);
    v.Float("fOnGroundYawBoostSpeedPeak", r.fOnGroundYawBoostSpeedPeak, kOptional);
    v.Float("fOnGroundYawBoostSpeedCap", r.fOnGroundYawBoostSpeedCap, kOptional);
    v.Float("fEngineOffGlideMulti", r.fEngineOffGlideMulti, kOptional);
    v.Float("fAfterburnerEffectRadius", r.fAfterburnerEffectRadius, kOptional);
    v.Float("fAfterburnerEffectDistance", r.fAfterburnerEffectDistance, kOptional);
    v.Float("fAfterburnerEffectForceMulti", r.fAfterburnerEffectForceMulti, kOptional);
    v.Float("fSubmergeLevelToPullHeliUnderwater", r.fSubmergeLevelToPullHeliUnderwater, kOptional);
    v.Float("fExtraLiftWithRoll", r.fExtraLiftWithRoll, kOptional);
    v.TypeName("handlingType", r.handlingType);
}

template <class Record, class Visitor>
    requires RecordOf<Record, VARN::CSpecialFlightHandlingData>
void VisitSub(Record& r, Visitor& v) {
    v.Vector("vecAngularDamping", r.vecAngularDamping, kOptional);
    v.Vector("vecAngularDampingMin", r.vecAngularDampingMin, kOptional);
    v.Vector("vecLinearDamping", r.vecLinearDamping, kOptional);
    v.Vector("vecLinearDampingMin", r.vecLinearDampingMin, kOptional);
    v.Float("fLiftCoefficient", r.fLiftCoefficient, kOptional);
    v.Float("fCriticalLiftAngle", r.fCriticalLiftAngle, kOptional);
    v.Float("fInitialLiftAngle", r.fInitialLiftAngle, kOptional);
    v.Float("fMaxLiftAngle", r.fMaxLiftAngle, kOptional);
    v.Float("fDragCoefficient", r.fDragCoefficient, kOptional);
    v.Float("fBrakingDrag", r.fBrakingDrag, kOptional);
    v.Float("fMaxLiftVelocity", r.fMaxLiftVelocity, kOptional);
    v.Float("fMinLiftVelocity", r.fMinLiftVelocity, kOptional);
    v.Float("fRollTorqueScale", r.fRollTorqueScale, kOptional);
    v.Float("fMaxTorqueVelocity", r.fMaxTorqueVelocity, kOptional);
    v.Float("fMinTorqueVelocity", r.fMinTorqueVelocity, kOptional);
    v.Float("fYawTorqueScale", r.fYawTorqueScale, kOptional);
    v.Float("fSelfLevelingPitchTorqueScale", r.fSelfLevelingPitchTorqueScale, kOptional);
    v.Float("fInitalOverheadAssist", r.fInitalOverheadAssist, kOptional);
    v.Float("fMaxPitchTorque", r.fMaxPitchTorque, kOptional);
    v.Float("fMaxSteeringRollTorque", r.fMaxSteeringRollTorque, kOptional);
    v.Float("fPitchTorqueScale", r.fPitchTorqueScale, kOptional);
    v.Float("fSteeringTorqueScale", r.fSteeringTorqueScale, kOptional);
    v.Float("fMaxThrust", r.fMaxThrust, kOptional);
    v.Float("fTransitionDuration", r.fTransitionDuration, kOptional);
    v.Float("fHoverVelocityScale", r.fHoverVelocityScale, kOptional);
    v.Float("fStabilityAssist", r.fStabilityAssist, kOptional);
    v.Float("fMinSpeedForThrustFalloff", r.fMinSpeedForThrustFalloff, kOptional);
    v.Float("fBrakingThrustScale", r.fBrakingThrustScale, kOptional);
    v.Int("mode", r.mode, kOptional);
    v.Flags("strFlags", r.strFlags, kOptional);
}

template <class Record, class Visitor>
    requires RecordOf<Record, VARN::CBoatHandlingData>
void VisitSub(Record& r, Visitor& v) {
    v.Float("fBoxFrontMult", r.fBoxFrontMult, kOptional);
    v.Float("fBoxRearMult", r.fBoxRearMult, kOptional);
    v.Float("fBoxSideMult", r.fBoxSideMult, kOptional);
    v.Float("fSampleTop", r.fSampleTop, kOptional);
    v.Float("fSampleBottom", r.fSampleBottom, kOptional);
    v.Float("fSampleBottomTestCorrection", r.fSampleBottomTestCorrection, kOptional);
    v.Float("fAquaplaneForce", r.fAquaplaneForce, kOptional);
    v.Float("fAquaplanePushWaterMult", r.fAquaplanePushWaterMult, kOptional);
    v.Float("fAquaplanePushWaterCap", r.fAquaplanePushWaterCap, kOptional);
    v.Float("fAquaplanePushWaterApply", r.fAquaplanePushWaterApply, kOptional);
    v.Float("fRudderForce", r.fRudderForce, kOptional);
    v.Float("fRudderOffsetSubmerge", r.fRudderOffsetSubmerge, kOptional);
    v.Float("fRudderOffsetForce", r.fRudderOffsetForce, kOptional);
    v.Float("fRudderOffsetForceZMult", r.fRudderOffsetForceZMult, kOptional);
    v.Float("fWaveAudioMult", r.fWaveAudioMult, kOptional);
    v.Vector("vecMoveResistance", r.vecMoveResistance, kOptional);
    v.Vector("vecTurnResistance", r.vecTurnResistance, kOptional);
    v.Float("fLook_L_R_CamHeight", r.fLook_L_R_CamHeight, kOptional);
    v.Float("fDragCoefficient", r.fDragCoefficient, kOptional);
    v.Float("fKeelSphereSize", r.fKeelSphereSize, kOptional);
    v.Float("fPropRadius", r.fPropRadius, kOptional);
    v.Float("fLowLodAngOffset", r.fLowLodAngOffset, kOptional);
    v.Float("fLowLodDraughtOffset", r.fLowLodDraughtOffset, kOptional);
    v.Float("fImpellerOffset", r.fImpellerOffset, kOptional);
    v.Float("fImpellerForceMult", r.fImpellerForceMult, kOptional);
    v.Float("fDinghySphereBuoyConst", r.fDinghySphereBuoyConst, kOptional);
    v.Float("fProwRaiseMult", r.fProwRaiseMult, kOptional);
    v.Float("fDeepWaterSampleBuoyancyMult", r.fDeepWaterSampleBuoyancyMult, kOptional);
    v.Float("fTransmissionMultiplier", r.fTransmissionMultiplier, kOptional);
    v.Float("fTractionMultiplier", r.fTractionMultiplier, kOptional);
}

template <class Record, class Visitor>
    requires RecordOf<Record, VARN::CSeaPlaneHandlingData>
void VisitSub(Record& r, Visitor& v) {
    v.Int("fLeftPontoonComponentId", r.fLeftPontoonComponentId, kOptional);
    v.Int("fRightPontoonComponentId", r.fRightPontoonComponentId, kOptional);
    v.Float("fPontoonBuoyConst", r.fPontoonBuoyConst, kOptional);
    v.Float("fPontoonSampleSizeFront", r.fPontoonSampleSizeFront, kOptional);
    v.Float("fPontoonSampleSizeMiddle", r.fPontoonSampleSizeMiddle, kOptional);
    v.Float("fPontoonSampleSizeRear", r.fPontoonSampleSizeRear, kOptional);
    v.Float("fPontoonLengthFractionForSamples", r.fPontoonLengthFractionForSamples, kOptional);
    v.Float("fPontoonDragCoefficient", r.fPontoonDragCoefficient, kOptional);
    v.Float("fPontoonVerticalDampingCoefficientUp", r.fPontoonVerticalDampingCoefficientUp, kOptional);
    v.Float("fPontoonVerticalDampingCoefficientDown", r.fPontoonVerticalDampingCoefficientDown, kOptional);
    v.Float("fKeelSphereSize", r.fKeelSphereSize, kOptional);
}

template <class Record, class Visitor>
    requires RecordOf<Record, VARN::CSubmarineHandlingData>
void VisitSub(Record& r, Visitor& v) {
    v.Vector("vTurnRes", r.vTurnRes, kOptional);
    v.Float("fMoveResXY", r.fMoveResXY, kOptional);
    v.Float("fMoveResZ", r.fMoveResZ, kOptional);
    v.Float("fPitchMult", r.fPitchMult, kOptional);
    v.Float("fPitchAngle", r.fPitchAngle, kOptional);
    v.Float("fYawMult", r.fYawMult, kOptional);
    v.Float("fDiveSpeed", r.fDiveSpeed, kOptional);
    v.Float("fRollMult", r.fRollMult, kOptional);
    v.Float("fRollStab", r.fRollStab, kOptional);
}

template <class Record, class Visitor>
    requires RecordOf<Record, VARN::CTrailerHandlingData>
void VisitSub(Record& r, Visitor& v) {
    v.Float("fAttachLimitPitch", r.fAttachLimitPitch, kOptional);
    v.Float("fAttachLimitRoll", r.fAttachLimitRoll, kOptional);
    v.Float("fAttachLimitYaw", r.fAttachLimitYaw, kOptional);
    v.Float("fUprightSpringConstant", r.fUprightSpringConstant, kOptional);
    v.Float("fUprightDampingConstant", r.fUprightDampingConstant, kOptional);
    v.Float("fAttachedMaxDistance", r.fAttachedMaxDistance, kOptional);
    v.Float("fAttachedMaxPenetration", r.fAttachedMaxPenetration, kOptional);
    v.Float("fAttachRaiseZ", r.fAttachRaiseZ, kOptional);
    v.Float("fPosConstraintMassRatio", r.fPosConstraintMassRatio, kOptional);
}

// The car record's fields up to strAdvancedFlags; its AdvancedData list follows them.
template <class Record, class Visitor>
    requires RecordOf<Record, VARN::CCarHandlingData>
void VisitSub(Record& r, Visitor& v) {
    v.Float("fBackEndPopUpCarImpulseMult", r.fBackEndPopUpCarImpulseMult, kOptional);
    v.Float("fBackEndPopUpBuildingImpulseMult", r.fBackEndPopUpBuildingImpulseMult, kOptional);
    v.Float("fBackEndPopUpMaxDeltaSpeed", r.fBackEndPopUpMaxDeltaSpeed, kOptional);
    v.Float("fToeFront", r.fToeFront, kOptional);
    v.Float("fToeRear", r.fToeRear, kOptional);
    v.Float("fCamberFront", r.fCamberFront, kOptional);
    v.Float("fCamberRear", r.fCamberRear, kOptional);
    v.Float("fCastor", r.fCastor, kOptional);
    v.Float("fEngineResistance", r.fEngineResistance, kOptional);
    v.Float("fMaxDriveBiasTransfer", r.fMaxDriveBiasTransfer, kOptional);
    v.Float("fJumpForceScale", r.fJumpForceScale, kOptional);
    v.Float("fIncreasedRammingForceScale", r.fIncreasedRammingForceScale, kOptional);
    v.Flags("strAdvancedFlags", r.strAdvancedFlags, kOptional);
}

// One advanced-data entry: all three children are required.
template <class Record, class Visitor>
    requires RecordOf<Record, VARN::CAdvancedData>
void VisitAdvanced(Record& r, Visitor& v) {
    v.Int("Slot", r.Slot, kRequired);
    v.Int("Index", r.Index, kRequired);
    v.Float("Value", r.Value, kRequired);
}

// Calls f(className, vector) for the item's eight sub-item vectors, in the item's order, which
// is also the order the writer puts them in.
template <class Item, class F>
    requires RecordOf<Item, VARN::CHandlingDataItem>
void ForEachSubKind(Item& item, F&& f) {
    f("CBikeHandlingData", item.BikeItems);
    f("CFlyingHandlingData", item.FlyingItems);
    f("CSpecialFlightHandlingData", item.SpecialFlightItems);
    f("CBoatHandlingData", item.BoatItems);
    f("CSeaPlaneHandlingData", item.SeaPlaneItems);
    f("CSubmarineHandlingData", item.SubmarineItems);
    f("CTrailerHandlingData", item.TrailerItems);
    f("CCarHandlingData", item.CarItems);
}

// ---- Fields one by one ----------------------------------------------------------------------

// Hands f(index, name, address, size) every field a list visits, in its order: the field's place
// in the list (its bit in the items' Absent words) and its bytes in the record (x, y and z of a
// vector). An item's field sits where the game's record keeps the field's stored form.
template <class F>
class FieldWalker {
public:
    explicit FieldWalker(F& f) : f_(f) {}
    template <class T> void Float(const char* name, T& value, bool) { Call(name, &value, sizeof(float)); }
    template <class T> void Vector(const char* name, T& value, bool) { Call(name, &value, 3 * sizeof(float)); }
    template <class T> void Int(const char* name, T& value, bool) { Call(name, &value, sizeof(std::int32_t)); }
    template <class T> void Gears(const char* name, T& value, bool) { Call(name, &value, 1); }
    template <class T> void Flags(const char* name, T& value, bool) { Call(name, &value, sizeof(std::uint32_t)); }
    template <class T> void ClassName(const char* name, T& value, bool) { Call(name, &value, sizeof(std::uint32_t)); }
    template <class T> void TypeName(const char* name, T& value) { Call(name, &value, sizeof(std::int32_t)); }

private:
    template <class T>
    void Call(const char* name, T* address, std::size_t size) {
        f_(index_++, name, address, size);
    }
    F& f_;
    std::size_t index_ = 0;
};

template <class Record, class F>
void ForEachMainField(Record& r, F&& f) {
    FieldWalker<std::remove_reference_t<F>> walker(f);
    VisitMain(r, walker);
}

template <class Record, class F>
void ForEachSubField(Record& r, F&& f) {
    FieldWalker<std::remove_reference_t<F>> walker(f);
    VisitSub(r, walker);
}

// How many fields the list of `Record` visits.
template <class Record>
std::size_t FieldCount() {
    Record record{};
    std::size_t count = 0;
    const auto tally = [&](std::size_t, const char*, auto*, std::size_t) { ++count; };
    if constexpr (std::is_base_of_v<VARN::CHandlingData, Record>) {
        ForEachMainField(record, tally);
    } else {
        ForEachSubField(record, tally);
    }
    return count;
}

// Whether the item holds every field its records have: a definition read from a complete file
// or taken from a vehicle.
inline bool SetsEveryField(const VARN::CHandlingDataItem& item) {
    bool every = item.Absent == 0;
    ForEachSubKind(item, [&](std::string_view, const auto& items) {
        for (const auto& sub : items) {
            every = every && sub.Absent == 0;
        }
    });
    return every;
}

// Whether the item holds the main field `name` (every item holds one of a name it has not).
inline bool HoldsMainField(const VARN::CHandlingDataItem& item, std::string_view name) {
    bool held = true;
    ForEachMainField(static_cast<const VARN::CHandlingData&>(item), [&](std::size_t index, const char* field, const auto*,
                                                                       std::size_t) {
        if (name == field) {
            held = (item.Absent >> index & 1) == 0;
        }
    });
    return held;
}

// Whether a flying record of a file names no handlingType: it then stands for the vehicle's first
// flying record, whose type stays.
inline bool HoldsNoType(const VARN::CFlyingHandlingDataItem& flying) {
    bool none = false;
    ForEachSubField(flying, [&](std::size_t index, const char* name, const auto*, std::size_t) {
        if (std::string_view(name) == "handlingType") {
            none = (flying.Absent >> index & 1) != 0;
        }
    });
    return none;
}

// Whether two sub-items of a kind stand for the same record of a vehicle, which has one of each
// kind; flying records, one of each type (a VTOL plane has a flying and a vertical-flying one).
template <class Sub>
bool SameRecord(const Sub&, const Sub&) {
    return true;
}
inline bool SameRecord(const VARN::CFlyingHandlingDataItem& a, const VARN::CFlyingHandlingDataItem& b) {
    const bool aTyped = !HoldsNoType(a);
    const bool bTyped = !HoldsNoType(b);
    return aTyped == bTyped && (!aTyped || a.handlingType == b.handlingType);
}

// Whether items[i] stands for a record an earlier sub-item already stands for: applying takes the
// first, so it sets nothing.
template <class Sub>
bool RepeatsEarlier(const std::vector<Sub>& items, std::size_t i) {
    for (std::size_t j = 0; j < i; ++j) {
        if (SameRecord(items[j], items[i])) {
            return true;
        }
    }
    return false;
}

// The fields an item sets and those its records have: the main record's, each sub-item's and
// three per advanced-data entry held. A sub-item that repeats an earlier one's record counts for
// neither.
struct FieldTally {
    std::size_t set = 0;
    std::size_t total = 0;
};
inline FieldTally TallyFields(const VARN::CHandlingDataItem& item) {
    FieldTally tally;
    tally.total = FieldCount<VARN::CHandlingData>();
    tally.set = tally.total - static_cast<std::size_t>(std::popcount(item.Absent));
    // A main field there but unreadable is named, not set; the names of sub-handling fields and
    // advanced-data entries are qualified, and those are counted where they belong.
    for (const std::string& unread : item.UnreadFields) {
        if (unread.find('.') == std::string::npos && HoldsMainField(item, unread) && tally.set > 0) {
            --tally.set;
        }
    }
    ForEachSubKind(item, [&](std::string_view, const auto& items) {
        using Sub = typename std::decay_t<decltype(items)>::value_type;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Sub& sub = items[i];
            if (RepeatsEarlier(items, i)) {
                continue;
            }
            std::size_t fields = FieldCount<Sub>();
            std::size_t absent = static_cast<std::size_t>(std::popcount(sub.Absent));
            if constexpr (std::is_same_v<Sub, VARN::CCarHandlingDataItem>) {
                fields += 3 * sub.AdvancedDataItems.size();
            }
            tally.total += fields;
            tally.set += fields - absent;
        }
    });
    return tally;
}

// The tally of what `item` sets on one vehicle: of the vehicle's main record and of each of its
// sub-handling records (`types`, in the record's order; a car record with `advancedEntries`
// entries of advanced data), the fields the file's first item of that record's own type holds.
// The total is the vehicle's, the same for every file applied to it.
inline FieldTally TallyFieldsFor(const VARN::CHandlingDataItem& item, std::span<const std::int32_t> types,
                                 std::size_t advancedEntries) {
    FieldTally tally;
    tally.total = FieldCount<VARN::CHandlingData>();
    tally.set = tally.total - static_cast<std::size_t>(std::popcount(item.Absent));
    const auto add = [&](const auto& items, auto matches) {
        using Sub = typename std::decay_t<decltype(items)>::value_type;
        std::size_t fields = FieldCount<Sub>();
        const Sub* first = nullptr;
        for (const Sub& sub : items) {
            if (matches(sub)) {
                first = &sub;
                break;
            }
        }
        std::size_t set = first != nullptr ? fields - static_cast<std::size_t>(std::popcount(first->Absent)) : 0;
        if constexpr (std::is_same_v<Sub, VARN::CCarHandlingDataItem>) {
            fields += 3 * advancedEntries;
            if (first != nullptr) {
                set += 3 * std::min(advancedEntries, first->AdvancedDataItems.size());
            }
        }
        tally.total += fields;
        tally.set += set;
    };
    const auto any = [](const auto&) { return true; };
    for (const std::int32_t type : types) {
        switch (type) {
        case VARN::HANDLING_TYPE_BIKE: add(item.BikeItems, any); break;
        case VARN::HANDLING_TYPE_FLYING:
        case VARN::HANDLING_TYPE_VERTICAL_FLYING:
            add(item.FlyingItems, [type](const VARN::CFlyingHandlingDataItem& f) { return f.handlingType == type; });
            break;
        case VARN::HANDLING_TYPE_BOAT: add(item.BoatItems, any); break;
        case VARN::HANDLING_TYPE_SEAPLANE: add(item.SeaPlaneItems, any); break;
        case VARN::HANDLING_TYPE_SUBMARINE: add(item.SubmarineItems, any); break;
        case VARN::HANDLING_TYPE_TRAILER: add(item.TrailerItems, any); break;
        case VARN::HANDLING_TYPE_CAR: add(item.CarItems, any); break;
        case VARN::HANDLING_TYPE_SPECIALFLIGHT: add(item.SpecialFlightItems, any); break;
        default: break;  // a record the plug-in never writes
        }
    }
    return tally;
}

}  // namespace HandlingFields
