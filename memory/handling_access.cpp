#include "memory/handling_access.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>
#include <string_view>

#include <fmt/format.h>

#include "files/handling_fields.h"
#include "handling/finite_ratio.h"
#include "handling/handling_names.h"
#include "handling/original_handling.h"
#include "memory/vehicle_natives.h"
#include "memory/vehicle_offsets.h"
#include "script/log.h"

using namespace VARN;

namespace {

// Degrees to radians and back, in double precision as the handling files' values are turned
// into the game's floats; a float constant would drift by an ulp on common angles.
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;

float ToRadians(float degrees) { return static_cast<float>(static_cast<double>(degrees) * kRadiansPerDegree); }
float ToDegrees(float radians) { return static_cast<float>(static_cast<double>(radians) * kDegreesPerRadian); }

// Only x, y and z are file fields; the game keeps its own word in the padding.
void CopyVector(CVector3& to, const CVector3& from) {
    to.x = from.x;
    to.y = from.y;
    to.z = from.z;
}

// ---- Fields that mean the same in the file and in the game ------------------------------------
// One copy per record kind serves both directions, so reading and writing cannot disagree on
// which fields pass through unconverted.

void CopyUnconverted(CHandlingData& to, const CHandlingData& from) {
    to.fMass = from.fMass;
    to.fDownforceModifier = from.fDownforceModifier;
    to.fPopUpLightRotation = from.fPopUpLightRotation;
    CopyVector(to.vecCentreOfMassOffset, from.vecCentreOfMassOffset);
    CopyVector(to.vecInertiaMultiplier, from.vecInertiaMultiplier);
    to.nInitialDriveGears = from.nInitialDriveGears;
    to.fDriveInertia = from.fDriveInertia;
    to.fClutchChangeRateScaleUpShift = from.fClutchChangeRateScaleUpShift;
    to.fClutchChangeRateScaleDownShift = from.fClutchChangeRateScaleDownShift;
    to.fInitialDriveForce = from.fInitialDriveForce;
    to.fBrakeForce = from.fBrakeForce;
    to.fHandBrakeForce = from.fHandBrakeForce;
    to.fTractionCurveMax = from.fTractionCurveMax;
    to.fTractionCurveMin = from.fTractionCurveMin;
    to.fTractionSpringDeltaMax = from.fTractionSpringDeltaMax;
    to.fLowSpeedTractionLossMult = from.fLowSpeedTractionLossMult;
    to.fCamberStiffnesss = from.fCamberStiffnesss;
    to.fTractionLossMult = from.fTractionLossMult;
    to.fSuspensionForce = from.fSuspensionForce;
    to.fSuspensionUpperLimit = from.fSuspensionUpperLimit;
    to.fSuspensionLowerLimit = from.fSuspensionLowerLimit;
    to.fSuspensionRaise = from.fSuspensionRaise;
    to.fAntiRollBarForce = from.fAntiRollBarForce;
    to.fRollCentreHeightFront = from.fRollCentreHeightFront;
    to.fRollCentreHeightRear = from.fRollCentreHeightRear;
    to.fCollisionDamageMult = from.fCollisionDamageMult;
    to.fWeaponDamageMult = from.fWeaponDamageMult;
    to.fDeformationDamageMult = from.fDeformationDamageMult;
    to.fEngineDamageMult = from.fEngineDamageMult;
    to.fPetrolTankVolume = from.fPetrolTankVolume;
    to.fOilVolume = from.fOilVolume;
    to.fSeatOffsetDistX = from.fSeatOffsetDistX;
    to.fSeatOffsetDistY = from.fSeatOffsetDistY;
    to.fSeatOffsetDistZ = from.fSeatOffsetDistZ;
    to.nMonetaryValue = from.nMonetaryValue;
    to.fRocketBoostCapacity = from.fRocketBoostCapacity;
    to.fBoostMaxSpeed = from.fBoostMaxSpeed;
    to.strModelFlags = from.strModelFlags;
    to.strHandlingFlags = from.strHandlingFlags;
    to.strDamageFlags = from.strDamageFlags;
    to.AIHandling = from.AIHandling;
}

// Everything but the five angles; 0x20 belongs to the game.
void CopyUnconverted(CBikeHandlingData& to, const CBikeHandlingData& from) {
    to.fLeanFwdCOMMult = from.fLeanFwdCOMMult;
    to.fLeanFwdForceMult = from.fLeanFwdForceMult;
    to.fLeanBakCOMMult = from.fLeanBakCOMMult;
    to.fLeanBakForceMult = from.fLeanBakForceMult;
    to.fDesLeanReturnFrac = from.fDesLeanReturnFrac;
    to.fStickLeanMult = from.fStickLeanMult;
    to.fBrakingStabilityMult = from.fBrakingStabilityMult;
    to.fInAirSteerMult = from.fInAirSteerMult;
    to.fWheelieSteerMult = from.fWheelieSteerMult;
    to.fRearBalanceMult = from.fRearBalanceMult;
    to.fFrontBalanceMult = from.fFrontBalanceMult;
    to.fBikeGroundSideFrictionMult = from.fBikeGroundSideFrictionMult;
    to.fBikeWheelGroundSideFrictionMult = from.fBikeWheelGroundSideFrictionMult;
    to.fBikeOnStandSteerAngle = from.fBikeOnStandSteerAngle;
    to.fJumpForce = from.fJumpForce;
}

void ConvertBikeAngles(CBikeHandlingData& to, const CBikeHandlingData& from, float (*convert)(float)) {
    to.fMaxBankAngle = convert(from.fMaxBankAngle);
    to.fFullAnimAngle = convert(from.fFullAnimAngle);
    to.fWheelieBalancePoint = convert(from.fWheelieBalancePoint);
    to.fStoppieBalancePoint = convert(from.fStoppieBalancePoint);
    to.fBikeOnStandLeanAngle = convert(from.fBikeOnStandLeanAngle);
}

// Everything but the four gear-door angles, the type number included.
void CopyUnconverted(CFlyingHandlingData& to, const CFlyingHandlingData& from) {
    to.fThrust = from.fThrust;
    to.fThrustFallOff = from.fThrustFallOff;
    to.fThrustVectoring = from.fThrustVectoring;
    to.fInitialThrust = from.fInitialThrust;
    to.fInitialThrustFallOff = from.fInitialThrustFallOff;
    to.fYawMult = from.fYawMult;
    to.fYawStabilise = from.fYawStabilise;
    to.fSideSlipMult = from.fSideSlipMult;
    to.fInitialYawMult = from.fInitialYawMult;
    to.fRollMult = from.fRollMult;
    to.fRollStabilise = from.fRollStabilise;
    to.fInitialRollMult = from.fInitialRollMult;
    to.fPitchMult = from.fPitchMult;
    to.fPitchStabilise = from.fPitchStabilise;
    to.fInitialPitchMult = from.fInitialPitchMult;
    to.fFormLiftMult = from.fFormLiftMult;
    to.fAttackLiftMult = from.fAttackLiftMult;
    to.fAttackDiveMult = from.fAttackDiveMult;
    to.fGearDownDragV = from.fGearDownDragV;
    to.fGearDownLiftMult = from.fGearDownLiftMult;
    to.fWindMult = from.fWindMult;
    to.fMoveRes = from.fMoveRes;
    CopyVector(to.vecTurnRes, from.vecTurnRes);
    CopyVector(to.vecSpeedRes, from.vecSpeedRes);
    to.fTurublenceMagnitudeMax = from.fTurublenceMagnitudeMax;
    to.fTurublenceForceMulti = from.fTurublenceForceMulti;
    to.fTurublenceRollTorqueMulti = from.fTurublenceRollTorqueMulti;
    to.fTurublencePitchTorqueMulti = from.fTurublencePitchTorqueMulti;
    to.fBodyDamageControlEffectMult = from.fBodyDamageControlEffectMult;
    to.fInputSensitivityForDifficulty = from.fInputSensitivityForDifficulty;
    to.fOnGroundYawBoostSpeedPeak = from.fOnGroundYawBoostSpeedPeak;
    to.fOnGroundYawBoostSpeedCap = from.fOnGroundYawBoostSpeedCap;
    to.fEngineOffGlideMulti = from.fEngineOffGlideMulti;
    to.fAfterburnerEffectRadius = from.fAfterburnerEffectRadius;
    to.fAfterburnerEffectDistance = from.fAfterburnerEffectDistance;
    to.fAfterburnerEffectForceMulti = from.fAfterburnerEffectForceMulti;
    to.fSubmergeLevelToPullHeliUnderwater = from.fSubmergeLevelToPullHeliUnderwater;
    to.fExtraLiftWithRoll = from.fExtraLiftWithRoll;
    to.handlingType = from.handlingType;
}

void ConvertGearDoorAngles(CFlyingHandlingData& to, const CFlyingHandlingData& from, float (*convert)(float)) {
    to.fGearDoorFrontOpen = convert(from.fGearDoorFrontOpen);
    to.fGearDoorRearOpen = convert(from.fGearDoorRearOpen);
    to.fGearDoorRearOpen2 = convert(from.fGearDoorRearOpen2);
    to.fGearDoorRearMOpen = convert(from.fGearDoorRearMOpen);
}

// The game's working bytes at 0x44 to 0x4F are left alone.
void CopyUnconverted(CBoatHandlingData& to, const CBoatHandlingData& from) {
    to.fBoxFrontMult = from.fBoxFrontMult;
    to.fBoxRearMult = from.fBoxRearMult;
    to.fBoxSideMult = from.fBoxSideMult;
    to.fSampleTop = from.fSampleTop;
    to.fSampleBottom = from.fSampleBottom;
    to.fSampleBottomTestCorrection = from.fSampleBottomTestCorrection;
    to.fAquaplaneForce = from.fAquaplaneForce;
    to.fAquaplanePushWaterMult = from.fAquaplanePushWaterMult;
    to.fAquaplanePushWaterCap = from.fAquaplanePushWaterCap;
    to.fAquaplanePushWaterApply = from.fAquaplanePushWaterApply;
    to.fRudderForce = from.fRudderForce;
    to.fRudderOffsetSubmerge = from.fRudderOffsetSubmerge;
    to.fRudderOffsetForce = from.fRudderOffsetForce;
    to.fRudderOffsetForceZMult = from.fRudderOffsetForceZMult;
    to.fWaveAudioMult = from.fWaveAudioMult;
    CopyVector(to.vecMoveResistance, from.vecMoveResistance);
    CopyVector(to.vecTurnResistance, from.vecTurnResistance);
    to.fLook_L_R_CamHeight = from.fLook_L_R_CamHeight;
    to.fDragCoefficient = from.fDragCoefficient;
    to.fKeelSphereSize = from.fKeelSphereSize;
    to.fPropRadius = from.fPropRadius;
    to.fLowLodAngOffset = from.fLowLodAngOffset;
    to.fLowLodDraughtOffset = from.fLowLodDraughtOffset;
    to.fImpellerOffset = from.fImpellerOffset;
    to.fImpellerForceMult = from.fImpellerForceMult;
    to.fDinghySphereBuoyConst = from.fDinghySphereBuoyConst;
    to.fProwRaiseMult = from.fProwRaiseMult;
    to.fDeepWaterSampleBuoyancyMult = from.fDeepWaterSampleBuoyancyMult;
    to.fTransmissionMultiplier = from.fTransmissionMultiplier;
    to.fTractionMultiplier = from.fTractionMultiplier;
}

void CopyUnconverted(CSeaPlaneHandlingData& to, const CSeaPlaneHandlingData& from) {
    to.fLeftPontoonComponentId = from.fLeftPontoonComponentId;
    to.fRightPontoonComponentId = from.fRightPontoonComponentId;
    to.fPontoonBuoyConst = from.fPontoonBuoyConst;
    to.fPontoonSampleSizeFront = from.fPontoonSampleSizeFront;
    to.fPontoonSampleSizeMiddle = from.fPontoonSampleSizeMiddle;
    to.fPontoonSampleSizeRear = from.fPontoonSampleSizeRear;
    to.fPontoonLengthFractionForSamples = from.fPontoonLengthFractionForSamples;
    to.fPontoonDragCoefficient = from.fPontoonDragCoefficient;
    to.fPontoonVerticalDampingCoefficientUp = from.fPontoonVerticalDampingCoefficientUp;
    to.fPontoonVerticalDampingCoefficientDown = from.fPontoonVerticalDampingCoefficientDown;
    to.fKeelSphereSize = from.fKeelSphereSize;
}

// 0x08 and 0x0C belong to the game.
void CopyUnconverted(CSubmarineHandlingData& to, const CSubmarineHandlingData& from) {
    CopyVector(to.vTurnRes, from.vTurnRes);
    to.fMoveResXY = from.fMoveResXY;
    to.fMoveResZ = from.fMoveResZ;
    to.fPitchMult = from.fPitchMult;
    to.fPitchAngle = from.fPitchAngle;
    to.fYawMult = from.fYawMult;
    to.fDiveSpeed = from.fDiveSpeed;
    to.fRollMult = from.fRollMult;
    to.fRollStab = from.fRollStab;
}

void CopyUnconverted(CTrailerHandlingData& to, const CTrailerHandlingData& from) {
    to.fAttachLimitPitch = from.fAttachLimitPitch;
    to.fAttachLimitRoll = from.fAttachLimitRoll;
    to.fAttachLimitYaw = from.fAttachLimitYaw;
    to.fUprightSpringConstant = from.fUprightSpringConstant;
    to.fUprightDampingConstant = from.fUprightDampingConstant;
    to.fAttachedMaxDistance = from.fAttachedMaxDistance;
    to.fAttachedMaxPenetration = from.fAttachedMaxPenetration;
    to.fAttachRaiseZ = from.fAttachRaiseZ;
    to.fPosConstraintMassRatio = from.fPosConstraintMassRatio;
}

// The fields only; the advanced data lives in an array of the game's and a vector of the item's.
// 0x38 belongs to the game.
void CopyUnconverted(CCarHandlingData& to, const CCarHandlingData& from) {
    to.fBackEndPopUpCarImpulseMult = from.fBackEndPopUpCarImpulseMult;
    to.fBackEndPopUpBuildingImpulseMult = from.fBackEndPopUpBuildingImpulseMult;
    to.fBackEndPopUpMaxDeltaSpeed = from.fBackEndPopUpMaxDeltaSpeed;
    to.fToeFront = from.fToeFront;
    to.fToeRear = from.fToeRear;
    to.fCamberFront = from.fCamberFront;
    to.fCamberRear = from.fCamberRear;
    to.fCastor = from.fCastor;
    to.fEngineResistance = from.fEngineResistance;
    to.fMaxDriveBiasTransfer = from.fMaxDriveBiasTransfer;
    to.fJumpForceScale = from.fJumpForceScale;
    to.fIncreasedRammingForceScale = from.fIncreasedRammingForceScale;
    to.strAdvancedFlags = from.strAdvancedFlags;
}

// 0x08, 0x0C and 0xB4 belong to the game.
void CopyUnconverted(CSpecialFlightHandlingData& to, const CSpecialFlightHandlingData& from) {
    CopyVector(to.vecAngularDamping, from.vecAngularDamping);
    CopyVector(to.vecAngularDampingMin, from.vecAngularDampingMin);
    CopyVector(to.vecLinearDamping, from.vecLinearDamping);
    CopyVector(to.vecLinearDampingMin, from.vecLinearDampingMin);
    to.fLiftCoefficient = from.fLiftCoefficient;
    to.fCriticalLiftAngle = from.fCriticalLiftAngle;
    to.fInitialLiftAngle = from.fInitialLiftAngle;
    to.fMaxLiftAngle = from.fMaxLiftAngle;
    to.fDragCoefficient = from.fDragCoefficient;
    to.fBrakingDrag = from.fBrakingDrag;
    to.fMaxLiftVelocity = from.fMaxLiftVelocity;
    to.fMinLiftVelocity = from.fMinLiftVelocity;
    to.fRollTorqueScale = from.fRollTorqueScale;
    to.fMaxTorqueVelocity = from.fMaxTorqueVelocity;
    to.fMinTorqueVelocity = from.fMinTorqueVelocity;
    to.fYawTorqueScale = from.fYawTorqueScale;
    to.fSelfLevelingPitchTorqueScale = from.fSelfLevelingPitchTorqueScale;
    to.fInitalOverheadAssist = from.fInitalOverheadAssist;
    to.fMaxPitchTorque = from.fMaxPitchTorque;
    to.fMaxSteeringRollTorque = from.fMaxSteeringRollTorque;
    to.fPitchTorqueScale = from.fPitchTorqueScale;
    to.fSteeringTorqueScale = from.fSteeringTorqueScale;
    to.fMaxThrust = from.fMaxThrust;
    to.fTransitionDuration = from.fTransitionDuration;
    to.fHoverVelocityScale = from.fHoverVelocityScale;
    to.fStabilityAssist = from.fStabilityAssist;
    to.fMinSpeedForThrustFalloff = from.fMinSpeedForThrustFalloff;
    to.fBrakingThrustScale = from.fBrakingThrustScale;
    to.mode = from.mode;
    to.strFlags = from.strFlags;
}

// ---- Reading ------------------------------------------------------------------------------

// The game keeps 1/0 and 0/1 for pure front- and rear-wheel drive, where doubling would not
// round-trip through the file's single front share.
float DriveBiasFromGame(float front, float rear) {
    if (front == 1.0f && rear == 0.0f) {
        return 1.0f;
    }
    if (front == 0.0f && rear == 1.0f) {
        return 0.0f;
    }
    return front * 0.5f;
}

void ReadMainRecord(CHandlingDataItem& item, const CHandlingData& record, const std::string& tag) {
    CopyUnconverted(item, record);
    item.fInitialDragCoeff = record.fInitialDragCoeff * 10000.0f;
    // The file's percentage comes back from the game's ratio, the value the game acts on.
    item.fPercentSubmerged = 100.0f / record.fSubmergedRatio;
    if (!std::isfinite(item.fPercentSubmerged)) {
        Logger::Write(LogLevel::Warning,
                      fmt::format("[Get handling] [{}] Submerged ratio {} gives no percentage; fPercentSubmerged read as 0",
                                  tag, record.fSubmergedRatio));
        item.fPercentSubmerged = 0.0f;
    }
    item.fDriveBiasFront = DriveBiasFromGame(record.fDriveBiasFront, record.fDriveBiasRear);
    item.fInitialDriveMaxFlatVel = record.fInitialDriveMaxFlatVel * 3.6f;
    item.fBrakeBiasFront = record.fBrakeBiasFront * 0.5f;
    item.fSteeringLock = ToDegrees(record.fSteeringLock);
    item.fTractionCurveLateral = ToDegrees(record.fTractionCurveLateral);
    item.fTractionBiasFront = record.fTractionBiasFront * 0.5f;
    item.fSuspensionCompDamp = record.fSuspensionCompDamp * 10.0f;
    item.fSuspensionReboundDamp = record.fSuspensionReboundDamp * 10.0f;
    item.fSuspensionBiasFront = record.fSuspensionBiasFront * 0.5f;
    item.fAntiRollBarBiasFront = record.fAntiRollBarBiasFront * 0.5f;
}

void ReadSubRecord(CHandlingDataItem& item, const CBaseSubHandlingData& sub, const std::string& tag) {
    const std::int32_t type = GetHandlingType(&sub);
    switch (type) {
    case HANDLING_TYPE_BIKE: {
        const auto& record = static_cast<const CBikeHandlingData&>(sub);
        CBikeHandlingDataItem bike;
        CopyUnconverted(bike, record);
        ConvertBikeAngles(bike, record, ToDegrees);
        item.BikeItems.push_back(std::move(bike));
        break;
    }
    case HANDLING_TYPE_FLYING:
    case HANDLING_TYPE_VERTICAL_FLYING: {
        const auto& record = static_cast<const CFlyingHandlingData&>(sub);
        CFlyingHandlingDataItem flying;
        CopyUnconverted(flying, record);
        ConvertGearDoorAngles(flying, record, ToDegrees);
        item.FlyingItems.push_back(std::move(flying));
        break;
    }
    case HANDLING_TYPE_BOAT: {
        CBoatHandlingDataItem boat;
        CopyUnconverted(boat, static_cast<const CBoatHandlingData&>(sub));
        item.BoatItems.push_back(std::move(boat));
        break;
    }
    case HANDLING_TYPE_SEAPLANE: {
        CSeaPlaneHandlingDataItem seaPlane;
        CopyUnconverted(seaPlane, static_cast<const CSeaPlaneHandlingData&>(sub));
        item.SeaPlaneItems.push_back(std::move(seaPlane));
        break;
    }
    case HANDLING_TYPE_SUBMARINE: {
        CSubmarineHandlingDataItem submarine;
        CopyUnconverted(submarine, static_cast<const CSubmarineHandlingData&>(sub));
        item.SubmarineItems.push_back(std::move(submarine));
        break;
    }
    case HANDLING_TYPE_TRAILER: {
        CTrailerHandlingDataItem trailer;
        CopyUnconverted(trailer, static_cast<const CTrailerHandlingData&>(sub));
        item.TrailerItems.push_back(std::move(trailer));
        break;
    }
    case HANDLING_TYPE_CAR: {
        const auto& record = static_cast<const CCarHandlingData&>(sub);
        CCarHandlingDataItem car;
        CopyUnconverted(car, record);
        for (std::size_t i = 0; i < record.AdvancedDataEntries(); ++i) {
            const CAdvancedData* entry = record.GetAdvancedData(i);
            CAdvancedData data;
            data.Slot = entry->Slot;
            data.Index = entry->Index;
            data.Value = entry->Value;
            car.AdvancedDataItems.push_back(data);
        }
        item.CarItems.push_back(std::move(car));
        break;
    }
    case HANDLING_TYPE_SPECIALFLIGHT: {
        CSpecialFlightHandlingDataItem special;
        CopyUnconverted(special, static_cast<const CSpecialFlightHandlingData&>(sub));
        item.SpecialFlightItems.push_back(std::move(special));
        break;
    }
    case HANDLING_TYPE_TRAIN:
    case HANDLING_TYPE_WEAPON:
        Logger::Write(LogLevel::Warning, fmt::format("[Get handling] [{}] Unsupported subhandling type: {}", tag,
                                                     HandlingTypeName(type)));
        break;
    default:
        Logger::Write(LogLevel::Warning,
                      fmt::format("[Get handling] [{}] Unknown subhandling type: {}", tag, type));
        break;
    }
}

// ---- Writing ------------------------------------------------------------------------------

// A zero divisor (a file that leaves the field out, say) writes 0 instead, and says so.
float Inverse(float numerator, float divisor, std::string_view what, std::uint32_t tag) {
    return FiniteRatio(numerator, divisor, fmt::format("[Set handling] [{}]", tag), what);
}

// A front share of the file as the game's front and rear values. Doubling a huge share gives
// an infinite word, which the game's physics and the handling file cannot take: the same rule as
// the inverses, 0 and a WARNING line.
void WriteShares(float share, float& front, float& rear, std::string_view field, std::uint32_t tag) {
    const std::string context = fmt::format("[Set handling] [{}]", tag);
    front = FiniteValue(share + share, context, fmt::format("2 * {}", field));
    rear = FiniteValue((1.0f - share) * 2.0f, context, fmt::format("2 * (1 - {})", field));
}

void WriteMainRecord(CHandlingData& record, const CHandlingDataItem& item) {
    const std::uint32_t tag = item.handlingName;
    CopyUnconverted(record, item);
    record.fInitialDragCoeff = item.fInitialDragCoeff * 0.0001f;
    record.fPercentSubmerged = item.fPercentSubmerged;
    record.fSubmergedRatio = Inverse(100.0f, item.fPercentSubmerged, "100 / fPercentSubmerged", tag);
    if (item.fDriveBiasFront == 1.0f) {
        record.fDriveBiasFront = 1.0f;
        record.fDriveBiasRear = 0.0f;
    } else if (item.fDriveBiasFront == 0.0f) {
        record.fDriveBiasFront = 0.0f;
        record.fDriveBiasRear = 1.0f;
    } else {
        WriteShares(item.fDriveBiasFront, record.fDriveBiasFront, record.fDriveBiasRear, "fDriveBiasFront", tag);
    }
    record.fInitialDriveMaxFlatVel = item.fInitialDriveMaxFlatVel * 0.2777778f;
    record.fDriveMaxFlatVel = item.fInitialDriveMaxFlatVel * 0.33333334f;
    WriteShares(item.fBrakeBiasFront, record.fBrakeBiasFront, record.fBrakeBiasRear, "fBrakeBiasFront", tag);
    record.fSteeringLock = ToRadians(item.fSteeringLock);
    record.fSteeringLockRatio = Inverse(1.0f, record.fSteeringLock, "1 / fSteeringLock", tag);
    record.fTractionCurveMaxRatio = Inverse(1.0f, item.fTractionCurveMax, "1 / fTractionCurveMax", tag);
    record.fTractionCurveRatio = Inverse(1.0f, item.fTractionCurveMax - item.fTractionCurveMin,
                                         "1 / (fTractionCurveMax - fTractionCurveMin)", tag);
    record.fTractionCurveLateral = ToRadians(item.fTractionCurveLateral);
    record.fTractionCurveLateralRatio =
        Inverse(1.0f, record.fTractionCurveLateral, "1 / fTractionCurveLateral", tag);
    record.fTractionSpringDeltaMaxRatio =
        Inverse(1.0f, item.fTractionSpringDeltaMax, "1 / fTractionSpringDeltaMax", tag);
    WriteShares(item.fTractionBiasFront, record.fTractionBiasFront, record.fTractionBiasRear, "fTractionBiasFront", tag);
    record.fSuspensionCompDamp = item.fSuspensionCompDamp * 0.1f;
    record.fSuspensionReboundDamp = item.fSuspensionReboundDamp * 0.1f;
    WriteShares(item.fSuspensionBiasFront, record.fSuspensionBiasFront, record.fSuspensionBiasRear, "fSuspensionBiasFront", tag);
    WriteShares(item.fAntiRollBarBiasFront, record.fAntiRollBarBiasFront, record.fAntiRollBarBiasRear, "fAntiRollBarBiasFront", tag);
}

// With as many entries as the vehicle, the file's entries are the vehicle's by position: they
// replace them, slot and index too. With another count they cannot be: the game's array cannot
// grow from here, and a position would pair entries that tune different modifications. Each entry
// is then matched by slot and index, the two numbers that say which modification it tunes, and
// sets that entry's value; every entry that matches none is named.
void WriteAdvancedData(CCarHandlingData& record, const CCarHandlingDataItem& car, std::uint32_t tag,
                       std::vector<std::string>* skipped) {
    const std::size_t n = record.AdvancedData != nullptr ? record.AdvancedDataCount : 0;
    const std::size_t m = car.AdvancedDataItems.size();
    if (n == m) {
        for (std::size_t i = 0; i < n; ++i) {
            CAdvancedData* entry = record.GetAdvancedData(i);
            if (entry == nullptr) {
                break;  // a count without an array: nothing to write into
            }
            entry->Index = car.AdvancedDataItems[i].Index;
            entry->Slot = car.AdvancedDataItems[i].Slot;
            entry->Value = car.AdvancedDataItems[i].Value;
        }
        return;
    }
    constexpr std::size_t kMostNamed = 4;
    std::size_t unmatched = 0;
    std::string named;
    std::vector<bool> taken(n, false);
    for (const CAdvancedData& wanted : car.AdvancedDataItems) {
        bool matched = false;
        for (std::size_t i = 0; i < n && !matched; ++i) {
            CAdvancedData* entry = record.GetAdvancedData(i);
            if (entry != nullptr && !taken[i] && entry->Slot == wanted.Slot && entry->Index == wanted.Index) {
                entry->Value = wanted.Value;
                taken[i] = true;
                matched = true;
            }
        }
        if (matched) {
            continue;
        }
        if (unmatched < kMostNamed) {
            fmt::format_to(std::back_inserter(named), "{}slot {}, index {}", unmatched == 0 ? "" : "; ", wanted.Slot,
                           wanted.Index);
        }
        ++unmatched;
    }
    if (unmatched == 0) {
        return;
    }
    if (unmatched > kMostNamed) {
        fmt::format_to(std::back_inserter(named), " and {} more", unmatched - kMostNamed);
    }
    Logger::Write(LogLevel::Warning,
                  fmt::format("[Set handling] [{}] Skipped {} of {} AdvancedData entries: the vehicle has {} entr{}, none "
                              "of their Slot and Index ({})",
                              tag, unmatched, m, n, n == 1 ? "y" : "ies", named));
    if (skipped != nullptr) {
        skipped->push_back(unmatched == m
                               ? fmt::format("AdvancedData skipped: the vehicle has no entry of {}", named)
                               : fmt::format("AdvancedData of {} skipped: the vehicle has no such entry", named));
    }
}

// Runs `write` over the record, then puts back the words of the fields `from` does not hold:
// each sub-handling field is stored on its own, so its bytes before the write are its value.
template <class Record, class SubItem, class Write>
void WriteKeepingAbsent(Record& record, const SubItem& from, Write&& write) {
    if (from.Absent == 0) {
        write();
        return;
    }
    std::uint8_t before[sizeof(Record)];
    std::memcpy(before, &record, sizeof(Record));
    write();
    const auto* base = reinterpret_cast<const std::uint8_t*>(static_cast<const Record*>(&from));
    HandlingFields::ForEachSubField(from, [&](std::size_t index, const char*, const auto* address, std::size_t size) {
        if ((from.Absent >> index & 1) != 0) {
            const auto offset = static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(address) - base);
            std::memcpy(reinterpret_cast<std::uint8_t*>(&record) + offset, before + offset, size);
        }
    });
}

