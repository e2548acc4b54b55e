#pragma once
// The game's handling records as they lie in its memory: typed views of game bytes.
//
// Contents
//   1. Game calling convention and virtual tables
//   2. Handling type numbers and names
//   3. Vector field
//   4. CHandlingObject, CBaseSubHandlingData and the one call into a game record
//   5. CHandlingData, the main record
//   6. The eight sub-handling records and CAdvancedData
//
// These are plain layout types on purpose. The game's records are polymorphic objects of the
// game's own compiler; their first eight bytes are the game's virtual-table pointer, which these
// mirrors keep as a plain pointer field. No C++ `virtual` appears here, because our compiler's
// table layout need not match the game's: the one virtual operation the editor uses, the handling
// type, goes through the game's table by hand (GetHandlingType). The static_asserts pin every
// offset the game fixes, so a mirror that drifts does not compile.
//
// Fields that the editor never reads keep their room as `unused…` byte arrays. Every field is
// zero-initialised, so a model item built on a mirror starts zero-filled.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// Offsets are taken of classes with a base that holds the table pointer; gcc calls that
// conditionally supported, and every compiler the plug-in is built with supports it.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif

// ---- 1. Game calling convention -----------------------------------------------------------

// The game is a Windows x64 program: functions reached through its memory (the virtual
// operations of its records, the functions the scanner finds, a sibling plug-in's exports) use
// that convention, which the compiler must be told of outside Windows.
#if defined(_WIN32)
#define VARN_GAMECALL
#elif defined(__x86_64__)
#define VARN_GAMECALL __attribute__((ms_abi))
#else
#error "The game's records can only be called on x86-64."
#endif

namespace VARN {

// One entry of a game virtual table; cast to the slot's real signature before calling.
using GameVirtualSlot = void(VARN_GAMECALL*)();
// A game virtual table: an array of slots.
using GameVirtualTable = const GameVirtualSlot*;
// Slot 2 of a sub-handling record: no arguments besides the object, the type number as int32.
using GameHandlingTypeGetter = std::int32_t(VARN_GAMECALL*)(const void* self);

// ---- 2. Handling type numbers and names ---------------------------------------------------

// Handling type numbers, as slot 2 of a sub-handling record answers them.
enum eHandlingType : std::int32_t {
    HANDLING_TYPE_BIKE = 0,
    HANDLING_TYPE_FLYING = 1,
    HANDLING_TYPE_VERTICAL_FLYING = 2,
    HANDLING_TYPE_BOAT = 3,
    HANDLING_TYPE_SEAPLANE = 4,
    HANDLING_TYPE_SUBMARINE = 5,
    HANDLING_TYPE_TRAIN = 6,
    HANDLING_TYPE_TRAILER = 7,
    HANDLING_TYPE_CAR = 8,
    HANDLING_TYPE_WEAPON = 9,
    HANDLING_TYPE_SPECIALFLIGHT = 10,
    HANDLING_TYPE_MAX = 11,  // one past the last known number
};

// What GetHandlingType answers when it cannot ask the record; no record type has this number.
inline constexpr std::int32_t kNoHandlingType = -1;

// The names the handling files use for the type numbers, in number order.
inline constexpr std::string_view kHandlingTypeNames[HANDLING_TYPE_MAX] = {
    "HANDLING_TYPE_BIKE",      "HANDLING_TYPE_FLYING",   "HANDLING_TYPE_VERTICAL_FLYING",
    "HANDLING_TYPE_BOAT",      "HANDLING_TYPE_SEAPLANE", "HANDLING_TYPE_SUBMARINE",
    "HANDLING_TYPE_TRAIN",     "HANDLING_TYPE_TRAILER",  "HANDLING_TYPE_CAR",
    "HANDLING_TYPE_WEAPON",    "HANDLING_TYPE_SPECIALFLIGHT",
};

// The file name of a type number; empty for an unknown number.
constexpr std::string_view HandlingTypeName(std::int32_t type) {
    return type >= 0 && type < HANDLING_TYPE_MAX ? kHandlingTypeNames[type] : std::string_view{};
}

// The number of a type name, compared exactly (case included); nothing for an unknown name.
constexpr std::optional<std::int32_t> HandlingTypeFromName(std::string_view name) {
    for (std::int32_t type = 0; type < HANDLING_TYPE_MAX; ++type) {
        if (kHandlingTypeNames[type] == name) {
            return type;
        }
    }
    return std::nullopt;
}

// The class name of the sub-handling record of a type number; empty for the types the editor
// does not support (train, weapon) and for unknown numbers.
constexpr std::string_view SubHandlingClassName(std::int32_t type) {
    switch (type) {
    case HANDLING_TYPE_BIKE: return "CBikeHandlingData";
    case HANDLING_TYPE_FLYING:
    case HANDLING_TYPE_VERTICAL_FLYING: return "CFlyingHandlingData";
    case HANDLING_TYPE_BOAT: return "CBoatHandlingData";
    case HANDLING_TYPE_SEAPLANE: return "CSeaPlaneHandlingData";
    case HANDLING_TYPE_SUBMARINE: return "CSubmarineHandlingData";
    case HANDLING_TYPE_TRAILER: return "CTrailerHandlingData";
    case HANDLING_TYPE_CAR: return "CCarHandlingData";
    case HANDLING_TYPE_SPECIALFLIGHT: return "CSpecialFlightHandlingData";
    default: return {};
    }
}

// ---- 3. Vector field ----------------------------------------------------------------------

// A 16-byte vector field: x, y, z, then four bytes of padding the editor never touches.
struct CVector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    std::uint32_t padding = 0;
};
static_assert(sizeof(CVector3) == 0x10);

// ---- 4. Base records ----------------------------------------------------------------------

// The root of the game's handling classes: only the virtual-table pointer.
struct CHandlingObject {
    GameVirtualTable vtable = nullptr;  // the game's own table; null in the editor's items
};
static_assert(sizeof(CHandlingObject) == 0x08);

