#pragma once
// Where the simulated game keeps the fields of its vehicle structure (and of its wheels). The
// game's code accesses them with these displacements; the code image encodes them, and the
// vehicles are laid out by them. A test moves one and watches the plug-in's scan follow.

#include <cstdint>

namespace Sim {

struct VehicleLayout {
    // Vehicle structure.
    std::int32_t rocketBoostActive = 0;
    std::int32_t rocketBoostCharge = 0;
    std::int32_t hoverTransformActive = 0;  // the transform ratio follows at +0x28
    std::int32_t fuelLevel = 0;
    std::int32_t nextGear = 0;  // current gear +2, top gear +6, gear ratios +8
    std::int32_t driveForce = 0;  // before version 46 always nextGear + 0x28
    std::int32_t rpm = 0;         // clutch +0xC, throttle +0x10
    std::int32_t turbo = 0;
    std::int32_t handling = 0;  // pointer to the vehicle's handling record
    std::int32_t lightStates = 0;
    std::int32_t steeringInput = 0;  // steering angle +8, throttle +0x10, brake +0x14
    std::int32_t handbrake = 0;
    std::int32_t dirtLevel = 0;
    std::int32_t engineTemperature = 0;
    std::int32_t dashboardSpeed = 0;
    std::int32_t modelType = 0;
    std::int32_t wheelCount = 0;  // the wheels pointer sits 8 bytes before
    std::int32_t vehicleFlags = 0;
    // Wheel structure.
    std::int32_t steeringMultiplier = 0;
    std::int32_t wheelFlags = 0;  // downforce +0x1C
    std::int32_t wheelHealth = 0;
    std::int32_t wheelSuspensionCompression = 0;  // angular velocity +0xC
    std::int32_t wheelSteeringAngle = 0;  // brake +4, power +8, traction vector length -0x14
};

// The layout of this game version: fields move between versions, as the real game's do.
VehicleLayout DefaultVehicleLayout(int gameVersion);

// The gear fields after nextGear, as the game keeps them: the next and the current gear as
// 16-bit numbers (0 is reverse), the top gear as a byte, then a float ratio per gear from
// reverse on. Eight ratios fit before the drive force of older versions.
inline constexpr std::int32_t kCurrentGear = 2, kTopGear = 6, kGearRatios = 8;
inline constexpr int kMostGearRatios = 8;
// The engine's fields after rpm: the clutch (1 engaged, 0 open) and the throttle.
inline constexpr std::int32_t kClutch = 0xC, kThrottle = 0x10;

// The ratio the game gives a gear of a box with `topGear` forward gears: 3.33 in first, 0.9 in
// the top gear, evenly spread between in proportion; reverse (gear 0) as first, backwards.
float GameGearRatio(int gear, int topGear);

// Bytes of one vehicle structure; every vehicle field lies below this.
inline constexpr std::size_t kVehicleObjectSize = 0x2000;

}  // namespace Sim
