#pragma once
// The one description of every handling field: one table per record kind, beside the layout of
// handling_data.h, in the handling files' order. Each entry says everything the plug-in knows of
// a field: its file name and its words in the record (both taken from the layout's member, never
// typed), its form, how the file's units become the stored word and back (one definition serves
// both directions), the word the game keeps beside it and how that word follows, whether a file
// must give it, and the edit menu's row. The reader, the writer, the applies, the snapshot, the
// edit menus, "Changes", "Save changes only", the fingerprint, the differences and the command-
// line tool all walk these tables; none of them names a field or holds its offset.
//
// Adding a field: one member in handling_data.h (with its static_assert), one entry here in file
// order, and the simulated game's own description of it (sim/world/handling_fields.cpp).
//
// Contents
//   1. What an entry says
//   2. The tables
//   3. Conversions, defined once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "handling/handling_data.h"
#include "handling/units.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif

namespace HandlingSchema {

// ---- 1. What an entry says ------------------------------------------------------------------

// How the file writes the value, and so which word type the record holds.
enum class Form : std::uint8_t {
    Float,      // decimal number in attribute "value"; a float word
    Vector,     // attributes "x", "y", "z"; three float words (the fourth is the game's)
    Int,        // signed decimal in "value"; an int32 word
    Gears,      // unsigned decimal in "value", low eight bits kept; one byte
    Flags,      // hexadecimal text content; a uint32 word
    ClassName,  // AI class name text, kept as its hash; a uint32 word
    TypeName,   // handling type name text, kept as its number; an int32 word
};

// How the file's number becomes the field's own word.
enum class Unit : std::uint8_t {
    AsStored,    // the same number
    Scaled,      // file = word × factor; word = file × (1 / factor), the one factor for both
    Degrees,     // file degrees, word radians, in double precision (a float constant would
                 // drift by an ulp on common angles)
    FrontShare,  // file front share; word twice the share
    DriveBias,   // as FrontShare, but 1 and 0 (pure front or rear drive) keep words 1/0 and 0/1
};

// The word the game keeps beside a field, derived from it; the plug-in writes it whenever it
// writes the field, and puts it back with it.
enum class Derived : std::uint8_t {
    None,
    Inverse,    // 1 / the field's own word
    RearShare,  // twice (1 - the file share); DriveBias's pure cases aside
    Percent,    // 100 / the file value; the snapshot reads the file value back from this word,
                // the one the game acts on
    Scaled,     // the file value × derivedFactor
};

// One word derived from two fields: the traction curve's span, 1 / (max - min).
enum class SpanEnd : std::uint8_t { None, Max, Min };

// Which flags table of flags.json names a flag word's bits, in the file's order.
enum class FlagKind : std::uint8_t { Model = 0, Handling = 1, Damage = 2, Advanced = 3 };

// How an edit menu shows a field.
enum class Shown : std::uint8_t {
    Rows,       // the menu's walk of its fields edits it
    ReadOnly,   // a row of its own, "NAME: HEX", after the fields; listed in "Changes"
    OwnOption,  // by the menu's own option (the AI class by its name, the advanced flags)
    Hidden,     // not at all (the flying record's type, which its entry's detail names)
};

struct Field {
    const char* name = "";        // the file's element name, also the row's label and note key
    std::uint16_t offset = 0;     // of the own word in the record (items keep file units there)
    std::uint8_t size = 0;        // the own word's bytes: 12 for a vector's x, y and z
    Form form = Form::Float;
    Unit unit = Unit::AsStored;
    Derived derived = Derived::None;
    SpanEnd span = SpanEnd::None;
    bool required = true;         // a complete file gives it
    std::uint16_t derivedOffset = 0;  // where the derived word lies (0 for none)
    float factor = 1.0f;          // Scaled: file = word × factor
    float derivedFactor = 0.0f;   // Derived::Scaled
    FlagKind flags = FlagKind::Model;  // Flags only
    bool pushesCentreOfMass = false;   // the live vehicle keeps its own copy, told after an edit
    bool unsetWhenNaN = false;    // the game keeps NaN where its own file left the field out: no
                                  // element is written for it
    // The edit menu's rows: a vector gets one per component ("name.x").
    Shown shown = Shown::Rows;
    const char* label = nullptr;  // the row's label where it is not the name
    float min = -1000.0f, max = 1000.0f, step = 0.01f;