// The base of every sub-handling record. Its table has four slots: 0 destructor, 1 and 3 never
// called, 2 the handling type.
struct CBaseSubHandlingData : CHandlingObject {};
static_assert(sizeof(CBaseSubHandlingData) == 0x08);

// The slot of the handling-type getter in a sub-handling record's table.
inline constexpr std::size_t kHandlingTypeSlot = 2;

// The handling type of a game sub-handling record, asked through the record's own virtual table
// (slot 2) with the game's calling convention. This is the one way to ask a game record its
// type. kNoHandlingType for a null record, a record without a table or an empty slot.
// Model items answer their type with their own GetHandlingType() member instead.
std::int32_t GetHandlingType(const CBaseSubHandlingData* record);

// ---- 5. CHandlingData ---------------------------------------------------------------------

// The main handling record, one per vehicle model. Comments give the game's stored form where it
// differs from the handling file's units.
struct CHandlingData : CHandlingObject {
    std::uint32_t handlingName = 0;              // hash of the handling name
    float fMass = 0.0f;
    float fInitialDragCoeff = 0.0f;              // file value * 0.0001
    float fDownforceModifier = 0.0f;
    float fPopUpLightRotation = 0.0f;
    std::uint8_t unused1C[4] = {};
    CVector3 vecCentreOfMassOffset;
    CVector3 vecInertiaMultiplier;
    float fPercentSubmerged = 0.0f;
    float fSubmergedRatio = 0.0f;                // derived: 100 / fPercentSubmerged
    float fDriveBiasFront = 0.0f;                // 1 and 0 kept, else 2 * file value
    float fDriveBiasRear = 0.0f;                 // derived rear share
    std::uint8_t nInitialDriveGears = 0;
    std::uint8_t unused51[3] = {};
    float fDriveInertia = 0.0f;
    float fClutchChangeRateScaleUpShift = 0.0f;
    float fClutchChangeRateScaleDownShift = 0.0f;
    float fInitialDriveForce = 0.0f;
    float fDriveMaxFlatVel = 0.0f;               // derived: file km/h * 0.33333334
    float fInitialDriveMaxFlatVel = 0.0f;        // metres per second
    float fBrakeForce = 0.0f;
    std::uint8_t unused70[4] = {};
    float fBrakeBiasFront = 0.0f;                // 2 * file value
    float fBrakeBiasRear = 0.0f;                 // derived rear share
    float fHandBrakeForce = 0.0f;
    float fSteeringLock = 0.0f;                  // radians
    float fSteeringLockRatio = 0.0f;             // derived: 1 / fSteeringLock
    float fTractionCurveMax = 0.0f;
    float fTractionCurveMaxRatio = 0.0f;         // derived: 1 / max
    float fTractionCurveMin = 0.0f;
    float fTractionCurveRatio = 0.0f;            // derived: 1 / (max - min)
    float fTractionCurveLateral = 0.0f;          // radians
    float fTractionCurveLateralRatio = 0.0f;     // derived: 1 / lateral
    float fTractionSpringDeltaMax = 0.0f;
    float fTractionSpringDeltaMaxRatio = 0.0f;   // derived: 1 / delta max
    float fLowSpeedTractionLossMult = 0.0f;
    float fCamberStiffnesss = 0.0f;
    float fTractionBiasFront = 0.0f;             // 2 * file value
    float fTractionBiasRear = 0.0f;              // derived rear share
    float fTractionLossMult = 0.0f;
    float fSuspensionForce = 0.0f;
    float fSuspensionCompDamp = 0.0f;            // file value * 0.1
    float fSuspensionReboundDamp = 0.0f;         // file value * 0.1
    float fSuspensionUpperLimit = 0.0f;
    float fSuspensionLowerLimit = 0.0f;
    float fSuspensionRaise = 0.0f;
    float fSuspensionBiasFront = 0.0f;           // 2 * file value
    float fSuspensionBiasRear = 0.0f;            // derived rear share
    float fAntiRollBarForce = 0.0f;
    float fAntiRollBarBiasFront = 0.0f;          // 2 * file value
    float fAntiRollBarBiasRear = 0.0f;           // derived rear share
    float fRollCentreHeightFront = 0.0f;
    float fRollCentreHeightRear = 0.0f;
    float fCollisionDamageMult = 0.0f;
    float fWeaponDamageMult = 0.0f;
    float fDeformationDamageMult = 0.0f;
    float fEngineDamageMult = 0.0f;
    float fPetrolTankVolume = 0.0f;
    float fOilVolume = 0.0f;
    std::uint8_t unused108[4] = {};
    float fSeatOffsetDistX = 0.0f;
    float fSeatOffsetDistY = 0.0f;
    float fSeatOffsetDistZ = 0.0f;
    std::int32_t nMonetaryValue = 0;
    float fRocketBoostCapacity = 0.0f;
    float fBoostMaxSpeed = 0.0f;
    std::uint32_t strModelFlags = 0;
    std::uint32_t strHandlingFlags = 0;
    std::uint32_t strDamageFlags = 0;
    std::uint8_t unused130[12] = {};
    std::uint32_t AIHandling = 0;                // hash of the AI class name
    std::uint8_t unused140[24] = {};
    CBaseSubHandlingData** SubHandlingData = nullptr;  // array of record pointers; entries may be null
    std::uint16_t SubHandlingCount = 0;
    std::uint8_t unused162[14] = {};

    // Entry `index` of the sub-handling array; null when the index is not below the count, the
    // array is missing or the entry is empty. The count comes from game memory, so every walk
    // goes through here rather than indexing the array.
    const CBaseSubHandlingData* GetSubHandling(std::size_t index) const {
        return index < SubHandlingCount && SubHandlingData != nullptr ? SubHandlingData[index] : nullptr;
    }
    CBaseSubHandlingData* GetSubHandling(std::size_t index) {
        return index < SubHandlingCount && SubHandlingData != nullptr ? SubHandlingData[index] : nullptr;
    }
    // How many entries a walk visits: the count, or 0 when there is no array.
    std::size_t SubHandlingEntries() const { return SubHandlingData != nullptr ? SubHandlingCount : 0; }
};

