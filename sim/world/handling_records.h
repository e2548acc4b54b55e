#pragma once
// Handling definitions as the game's data files give them (file units), and the game's own code
// that turns them into its stored records: radians for angles, metres per second, the inverse
// and rear-share values it keeps beside them, and sub-handling records with virtual tables.
// This is the game's side; it shares nothing with the plug-in's conversions or classes.

#include <cstdint>
#include <string>
#include <vector>

#include "sim/world/game_memory.h"

namespace Sim {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

// The game's handling type numbers, as its records answer them.
namespace HandlingType {
inline constexpr int Bike = 0, Flying = 1, VerticalFlying = 2, Boat = 3, SeaPlane = 4, Submarine = 5, Train = 6,
                     Trailer = 7, Car = 8, Weapon = 9, SpecialFlight = 10;
}

struct BikeDef {
    float leanFwdCOMMult = 0.3f, leanFwdForceMult = 1.4f, leanBakCOMMult = 0.08f, leanBakForceMult = 1.1f;
    float maxBankAngle = 50.0f, fullAnimAngle = 40.0f;  // degrees
    float desLeanReturnFrac = 0.25f, stickLeanMult = 0.6f, brakingStabilityMult = 2.0f, inAirSteerMult = 0.4f;
    float wheelieBalancePoint = 38.0f, stoppieBalancePoint = -40.0f;  // degrees
    float wheelieSteerMult = 0.2f, rearBalanceMult = 1.5f, frontBalanceMult = 0.8f;
    float groundSideFrictionMult = 0.9f, wheelGroundSideFrictionMult = 1.1f;
    float onStandLeanAngle = 16.0f;  // degrees
    float onStandSteerAngle = -0.7f, jumpForce = 11.0f;
};

struct FlyingDef {
    int type = HandlingType::Flying;
    float thrust = 0.62f, thrustFallOff = 0.02f, thrustVectoring = 0.0f, initialThrust = 0.62f,
          initialThrustFallOff = 0.02f;
    float yawMult = -0.8f, yawStabilise = 0.002f, sideSlipMult = 0.006f, initialYawMult = -0.8f;
    float rollMult = 1.6f, rollStabilise = 0.01f, initialRollMult = 1.6f;
    float pitchMult = 1.1f, pitchStabilise = 0.003f, initialPitchMult = 1.1f;
    float formLiftMult = 1.0f, attackLiftMult = 2.4f, attackDiveMult = 2.4f, gearDownDragV = 0.1f,
          gearDownLiftMult = 1.0f, windMult = 0.0001f, moveRes = 0.1f;
    Vec3 turnRes{0.9f, 0.4f, 0.6f}, speedRes{0.2f, 0.1f, 0.0f};
    float gearDoorFrontOpen = 90.0f, gearDoorRearOpen = 90.0f, gearDoorRearOpen2 = 90.0f,
          gearDoorRearMOpen = 90.0f;  // degrees
    float turbulenceMagnitudeMax = 1.2f, turbulenceForceMulti = 1.0f, turbulenceRollTorqueMulti = 0.8f,
          turbulencePitchTorqueMulti = 0.6f;
    float bodyDamageControlEffectMult = 0.5f, inputSensitivityForDifficulty = 0.6f, onGroundYawBoostSpeedPeak = 1.0f,
          onGroundYawBoostSpeedCap = 1.0f, engineOffGlideMulti = 1.0f, afterburnerEffectRadius = 0.5f,
          afterburnerEffectDistance = 4.0f, afterburnerEffectForceMulti = 0.2f, submergeLevelToPullHeliUnderwater = 0.3f,
          extraLiftWithRoll = 0.0f;
};

struct BoatDef {
    float boxFrontMult = 0.3f, boxRearMult = 1.0f, boxSideMult = 0.5f, sampleTop = 0.5f, sampleBottom = 0.2f,
          sampleBottomTestCorrection = 0.0f, aquaplaneForce = 0.008f, aquaplanePushWaterMult = 1.2f,
          aquaplanePushWaterCap = 100.0f, aquaplanePushWaterApply = 1.0f, rudderForce = 2.6f,
          rudderOffsetSubmerge = 1.0f, rudderOffsetForce = 4.0f, rudderOffsetForceZMult = 0.2f, waveAudioMult = 5.0f;
    Vec3 moveResistance{0.6f, 10.0f, 0.25f}, turnResistance{0.5f, 0.2f, 0.01f};
    float lookLRCamHeight = 3.0f, dragCoefficient = 0.004f, keelSphereSize = 0.3f, propRadius = 0.3f,
          lowLodAngOffset = 0.0f, lowLodDraughtOffset = 0.2f, impellerOffset = 0.0f, impellerForceMult = 0.0f,
          dinghySphereBuoyConst = 0.0f, prowRaiseMult = 1.0f, deepWaterSampleBuoyancyMult = 1.0f,
          transmissionMultiplier = 1.0f, tractionMultiplier = 1.0f;
};

struct SeaPlaneDef {
    std::int32_t leftPontoonComponentId = 1, rightPontoonComponentId = 2;
    float pontoonBuoyConst = 12.5f, pontoonSampleSizeFront = 0.4f, pontoonSampleSizeMiddle = 0.4f,
          pontoonSampleSizeRear = 0.3f, pontoonLengthFractionForSamples = 0.9f, pontoonDragCoefficient = 1.0f,
          pontoonVerticalDampingCoefficientUp = 2000.0f, pontoonVerticalDampingCoefficientDown = 2500.0f,
          keelSphereSize = 0.5f;
};

struct SubmarineDef {
    Vec3 turnRes{0.8f, 0.9f, 0.4f};
    float moveResXY = 2.0f, moveResZ = 4.0f, pitchMult = 0.4f, pitchAngle = 32.0f, yawMult = 0.3f, diveSpeed = 0.3f,
          rollMult = 0.2f, rollStab = 1.5f;
};

struct TrailerDef {
    float attachLimitPitch = 0.6f, attachLimitRoll = 0.3f, attachLimitYaw = 1.3f, uprightSpringConstant = 6.0f,
          uprightDampingConstant = 0.5f, attachedMaxDistance = 0.8f, attachedMaxPenetration = 0.3f,
          attachRaiseZ = 0.1f, posConstraintMassRatio = 1.0f;
};

struct AdvancedDef {
    std::int32_t slot = 0, index = 0;
    float value = 0;
};

struct CarDef {
    float backEndPopUpCarImpulseMult = 0.1f, backEndPopUpBuildingImpulseMult = 0.03f, backEndPopUpMaxDeltaSpeed = 0.6f;
    float toeFront = 0.0f, toeRear = 0.0f, camberFront = 0.0f, camberRear = 0.0f, castor = 0.0f;
    float engineResistance = 0.0f, maxDriveBiasTransfer = -1.0f, jumpForceScale = 1.0f,
          increasedRammingForceScale = 1.0f;
    std::uint32_t advancedFlags = 0;
    std::vector<AdvancedDef> advanced;
};

struct SpecialFlightDef {
    Vec3 angularDamping{2.0f, 1.5f, 1.0f}, angularDampingMin{1.0f, 0.5f, 0.5f}, linearDamping{0.9f, 0.1f, 0.7f},
        linearDampingMin{0.4f, 0.05f, 0.3f};
    float liftCoefficient = 150.0f, criticalLiftAngle = 45.0f, initialLiftAngle = 1.5f, maxLiftAngle = 25.0f,
          dragCoefficient = 0.2f, brakingDrag = 10.0f, maxLiftVelocity = 2000.0f, minLiftVelocity = 1.0f,
          rollTorqueScale = 3.0f, maxTorqueVelocity = 100.0f, minTorqueVelocity = 40000.0f, yawTorqueScale = -450.0f,
          selfLevelingPitchTorqueScale = -5.0f, initalOverheadAssist = -5.0f, maxPitchTorque = 1500.0f,
          maxSteeringRollTorque = 250.0f, pitchTorqueScale = 400.0f, steeringTorqueScale = 1000.0f,
          maxThrust = 0.0f, transitionDuration = 1.0f, hoverVelocityScale = 1.0f, stabilityAssist = 10.0f,
          minSpeedForThrustFalloff = 0.0f, brakingThrustScale = 0.0f;
    std::int32_t mode = 1;
    std::uint32_t flags = 0x00000A00;
};

// A record type the editor does not know (train, weapon, or any number).
struct OtherSubDef {
    int type = HandlingType::Train;
};

// One sub-handling entry: exactly one of the kinds, or none for a null entry.
struct SubDef {
    enum class Kind { Null, Bike, Flying, Boat, SeaPlane, Submarine, Trailer, Car, SpecialFlight, Other };
    Kind kind = Kind::Null;
    BikeDef bike;
    FlyingDef flying;
    BoatDef boat;
    SeaPlaneDef seaPlane;
    SubmarineDef submarine;
    TrailerDef trailer;
    CarDef car;
    SpecialFlightDef specialFlight;
    OtherSubDef other;
};

// The main handling definition, in the game file's units (degrees, km/h, front shares).
struct HandlingDef {
    std::string name = "CORSAIR";
    float mass = 1450.0f, initialDragCoeff = 8.5f, downforceModifier = 1.0f, popUpLightRotation = 0.0f;
    Vec3 centreOfMassOffset{0.0f, 0.05f, -0.1f}, inertiaMultiplier{1.0f, 1.1f, 1.3f};
    float percentSubmerged = 85.0f, driveBiasFront = 0.0f;
    std::uint8_t initialDriveGears = 6;
    float driveInertia = 1.0f, clutchChangeRateScaleUpShift = 2.4f, clutchChangeRateScaleDownShift = 2.2f,
          initialDriveForce = 0.33f, initialDriveMaxFlatVel = 180.0f, brakeForce = 0.9f, brakeBiasFront = 0.55f,
          handBrakeForce = 0.7f, steeringLock = 40.0f, tractionCurveMax = 2.45f, tractionCurveMin = 2.2f,
          tractionCurveLateral = 22.5f, tractionSpringDeltaMax = 0.15f, lowSpeedTractionLossMult = 1.0f,
          camberStiffness = 0.0f, tractionBiasFront = 0.485f, tractionLossMult = 1.0f, suspensionForce = 2.4f,
          suspensionCompDamp = 1.4f, suspensionReboundDamp = 2.2f, suspensionUpperLimit = 0.1f,
          suspensionLowerLimit = -0.12f, suspensionRaise = 0.0f, suspensionBiasFront = 0.5f, antiRollBarForce = 0.8f,
          antiRollBarBiasFront = 0.6f, rollCentreHeightFront = 0.3f, rollCentreHeightRear = 0.3f,
          collisionDamageMult = 1.0f, weaponDamageMult = 1.0f, deformationDamageMult = 0.8f, engineDamageMult = 1.5f,
          petrolTankVolume = 65.0f, oilVolume = 5.0f, seatOffsetDistX = 0.0f, seatOffsetDistY = -0.1f,
          seatOffsetDistZ = 0.0f;
    std::int32_t monetaryValue = 95000;
    float rocketBoostCapacity = 0.0f, boostMaxSpeed = 0.0f;
    std::uint32_t modelFlags = 0x440010, handlingFlags = 0x20000, damageFlags = 0x0;
    std::string aiHandling = "AVERAGE";
    std::vector<SubDef> subs;
};

// The game's own conversion of a file's degrees to the radians it stores.
float GameRadians(float degrees);

// Builds a handling record in the game's stored form, with its sub-handling records, in `heap`.
std::uint8_t* BuildHandlingRecord(GameHeap& heap, const HandlingDef& def);
// Builds one sub-handling record (null for a null entry).
std::uint8_t* BuildSubRecord(GameHeap& heap, const SubDef& def);
// Appends an entry to a record's sub-handling array (the array grows as the game's would).
void AppendSubRecord(GameHeap& heap, std::uint8_t* record, std::uint8_t* sub);

// The game's layout of its records: the offsets its own code uses.
namespace Stored {
inline constexpr std::size_t kHandlingSize = 0x170;
inline constexpr std::size_t NameHash = 0x08, Mass = 0x0C, SubArray = 0x158, SubCount = 0x160;
inline constexpr std::size_t CarAdvanced = 0x40, CarAdvancedCount = 0x48, AdvancedStride = 0x18;
// The main record's words the game's vehicle physics reads every frame, derived ones included.
inline constexpr std::size_t DragCoeff = 0x10, DriveFront = 0x48, DriveRear = 0x4C,
                             ClutchUpShift = 0x58, ClutchDownShift = 0x5C, DriveForce = 0x60,
                             DriveMaxVel = 0x64, DriveMaxFlatVel = 0x68, BrakeForce = 0x6C, BrakeFront = 0x74,
                             BrakeRear = 0x78, HandBrakeForce = 0x7C, SteeringLock = 0x80,
                             TractionCurveMax = 0x88, TractionCurveMaxInverse = 0x8C, TractionCurveMin = 0x90,
                             TractionCurveRangeInverse = 0x94, TractionCurveLateral = 0x98,
                             TractionCurveLateralInverse = 0x9C, TractionFront = 0xB0, TractionRear = 0xB4;
// Working values the game works out for itself as it loads a definition: the inverse mass, the
// brake force's working copy, a bike's inverse bank angle.
inline constexpr std::size_t InverseMass = 0x1C, BrakeForceWorking = 0x70, BikeInverseMaxBank = 0x20;
// The entry's slot 2: its handling type.
inline constexpr std::size_t VirtualTable = 0x00, TypeSlot = 2;
}  // namespace Stored

}  // namespace Sim
