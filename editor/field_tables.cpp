#include "editor/field_tables.h"

#include <optional>

#include <cmath>
#include <string>

#include <fmt/format.h>

#include "prompt/value_entry.h"
#include "handling/finite_ratio.h"

using namespace VARN;

namespace {

// Degrees and radians in double precision, as the apply path converts them, so an edit and a
// loaded file store the same float for the same number.
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;

constexpr MainField Field(std::string_view name, std::uint32_t offset, MainForm form, float min, float max,
                          float step) {
    return {name, offset, form, min, max, step};
}
constexpr MainField Scaled(std::string_view name, std::uint32_t offset, float min, float max, float step,
                           float showFactor, float storeFactor) {
    return {name, offset, MainForm::Scaled, min, max, step, showFactor, storeFactor};
}
constexpr MainField Plain(std::string_view name, std::uint32_t offset) {
    return Field(name, offset, MainForm::Direct, -1000.0f, 1000.0f, 0.01f);
}
constexpr MainField Flags(std::string_view name, std::uint32_t offset, FlagKind kind) {
    MainField f{name, offset, MainForm::Flags};
    f.flags = kind;
    return f;
}

constexpr MainField kMainFields[] = {
    Field("fMass", 0x0C, MainForm::Direct, 0.0f, 1000000000.0f, 5.0f),
    Scaled("fInitialDragCoeff", 0x10, 0.0f, 100.0f, 0.05f, 10000.0f, 0.0001f),
    Field("fDownforceModifier", 0x14, MainForm::Direct, 0.0f, 1000.0f, 0.5f),
    Field("fPopUpLightRotation", 0x18, MainForm::Direct, -360.0f, 360.0f, 0.5f),
    Field("fPercentSubmerged", 0x40, MainForm::PercentSubmerged, 0.0f, 100.0f, 1.0f),
    Field("vecCentreOfMassOffset.x", 0x20, MainForm::CentreOfMass, -20.0f, 20.0f, 0.01f),
    Field("vecCentreOfMassOffset.y", 0x24, MainForm::CentreOfMass, -20.0f, 20.0f, 0.01f),
    Field("vecCentreOfMassOffset.z", 0x28, MainForm::CentreOfMass, -20.0f, 20.0f, 0.01f),
    Field("vecInertiaMultiplier.x", 0x30, MainForm::Direct, -100.0f, 100.0f, 0.1f),
    Field("vecInertiaMultiplier.y", 0x34, MainForm::Direct, -100.0f, 100.0f, 0.1f),
    Field("vecInertiaMultiplier.z", 0x38, MainForm::Direct, -100.0f, 100.0f, 0.1f),
    Field("fDriveBiasFront", 0x48, MainForm::DriveBias, 0.0f, 1.0f, 0.01f),
    Field("nInitialDriveGears", 0x50, MainForm::Gears, 1.0f, 10.0f, 1.0f),
    Plain("fInitialDriveForce", 0x60),
    Plain("fDriveInertia", 0x54),
    Plain("fClutchChangeRateScaleUpShift", 0x58),
    Plain("fClutchChangeRateScaleDownShift", 0x5C),
    Field("fInitialDriveMaxFlatVel", 0x68, MainForm::TopSpeed, 0.0f, 10000.0f, 0.5f),
    Plain("fBrakeForce", 0x6C),
    Field("fBrakeBiasFront", 0x74, MainForm::FrontShare, -1000.0f, 1000.0f, 0.01f),
    Plain("fHandBrakeForce", 0x7C),
    Field("fSteeringLock", 0x80, MainForm::Angle, 0.0f, 90.0f, 0.1f),
    Field("fTractionCurveMax", 0x88, MainForm::Reciprocal, 0.0f, 1000.0f, 0.01f),
    Field("fTractionCurveMin", 0x90, MainForm::TractionCurveMin, 0.0f, 1000.0f, 0.01f),
    Field("fTractionCurveLateral", 0x98, MainForm::Angle, -1000.0f, 1000.0f, 0.01f),
    Field("fTractionSpringDeltaMax", 0xA0, MainForm::Reciprocal, -1000.0f, 1000.0f, 0.01f),
    Plain("fLowSpeedTractionLossMult", 0xA8),
    Plain("fCamberStiffnesss", 0xAC),
    Field("fTractionBiasFront", 0xB0, MainForm::FrontShare, 0.0f, 1.0f, 0.01f),
    Plain("fTractionLossMult", 0xB8),
    Plain("fSuspensionForce", 0xBC),
    Scaled("fSuspensionCompDamp", 0xC0, -1000.0f, 1000.0f, 0.01f, 10.0f, 0.1f),
    Scaled("fSuspensionReboundDamp", 0xC4, -1000.0f, 1000.0f, 0.01f, 10.0f, 0.1f),
    Plain("fSuspensionUpperLimit", 0xC8),
    Plain("fSuspensionLowerLimit", 0xCC),
    Plain("fSuspensionRaise", 0xD0),
    Field("fSuspensionBiasFront", 0xD4, MainForm::FrontShare, -1000.0f, 1000.0f, 0.01f),
    Plain("fAntiRollBarForce", 0xDC),
    Field("fAntiRollBarBiasFront", 0xE0, MainForm::FrontShare, -1000.0f, 1000.0f, 0.01f),
    Plain("fRollCentreHeightFront", 0xE8),
    Plain("fRollCentreHeightRear", 0xEC),
    Plain("fCollisionDamageMult", 0xF0),
    Plain("fWeaponDamageMult", 0xF4),
    Plain("fDeformationDamageMult", 0xF8),
    Plain("fEngineDamageMult", 0xFC),
    Plain("fPetrolTankVolume", 0x100),
    Plain("fOilVolume", 0x104),
    Plain("vecSeatOffsetDistX", 0x10C),
    Plain("vecSeatOffsetDistY", 0x110),
    Plain("vecSeatOffsetDistZ", 0x114),
    Field("nMonetaryValue", 0x118, MainForm::Int, 0.0f, 1000000.0f, 1.0f),
    Plain("fRocketBoostCapacity", 0x11C),
    Plain("fBoostMaxSpeed", 0x120),
    Flags("strModelFlags", 0x124, FlagKind::Model),
    Flags("strHandlingFlags", 0x128, FlagKind::Handling),
    Flags("strDamageFlags", 0x12C, FlagKind::Damage),
};

// The apply path's rule, with the edit menu's tag. The player typed or stepped the divisor, so
// the player hears of the 0 too, not only the log.
float Ratio(float numerator, float divisor, std::string_view what) {
    if (!std::isfinite(numerator / divisor)) {
        Notify(fmt::format("{} is not finite; 0 written instead", what));
    }
    return FiniteRatio(numerator, divisor, "[Edit handling]", what);
}

std::string InverseName(std::string_view name) { return "1 / " + std::string(name); }

// ---- Sub-handling field lists ---------------------------------------------------------------

constexpr SubField F(std::string_view name, std::uint32_t offset) { return {name, offset}; }
constexpr SubField Deg(std::string_view name, std::uint32_t offset) { return {name, offset, SubForm::Degrees}; }
constexpr SubField Wide(std::string_view name, std::uint32_t offset, float limit) {
    return {name, offset, SubForm::Float, -limit, limit};
}
constexpr SubField I(std::string_view name, std::uint32_t offset) { return {name, offset, SubForm::Int}; }

constexpr SubField kBike[] = {
    F("fLeanFwdCOMMult", 0x08), F("fLeanFwdForceMult", 0x0C), F("fLeanBakCOMMult", 0x10),
    F("fLeanBakForceMult", 0x14), Deg("fMaxBankAngle", 0x18), Deg("fFullAnimAngle", 0x1C),
    F("fDesLeanReturnFrac", 0x24), F("fStickLeanMult", 0x28), F("fBrakingStabilityMult", 0x2C),
    F("fInAirSteerMult", 0x30), Deg("fWheelieBalancePoint", 0x34), Deg("fStoppieBalancePoint", 0x38),
    F("fWheelieSteerMult", 0x3C), F("fRearBalanceMult", 0x40), F("fFrontBalanceMult", 0x44),
    F("fBikeGroundSideFrictionMult", 0x48), F("fBikeWheelGroundSideFrictionMult", 0x4C),
    Deg("fBikeOnStandLeanAngle", 0x50), F("fBikeOnStandSteerAngle", 0x54), F("fJumpForce", 0x58),
};

constexpr SubField kFlying[] = {
    F("fThrust", 0x08), F("fThrustFallOff", 0x0C), F("fThrustVectoring", 0x10), F("fInitialThrust", 0x14),
    F("fInitialThrustFallOff", 0x18), F("fYawMult", 0x1C), F("fYawStabilise", 0x20), F("fSideSlipMult", 0x24),
    F("fInitialYawMult", 0x28), F("fRollMult", 0x2C), F("fRollStabilise", 0x30), F("fInitialRollMult", 0x34),
    F("fPitchMult", 0x38), F("fPitchStabilise", 0x3C), F("fInitialPitchMult", 0x40), F("fFormLiftMult", 0x44),
    F("fAttackLiftMult", 0x48), F("fAttackDiveMult", 0x4C), F("fGearDownDragV", 0x50),
    F("fGearDownLiftMult", 0x54), F("fWindMult", 0x58), F("fMoveRes", 0x5C), F("vecTurnRes.x", 0x60),
    F("vecTurnRes.y", 0x64), F("vecTurnRes.z", 0x68), F("vecSpeedRes.x", 0x70), F("vecSpeedRes.y", 0x74),
    F("vecSpeedRes.z", 0x78), Deg("fGearDoorFrontOpen", 0x80), Deg("fGearDoorRearOpen", 0x84),
    Deg("fGearDoorRearOpen2", 0x88), Deg("fGearDoorRearMOpen", 0x8C), F("fTurublenceMagnitudeMax", 0x90),
    F("fTurublenceForceMulti", 0x94), F("fTurublenceRollTorqueMulti", 0x98),
    F("fTurublencePitchTorqueMulti", 0x9C), F("fBodyDamageControlEffectMult", 0xA0),
    F("fInputSensitivityForDifficulty", 0xA4), F("fOnGroundYawBoostSpeedPeak", 0xA8),
    F("fOnGroundYawBoostSpeedCap", 0xAC), F("fEngineOffGlideMulti", 0xB0), F("fAfterburnerEffectRadius", 0xB4),
    F("fAfterburnerEffectDistance", 0xB8), F("fAfterburnerEffectForceMulti", 0xBC),
    F("fSubmergeLevelToPullHeliUnderwater", 0xC0), F("fExtraLiftWithRoll", 0xC4),
};

constexpr SubField kSpecialFlight[] = {
    F("vecAngularDamping.x", 0x10), F("vecAngularDamping.y", 0x14), F("vecAngularDamping.z", 0x18),
    F("vecAngularDampingMin.x", 0x20), F("vecAngularDampingMin.y", 0x24), F("vecAngularDampingMin.z", 0x28),
    F("vecLinearDamping.x", 0x30), F("vecLinearDamping.y", 0x34), F("vecLinearDamping.z", 0x38),
    F("vecLinearDampingMin.x", 0x40), F("vecLinearDampingMin.y", 0x44), F("vecLinearDampingMin.z", 0x48),
    F("fLiftCoefficient", 0x50), F("fCriticalLiftAngle", 0x54), F("fInitialLiftAngle", 0x58),
    F("fMaxLiftAngle", 0x5C), F("fDragCoefficient", 0x60), F("fBrakingDrag", 0x64),
    Wide("fMaxLiftVelocity", 0x68, 10000.0f), Wide("fMinLiftVelocity", 0x6C, 10000.0f),
    F("fRollTorqueScale", 0x70), Wide("fMaxTorqueVelocity", 0x74, 1000000.0f),
    Wide("fMinTorqueVelocity", 0x78, 1000000.0f), F("fYawTorqueScale", 0x7C),
    F("fSelfLevelingPitchTorqueScale", 0x80), F("fInitalOverheadAssist", 0x84), F("fMaxPitchTorque", 0x88),
    F("fMaxSteeringRollTorque", 0x8C), F("fPitchTorqueScale", 0x90), F("fSteeringTorqueScale", 0x94),
    Wide("fMaxThrust", 0x98, 1000000.0f), F("fTransitionDuration", 0x9C), F("fHoverVelocityScale", 0xA0),
    F("fStabilityAssist", 0xA4), F("fMinSpeedForThrustFalloff", 0xA8), F("fBrakingThrustScale", 0xAC),
};

constexpr SubField kBoat[] = {
    F("fBoxFrontMult", 0x08), F("fBoxRearMult", 0x0C), F("fBoxSideMult", 0x10), F("fSampleTop", 0x14),
    F("fSampleBottom", 0x18), F("fSampleBottomTestCorrection", 0x1C), F("fAquaplaneForce", 0x20),
    F("fAquaplanePushWaterMult", 0x24), F("fAquaplanePushWaterCap", 0x28), F("fAquaplanePushWaterApply", 0x2C),
    F("fRudderForce", 0x30), F("fRudderOffsetSubmerge", 0x34), F("fRudderOffsetForce", 0x38),
    F("fRudderOffsetForceZMult", 0x3C), F("fWaveAudioMult", 0x40), F("vecMoveResistance.x", 0x50),
    F("vecMoveResistance.y", 0x54), F("vecMoveResistance.z", 0x58), F("vecTurnResistance.x", 0x60),
    F("vecTurnResistance.y", 0x64), F("vecTurnResistance.z", 0x68), F("fLook_L_R_CamHeight", 0x70),
    F("fDragCoefficient", 0x74), F("fKeelSphereSize", 0x78), F("fPropRadius", 0x7C), F("fLowLodAngOffset", 0x80),
    F("fLowLodDraughtOffset", 0x84), F("fImpellerOffset", 0x88), F("fImpellerForceMult", 0x8C),
    F("fDinghySphereBuoyConst", 0x90), F("fProwRaiseMult", 0x94), F("fDeepWaterSampleBuoyancyMult", 0x98),
    F("fTransmissionMultiplier", 0x9C), F("fTractionMultiplier", 0xA0),
};

constexpr SubField kSeaPlane[] = {
    I("fLeftPontoonComponentId", 0x08), I("fRightPontoonComponentId", 0x0C), F("fPontoonBuoyConst", 0x10),
    F("fPontoonSampleSizeFront", 0x14), F("fPontoonSampleSizeMiddle", 0x18), F("fPontoonSampleSizeRear", 0x1C),
    F("fPontoonLengthFractionForSamples", 0x20), F("fPontoonDragCoefficient", 0x24),
    F("fPontoonVerticalDampingCoefficientUp", 0x28), F("fPontoonVerticalDampingCoefficientDown", 0x2C),
    F("fKeelSphereSize", 0x30),
};

constexpr SubField kSubmarine[] = {
    F("vTurnRes.x", 0x10), F("vTurnRes.y", 0x14), F("vTurnRes.z", 0x18), F("fMoveResXY", 0x20),
    F("fMoveResZ", 0x24),  F("fPitchMult", 0x28), F("fPitchAngle", 0x2C), F("fYawMult", 0x30),
    F("fDiveSpeed", 0x34), F("fRollMult", 0x38),  F("fRollStab", 0x3C),
};

constexpr SubField kTrailer[] = {
    F("fAttachLimitPitch", 0x08),     F("fAttachLimitRoll", 0x0C),     F("fAttachLimitYaw", 0x10),
    F("fUprightSpringConstant", 0x14), F("fUprightDampingConstant", 0x18), F("fAttachedMaxDistance", 0x1C),
    F("fAttachedMaxPenetration", 0x20), F("fAttachRaiseZ", 0x24),       F("fPosConstraintMassRatio", 0x28),
};

constexpr SubField kCar[] = {
    F("fBackEndPopUpCarImpulseMult", 0x08), F("fBackEndPopUpBuildingImpulseMult", 0x0C),
    F("fBackEndPopUpMaxDeltaSpeed", 0x10), F("fToeFront", 0x14), F("fToeRear", 0x18), F("fCamberFront", 0x1C),
    F("fCamberRear", 0x20), F("fCastor", 0x24), F("fEngineResistance", 0x28), F("fMaxDriveBiasTransfer", 0x2C),
    F("fJumpForceScale", 0x30), F("fIncreasedRammingForceScale", 0x34),
};

constexpr SubMenu kSubMenus[] = {
    {"EditCBikeHandlingDataMenu", "CBikeHandlingData", HANDLING_TYPE_BIKE, kBike},
    {"EditCFlyingHandlingDataMenu", "CFlyingHandlingData", HANDLING_TYPE_FLYING, kFlying},
    {"EditCFlyingHandlingData2Menu", "CFlyingHandlingData", HANDLING_TYPE_VERTICAL_FLYING, kFlying},
    {"EditCSpecialFlightHandlingDataMenu", "CSpecialFlightHandlingData", HANDLING_TYPE_SPECIALFLIGHT,
     kSpecialFlight},
    {"EditCBoatHandlingDataMenu", "CBoatHandlingData", HANDLING_TYPE_BOAT, kBoat},
    {"EditCSeaPlaneHandlingDataMenu", "CSeaPlaneHandlingData", HANDLING_TYPE_SEAPLANE, kSeaPlane},
    {"EditCSubmarineHandlingDataMenu", "CSubmarineHandlingData", HANDLING_TYPE_SUBMARINE, kSubmarine},
    {"EditCTrailerHandlingDataMenu", "CTrailerHandlingData", HANDLING_TYPE_TRAILER, kTrailer},
    {"EditCCarHandlingDataMenu", "CCarHandlingData", HANDLING_TYPE_CAR, kCar},
};

}  // namespace