static_assert(offsetof(CHandlingData, vtable) == 0x00);
static_assert(offsetof(CHandlingData, handlingName) == 0x08);
static_assert(offsetof(CHandlingData, fMass) == 0x0C);
static_assert(offsetof(CHandlingData, fInitialDragCoeff) == 0x10);
static_assert(offsetof(CHandlingData, fDownforceModifier) == 0x14);
static_assert(offsetof(CHandlingData, fPopUpLightRotation) == 0x18);
static_assert(offsetof(CHandlingData, vecCentreOfMassOffset) == 0x20);
static_assert(offsetof(CHandlingData, vecInertiaMultiplier) == 0x30);
static_assert(offsetof(CHandlingData, fPercentSubmerged) == 0x40);
static_assert(offsetof(CHandlingData, fSubmergedRatio) == 0x44);
static_assert(offsetof(CHandlingData, fDriveBiasFront) == 0x48);
static_assert(offsetof(CHandlingData, fDriveBiasRear) == 0x4C);
static_assert(offsetof(CHandlingData, nInitialDriveGears) == 0x50);
static_assert(offsetof(CHandlingData, fDriveInertia) == 0x54);
static_assert(offsetof(CHandlingData, fClutchChangeRateScaleUpShift) == 0x58);
static_assert(offsetof(CHandlingData, fClutchChangeRateScaleDownShift) == 0x5C);
static_assert(offsetof(CHandlingData, fInitialDriveForce) == 0x60);
static_assert(offsetof(CHandlingData, fDriveMaxFlatVel) == 0x64);
static_assert(offsetof(CHandlingData, fInitialDriveMaxFlatVel) == 0x68);
static_assert(offsetof(CHandlingData, fBrakeForce) == 0x6C);
static_assert(offsetof(CHandlingData, fBrakeBiasFront) == 0x74);
static_assert(offsetof(CHandlingData, fBrakeBiasRear) == 0x78);
static_assert(offsetof(CHandlingData, fHandBrakeForce) == 0x7C);
static_assert(offsetof(CHandlingData, fSteeringLock) == 0x80);
static_assert(offsetof(CHandlingData, fSteeringLockRatio) == 0x84);
static_assert(offsetof(CHandlingData, fTractionCurveMax) == 0x88);
static_assert(offsetof(CHandlingData, fTractionCurveMaxRatio) == 0x8C);
static_assert(offsetof(CHandlingData, fTractionCurveMin) == 0x90);
static_assert(offsetof(CHandlingData, fTractionCurveRatio) == 0x94);
static_assert(offsetof(CHandlingData, fTractionCurveLateral) == 0x98);
static_assert(offsetof(CHandlingData, fTractionCurveLateralRatio) == 0x9C);
static_assert(offsetof(CHandlingData, fTractionSpringDeltaMax) == 0xA0);
static_assert(offsetof(CHandlingData, fTractionSpringDeltaMaxRatio) == 0xA4);
static_assert(offsetof(CHandlingData, fLowSpeedTractionLossMult) == 0xA8);
static_assert(offsetof(CHandlingData, fCamberStiffnesss) == 0xAC);
static_assert(offsetof(CHandlingData, fTractionBiasFront) == 0xB0);
static_assert(offsetof(CHandlingData, fTractionBiasRear) == 0xB4);
static_assert(offsetof(CHandlingData, fTractionLossMult) == 0xB8);
static_assert(offsetof(CHandlingData, fSuspensionForce) == 0xBC);
static_assert(offsetof(CHandlingData, fSuspensionCompDamp) == 0xC0);
static_assert(offsetof(CHandlingData, fSuspensionReboundDamp) == 0xC4);
static_assert(offsetof(CHandlingData, fSuspensionUpperLimit) == 0xC8);
static_assert(offsetof(CHandlingData, fSuspensionLowerLimit) == 0xCC);
static_assert(offsetof(CHandlingData, fSuspensionRaise) == 0xD0);
static_assert(offsetof(CHandlingData, fSuspensionBiasFront) == 0xD4);
static_assert(offsetof(CHandlingData, fSuspensionBiasRear) == 0xD8);
static_assert(offsetof(CHandlingData, fAntiRollBarForce) == 0xDC);
static_assert(offsetof(CHandlingData, fAntiRollBarBiasFront) == 0xE0);
static_assert(offsetof(CHandlingData, fAntiRollBarBiasRear) == 0xE4);
static_assert(offsetof(CHandlingData, fRollCentreHeightFront) == 0xE8);
static_assert(offsetof(CHandlingData, fRollCentreHeightRear) == 0xEC);
static_assert(offsetof(CHandlingData, fCollisionDamageMult) == 0xF0);
static_assert(offsetof(CHandlingData, fWeaponDamageMult) == 0xF4);
static_assert(offsetof(CHandlingData, fDeformationDamageMult) == 0xF8);
static_assert(offsetof(CHandlingData, fEngineDamageMult) == 0xFC);
static_assert(offsetof(CHandlingData, fPetrolTankVolume) == 0x100);
static_assert(offsetof(CHandlingData, fOilVolume) == 0x104);
static_assert(offsetof(CHandlingData, fSeatOffsetDistX) == 0x10C);
static_assert(offsetof(CHandlingData, fSeatOffsetDistY) == 0x110);
static_assert(offsetof(CHandlingData, fSeatOffsetDistZ) == 0x114);
static_assert(offsetof(CHandlingData, nMonetaryValue) == 0x118);
static_assert(offsetof(CHandlingData, fRocketBoostCapacity) == 0x11C);
static_assert(offsetof(CHandlingData, fBoostMaxSpeed) == 0x120);
static_assert(offsetof(CHandlingData, strModelFlags) == 0x124);
static_assert(offsetof(CHandlingData, strHandlingFlags) == 0x128);
static_assert(offsetof(CHandlingData, strDamageFlags) == 0x12C);
static_assert(offsetof(CHandlingData, AIHandling) == 0x13C);
static_assert(offsetof(CHandlingData, SubHandlingData) == 0x158);
static_assert(offsetof(CHandlingData, SubHandlingCount) == 0x160);
static_assert(sizeof(CHandlingData) == 0x170);