template <class Record, class SubItem>
void WritePlainSub(CBaseSubHandlingData& sub, const std::vector<SubItem>& items) {
    if (!items.empty()) {
        auto& record = static_cast<Record&>(sub);
        WriteKeepingAbsent(record, items.front(), [&] { CopyUnconverted(record, items.front()); });
    }
}

// `firstFlying`: the record is the vehicle's first flying record, which a file's flying entry
// that names no type is for.
void WriteSubRecord(CBaseSubHandlingData& sub, const CHandlingDataItem& item, bool firstFlying,
                    std::vector<std::string>* skipped) {
    const std::uint32_t tag = item.handlingName;
    const std::int32_t type = GetHandlingType(&sub);
    switch (type) {
    case HANDLING_TYPE_BIKE:
        if (!item.BikeItems.empty()) {
            auto& record = static_cast<CBikeHandlingData&>(sub);
            const CBikeHandlingDataItem& bike = item.BikeItems.front();
            WriteKeepingAbsent(record, bike, [&] {
                CopyUnconverted(record, bike);
                ConvertBikeAngles(record, bike, ToRadians);
            });
        }
        break;
    case HANDLING_TYPE_FLYING:
    case HANDLING_TYPE_VERTICAL_FLYING: {
        // Both kinds share the layout, so only the record's own number tells which entry fits.
        auto& record = static_cast<CFlyingHandlingData&>(sub);
        for (const CFlyingHandlingDataItem& flying : item.FlyingItems) {
            if (HandlingFields::HoldsNoType(flying) ? firstFlying : flying.handlingType == record.handlingType) {
                WriteKeepingAbsent(record, flying, [&] {
                    CopyUnconverted(record, flying);
                    ConvertGearDoorAngles(record, flying, ToRadians);
                });
                break;
            }
        }
        break;
    }
    case HANDLING_TYPE_BOAT: WritePlainSub<CBoatHandlingData>(sub, item.BoatItems); break;
    case HANDLING_TYPE_SEAPLANE: WritePlainSub<CSeaPlaneHandlingData>(sub, item.SeaPlaneItems); break;
    case HANDLING_TYPE_SUBMARINE: WritePlainSub<CSubmarineHandlingData>(sub, item.SubmarineItems); break;
    case HANDLING_TYPE_TRAILER: WritePlainSub<CTrailerHandlingData>(sub, item.TrailerItems); break;
    case HANDLING_TYPE_CAR:
        if (!item.CarItems.empty()) {
            auto& record = static_cast<CCarHandlingData&>(sub);
            const CCarHandlingDataItem& car = item.CarItems.front();
            WriteKeepingAbsent(record, car, [&] { CopyUnconverted(record, car); });
            // One rule whether or not the file is complete.
            WriteAdvancedData(record, car, tag, skipped);
        }
        break;
    case HANDLING_TYPE_SPECIALFLIGHT: WritePlainSub<CSpecialFlightHandlingData>(sub, item.SpecialFlightItems); break;
    case HANDLING_TYPE_TRAIN:
    case HANDLING_TYPE_WEAPON:
        Logger::Write(LogLevel::Warning, fmt::format("[Set handling] [{}] Unsupported subhandling type: {}", tag,
                                                     HandlingTypeName(type)));
        break;
    default:
        Logger::Write(LogLevel::Warning, fmt::format("[Set handling] [{}] Unknown subhandling type: {}", tag, type));
        break;
    }
}

}  // namespace