std::span<const MainField> MainFields() { return kMainFields; }

float ShownValue(const CHandlingData& record, const MainField& field) {
    void* const bytes = const_cast<CHandlingData*>(&record);
    const float stored = FloatAt(bytes, field.offset);
    switch (field.form) {
    case MainForm::Scaled: return stored * field.showFactor;
    case MainForm::TopSpeed: return stored * 3.6f;
    case MainForm::FrontShare: return stored * 0.5f;
    case MainForm::Angle: return static_cast<float>(static_cast<double>(stored) * kDegreesPerRadian);
    case MainForm::DriveBias: {
        const float front = record.fDriveBiasFront, rear = record.fDriveBiasRear;
        if (front == 1.0f && rear == 0.0f) {
            return 1.0f;
        }
        if (front == 0.0f && rear == 1.0f) {
            return 0.0f;
        }
        return front * 0.5f;
    }
    default: return stored;
    }
}

std::optional<float> StoredWordOf(const MainField& field, float shown) {
    switch (field.form) {
    case MainForm::Scaled: return shown * field.storeFactor;
    case MainForm::TopSpeed: return shown * 0.2777778f;
    case MainForm::FrontShare: return 2.0f * shown;
    case MainForm::Angle: return static_cast<float>(static_cast<double>(shown) * kRadiansPerDegree);
    default: return std::nullopt;
    }
}