// ---- 6. Sub-handling records --------------------------------------------------------------

// Bike record (type 0). Angles other than fBikeOnStandSteerAngle are stored in radians.
struct CBikeHandlingData : CBaseSubHandlingData {
    float fLeanFwdCOMMult = 0.0f;
    float fLeanFwdForceMult = 0.0f;
    float fLeanBakCOMMult = 0.0f;
    float fLeanBakForceMult = 0.0f;
    float fMaxBankAngle = 0.0f;                  // radians
    float fFullAnimAngle = 0.0f;                 // radians
    std::uint8_t unused20[4] = {};
    float fDesLeanReturnFrac = 0.0f;
    float fStickLeanMult = 0.0f;
    float fBrakingStabilityMult = 0.0f;
    float fInAirSteerMult = 0.0f;
    float fWheelieBalancePoint = 0.0f;           // radians
    float fStoppieBalancePoint = 0.0f;           // radians
    float fWheelieSteerMult = 0.0f;
    float fRearBalanceMult = 0.0f;
    float fFrontBalanceMult = 0.0f;
    float fBikeGroundSideFrictionMult = 0.0f;
    float fBikeWheelGroundSideFrictionMult = 0.0f;
    float fBikeOnStandLeanAngle = 0.0f;          // radians
    float fBikeOnStandSteerAngle = 0.0f;         // as in the file
    float fJumpForce = 0.0f;
    std::uint8_t unused5C[4] = {};
};
static_assert(offsetof(CBikeHandlingData, fLeanFwdCOMMult) == 0x08);
static_assert(offsetof(CBikeHandlingData, fLeanFwdForceMult) == 0x0C);
static_assert(offsetof(CBikeHandlingData, fLeanBakCOMMult) == 0x10);
static_assert(offsetof(CBikeHandlingData, fLeanBakForceMult) == 0x14);
static_assert(offsetof(CBikeHandlingData, fMaxBankAngle) == 0x18);
static_assert(offsetof(CBikeHandlingData, fFullAnimAngle) == 0x1C);
static_assert(offsetof(CBikeHandlingData, fDesLeanReturnFrac) == 0x24);
static_assert(offsetof(CBikeHandlingData, fStickLeanMult) == 0x28);
static_assert(offsetof(CBikeHandlingData, fBrakingStabilityMult) == 0x2C);
static_assert(offsetof(CBikeHandlingData, fInAirSteerMult) == 0x30);
static_assert(offsetof(CBikeHandlingData, fWheelieBalancePoint) == 0x34);
static_assert(offsetof(CBikeHandlingData, fStoppieBalancePoint) == 0x38);
static_assert(offsetof(CBikeHandlingData, fWheelieSteerMult) == 0x3C);
static_assert(offsetof(CBikeHandlingData, fRearBalanceMult) == 0x40);
static_assert(offsetof(CBikeHandlingData, fFrontBalanceMult) == 0x44);
static_assert(offsetof(CBikeHandlingData, fBikeGroundSideFrictionMult) == 0x48);
static_assert(offsetof(CBikeHandlingData, fBikeWheelGroundSideFrictionMult) == 0x4C);
static_assert(offsetof(CBikeHandlingData, fBikeOnStandLeanAngle) == 0x50);
static_assert(offsetof(CBikeHandlingData, fBikeOnStandSteerAngle) == 0x54);
static_assert(offsetof(CBikeHandlingData, fJumpForce) == 0x58);
static_assert(sizeof(CBikeHandlingData) == 0x60);

