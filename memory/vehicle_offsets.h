#pragma once
// Offsets of fields inside the game's vehicle structure, read out of the game's own code at
// every script start. Offsets move between game versions; the log lines of the scan show at a
// glance whether a new version is still understood.

#include <array>
#include <cstdint>
#include <vector>

#include "handling/handling_data.h"
#include "scan/scan_pattern.h"

namespace VehicleOffset {
// The forty rows of the offset table, in scan order.
enum Row : int {
    RocketBoostActive,
    RocketBoostCharge,
    HoverTransformActive,
    HoverTransformRatio,
    FuelLevel,
    NextGear,
    CurrentGear,
    TopGear,
    GearRatios,
    DriveForce,
    InitialDriveMaxFlatVelocity,
    DriveMaxFlatVelocity,
    RPM,
    Clutch,
    Throttle,
    Turbo,
    Handling,
    LightStates,
    SteeringInput,
    SteeringAngle,
    ThrottleP,
    BrakeP,
    Handbrake,
    DirtLevel,
    EngineTemperature,
    DashboardSpeed,
    ModelType,
    WheelsPointer,
    WheelCount,
    VehicleFlags,
    SteeringMultiplier,
    WheelFlags,
    WheelDownforce,
    WheelHealth,
    WheelSuspensionCompression,
    WheelAngularVelocity,
    WheelSteeringAngle,
    WheelBrake,
    WheelPower,
    WheelTractionVectorLength,
    Count
};
}  // namespace VehicleOffset

using VehicleOffsetTable = std::array<std::int32_t, VehicleOffset::Count>;

// Finds the game's functions, then fills the offset table row by row, logging every value. The
// patterns are all found first, in one pass over the image.
void ScanVehicleOffsets();
// The same from a start-up scan already made: a set holding at least StartupScanPatterns of the
// cached game version, and maybe other start-up patterns that share its pass.
void ScanVehicleOffsets(const ScanPatternSet& found);
// Empties the table and forgets the game functions, as if every pattern were missing: for a game
// whose code the patterns were not made for, nothing is then read or written through them.
void ForgetVehicleOffsets();
// The table of the last scan; 0 means unknown.
const VehicleOffsetTable& VehicleOffsets();
// One row of the table.
std::int32_t GetVehicleOffset(VehicleOffset::Row row);
// The log message of a row, with its "0x%X" placeholder.
const char* VehicleOffsetMessage(VehicleOffset::Row row);

// The vehicle's handling record, or null (offset or function unknown, no such entity, or no
// record). The record belongs to the game.
VARN::CHandlingData* GetHandlingPtr(int vehicle);
// The gear the vehicle is in (0 reverse, 1 the first), or -1 when the offset or the entity is
// not known.
int VehicleCurrentGear(int vehicle);

// Every pattern text the start-up scan looks for with this game version, in scan order: the
// game functions first, then the vehicle offsets.
std::vector<ScanPattern> StartupScanPatterns(int gameVersion);