void StoreShownValue(CHandlingData& record, const MainField& field, float shown) {
    void* const bytes = &record;
    float& stored = FloatAt(bytes, field.offset);
    switch (field.form) {
    case MainForm::PercentSubmerged:
        stored = shown;
        record.fSubmergedRatio = Ratio(100.0f, shown, "100 / fPercentSubmerged");
        break;
    case MainForm::Scaled: stored = *StoredWordOf(field, shown); break;
    case MainForm::TopSpeed:
        record.fInitialDriveMaxFlatVel = *StoredWordOf(field, shown);
        record.fDriveMaxFlatVel = shown * 0.33333334f;
        break;
    case MainForm::FrontShare:
        stored = *StoredWordOf(field, shown);
        FloatAt(bytes, field.offset + 4) = 2.0f * (1.0f - shown);
        break;
    case MainForm::Angle:
        stored = *StoredWordOf(field, shown);
        FloatAt(bytes, field.offset + 4) = Ratio(1.0f, stored, InverseName(field.name));
        break;
    case MainForm::Reciprocal:
        stored = shown;
        FloatAt(bytes, field.offset + 4) = Ratio(1.0f, shown, InverseName(field.name));
        break;
    case MainForm::TractionCurveMin: stored = shown; break;
    case MainForm::DriveBias:
        // Within half a step of either end the vehicle gets pure front or rear drive, which the
        // game keeps as 1 / 0 rather than as doubled shares.
        if (std::fabs(shown - 1.0f) <= 0.005f) {
            record.fDriveBiasFront = 1.0f;
            record.fDriveBiasRear = 0.0f;
        } else if (std::fabs(shown) <= 0.005f) {
            record.fDriveBiasFront = 0.0f;
            record.fDriveBiasRear = 1.0f;
        } else {
            record.fDriveBiasFront = 2.0f * shown;
            record.fDriveBiasRear = 2.0f * (1.0f - shown);
        }
        break;
    default: stored = shown; break;
    }
}