// Flying record (types 1 and 2, one layout). The gear-door angles are stored in radians.
struct CFlyingHandlingData : CBaseSubHandlingData {
    float fThrust = 0.0f;
    float fThrustFallOff = 0.0f;
    float fThrustVectoring = 0.0f;
    float fInitialThrust = 0.0f;
    float fInitialThrustFallOff = 0.0f;
    float fYawMult = 0.0f;
    float fYawStabilise = 0.0f;
    float fSideSlipMult = 0.0f;
    float fInitialYawMult = 0.0f;
    float fRollMult = 0.0f;
    float fRollStabilise = 0.0f;
    float fInitialRollMult = 0.0f;
    float fPitchMult = 0.0f;
    float fPitchStabilise = 0.0f;
    float fInitialPitchMult = 0.0f;
    float fFormLiftMult = 0.0f;
    float fAttackLiftMult = 0.0f;
    float fAttackDiveMult = 0.0f;
    float fGearDownDragV = 0.0f;
    float fGearDownLiftMult = 0.0f;
    float fWindMult = 0.0f;
    float fMoveRes = 0.0f;
    CVector3 vecTurnRes;
    CVector3 vecSpeedRes;
    float fGearDoorFrontOpen = 0.0f;             // radians
    float fGearDoorRearOpen = 0.0f;              // radians
    float fGearDoorRearOpen2 = 0.0f;             // radians
    float fGearDoorRearMOpen = 0.0f;             // radians
    float fTurublenceMagnitudeMax = 0.0f;
    float fTurublenceForceMulti = 0.0f;
    float fTurublenceRollTorqueMulti = 0.0f;
    float fTurublencePitchTorqueMulti = 0.0f;
    float fBodyDamageControlEffectMult = 0.0f;
    float fInputSensitivityForDifficulty = 0.0f;
    float fOnGroundYawBoostSpeedPeak = 0.0f;
    float fOnGroundYawBoostSpeedCap = 0.0f;
    float fEngineOffGlideMulti = 0.0f;
    float fAfterburnerEffectRadius = 0.0f;
    float fAfterburnerEffectDistance = 0.0f;
    float fAfterburnerEffectForceMulti = 0.0f;
    float fSubmergeLevelToPullHeliUnderwater = 0.0f;
    float fExtraLiftWithRoll = 0.0f;
    std::int32_t handlingType = 0;               // the record's own type number, 1 or 2
    std::uint8_t unusedCC[4] = {};
};
static_assert(offsetof(CFlyingHandlingData, fThrust) == 0x08);
static_assert(offsetof(CFlyingHandlingData, fThrustFallOff) == 0x0C);
static_assert(offsetof(CFlyingHandlingData, fThrustVectoring) == 0x10);
static_assert(offsetof(CFlyingHandlingData, fInitialThrust) == 0x14);
static_assert(offsetof(CFlyingHandlingData, fInitialThrustFallOff) == 0x18);
static_assert(offsetof(CFlyingHandlingData, fYawMult) == 0x1C);
static_assert(offsetof(CFlyingHandlingData, fYawStabilise) == 0x20);
static_assert(offsetof(CFlyingHandlingData, fSideSlipMult) == 0x24);
static_assert(offsetof(CFlyingHandlingData, fInitialYawMult) == 0x28);
static_assert(offsetof(CFlyingHandlingData, fRollMult) == 0x2C);
static_assert(offsetof(CFlyingHandlingData, fRollStabilise) == 0x30);
static_assert(offsetof(CFlyingHandlingData, fInitialRollMult) == 0x34);
static_assert(offsetof(CFlyingHandlingData, fPitchMult) == 0x38);
static_assert(offsetof(CFlyingHandlingData, fPitchStabilise) == 0x3C);
static_assert(offsetof(CFlyingHandlingData, fInitialPitchMult) == 0x40);
static_assert(offsetof(CFlyingHandlingData, fFormLiftMult) == 0x44);
static_assert(offsetof(CFlyingHandlingData, fAttackLiftMult) == 0x48);
static_assert(offsetof(CFlyingHandlingData, fAttackDiveMult) == 0x4C);
static_assert(offsetof(CFlyingHandlingData, fGearDownDragV) == 0x50);
static_assert(offsetof(CFlyingHandlingData, fGearDownLiftMult) == 0x54);
static_assert(offsetof(CFlyingHandlingData, fWindMult) == 0x58);
static_assert(offsetof(CFlyingHandlingData, fMoveRes) == 0x5C);
static_assert(offsetof(CFlyingHandlingData, vecTurnRes) == 0x60);
static_assert(offsetof(CFlyingHandlingData, vecSpeedRes) == 0x70);
static_assert(offsetof(CFlyingHandlingData, fGearDoorFrontOpen) == 0x80);
static_assert(offsetof(CFlyingHandlingData, fGearDoorRearOpen) == 0x84);
static_assert(offsetof(CFlyingHandlingData, fGearDoorRearOpen2) == 0x88);
static_assert(offsetof(CFlyingHandlingData, fGearDoorRearMOpen) == 0x8C);
static_assert(offsetof(CFlyingHandlingData, fTurublenceMagnitudeMax) == 0x90);
static_assert(offsetof(CFlyingHandlingData, fTurublenceForceMulti) == 0x94);
static_assert(offsetof(CFlyingHandlingData, fTurublenceRollTorqueMulti) == 0x98);
static_assert(offsetof(CFlyingHandlingData, fTurublencePitchTorqueMulti) == 0x9C);
static_assert(offsetof(CFlyingHandlingData, fBodyDamageControlEffectMult) == 0xA0);
static_assert(offsetof(CFlyingHandlingData, fInputSensitivityForDifficulty) == 0xA4);
static_assert(offsetof(CFlyingHandlingData, fOnGroundYawBoostSpeedPeak) == 0xA8);
static_assert(offsetof(CFlyingHandlingData, fOnGroundYawBoostSpeedCap) == 0xAC);
static_assert(offsetof(CFlyingHandlingData, fEngineOffGlideMulti) == 0xB0);
static_assert(offsetof(CFlyingHandlingData, fAfterburnerEffectRadius) == 0xB4);
static_assert(offsetof(CFlyingHandlingData, fAfterburnerEffectDistance) == 0xB8);
static_assert(offsetof(CFlyingHandlingData, fAfterburnerEffectForceMulti) == 0xBC);
static_assert(offsetof(CFlyingHandlingData, fSubmergeLevelToPullHeliUnderwater) == 0xC0);
static_assert(offsetof(CFlyingHandlingData, fExtraLiftWithRoll) == 0xC4);
static_assert(offsetof(CFlyingHandlingData, handlingType) == 0xC8);
static_assert(sizeof(CFlyingHandlingData) == 0xD0);