std::string HandlingLogTag(std::uint32_t nameHash) {
    const HandlingNameMap& names = GetHandlingNameMap();
    const auto found = names.find(nameHash);
    return found != names.end() ? found->second : fmt::format("{:08X}", nameHash);
}

CHandlingDataItem ReadHandlingRecord(const CHandlingData& record, const std::string& tag) {
    CHandlingDataItem item;
    ReadMainRecord(item, record, tag);
    for (std::size_t i = 0; i < record.SubHandlingEntries(); ++i) {
        if (const CBaseSubHandlingData* sub = record.GetSubHandling(i)) {
            ReadSubRecord(item, *sub, tag);
        }
    }
    return item;
}

namespace {

bool IsFlyingType(std::int32_t type) {
    return type == HANDLING_TYPE_FLYING || type == HANDLING_TYPE_VERTICAL_FLYING;
}

void WriteWhole(CHandlingData& record, const CHandlingDataItem& item, std::vector<std::string>* skipped) {
    WriteMainRecord(record, item);
    bool flyingSeen = false;
    for (std::size_t i = 0; i < record.SubHandlingEntries(); ++i) {
        if (CBaseSubHandlingData* sub = record.GetSubHandling(i)) {
            const bool flying = IsFlyingType(GetHandlingType(sub));
            WriteSubRecord(*sub, item, flying && !flyingSeen, skipped);
            flyingSeen = flyingSeen || flying;
        }
    }
}

void WriteKeepingVehicleValues(CHandlingData& record, const CHandlingDataItem& item, std::vector<std::string>* skipped);

}  // namespace