    constexpr Field Optional() const { Field f = *this; f.required = false; return f; }
    constexpr Field As(Shown how) const { Field f = *this; f.shown = how; return f; }
    constexpr Field Label(const char* text) const { Field f = *this; f.label = text; return f; }
    constexpr Field Range(float lo, float hi, float by) const {
        Field f = *this;
        f.min = lo;
        f.max = hi;
        f.step = by;
        return f;
    }
    constexpr Field Limit(float both) const { return Range(-both, both, step); }
    constexpr Field Scaled(float by) const { Field f = *this; f.unit = Unit::Scaled; f.factor = by; return f; }
    constexpr Field Degrees() const { Field f = *this; f.unit = Unit::Degrees; return f; }
    constexpr Field With(Derived kind, std::size_t at, float by = 0.0f) const {
        Field f = *this;
        f.derived = kind;
        f.derivedOffset = static_cast<std::uint16_t>(at);
        f.derivedFactor = by;
        return f;
    }
    constexpr Field FrontShare(std::size_t rear) const {
        Field f = With(Derived::RearShare, rear);
        f.unit = Unit::FrontShare;
        return f;
    }
    constexpr Field DriveBias(std::size_t rear) const {
        Field f = With(Derived::RearShare, rear);
        f.unit = Unit::DriveBias;
        return f;
    }
    constexpr Field SpanOf(SpanEnd end) const { Field f = *this; f.span = end; return f; }
    constexpr Field FlagsOf(FlagKind kind) const { Field f = *this; f.flags = kind; return f; }
    constexpr Field CentreOfMass() const { Field f = *this; f.pushesCentreOfMass = true; return f; }
    constexpr Field UnsetWhenNaN() const { Field f = *this; f.unsetWhenNaN = true; return f; }