// Special-flight record (type 10). Nothing is converted; angles are stored as the file gives them.
struct CSpecialFlightHandlingData : CBaseSubHandlingData {
    std::uint8_t unused08[8] = {};
    CVector3 vecAngularDamping;
    CVector3 vecAngularDampingMin;
    CVector3 vecLinearDamping;
    CVector3 vecLinearDampingMin;
    float fLiftCoefficient = 0.0f;
    float fCriticalLiftAngle = 0.0f;
    float fInitialLiftAngle = 0.0f;
    float fMaxLiftAngle = 0.0f;
    float fDragCoefficient = 0.0f;
    float fBrakingDrag = 0.0f;
    float fMaxLiftVelocity = 0.0f;
    float fMinLiftVelocity = 0.0f;
    float fRollTorqueScale = 0.0f;
    float fMaxTorqueVelocity = 0.0f;
    float fMinTorqueVelocity = 0.0f;
    float fYawTorqueScale = 0.0f;
    float fSelfLevelingPitchTorqueScale = 0.0f;
    float fInitalOverheadAssist = 0.0f;
    float fMaxPitchTorque = 0.0f;
    float fMaxSteeringRollTorque = 0.0f;
    float fPitchTorqueScale = 0.0f;
    float fSteeringTorqueScale = 0.0f;
    float fMaxThrust = 0.0f;
    float fTransitionDuration = 0.0f;
    float fHoverVelocityScale = 0.0f;
    float fStabilityAssist = 0.0f;
    float fMinSpeedForThrustFalloff = 0.0f;
    float fBrakingThrustScale = 0.0f;
    std::int32_t mode = 0;
    std::uint8_t unusedB4[4] = {};
    std::uint32_t strFlags = 0;
    std::uint8_t unusedBC[4] = {};
};
static_assert(offsetof(CSpecialFlightHandlingData, vecAngularDamping) == 0x10);
static_assert(offsetof(CSpecialFlightHandlingData, vecAngularDampingMin) == 0x20);
static_assert(offsetof(CSpecialFlightHandlingData, vecLinearDamping) == 0x30);
static_assert(offsetof(CSpecialFlightHandlingData, vecLinearDampingMin) == 0x40);
static_assert(offsetof(CSpecialFlightHandlingData, fLiftCoefficient) == 0x50);
static_assert(offsetof(CSpecialFlightHandlingData, fCriticalLiftAngle) == 0x54);
static_assert(offsetof(CSpecialFlightHandlingData, fInitialLiftAngle) == 0x58);
static_assert(offsetof(CSpecialFlightHandlingData, fMaxLiftAngle) == 0x5C);
static_assert(offsetof(CSpecialFlightHandlingData, fDragCoefficient) == 0x60);
static_assert(offsetof(CSpecialFlightHandlingData, fBrakingDrag) == 0x64);
static_assert(offsetof(CSpecialFlightHandlingData, fMaxLiftVelocity) == 0x68);
static_assert(offsetof(CSpecialFlightHandlingData, fMinLiftVelocity) == 0x6C);
static_assert(offsetof(CSpecialFlightHandlingData, fRollTorqueScale) == 0x70);
static_assert(offsetof(CSpecialFlightHandlingData, fMaxTorqueVelocity) == 0x74);
static_assert(offsetof(CSpecialFlightHandlingData, fMinTorqueVelocity) == 0x78);
static_assert(offsetof(CSpecialFlightHandlingData, fYawTorqueScale) == 0x7C);
static_assert(offsetof(CSpecialFlightHandlingData, fSelfLevelingPitchTorqueScale) == 0x80);
static_assert(offsetof(CSpecialFlightHandlingData, fInitalOverheadAssist) == 0x84);
static_assert(offsetof(CSpecialFlightHandlingData, fMaxPitchTorque) == 0x88);
static_assert(offsetof(CSpecialFlightHandlingData, fMaxSteeringRollTorque) == 0x8C);
static_assert(offsetof(CSpecialFlightHandlingData, fPitchTorqueScale) == 0x90);
static_assert(offsetof(CSpecialFlightHandlingData, fSteeringTorqueScale) == 0x94);
static_assert(offsetof(CSpecialFlightHandlingData, fMaxThrust) == 0x98);
static_assert(offsetof(CSpecialFlightHandlingData, fTransitionDuration) == 0x9C);
static_assert(offsetof(CSpecialFlightHandlingData, fHoverVelocityScale) == 0xA0);
static_assert(offsetof(CSpecialFlightHandlingData, fStabilityAssist) == 0xA4);
static_assert(offsetof(CSpecialFlightHandlingData, fMinSpeedForThrustFalloff) == 0xA8);
static_assert(offsetof(CSpecialFlightHandlingData, fBrakingThrustScale) == 0xAC);
static_assert(offsetof(CSpecialFlightHandlingData, mode) == 0xB0);
static_assert(offsetof(CSpecialFlightHandlingData, strFlags) == 0xB8);
static_assert(sizeof(CSpecialFlightHandlingData) == 0xC0);

