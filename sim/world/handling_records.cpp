/*
 * Writes handling definitions, held in file units, out as the byte records the game works on, with
 * the memory for them taken from the caller's GameHeap. BuildHandlingRecord fills the main record,
 * then passes each sub-definition through BuildSubRecord, which picks the builder for its kind,
 * and hangs the result on the record with AppendSubRecord. Each record starts with a pointer to
 * one of the constant tables below, through which its reader can ask for its type without knowing
 * its layout. Fields go to fixed offsets, and derived words such as inverses and rear shares are
 * worked out in the same pass, so a fresh record agrees with itself.
 */
#include "sim/world/handling_records.h"

#include "sim/host/session.h"

namespace Sim {

// The game converts its files' degrees with a float constant.
float GameRadians(float degrees) { return degrees * (3.14159265f / 180.0f); }

namespace {

float Radians(float degrees) { return GameRadians(degrees); }

// Takes 16 bytes for a 12-byte vector, so the next field starts at offset + 16: a vector at 0x20
// is followed by one at 0x30, and that one by a float at 0x40.
void PutVec(std::uint8_t* o, std::size_t offset, const Vec3& v) {
    Put(o, offset, v.x);
    Put(o, offset + 4, v.y);
    Put(o, offset + 8, v.z);
    // The game keeps its own word in the padding; nobody else should touch it.
    Put<std::uint32_t>(o, offset + 12, 0x7F800001u);
}

// ---- Virtual tables, game-shaped: destructor, an unused operation, the handling type, and an
// operation without a result. Called with the record in RCX.

VARN_SIM_GAME_CALL void* Destroy(void* self, unsigned /*flags*/) { return self; }
VARN_SIM_GAME_CALL void* Unused(void*) { return nullptr; }
VARN_SIM_GAME_CALL void Nothing(void*) {}
// A caller going through the table passes the record and nothing else, so the type number has to
// be part of the function itself. Each number gets its own instantiation.
template <int Type>
VARN_SIM_GAME_CALL std::int32_t TypeOf(void*) {
    return Type;
}
// Both flying kinds share a class; the record itself says which one it is.
VARN_SIM_GAME_CALL std::int32_t FlyingTypeOf(void* self) { return Get<std::int32_t>(static_cast<std::uint8_t*>(self), 0xC8); }
// A record type this game version has but the editor does not know keeps its number in a field.
VARN_SIM_GAME_CALL std::int32_t OtherTypeOf(void* self) { return Get<std::int32_t>(static_cast<std::uint8_t*>(self), 0x08); }

// Turns a function pointer into a plain integer so that functions with different signatures can
// sit side by side in one table.
template <typename F>
std::uintptr_t Address(F* f) {
    return reinterpret_cast<std::uintptr_t>(f);
}

// One table per type number. The order of the entries is the contract: index 2 is
// Stored::TypeSlot, where a reader looks for the type function, so nothing may be inserted ahead
// of it.
template <int Type>
const std::uintptr_t kSubTable[4] = {Address(&Destroy), Address(&Unused), Address(&TypeOf<Type>), Address(&Nothing)};
// Serves types 1 and 2 alike, so a record using it answers correctly only once its number is
// stored at 0xC8.
const std::uintptr_t kFlyingTable[4] = {Address(&Destroy), Address(&Unused), Address(&FlyingTypeOf), Address(&Nothing)};
const std::uintptr_t kOtherTable[4] = {Address(&Destroy), Address(&Unused), Address(&OtherTypeOf), Address(&Nothing)};
// The main record has no type function. Its table ends after two entries, so slot 2 must be asked
// of sub-handling records only.
const std::uintptr_t kHandlingTable[2] = {Address(&Destroy), Address(&Unused)};
const std::uintptr_t kAdvancedTable[1] = {Address(&Destroy)};

std::uint8_t* Bike(GameHeap& heap, const BikeDef& d) {
    std::uint8_t* o = heap.Allocate(0x60);
    PutPointer(o, 0, kSubTable<HandlingType::Bike>);
    Put(o, 0x08, d.leanFwdCOMMult);
    Put(o, 0x0C, d.leanFwdForceMult);
    Put(o, 0x10, d.leanBakCOMMult);
    Put(o, 0x14, d.leanBakForceMult);
    Put(o, 0x18, Radians(d.maxBankAngle));
    Put(o, 0x1C, Radians(d.fullAnimAngle));
    // Takes the inverse of the angle in radians, not in degrees: 50 degrees is stored as about
    // 0.873 and its inverse as about 1.146. The angle therefore must not be zero.
    Put(o, Stored::BikeInverseMaxBank, 1.0f / Radians(d.maxBankAngle));  // the game's own derived value
    Put(o, 0x24, d.desLeanReturnFrac);
    Put(o, 0x28, d.stickLeanMult);
    Put(o, 0x2C, d.brakingStabilityMult);
    Put(o, 0x30, d.inAirSteerMult);
    Put(o, 0x34, Radians(d.wheelieBalancePoint));
    Put(o, 0x38, Radians(d.stoppieBalancePoint));
    Put(o, 0x3C, d.wheelieSteerMult);
    Put(o, 0x40, d.rearBalanceMult);
    Put(o, 0x44, d.frontBalanceMult);
    Put(o, 0x48, d.groundSideFrictionMult);
    Put(o, 0x4C, d.wheelGroundSideFrictionMult);
    Put(o, 0x50, Radians(d.onStandLeanAngle));
    // Goes in as given, -0.7 staying -0.7, while the lean angle just before it is converted (16
    // degrees becomes about 0.279).
    Put(o, 0x54, d.onStandSteerAngle);
    Put(o, 0x58, d.jumpForce);
    return o;
}

std::uint8_t* Flying(GameHeap& heap, const FlyingDef& d) {
    std::uint8_t* o = heap.Allocate(0xD0);
    PutPointer(o, 0, kFlyingTable);
    // The position in this list decides the offset: 22 floats fill 0x08 to 0x5F, with moveRes last
    // at 0x5C. Swapping two names swaps their stored words, and one more entry would run into the
    // vector at 0x60.
    const float plain[] = {d.thrust,          d.thrustFallOff,    d.thrustVectoring, d.initialThrust,
                           d.initialThrustFallOff, d.yawMult,     d.yawStabilise,    d.sideSlipMult,
                           d.initialYawMult,  d.rollMult,         d.rollStabilise,   d.initialRollMult,
                           d.pitchMult,       d.pitchStabilise,   d.initialPitchMult, d.formLiftMult,
                           d.attackLiftMult,  d.attackDiveMult,   d.gearDownDragV,   d.gearDownLiftMult,
                           d.windMult,        d.moveRes};
    for (std::size_t i = 0; i < std::size(plain); ++i) {
        Put(o, 0x08 + 4 * i, plain[i]);
    }
    PutVec(o, 0x60, d.turnRes);
    PutVec(o, 0x70, d.speedRes);
    Put(o, 0x80, Radians(d.gearDoorFrontOpen));
    Put(o, 0x84, Radians(d.gearDoorRearOpen));
    Put(o, 0x88, Radians(d.gearDoorRearOpen2));
    Put(o, 0x8C, Radians(d.gearDoorRearMOpen));
    // Fourteen floats from 0x90, the last at 0xC4, directly below the type number at 0xC8.
    const float tail[] = {d.turbulenceMagnitudeMax,        d.turbulenceForceMulti,
                          d.turbulenceRollTorqueMulti,     d.turbulencePitchTorqueMulti,
                          d.bodyDamageControlEffectMult,   d.inputSensitivityForDifficulty,
                          d.onGroundYawBoostSpeedPeak,     d.onGroundYawBoostSpeedCap,
                          d.engineOffGlideMulti,           d.afterburnerEffectRadius,
                          d.afterburnerEffectDistance,     d.afterburnerEffectForceMulti,
                          d.submergeLevelToPullHeliUnderwater, d.extraLiftWithRoll};
    for (std::size_t i = 0; i < std::size(tail); ++i) {
        Put(o, 0x90 + 4 * i, tail[i]);
    }
    // FlyingTypeOf reads this word back, and it is what tells a plain flying record from a
    // vertical one.
    Put<std::int32_t>(o, 0xC8, d.type);
    return o;
}

std::uint8_t* Boat(GameHeap& heap, const BoatDef& d) {
    std::uint8_t* o = heap.Allocate(0xA8);
    PutPointer(o, 0, kSubTable<HandlingType::Boat>);
    // Fifteen floats, the last at 0x40. The list stops there because the next words do not come
    // from the definition.
    const float head[] = {d.boxFrontMult,        d.boxRearMult,           d.boxSideMult,
                          d.sampleTop,           d.sampleBottom,          d.sampleBottomTestCorrection,
                          d.aquaplaneForce,      d.aquaplanePushWaterMult, d.aquaplanePushWaterCap,
                          d.aquaplanePushWaterApply, d.rudderForce,       d.rudderOffsetSubmerge,
                          d.rudderOffsetForce,   d.rudderOffsetForceZMult, d.waveAudioMult};
    for (std::size_t i = 0; i < std::size(head); ++i) {
        Put(o, 0x08 + 4 * i, head[i]);
    }
    Put(o, 0x44, 0.5f);  // the game's own working values
    Put(o, 0x48, 0.25f);
    PutVec(o, 0x50, d.moveResistance);
    PutVec(o, 0x60, d.turnResistance);
    // Resumes at 0x70, just past the second vector's 16 bytes, and ends with tractionMultiplier at
    // 0xA0.
    const float tail[] = {d.lookLRCamHeight,        d.dragCoefficient,   d.keelSphereSize,
                          d.propRadius,             d.lowLodAngOffset,   d.lowLodDraughtOffset,
                          d.impellerOffset,         d.impellerForceMult, d.dinghySphereBuoyConst,
                          d.prowRaiseMult,          d.deepWaterSampleBuoyancyMult, d.transmissionMultiplier,
                          d.tractionMultiplier};
    for (std::size_t i = 0; i < std::size(tail); ++i) {
        Put(o, 0x70 + 4 * i, tail[i]);
    }
    return o;
}

std::uint8_t* SeaPlane(GameHeap& heap, const SeaPlaneDef& d) {
    std::uint8_t* o = heap.Allocate(0x38);
    PutPointer(o, 0, kSubTable<HandlingType::SeaPlane>);
    // The two component ids are stored as 32-bit integers. In the float list below they would be
    // converted and leave different bytes.
    Put(o, 0x08, d.leftPontoonComponentId);
    Put(o, 0x0C, d.rightPontoonComponentId);
    const float rest[] = {d.pontoonBuoyConst,       d.pontoonSampleSizeFront,  d.pontoonSampleSizeMiddle,
                          d.pontoonSampleSizeRear,  d.pontoonLengthFractionForSamples, d.pontoonDragCoefficient,
                          d.pontoonVerticalDampingCoefficientUp, d.pontoonVerticalDampingCoefficientDown,
                          d.keelSphereSize};
    for (std::size_t i = 0; i < std::size(rest); ++i) {
        Put(o, 0x10 + 4 * i, rest[i]);
    }
    return o;
}

std::uint8_t* Submarine(GameHeap& heap, const SubmarineDef& d) {
    std::uint8_t* o = heap.Allocate(0x40);
    PutPointer(o, 0, kSubTable<HandlingType::Submarine>);
    Put(o, 0x08, 0.75f);  // the game's own working values
    Put(o, 0x0C, 1.25f);
    PutVec(o, 0x10, d.turnRes);
    // Eight floats that fill the record exactly, from 0x20 to its end at 0x40. The pitch angle is
    // not converted to radians: 32 is stored as 32.
    const float rest[] = {d.moveResXY, d.moveResZ, d.pitchMult, d.pitchAngle,
                          d.yawMult,   d.diveSpeed, d.rollMult, d.rollStab};
    for (std::size_t i = 0; i < std::size(rest); ++i) {
        Put(o, 0x20 + 4 * i, rest[i]);
    }
    return o;
}

std::uint8_t* Trailer(GameHeap& heap, const TrailerDef& d) {
    std::uint8_t* o = heap.Allocate(0x30);
    PutPointer(o, 0, kSubTable<HandlingType::Trailer>);
    const float all[] = {d.attachLimitPitch,       d.attachLimitRoll,        d.attachLimitYaw,
                         d.uprightSpringConstant,  d.uprightDampingConstant, d.attachedMaxDistance,
                         d.attachedMaxPenetration, d.attachRaiseZ,           d.posConstraintMassRatio};
    for (std::size_t i = 0; i < std::size(all); ++i) {
        Put(o, 0x08 + 4 * i, all[i]);
    }
    return o;
}

std::uint8_t* Car(GameHeap& heap, const CarDef& d) {
    std::uint8_t* o = heap.Allocate(0x50);
    PutPointer(o, 0, kSubTable<HandlingType::Car>);
    // Twelve floats, 0x08 to 0x34, ending just before the fixed word at 0x38.
    const float all[] = {d.backEndPopUpCarImpulseMult, d.backEndPopUpBuildingImpulseMult, d.backEndPopUpMaxDeltaSpeed,
                         d.toeFront,  d.toeRear,  d.camberFront, d.camberRear, d.castor, d.engineResistance,
                         d.maxDriveBiasTransfer, d.jumpForceScale, d.increasedRammingForceScale};
    for (std::size_t i = 0; i < std::size(all); ++i) {
        Put(o, 0x08 + 4 * i, all[i]);
    }
    Put<std::uint32_t>(o, 0x38, 0xFFFFFFFFu);  // the game's own word
    Put(o, 0x3C, d.advancedFlags);
    // With no entries nothing is allocated and the pointer word is not written, so a reader has to
    // go by the count before following the pointer.
    if (!d.advanced.empty()) {
        // All entries share one block, back to back at a stride of 0x18 bytes, so the third starts
        // 48 bytes in. Each writes its first 20 bytes and leaves the last four as Allocate
        // returned them.
        std::uint8_t* entries = heap.Allocate(d.advanced.size() * Stored::AdvancedStride);
        for (std::size_t i = 0; i < d.advanced.size(); ++i) {
            std::uint8_t* e = entries + i * Stored::AdvancedStride;
            PutPointer(e, 0, kAdvancedTable);
            Put(e, 0x08, d.advanced[i].slot);
            Put(e, 0x0C, d.advanced[i].index);
            Put(e, 0x10, d.advanced[i].value);
        }
        PutPointer(o, Stored::CarAdvanced, entries);
    }
    // Count and capacity are 16-bit words and both equal the number of entries, so the list must
    // stay below 65536.
    Put<std::uint16_t>(o, Stored::CarAdvancedCount, static_cast<std::uint16_t>(d.advanced.size()));
    Put<std::uint16_t>(o, 0x4A, static_cast<std::uint16_t>(d.advanced.size()));  // the array's capacity
    return o;
}

std::uint8_t* SpecialFlight(GameHeap& heap, const SpecialFlightDef& d) {
    std::uint8_t* o = heap.Allocate(0xC0);
    PutPointer(o, 0, kSubTable<HandlingType::SpecialFlight>);
    Put(o, 0x08, 1.0f);  // the game's own working values
    Put(o, 0x0C, 2.0f);
    PutVec(o, 0x10, d.angularDamping);
    PutVec(o, 0x20, d.angularDampingMin);
    PutVec(o, 0x30, d.linearDamping);
    PutVec(o, 0x40, d.linearDampingMin);
    // Twenty-four floats from 0x50 to 0xAC, right up to the mode at 0xB0. The lift angles among
    // them are stored as given, without conversion to radians.
    const float floats[] = {d.liftCoefficient,   d.criticalLiftAngle,  d.initialLiftAngle,
                            d.maxLiftAngle,      d.dragCoefficient,    d.brakingDrag,
                            d.maxLiftVelocity,   d.minLiftVelocity,    d.rollTorqueScale,
                            d.maxTorqueVelocity, d.minTorqueVelocity,  d.yawTorqueScale,
                            d.selfLevelingPitchTorqueScale, d.initalOverheadAssist, d.maxPitchTorque,
                            d.maxSteeringRollTorque, d.pitchTorqueScale, d.steeringTorqueScale,
                            d.maxThrust,         d.transitionDuration, d.hoverVelocityScale,
                            d.stabilityAssist,   d.minSpeedForThrustFalloff, d.brakingThrustScale};
    for (std::size_t i = 0; i < std::size(floats); ++i) {
        Put(o, 0x50 + 4 * i, floats[i]);
    }
    Put(o, 0xB0, d.mode);
    Put<std::uint32_t>(o, 0xB4, 0x3F800000u);
    Put(o, 0xB8, d.flags);
    return o;
}

// Writes just the table and the type number, which OtherTypeOf reads back from 0x08. Since the
// number is data here, any value works without a table of its own.
std::uint8_t* Other(GameHeap& heap, const OtherSubDef& d) {
    std::uint8_t* o = heap.Allocate(0x40);
    PutPointer(o, 0, kOtherTable);
    Put<std::int32_t>(o, 0x08, d.type);
    return o;
}

}  // namespace

// Reads only the member that matches the kind; the other definitions inside the SubDef are
// ignored, whatever they hold.
std::uint8_t* BuildSubRecord(GameHeap& heap, const SubDef& d) {
    switch (d.kind) {
        // A null entry is a valid result, not a failure: AppendSubRecord still stores the null
        // pointer, so the entry keeps its place in the array.
        case SubDef::Kind::Null: return nullptr;
        case SubDef::Kind::Bike: return Bike(heap, d.bike);
        case SubDef::Kind::Flying: return Flying(heap, d.flying);
        case SubDef::Kind::Boat: return Boat(heap, d.boat);
        case SubDef::Kind::SeaPlane: return SeaPlane(heap, d.seaPlane);
        case SubDef::Kind::Submarine: return Submarine(heap, d.submarine);
        case SubDef::Kind::Trailer: return Trailer(heap, d.trailer);
        case SubDef::Kind::Car: return Car(heap, d.car);
        case SubDef::Kind::SpecialFlight: return SpecialFlight(heap, d.specialFlight);
        case SubDef::Kind::Other: return Other(heap, d.other);
    }
    return nullptr;
}

// Moves the array to a new block one entry larger on each call and does not free the old one. The
// count is read first, so a record that has had no append yet must already hold zero there.
void AppendSubRecord(GameHeap& heap, std::uint8_t* record, std::uint8_t* sub) {
    const std::uint16_t count = Get<std::uint16_t>(record, Stored::SubCount);
    std::uint8_t* grown = heap.Allocate((count + 1u) * 8u);
    // The first append has no old array to copy from. With two entries present, 16 bytes are
    // copied, the new pointer goes in at byte 16 and the count becomes 3.
    if (count != 0) {
        std::memcpy(grown, GetPointer(record, Stored::SubArray), count * 8u);
    }
    PutPointer(grown, count * 8u, sub);
    // The new array is complete before the record points at it, and the count rises after that, so
    // at no step does the count exceed what the array holds.
    PutPointer(record, Stored::SubArray, grown);
    Put<std::uint16_t>(record, Stored::SubCount, static_cast<std::uint16_t>(count + 1));
    Put<std::uint16_t>(record, Stored::SubCount + 2, static_cast<std::uint16_t>(count + 1));  // capacity
}

// Several fields are used as divisors: mass, percentSubmerged, steeringLock, tractionCurveMax,
// tractionCurveLateral and tractionSpringDeltaMax must not be zero, and the two traction curve
// limits must differ. Nothing here checks them.
std::uint8_t* BuildHandlingRecord(GameHeap& heap, const HandlingDef& d) {
    std::uint8_t* o = heap.Allocate(Stored::kHandlingSize);
    PutPointer(o, 0, kHandlingTable);
    Put(o, Stored::NameHash, GameHash(d.name));
    Put(o, Stored::Mass, d.mass);
    // A drag of 8.5 in the file is stored as 0.00085.
    Put(o, Stored::DragCoeff, d.initialDragCoeff / 10000.0f);
    Put(o, 0x14, d.downforceModifier);
    Put(o, 0x18, d.popUpLightRotation);
    Put(o, Stored::InverseMass, 1.0f / d.mass);  // the game's own inverse mass
    PutVec(o, 0x20, d.centreOfMassOffset);
    PutVec(o, 0x30, d.inertiaMultiplier);
    Put(o, 0x40, d.percentSubmerged);
    Put(o, 0x44, 100.0f / d.percentSubmerged);
    // Shares are doubled so that the two words add up to 2: a front share of 0.3 gives 0.6 and
    // 1.4, and an even split gives 1 and 1.
    float front = 2.0f * d.driveBiasFront, rear = 2.0f * (1.0f - d.driveBiasFront);
    // A car driven on one axle gets 1 and 0 instead of 2 and 0. The comparison is exact, so 0.99
    // still gives 1.98 and 0.02. A front word of 1 can thus mean either front drive or an even
    // split, and only the rear word tells them apart.
    if (d.driveBiasFront == 1.0f) {
        front = 1.0f, rear = 0.0f;
    } else if (d.driveBiasFront == 0.0f) {
        front = 0.0f, rear = 1.0f;
    }
    Put(o, Stored::DriveFront, front);
    Put(o, Stored::DriveRear, rear);
    // The definition holds the gears as an 8-bit integer, so this writes one byte; a wider type
    // would spill over the three bytes set next.
    Put(o, 0x50, d.initialDriveGears);
    Put<std::uint8_t>(o, 0x51, 1);  // the game's own bytes
    Put<std::uint8_t>(o, 0x52, 1);
    Put<std::uint8_t>(o, 0x53, 0);
    Put(o, 0x54, d.driveInertia);
    Put(o, Stored::ClutchUpShift, d.clutchChangeRateScaleUpShift);
    Put(o, Stored::ClutchDownShift, d.clutchChangeRateScaleDownShift);
    Put(o, Stored::DriveForce, d.initialDriveForce);
    // One file speed feeds two words with different divisors: 180 km/h is stored here as 60 and in
    // the next word as 50, which is metres per second. A change to the field has to reach both.
    Put(o, Stored::DriveMaxVel, d.initialDriveMaxFlatVel / 3.0f);
    Put(o, Stored::DriveMaxFlatVel, d.initialDriveMaxFlatVel / 3.6f);
    Put(o, Stored::BrakeForce, d.brakeForce);
    // Four times the brake force, so 0.9 is kept as 3.6. It is a separate word: writing BrakeForce
    // in a finished record does not move it.
    Put(o, Stored::BrakeForceWorking, d.brakeForce * 4.0f);
    // Doubled like the drive shares but without the one-axle case: 0.55 gives 1.1 and 0.9, and a
    // full front share gives 2 and 0. The traction, suspension and anti-roll shares below work the
    // same way.
    Put(o, Stored::BrakeFront, 2.0f * d.brakeBiasFront);
    Put(o, Stored::BrakeRear, 2.0f * (1.0f - d.brakeBiasFront));
    Put(o, Stored::HandBrakeForce, d.handBrakeForce);
    // Converted once, so that the stored angle and its inverse come from the same float: 40
    // degrees gives about 0.698 and 1.432.
    const float lock = Radians(d.steeringLock);
    Put(o, Stored::SteeringLock, lock);
    Put(o, 0x84, 1.0f / lock);
    Put(o, Stored::TractionCurveMax, d.tractionCurveMax);
    Put(o, Stored::TractionCurveMaxInverse, 1.0f / d.tractionCurveMax);
    Put(o, Stored::TractionCurveMin, d.tractionCurveMin);
    // Depends on both ends of the curve: 2.45 and 2.2 give about 4. Changing either limit means
    // working this word out again.
    Put(o, Stored::TractionCurveRangeInverse, 1.0f / (d.tractionCurveMax - d.tractionCurveMin));
    const float lateral = Radians(d.tractionCurveLateral);
    Put(o, Stored::TractionCurveLateral, lateral);
    Put(o, Stored::TractionCurveLateralInverse, 1.0f / lateral);
    Put(o, 0xA0, d.tractionSpringDeltaMax);
    Put(o, 0xA4, 1.0f / d.tractionSpringDeltaMax);
    Put(o, 0xA8, d.lowSpeedTractionLossMult);
    Put(o, 0xAC, d.camberStiffness);
    Put(o, Stored::TractionFront, 2.0f * d.tractionBiasFront);
    Put(o, Stored::TractionRear, 2.0f * (1.0f - d.tractionBiasFront));
    Put(o, 0xB8, d.tractionLossMult);
    Put(o, 0xBC, d.suspensionForce);
    // Both damping values are stored at a tenth, 1.4 as 0.14 and 2.2 as 0.22, while the spring
    // force before them goes in unscaled.
    Put(o, 0xC0, d.suspensionCompDamp / 10.0f);
    Put(o, 0xC4, d.suspensionReboundDamp / 10.0f);
    Put(o, 0xC8, d.suspensionUpperLimit);
    Put(o, 0xCC, d.suspensionLowerLimit);
    Put(o, 0xD0, d.suspensionRaise);
    Put(o, 0xD4, 2.0f * d.suspensionBiasFront);
    Put(o, 0xD8, 2.0f * (1.0f - d.suspensionBiasFront));
    Put(o, 0xDC, d.antiRollBarForce);
    Put(o, 0xE0, 2.0f * d.antiRollBarBiasFront);
    Put(o, 0xE4, 2.0f * (1.0f - d.antiRollBarBiasFront));
    // Eight floats from 0xE8 to 0x104, ending just below the fixed word at 0x108.
    const float tail[] = {d.rollCentreHeightFront, d.rollCentreHeightRear, d.collisionDamageMult,
                          d.weaponDamageMult,      d.deformationDamageMult, d.engineDamageMult,
                          d.petrolTankVolume,      d.oilVolume};
    for (std::size_t i = 0; i < std::size(tail); ++i) {
        Put(o, 0xE8 + 4 * i, tail[i]);
    }
    Put(o, 0x108, 0.5f);  // the game's own working value
    Put(o, 0x10C, d.seatOffsetDistX);
    Put(o, 0x110, d.seatOffsetDistY);
    Put(o, 0x114, d.seatOffsetDistZ);
    Put(o, 0x118, d.monetaryValue);
    Put(o, 0x11C, d.rocketBoostCapacity);
    Put(o, 0x120, d.boostMaxSpeed);
    Put(o, 0x124, d.modelFlags);
    Put(o, 0x128, d.handlingFlags);
    Put(o, 0x12C, d.damageFlags);
    Put<std::uint32_t>(o, 0x130, 0xDEADBEEFu);
    // Only the hash is stored, so the class name's text cannot be read back from the record.
    Put(o, 0x13C, GameHash(d.aiHandling));
    Put<std::uint32_t>(o, 0x140, 0xDEADBEEFu);
    Put<std::uint32_t>(o, 0x162, 0xDEADBEEFu);
    // Entries are appended in the definition's order, null ones included, so an index into subs is
    // also the index into the stored array.
    for (const SubDef& sub : d.subs) {
        AppendSubRecord(heap, o, BuildSubRecord(heap, sub));
    }
    return o;
}

}  // namespace Sim