    // The row's label.
    constexpr std::string_view RowLabel() const { return label != nullptr ? label : name; }
};

constexpr Field Make(const char* name, std::size_t offset, std::size_t size, Form form) {
    Field f;
    f.name = name;
    f.offset = static_cast<std::uint16_t>(offset);
    f.size = static_cast<std::uint8_t>(form == Form::Vector ? 3 * sizeof(float) : size);
    f.form = form;
    return f;
}

// ---- 2. The tables --------------------------------------------------------------------------

// One entry from a member of `R`: the file name is the member's name.
#define VARN_FIELD(R, member, form) \
    ::HandlingSchema::Make(#member, offsetof(R, member), sizeof(R::member), ::HandlingSchema::Form::form)
#define VARN_AT(R, member) offsetof(R, member)

#define M(member, form) VARN_FIELD(VARN::CHandlingData, member, form)
#define MAT(member) VARN_AT(VARN::CHandlingData, member)
// The main record's fields after handlingName; SubHandlingData is walked separately.
inline constexpr Field kMain[] = {
    M(fMass, Float).Range(0.0f, 1000000000.0f, 5.0f),
    M(fInitialDragCoeff, Float).Scaled(10000.0f).Range(0.0f, 100.0f, 0.05f),
    M(fDownforceModifier, Float).Optional().UnsetWhenNaN().Range(0.0f, 1000.0f, 0.5f),
    M(fPopUpLightRotation, Float).Optional().UnsetWhenNaN().Range(-360.0f, 360.0f, 0.5f),
    M(fPercentSubmerged, Float).With(Derived::Percent, MAT(fSubmergedRatio)).Range(0.0f, 100.0f, 1.0f),
    M(vecCentreOfMassOffset, Vector).CentreOfMass().Range(-20.0f, 20.0f, 0.01f),
    M(vecInertiaMultiplier, Vector).Range(-100.0f, 100.0f, 0.1f),
    M(fDriveBiasFront, Float).DriveBias(MAT(fDriveBiasRear)).Range(0.0f, 1.0f, 0.01f),
    M(nInitialDriveGears, Gears).Range(1.0f, 10.0f, 1.0f),
    M(fInitialDriveForce, Float),
    M(fDriveInertia, Float),
    M(fClutchChangeRateScaleUpShift, Float),
    M(fClutchChangeRateScaleDownShift, Float),
    // km/h in the file, metres per second in the word; the game's second speed word is a third
    // of the km/h.
    M(fInitialDriveMaxFlatVel, Float)
        .Scaled(Units::kKmhPerMetrePerSecond)
        .With(Derived::Scaled, MAT(fDriveMaxFlatVel), 1.0f / 3.0f)
        .Range(0.0f, 10000.0f, 0.5f),
    M(fBrakeForce, Float),
    M(fBrakeBiasFront, Float).FrontShare(MAT(fBrakeBiasRear)),
    M(fHandBrakeForce, Float),
    M(fSteeringLock, Float).Degrees().With(Derived::Inverse, MAT(fSteeringLockRatio)).Range(0.0f, 90.0f, 0.1f),
    M(fTractionCurveMax, Float)
        .With(Derived::Inverse, MAT(fTractionCurveMaxRatio))
        .SpanOf(SpanEnd::Max)
        .Range(0.0f, 1000.0f, 0.01f),
    M(fTractionCurveMin, Float).SpanOf(SpanEnd::Min).Range(0.0f, 1000.0f, 0.01f),
    M(fTractionCurveLateral, Float).Degrees().With(Derived::Inverse, MAT(fTractionCurveLateralRatio)),
    M(fTractionSpringDeltaMax, Float).With(Derived::Inverse, MAT(fTractionSpringDeltaMaxRatio)),
    M(fLowSpeedTractionLossMult, Float),
    M(fCamberStiffnesss, Float),
    M(fTractionBiasFront, Float).FrontShare(MAT(fTractionBiasRear)).Range(0.0f, 1.0f, 0.01f),
    M(fTractionLossMult, Float),
    M(fSuspensionForce, Float),
    M(fSuspensionCompDamp, Float).Scaled(10.0f),
    M(fSuspensionReboundDamp, Float).Scaled(10.0f),
    M(fSuspensionUpperLimit, Float),
    M(fSuspensionLowerLimit, Float),
    M(fSuspensionRaise, Float),
    M(fSuspensionBiasFront, Float).FrontShare(MAT(fSuspensionBiasRear)),
    M(fAntiRollBarForce, Float),
    M(fAntiRollBarBiasFront, Float).FrontShare(MAT(fAntiRollBarBiasRear)),
    M(fRollCentreHeightFront, Float),
    M(fRollCentreHeightRear, Float),
    M(fCollisionDamageMult, Float),
    M(fWeaponDamageMult, Float),
    M(fDeformationDamageMult, Float),
    M(fEngineDamageMult, Float),
    M(fPetrolTankVolume, Float),
    M(fOilVolume, Float),
    // The rows keep the labels the notes of notes.json are written under.
    M(fSeatOffsetDistX, Float).Label("vecSeatOffsetDistX"),
    M(fSeatOffsetDistY, Float).Label("vecSeatOffsetDistY"),
    M(fSeatOffsetDistZ, Float).Label("vecSeatOffsetDistZ"),
    M(nMonetaryValue, Int).Range(0.0f, 1000000.0f, 1.0f),
    M(fRocketBoostCapacity, Float).Optional(),
    M(fBoostMaxSpeed, Float).Optional(),
    M(strModelFlags, Flags).FlagsOf(FlagKind::Model),
    M(strHandlingFlags, Flags).FlagsOf(FlagKind::Handling),
    M(strDamageFlags, Flags).FlagsOf(FlagKind::Damage),
    // Shown by the edit menu's own row, with the class's name.
    M(AIHandling, ClassName).As(Shown::OwnOption),
};
// The traction curve's span inverse, which follows both SpanEnd fields.
inline constexpr std::size_t kSpanOffset = MAT(fTractionCurveRatio);
#undef M
#undef MAT

#define S(member, form) VARN_FIELD(VARN::CBikeHandlingData, member, form).Optional()
inline constexpr Field kBike[] = {
    S(fLeanFwdCOMMult, Float),
    S(fLeanFwdForceMult, Float),
    S(fLeanBakCOMMult, Float),
    S(fLeanBakForceMult, Float),
    S(fMaxBankAngle, Float).Degrees(),
    S(fFullAnimAngle, Float).Degrees(),
    S(fDesLeanReturnFrac, Float),
    S(fStickLeanMult, Float),
    S(fBrakingStabilityMult, Float),
    S(fInAirSteerMult, Float),
    S(fWheelieBalancePoint, Float).Degrees(),
    S(fStoppieBalancePoint, Float).Degrees(),
    S(fWheelieSteerMult, Float),
    S(fRearBalanceMult, Float),
    S(fFrontBalanceMult, Float),
    S(fBikeGroundSideFrictionMult, Float),
    S(fBikeWheelGroundSideFrictionMult, Float),
    S(fBikeOnStandLeanAngle, Float).Degrees(),
    S(fBikeOnStandSteerAngle, Float),  // an angle in name only: the game keeps the file's number
    S(fJumpForce, Float),
};
#undef S

#define S(member, form) VARN_FIELD(VARN::CFlyingHandlingData, member, form).Optional()
inline constexpr Field kFlying[] = {
    S(fThrust, Float),
    S(fThrustFallOff, Float),
    S(fThrustVectoring, Float),
    S(fInitialThrust, Float),
    S(fInitialThrustFallOff, Float),
    S(fYawMult, Float),
    S(fYawStabilise, Float),
    S(fSideSlipMult, Float),
    S(fInitialYawMult, Float),
    S(fRollMult, Float),
    S(fRollStabilise, Float),
    S(fInitialRollMult, Float),
    S(fPitchMult, Float),
    S(fPitchStabilise, Float),
    S(fInitialPitchMult, Float),
    S(fFormLiftMult, Float),
    S(fAttackLiftMult, Float),
    S(fAttackDiveMult, Float),
    S(fGearDownDragV, Float),
    S(fGearDownLiftMult, Float),
    S(fWindMult, Float),
    S(fMoveRes, Float),
    S(vecTurnRes, Vector),
    S(vecSpeedRes, Vector),
    S(fGearDoorFrontOpen, Float).Degrees(),
    S(fGearDoorRearOpen, Float).Degrees(),
    S(fGearDoorRearOpen2, Float).Degrees(),
    S(fGearDoorRearMOpen, Float).Degrees(),
    S(fTurublenceMagnitudeMax, Float),
    S(fTurublenceForceMulti, Float),
    S(fTurublenceRollTorqueMulti, Float),
    S(fTurublencePitchTorqueMulti, Float),
    S(fBodyDamageControlEffectMult, Float),
    S(fInputSensitivityForDifficulty, Float),
    S(fOnGroundYawBoostSpeedPeak, Float),
    S(fOnGroundYawBoostSpeedCap, Float),
    S(fEngineOffGlideMulti, Float),
    S(fAfterburnerEffectRadius, Float),
    S(fAfterburnerEffectDistance, Float),
    S(fAfterburnerEffectForceMulti, Float),
    S(fSubmergeLevelToPullHeliUnderwater, Float),
    S(fExtraLiftWithRoll, Float),
    // The record's own type number: which of the two flying kinds it is. A file's entry without
    // it stands for the vehicle's first flying record, whose type stays.
    S(handlingType, TypeName).As(Shown::Hidden),
};
#undef S

#define S(member, form) VARN_FIELD(VARN::CSpecialFlightHandlingData, member, form).Optional()
inline constexpr Field kSpecialFlight[] = {
    S(vecAngularDamping, Vector),
    S(vecAngularDampingMin, Vector),
    S(vecLinearDamping, Vector),
    S(vecLinearDampingMin, Vector),
    S(fLiftCoefficient, Float),
    S(fCriticalLiftAngle, Float),
    S(fInitialLiftAngle, Float),
    S(fMaxLiftAngle, Float),
    S(fDragCoefficient, Float),
    S(fBrakingDrag, Float),
    S(fMaxLiftVelocity, Float).Limit(10000.0f),
    S(fMinLiftVelocity, Float).Limit(10000.0f),
    S(fRollTorqueScale, Float),
    S(fMaxTorqueVelocity, Float).Limit(1000000.0f),
    S(fMinTorqueVelocity, Float).Limit(1000000.0f),
    S(fYawTorqueScale, Float),
    S(fSelfLevelingPitchTorqueScale, Float),
    S(fInitalOverheadAssist, Float),
    S(fMaxPitchTorque, Float),
    S(fMaxSteeringRollTorque, Float),
    S(fPitchTorqueScale, Float),
    S(fSteeringTorqueScale, Float),
    S(fMaxThrust, Float).Limit(1000000.0f),
    S(fTransitionDuration, Float),
    S(fHoverVelocityScale, Float),
    S(fStabilityAssist, Float),
    S(fMinSpeedForThrustFalloff, Float),
    S(fBrakingThrustScale, Float),
    S(mode, Int).As(Shown::ReadOnly),
    S(strFlags, Flags).As(Shown::ReadOnly),
};
#undef S

#define S(member, form) VARN_FIELD(VARN::CBoatHandlingData, member, form).Optional()
inline constexpr Field kBoat[] = {
    S(fBoxFrontMult, Float),
    S(fBoxRearMult, Float),
    S(fBoxSideMult, Float),
    S(fSampleTop, Float),
    S(fSampleBottom, Float),
    S(fSampleBottomTestCorrection, Float),
    S(fAquaplaneForce, Float),
    S(fAquaplanePushWaterMult, Float),
    S(fAquaplanePushWaterCap, Float),
    S(fAquaplanePushWaterApply, Float),
    S(fRudderForce, Float),
    S(fRudderOffsetSubmerge, Float),
    S(fRudderOffsetForce, Float),
    S(fRudderOffsetForceZMult, Float),
    S(fWaveAudioMult, Float),
    S(vecMoveResistance, Vector),
    S(vecTurnResistance, Vector),
    S(fLook_L_R_CamHeight, Float),
    S(fDragCoefficient, Float),
    S(fKeelSphereSize, Float),
    S(fPropRadius, Float),
    S(fLowLodAngOffset, Float),
    S(fLowLodDraughtOffset, Float),
    S(fImpellerOffset, Float),
    S(fImpellerForceMult, Float),
    S(fDinghySphereBuoyConst, Float),
    S(fProwRaiseMult, Float),
    S(fDeepWaterSampleBuoyancyMult, Float),
    S(fTransmissionMultiplier, Float),
    S(fTractionMultiplier, Float),
};
#undef S

#define S(member, form) VARN_FIELD(VARN::CSeaPlaneHandlingData, member, form).Optional()
inline constexpr Field kSeaPlane[] = {
    S(fLeftPontoonComponentId, Int),  // integers despite their names
    S(fRightPontoonComponentId, Int),
    S(fPontoonBuoyConst, Float),
    S(fPontoonSampleSizeFront, Float),
    S(fPontoonSampleSizeMiddle, Float),
    S(fPontoonSampleSizeRear, Float),
    S(fPontoonLengthFractionForSamples, Float),
    S(fPontoonDragCoefficient, Float),
    S(fPontoonVerticalDampingCoefficientUp, Float),
    S(fPontoonVerticalDampingCoefficientDown, Float),
    S(fKeelSphereSize, Float),
};
#undef S

#define S(member, form) VARN_FIELD(VARN::CSubmarineHandlingData, member, form).Optional()
inline constexpr Field kSubmarine[] = {
    S(vTurnRes, Vector),
    S(fMoveResXY, Float),
    S(fMoveResZ, Float),
    S(fPitchMult, Float),
    S(fPitchAngle, Float),  // kept as the file gives it
    S(fYawMult, Float),
    S(fDiveSpeed, Float),
    S(fRollMult, Float),
    S(fRollStab, Float),
};
#undef S

#define S(member, form) VARN_FIELD(VARN::CTrailerHandlingData, member, form).Optional()
inline constexpr Field kTrailer[] = {
    S(fAttachLimitPitch, Float),
    S(fAttachLimitRoll, Float),
    S(fAttachLimitYaw, Float),
    S(fUprightSpringConstant, Float),
    S(fUprightDampingConstant, Float),
    S(fAttachedMaxDistance, Float),
    S(fAttachedMaxPenetration, Float),
    S(fAttachRaiseZ, Float),
    S(fPosConstraintMassRatio, Float),
};
#undef S

// The car record's fields up to its flags; its AdvancedData list follows them.
#define S(member, form) VARN_FIELD(VARN::CCarHandlingData, member, form).Optional()
inline constexpr Field kCar[] = {
    S(fBackEndPopUpCarImpulseMult, Float),
    S(fBackEndPopUpBuildingImpulseMult, Float),
    S(fBackEndPopUpMaxDeltaSpeed, Float),
    S(fToeFront, Float),
    S(fToeRear, Float),
    S(fCamberFront, Float),
    S(fCamberRear, Float),
    S(fCastor, Float),
    S(fEngineResistance, Float),
    S(fMaxDriveBiasTransfer, Float),
    S(fJumpForceScale, Float),
    S(fIncreasedRammingForceScale, Float),
    // Edited by the car menu's flags row, above its advanced-data entries.
    S(strAdvancedFlags, Flags).FlagsOf(FlagKind::Advanced).As(Shown::OwnOption),
};
#undef S

// One advanced-data entry: all three children are required.
#define S(member, form) VARN_FIELD(VARN::CAdvancedData, member, form).As(Shown::OwnOption)
inline constexpr Field kAdvanced[] = {
    S(Slot, Int),
    S(Index, Int),
    S(Value, Float),
};
#undef S
#undef VARN_FIELD
#undef VARN_AT

// The table of a record kind; items (which derive from their record) have their record's.
template <class Record> struct TableOf;
#define VARN_TABLE(R, t)                                        \
    template <> struct TableOf<VARN::R> {                       \
        static constexpr const auto& table = t;                 \
        static constexpr std::span<const Field> fields = t;     \
    }
VARN_TABLE(CHandlingData, kMain);
VARN_TABLE(CBikeHandlingData, kBike);
VARN_TABLE(CFlyingHandlingData, kFlying);
VARN_TABLE(CSpecialFlightHandlingData, kSpecialFlight);
VARN_TABLE(CBoatHandlingData, kBoat);
VARN_TABLE(CSeaPlaneHandlingData, kSeaPlane);
VARN_TABLE(CSubmarineHandlingData, kSubmarine);
VARN_TABLE(CTrailerHandlingData, kTrailer);
VARN_TABLE(CCarHandlingData, kCar);
VARN_TABLE(CAdvancedData, kAdvanced);
#undef VARN_TABLE

// The record kind of a record or of an item of one (an item derives from its record): declared
// only, for overload resolution to pick the record.
VARN::CHandlingData KindOfRecord(const VARN::CHandlingData*);
VARN::CBikeHandlingData KindOfRecord(const VARN::CBikeHandlingData*);
VARN::CFlyingHandlingData KindOfRecord(const VARN::CFlyingHandlingData*);
VARN::CSpecialFlightHandlingData KindOfRecord(const VARN::CSpecialFlightHandlingData*);
VARN::CBoatHandlingData KindOfRecord(const VARN::CBoatHandlingData*);
VARN::CSeaPlaneHandlingData KindOfRecord(const VARN::CSeaPlaneHandlingData*);
VARN::CSubmarineHandlingData KindOfRecord(const VARN::CSubmarineHandlingData*);
VARN::CTrailerHandlingData KindOfRecord(const VARN::CTrailerHandlingData*);
VARN::CCarHandlingData KindOfRecord(const VARN::CCarHandlingData*);
VARN::CAdvancedData KindOfRecord(const VARN::CAdvancedData*);
template <class T>
using KindOf = decltype(KindOfRecord(static_cast<const T*>(nullptr)));

// The table of a sub-handling type number; empty for the types the plug-in does not write.
constexpr std::span<const Field> TableOfType(std::int32_t type) {
    switch (type) {
    case VARN::HANDLING_TYPE_BIKE: return kBike;
    case VARN::HANDLING_TYPE_FLYING:
    case VARN::HANDLING_TYPE_VERTICAL_FLYING: return kFlying;
    case VARN::HANDLING_TYPE_SPECIALFLIGHT: return kSpecialFlight;
    case VARN::HANDLING_TYPE_BOAT: return kBoat;
    case VARN::HANDLING_TYPE_SEAPLANE: return kSeaPlane;
    case VARN::HANDLING_TYPE_SUBMARINE: return kSubmarine;
    case VARN::HANDLING_TYPE_TRAILER: return kTrailer;
    case VARN::HANDLING_TYPE_CAR: return kCar;
    default: return {};
    }
}

// A field's place in its table: its bit in an item's Absent word.
constexpr std::size_t IndexIn(std::span<const Field> table, const Field& field) {
    return static_cast<std::size_t>(&field - table.data());
}

// The first field of a table with the given form, or null: a table's one flag word, its type.
constexpr const Field* FirstOfForm(std::span<const Field> table, Form form) {
    for (const Field& f : table) {
        if (f.form == form) {
            return &f;
        }
    }
    return nullptr;
}

// Called only for a name no table has, which no constant expression can then be.
const Field& NoSuchField();

// The fields other code needs by what they mean: found here, by name, once.
constexpr const Field& Named(std::span<const Field> table, std::string_view name) {
    for (const Field& f : table) {
        if (name == f.name) {
            return f;
        }
    }
    return NoSuchField();
}
inline constexpr const Field& kTopSpeed = Named(kMain, "fInitialDriveMaxFlatVel");
inline constexpr const Field& kDriveBias = Named(kMain, "fDriveBiasFront");
inline constexpr const Field& kTractionCurveMax = Named(kMain, "fTractionCurveMax");
inline constexpr const Field& kTractionCurveMin = Named(kMain, "fTractionCurveMin");
inline constexpr const Field& kCentreOfMass = Named(kMain, "vecCentreOfMassOffset");
inline constexpr const Field& kRollCentreFront = Named(kMain, "fRollCentreHeightFront");
inline constexpr const Field& kRollCentreRear = Named(kMain, "fRollCentreHeightRear");
inline constexpr const Field& kAiClass = *FirstOfForm(kMain, Form::ClassName);
inline constexpr const Field& kFlyingType = *FirstOfForm(kFlying, Form::TypeName);
inline constexpr const Field& kAdvancedFlags = *FirstOfForm(kCar, Form::Flags);

// Every field a table has fewer than 64 of, so an Absent word holds one bit for each.
static_assert(std::size(kMain) < 64 && std::size(kBike) < 64 && std::size(kFlying) < 64 &&
              std::size(kSpecialFlight) < 64 && std::size(kBoat) < 64 && std::size(kSeaPlane) < 64 &&
              std::size(kSubmarine) < 64 && std::size(kTrailer) < 64 && std::size(kCar) < 64);
static_assert(kTractionCurveMax.span == SpanEnd::Max && kTractionCurveMin.span == SpanEnd::Min);
static_assert(&kTractionCurveMax < &kTractionCurveMin, "the span is written at its later end");

static_assert(kCentreOfMass.pushesCentreOfMass);

// The field of the table with that file name, or null.
const Field* FindIn(std::span<const Field> table, std::string_view name);

// The record's centre of mass, which the live vehicle keeps a copy of.
inline const VARN::CVector3& CentreOfMassOf(const VARN::CHandlingData& record) {
    return *reinterpret_cast<const VARN::CVector3*>(reinterpret_cast<const std::uint8_t*>(&record) +
                                                     kCentreOfMass.offset);
}

// ---- 3. Conversions -------------------------------------------------------------------------

// A word of a record or item by its offset in it: the offsets are the tables', taken from the
// layout's members.
inline float& FloatAt(void* record, std::size_t offset) {
    return *reinterpret_cast<float*>(static_cast<std::uint8_t*>(record) + offset);
}
inline float FloatAt(const void* record, std::size_t offset) {
    return *reinterpret_cast<const float*>(static_cast<const std::uint8_t*>(record) + offset);
}
inline std::int32_t& IntAt(void* record, std::size_t offset) {
    return *reinterpret_cast<std::int32_t*>(static_cast<std::uint8_t*>(record) + offset);
}
inline std::uint32_t& WordAt(void* record, std::size_t offset) {
    return *reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(record) + offset);
}

// Where a conversion that gives no finite number says so: the log line's start ("[Set handling]
// [TAG]", "[Edit handling]"), and, for an edit, the player too. The word gets 0 instead.
struct Report {
    std::string_view context;
    void (*tell)(std::string_view what) = nullptr;
};

// A field's number as an item keeps it, in file units already.
float ItemValue(const Field& field, const void* item, std::size_t component = 0);
// A field's number in file units from the record's words: a vector's component `component`.
// Float and Vector fields only.
float ShownValue(const Field& field, const void* record, std::size_t component = 0);
// As ShownValue, for a snapshot of the record: a Percent field's number comes back from its
// derived word, the one the game acts on (0, with a WARNING line naming `tag`, where that gives
// no finite number).
float SnapshotValue(const Field& field, const void* record, std::string_view tag);
// Stores a number in file units as the field's word, and the derived word with it. Float and
// Vector fields only.
void StoreValue(const Field& field, void* record, float value, const Report& report, std::size_t component = 0);
// The word a number in file units is stored as, for the units whose word follows from the
// number alone (Scaled, Degrees, FrontShare); none for the others.
std::optional<float> StoredWordOf(const Field& field, float value);
// Whether two numbers in file units come out as the same words: the own word, and a Scaled
// derived word (as the game keeps them; an inverse or a share follows from the word it derives
// from). Degrees and Scaled fields by their words, every other by the number.
bool SameStored(const Field& field, float a, float b);
// The span's inverse from the traction curve's two ends as the record holds them.
void StoreSpan(void* record, const Report& report);

// Copies a field's own words (not a derived one) between two records or items of one kind.
void CopyWords(const Field& field, void* to, const void* from);
// Reads every field of a table from a game record into an item of it, in file units; and the
// reverse, each field's derived words (and the span) with it.
void ReadFields(std::span<const Field> table, void* item, const void* record, std::string_view tag);
void WriteFields(std::span<const Field> table, void* record, const void* item, const Report& report);

// The byte ranges a field decides in its record: its own words, its derived word.
template <class F>
void ForEachWord(const Field& field, F&& f) {
    f(std::size_t{field.offset}, std::size_t{field.size});
    if (field.derived != Derived::None) {
        f(std::size_t{field.derivedOffset}, sizeof(float));
    }
}

}  // namespace HandlingSchema

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