void WriteHandlingRecord(CHandlingData& record, const CHandlingDataItem& item, std::vector<std::string>* skipped) {
    if (item.UnreadFields.empty() && HandlingFields::SetsEveryField(item)) {
        WriteWhole(record, item, skipped);
    } else {
        WriteKeepingVehicleValues(record, item, skipped);
    }
}

CHandlingDataItem GetHandling(std::int32_t vehicle) {
    const CHandlingData* record = GetHandlingPtr(vehicle);
    if (record == nullptr) {
        Logger::Write(LogLevel::Error, "[Get handling] Couldn't find handling ptr?");
        return {};
    }
    return ReadHandlingRecord(*record, HandlingLogTag(record->handlingName));
}

namespace {

// The words of the game's main record that one file field decides: its own, and the derived
// companion beside it (0 for none). Offsets of the record, pinned by its mirror.
struct FieldWords {
    std::string_view name;
    std::size_t offset;
    std::size_t size;
    std::size_t companion;
};

constexpr FieldWords kFieldWords[] = {
    {"fMass", 0x0C, 4, 0},
    {"fInitialDragCoeff", 0x10, 4, 0},
    {"fDownforceModifier", 0x14, 4, 0},
    {"fPopUpLightRotation", 0x18, 4, 0},
    {"fPercentSubmerged", 0x40, 4, 0x44},
    {"vecCentreOfMassOffset", 0x20, 12, 0},
    {"vecInertiaMultiplier", 0x30, 12, 0},
    {"fDriveBiasFront", 0x48, 4, 0x4C},
    {"nInitialDriveGears", 0x50, 1, 0},
    {"fInitialDriveForce", 0x60, 4, 0},
    {"fDriveInertia", 0x54, 4, 0},
    {"fClutchChangeRateScaleUpShift", 0x58, 4, 0},
    {"fClutchChangeRateScaleDownShift", 0x5C, 4, 0},
    {"fInitialDriveMaxFlatVel", 0x68, 4, 0x64},
    {"fBrakeForce", 0x6C, 4, 0},
    {"fBrakeBiasFront", 0x74, 4, 0x78},
    {"fHandBrakeForce", 0x7C, 4, 0},
    {"fSteeringLock", 0x80, 4, 0x84},
    {"fTractionCurveMax", 0x88, 4, 0x8C},
    {"fTractionCurveMin", 0x90, 4, 0},
    {"fTractionCurveLateral", 0x98, 4, 0x9C},
    {"fTractionSpringDeltaMax", 0xA0, 4, 0xA4},
    {"fLowSpeedTractionLossMult", 0xA8, 4, 0},
    {"fCamberStiffnesss", 0xAC, 4, 0},
    {"fTractionBiasFront", 0xB0, 4, 0xB4},
    {"fTractionLossMult", 0xB8, 4, 0},
    {"fSuspensionForce", 0xBC, 4, 0},
    {"fSuspensionCompDamp", 0xC0, 4, 0},
    {"fSuspensionReboundDamp", 0xC4, 4, 0},
    {"fSuspensionUpperLimit", 0xC8, 4, 0},
    {"fSuspensionLowerLimit", 0xCC, 4, 0},
    {"fSuspensionRaise", 0xD0, 4, 0},
    {"fSuspensionBiasFront", 0xD4, 4, 0xD8},
    {"fAntiRollBarForce", 0xDC, 4, 0},
    {"fAntiRollBarBiasFront", 0xE0, 4, 0xE4},
    {"fRollCentreHeightFront", 0xE8, 4, 0},
    {"fRollCentreHeightRear", 0xEC, 4, 0},
    {"fCollisionDamageMult", 0xF0, 4, 0},
    {"fWeaponDamageMult", 0xF4, 4, 0},
    {"fDeformationDamageMult", 0xF8, 4, 0},
    {"fEngineDamageMult", 0xFC, 4, 0},
    {"fPetrolTankVolume", 0x100, 4, 0},
    {"fOilVolume", 0x104, 4, 0},
    {"fSeatOffsetDistX", 0x10C, 4, 0},
    {"fSeatOffsetDistY", 0x110, 4, 0},
    {"fSeatOffsetDistZ", 0x114, 4, 0},
    {"nMonetaryValue", 0x118, 4, 0},
    {"fRocketBoostCapacity", 0x11C, 4, 0},
    {"fBoostMaxSpeed", 0x120, 4, 0},
    {"strModelFlags", 0x124, 4, 0},
    {"strHandlingFlags", 0x128, 4, 0},
    {"strDamageFlags", 0x12C, 4, 0},
    {"AIHandling", 0x13C, 4, 0},
};

std::uint8_t* BytesOf(CHandlingData& record) { return reinterpret_cast<std::uint8_t*>(&record); }

// The span's inverse, derived from both ends of the traction curve.
constexpr std::size_t kTractionCurveSpanInverse = 0x94;

// Writes the item with the fields it does not hold or could not read kept as the vehicle has
// them: those take the vehicle's own values in the item, so the derived words that depend on
// several fields (the traction curve's span) come out of what the record will hold, and their
// own words and companions are then put back exactly, without a conversion's rounding.
void WriteKeepingVehicleValues(CHandlingData& record, const CHandlingDataItem& item, std::vector<std::string>* skipped) {
    CHandlingDataItem current;
    ReadMainRecord(current, record, HandlingLogTag(record.handlingName));
    CHandlingDataItem effective = item;
    struct Kept {
        std::size_t offset;
        std::size_t size;
        std::uint8_t bytes[12];
    };
    std::vector<Kept> kept;
    const auto keep = [&](std::size_t offset, std::size_t size) {
        Kept k{offset, size, {}};
        std::memcpy(k.bytes, BytesOf(record) + offset, size);
        kept.push_back(k);
    };
    std::size_t curveEndsKept = 0;
    HandlingFields::ForEachMainField(static_cast<CHandlingData&>(effective), [&](std::size_t index, const char* name,
                                                                                 auto*, std::size_t) {
        const std::string_view field(name);
        const bool unread = std::find(item.UnreadFields.begin(), item.UnreadFields.end(), field) != item.UnreadFields.end();
        if ((item.Absent >> index & 1) == 0 && !unread) {
            return;
        }
        for (const FieldWords& words : kFieldWords) {
            if (words.name != field) {
                continue;
            }
            std::memcpy(BytesOf(effective) + words.offset, BytesOf(current) + words.offset, words.size);
            keep(words.offset, words.size);
            if (words.companion != 0) {
                keep(words.companion, 4);
            }
        }
        curveEndsKept += field == "fTractionCurveMax" || field == "fTractionCurveMin" ? 1 : 0;
    });
    if (curveEndsKept == 2) {
        keep(kTractionCurveSpanInverse, 4);
    }
    WriteWhole(record, effective, skipped);
    for (const Kept& k : kept) {
        std::memcpy(BytesOf(record) + k.offset, k.bytes, k.size);
    }
}

// Names each sub-handling Item of the file that found no record of its type on the vehicle: the
// write goes record by record, so such an Item is passed over.
void NoteItemsWithoutRecord(const CHandlingData& record, const CHandlingDataItem& item,
                            std::vector<std::string>& skipped) {
    bool has[HANDLING_TYPE_MAX] = {};
    for (std::size_t i = 0; i < record.SubHandlingEntries(); ++i) {
        const CBaseSubHandlingData* sub = record.GetSubHandling(i);
        const std::int32_t type = sub != nullptr ? GetHandlingType(sub) : kNoHandlingType;
        if (type >= 0 && type < HANDLING_TYPE_MAX) {
            has[type] = true;
        }
    }
    bool named[HANDLING_TYPE_MAX] = {};
    const auto note = [&](bool held, std::int32_t type) {
        if (held && !has[type] && !named[type]) {
            named[type] = true;
            skipped.push_back(fmt::format("{} skipped: the vehicle has none", SubHandlingClassName(type)));
        }
    };
    note(!item.BikeItems.empty(), HANDLING_TYPE_BIKE);
    for (const CFlyingHandlingDataItem& flying : item.FlyingItems) {
        if (HandlingFields::HoldsNoType(flying)) {
            note(!has[HANDLING_TYPE_FLYING] && !has[HANDLING_TYPE_VERTICAL_FLYING], HANDLING_TYPE_FLYING);
        } else if (IsFlyingType(flying.handlingType)) {
            note(true, flying.handlingType);
        }
    }
    note(!item.BoatItems.empty(), HANDLING_TYPE_BOAT);
    note(!item.SeaPlaneItems.empty(), HANDLING_TYPE_SEAPLANE);
    note(!item.SubmarineItems.empty(), HANDLING_TYPE_SUBMARINE);
    note(!item.TrailerItems.empty(), HANDLING_TYPE_TRAILER);
    note(!item.CarItems.empty(), HANDLING_TYPE_CAR);
    note(!item.SpecialFlightItems.empty(), HANDLING_TYPE_SPECIALFLIGHT);
}

}  // namespace

bool SetHandling(std::int32_t vehicle, const CHandlingDataItem& item, std::vector<std::string>* skipped) {
    CHandlingData* record = GetHandlingPtr(vehicle);
    if (record == nullptr) {
        Logger::Write(LogLevel::Error, "[Set handling] Couldn't find handling ptr?");
        return false;
    }
    KeepOriginalHandling(*record);
    WriteHandlingRecord(*record, item, skipped);
    if (skipped != nullptr) {
        NoteItemsWithoutRecord(*record, item, *skipped);
    }
    const CVector3& centre = record->vecCentreOfMassOffset;
    Natives::SetCentreOfMassOffset(vehicle, centre.x, centre.y, centre.z);
    return true;
}

std::string WithSkippedParts(std::string text, const std::vector<std::string>& skipped) {
    for (const std::string& part : skipped) {
        text += "; ";
        text += part;
    }
    return text;
}