// Boat record (type 3). Nothing is converted.
struct CBoatHandlingData : CBaseSubHandlingData {
    float fBoxFrontMult = 0.0f;
    float fBoxRearMult = 0.0f;
    float fBoxSideMult = 0.0f;
    float fSampleTop = 0.0f;
    float fSampleBottom = 0.0f;
    float fSampleBottomTestCorrection = 0.0f;
    float fAquaplaneForce = 0.0f;
    float fAquaplanePushWaterMult = 0.0f;
    float fAquaplanePushWaterCap = 0.0f;
    float fAquaplanePushWaterApply = 0.0f;
    float fRudderForce = 0.0f;
    float fRudderOffsetSubmerge = 0.0f;
    float fRudderOffsetForce = 0.0f;
    float fRudderOffsetForceZMult = 0.0f;
    float fWaveAudioMult = 0.0f;
    std::uint8_t unused44[12] = {};
    CVector3 vecMoveResistance;
    CVector3 vecTurnResistance;
    float fLook_L_R_CamHeight = 0.0f;
    float fDragCoefficient = 0.0f;
    float fKeelSphereSize = 0.0f;
    float fPropRadius = 0.0f;
    float fLowLodAngOffset = 0.0f;
    float fLowLodDraughtOffset = 0.0f;
    float fImpellerOffset = 0.0f;
    float fImpellerForceMult = 0.0f;
    float fDinghySphereBuoyConst = 0.0f;
    float fProwRaiseMult = 0.0f;
    float fDeepWaterSampleBuoyancyMult = 0.0f;
    float fTransmissionMultiplier = 0.0f;
    float fTractionMultiplier = 0.0f;
    std::uint8_t unusedA4[4] = {};
};
static_assert(offsetof(CBoatHandlingData, fBoxFrontMult) == 0x08);
static_assert(offsetof(CBoatHandlingData, fBoxRearMult) == 0x0C);
static_assert(offsetof(CBoatHandlingData, fBoxSideMult) == 0x10);
static_assert(offsetof(CBoatHandlingData, fSampleTop) == 0x14);
static_assert(offsetof(CBoatHandlingData, fSampleBottom) == 0x18);
static_assert(offsetof(CBoatHandlingData, fSampleBottomTestCorrection) == 0x1C);
static_assert(offsetof(CBoatHandlingData, fAquaplaneForce) == 0x20);
static_assert(offsetof(CBoatHandlingData, fAquaplanePushWaterMult) == 0x24);
static_assert(offsetof(CBoatHandlingData, fAquaplanePushWaterCap) == 0x28);
static_assert(offsetof(CBoatHandlingData, fAquaplanePushWaterApply) == 0x2C);
static_assert(offsetof(CBoatHandlingData, fRudderForce) == 0x30);
static_assert(offsetof(CBoatHandlingData, fRudderOffsetSubmerge) == 0x34);
static_assert(offsetof(CBoatHandlingData, fRudderOffsetForce) == 0x38);
static_assert(offsetof(CBoatHandlingData, fRudderOffsetForceZMult) == 0x3C);
static_assert(offsetof(CBoatHandlingData, fWaveAudioMult) == 0x40);
static_assert(offsetof(CBoatHandlingData, vecMoveResistance) == 0x50);
static_assert(offsetof(CBoatHandlingData, vecTurnResistance) == 0x60);
static_assert(offsetof(CBoatHandlingData, fLook_L_R_CamHeight) == 0x70);
static_assert(offsetof(CBoatHandlingData, fDragCoefficient) == 0x74);
static_assert(offsetof(CBoatHandlingData, fKeelSphereSize) == 0x78);
static_assert(offsetof(CBoatHandlingData, fPropRadius) == 0x7C);
static_assert(offsetof(CBoatHandlingData, fLowLodAngOffset) == 0x80);
static_assert(offsetof(CBoatHandlingData, fLowLodDraughtOffset) == 0x84);
static_assert(offsetof(CBoatHandlingData, fImpellerOffset) == 0x88);
static_assert(offsetof(CBoatHandlingData, fImpellerForceMult) == 0x8C);
static_assert(offsetof(CBoatHandlingData, fDinghySphereBuoyConst) == 0x90);
static_assert(offsetof(CBoatHandlingData, fProwRaiseMult) == 0x94);
static_assert(offsetof(CBoatHandlingData, fDeepWaterSampleBuoyancyMult) == 0x98);
static_assert(offsetof(CBoatHandlingData, fTransmissionMultiplier) == 0x9C);
static_assert(offsetof(CBoatHandlingData, fTractionMultiplier) == 0xA0);
static_assert(sizeof(CBoatHandlingData) == 0xA8);

// Seaplane record (type 4). The two component identifiers are integers despite their "f" names.
struct CSeaPlaneHandlingData : CBaseSubHandlingData {
    std::int32_t fLeftPontoonComponentId = 0;
    std::int32_t fRightPontoonComponentId = 0;
    float fPontoonBuoyConst = 0.0f;
    float fPontoonSampleSizeFront = 0.0f;
    float fPontoonSampleSizeMiddle = 0.0f;
    float fPontoonSampleSizeRear = 0.0f;
    float fPontoonLengthFractionForSamples = 0.0f;
    float fPontoonDragCoefficient = 0.0f;
    float fPontoonVerticalDampingCoefficientUp = 0.0f;
    float fPontoonVerticalDampingCoefficientDown = 0.0f;
    float fKeelSphereSize = 0.0f;
    std::uint8_t unused34[4] = {};
};
static_assert(offsetof(CSeaPlaneHandlingData, fLeftPontoonComponentId) == 0x08);
static_assert(offsetof(CSeaPlaneHandlingData, fRightPontoonComponentId) == 0x0C);
static_assert(offsetof(CSeaPlaneHandlingData, fPontoonBuoyConst) == 0x10);
static_assert(offsetof(CSeaPlaneHandlingData, fPontoonSampleSizeFront) == 0x14);
static_assert(offsetof(CSeaPlaneHandlingData, fPontoonSampleSizeMiddle) == 0x18);
static_assert(offsetof(CSeaPlaneHandlingData, fPontoonSampleSizeRear) == 0x1C);
static_assert(offsetof(CSeaPlaneHandlingData, fPontoonLengthFractionForSamples) == 0x20);
static_assert(offsetof(CSeaPlaneHandlingData, fPontoonDragCoefficient) == 0x24);
static_assert(offsetof(CSeaPlaneHandlingData, fPontoonVerticalDampingCoefficientUp) == 0x28);
static_assert(offsetof(CSeaPlaneHandlingData, fPontoonVerticalDampingCoefficientDown) == 0x2C);
static_assert(offsetof(CSeaPlaneHandlingData, fKeelSphereSize) == 0x30);
static_assert(sizeof(CSeaPlaneHandlingData) == 0x38);

// Submarine record (type 5). Nothing is converted.
struct CSubmarineHandlingData : CBaseSubHandlingData {
    std::uint8_t unused08[8] = {};
    CVector3 vTurnRes;
    float fMoveResXY = 0.0f;
    float fMoveResZ = 0.0f;
    float fPitchMult = 0.0f;
    float fPitchAngle = 0.0f;
    float fYawMult = 0.0f;
    float fDiveSpeed = 0.0f;
    float fRollMult = 0.0f;
    float fRollStab = 0.0f;
};
static_assert(offsetof(CSubmarineHandlingData, vTurnRes) == 0x10);
static_assert(offsetof(CSubmarineHandlingData, fMoveResXY) == 0x20);
static_assert(offsetof(CSubmarineHandlingData, fMoveResZ) == 0x24);
static_assert(offsetof(CSubmarineHandlingData, fPitchMult) == 0x28);
static_assert(offsetof(CSubmarineHandlingData, fPitchAngle) == 0x2C);
static_assert(offsetof(CSubmarineHandlingData, fYawMult) == 0x30);
static_assert(offsetof(CSubmarineHandlingData, fDiveSpeed) == 0x34);
static_assert(offsetof(CSubmarineHandlingData, fRollMult) == 0x38);
static_assert(offsetof(CSubmarineHandlingData, fRollStab) == 0x3C);
static_assert(sizeof(CSubmarineHandlingData) == 0x40);