std::size_t StoredSize(const MainField& field) { return field.form == MainForm::Gears ? 1 : 4; }

std::uint32_t CompanionOffset(const MainField& field) {
    switch (field.form) {
    case MainForm::PercentSubmerged:
    case MainForm::FrontShare:
    case MainForm::Angle:
    case MainForm::Reciprocal:
    case MainForm::DriveBias: return field.offset + 4;
    case MainForm::TopSpeed: return 0x64;
    default: return 0;
    }
}

void StoreTractionCurveSpan(CHandlingData& record) {
    record.fTractionCurveRatio = Ratio(1.0f, record.fTractionCurveMax - record.fTractionCurveMin,
                                       "1 / (fTractionCurveMax - fTractionCurveMin)");
}

std::span<const SubMenu> SubMenus() { return kSubMenus; }

const SubMenu* SubMenuOfType(std::int32_t type) {
    for (const SubMenu& menu : kSubMenus) {
        if (menu.type == type) {
            return &menu;
        }
    }
    return nullptr;
}

const std::array<std::string_view, kModSlotCount> ModSlotNames = {
    "VMT_SPOILER",    "VMT_BUMPER_F",   "VMT_BUMPER_R",   "VMT_SKIRT",       "VMT_EXHAUST",
    "VMT_CHASSIS",    "VMT_GRILL",      "VMT_BONNET",     "VMT_WING_L",      "VMT_WING_R",
    "VMT_ROOF",       "VMT_PLTHOLDER",  "VMT_PLTVANITY",  "VMT_INTERIOR1",   "VMT_INTERIOR2",
    "VMT_INTERIOR3",  "VMT_INTERIOR4",  "VMT_INTERIOR5",  "VMT_SEATS",       "VMT_STEERING",
    "VMT_KNOB",       "VMT_PLAQUE",     "VMT_ICE",        "VMT_TRUNK",       "VMT_HYDRO",
    "VMT_ENGINEBAY1", "VMT_ENGINEBAY2", "VMT_ENGINEBAY3", "VMT_CHASSIS2",    "VMT_CHASSIS3",
    "VMT_CHASSIS4",   "VMT_CHASSIS5",   "VMT_DOOR_L",     "VMT_DOOR_R",      "VMT_LIVERY_MOD",
    "VMT_LIGHTBAR",   "VMT_ENGINE",     "VMT_BRAKES",     "VMT_GEARBOX",     "VMT_HORN",
    "VMT_SUSPENSION", "VMT_ARMOUR",     "VMT_NITROUS",    "VMT_TURBO",       "VMT_SUBWOOFER",
    "VMT_TYRE_SMOKE", "VMT_HYDRAULICS", "VMT_XENON_LIGHTS", "VMT_WHEELS",    "VMT_WHEELS_REAR_OR_HYDRAULICS",
};