// Trailer record (type 7). Nothing is converted.
struct CTrailerHandlingData : CBaseSubHandlingData {
    float fAttachLimitPitch = 0.0f;
    float fAttachLimitRoll = 0.0f;
    float fAttachLimitYaw = 0.0f;
    float fUprightSpringConstant = 0.0f;
    float fUprightDampingConstant = 0.0f;
    float fAttachedMaxDistance = 0.0f;
    float fAttachedMaxPenetration = 0.0f;
    float fAttachRaiseZ = 0.0f;
    float fPosConstraintMassRatio = 0.0f;
    std::uint8_t unused2C[4] = {};
};
static_assert(offsetof(CTrailerHandlingData, fAttachLimitPitch) == 0x08);
static_assert(offsetof(CTrailerHandlingData, fAttachLimitRoll) == 0x0C);
static_assert(offsetof(CTrailerHandlingData, fAttachLimitYaw) == 0x10);
static_assert(offsetof(CTrailerHandlingData, fUprightSpringConstant) == 0x14);
static_assert(offsetof(CTrailerHandlingData, fUprightDampingConstant) == 0x18);
static_assert(offsetof(CTrailerHandlingData, fAttachedMaxDistance) == 0x1C);
static_assert(offsetof(CTrailerHandlingData, fAttachedMaxPenetration) == 0x20);
static_assert(offsetof(CTrailerHandlingData, fAttachRaiseZ) == 0x24);
static_assert(offsetof(CTrailerHandlingData, fPosConstraintMassRatio) == 0x28);
static_assert(sizeof(CTrailerHandlingData) == 0x30);

// One advanced-data entry of a car record; the game packs them back to back.
struct CAdvancedData {
    GameVirtualTable vtable = nullptr;  // the game's own table; null in the editor's items
    std::int32_t Slot = 0;
    std::int32_t Index = 0;
    float Value = 0.0f;
    std::uint8_t padding14[4] = {};
};
static_assert(offsetof(CAdvancedData, vtable) == 0x00);
static_assert(offsetof(CAdvancedData, Slot) == 0x08);
static_assert(offsetof(CAdvancedData, Index) == 0x0C);
static_assert(offsetof(CAdvancedData, Value) == 0x10);
static_assert(sizeof(CAdvancedData) == 0x18);

// Car record (type 8), with its advanced data. Nothing is converted.
struct CCarHandlingData : CBaseSubHandlingData {
    float fBackEndPopUpCarImpulseMult = 0.0f;
    float fBackEndPopUpBuildingImpulseMult = 0.0f;
    float fBackEndPopUpMaxDeltaSpeed = 0.0f;
    float fToeFront = 0.0f;
    float fToeRear = 0.0f;
    float fCamberFront = 0.0f;
    float fCamberRear = 0.0f;
    float fCastor = 0.0f;
    float fEngineResistance = 0.0f;
    float fMaxDriveBiasTransfer = 0.0f;
    float fJumpForceScale = 0.0f;
    float fIncreasedRammingForceScale = 0.0f;
    std::uint8_t unused38[4] = {};
    std::uint32_t strAdvancedFlags = 0;
    CAdvancedData* AdvancedData = nullptr;       // packed array, 0x18 bytes per entry
    std::uint16_t AdvancedDataCount = 0;
    std::uint8_t unused4A[6] = {};

    // Entry `index` of the advanced-data array; null when the index is not below the count or
    // the array is missing. The count comes from game memory, so walks go through here.
    const CAdvancedData* GetAdvancedData(std::size_t index) const {
        return index < AdvancedDataCount && AdvancedData != nullptr ? &AdvancedData[index] : nullptr;
    }
    CAdvancedData* GetAdvancedData(std::size_t index) {
        return index < AdvancedDataCount && AdvancedData != nullptr ? &AdvancedData[index] : nullptr;
    }
    // How many entries a walk visits: the count, or 0 when there is no array.
    std::size_t AdvancedDataEntries() const { return AdvancedData != nullptr ? AdvancedDataCount : 0; }
};
static_assert(offsetof(CCarHandlingData, fBackEndPopUpCarImpulseMult) == 0x08);
static_assert(offsetof(CCarHandlingData, fBackEndPopUpBuildingImpulseMult) == 0x0C);
static_assert(offsetof(CCarHandlingData, fBackEndPopUpMaxDeltaSpeed) == 0x10);
static_assert(offsetof(CCarHandlingData, fToeFront) == 0x14);
static_assert(offsetof(CCarHandlingData, fToeRear) == 0x18);
static_assert(offsetof(CCarHandlingData, fCamberFront) == 0x1C);
static_assert(offsetof(CCarHandlingData, fCamberRear) == 0x20);
static_assert(offsetof(CCarHandlingData, fCastor) == 0x24);
static_assert(offsetof(CCarHandlingData, fEngineResistance) == 0x28);
static_assert(offsetof(CCarHandlingData, fMaxDriveBiasTransfer) == 0x2C);
static_assert(offsetof(CCarHandlingData, fJumpForceScale) == 0x30);
static_assert(offsetof(CCarHandlingData, fIncreasedRammingForceScale) == 0x34);
static_assert(offsetof(CCarHandlingData, strAdvancedFlags) == 0x3C);
static_assert(offsetof(CCarHandlingData, AdvancedData) == 0x40);
static_assert(offsetof(CCarHandlingData, AdvancedDataCount) == 0x48);
static_assert(sizeof(CCarHandlingData) == 0x50);

}  // namespace VARN

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
