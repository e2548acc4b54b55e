#include "memory/vehicle_offsets.h"

#include <cstring>
#include <optional>

#include "memory/game_functions.h"
#include "memory/pattern.h"
#include "script/log.h"
#include "script/version.h"

namespace {

using namespace VehicleOffset;

VehicleOffsetTable g_offsets{};

constexpr const char* kMessages[Count] = {
    "Rocket Boost Active Offset: 0x%X",
    "Rocket Boost Charge Offset: 0x%X",
    "Hover Transform Active Offset: 0x%X",
    "Hover Transform Ratio Offset: 0x%X",
    "Fuel Level Offset: 0x%X",
    "Next Gear Offset: 0x%X",
    "Current Gear Offset: 0x%X",
    "Top Gear Offset: 0x%X",
    "Gear Ratios Offset: 0x%X",
    "Drive Force Offset: 0x%X",
    "Initial Drive Max Flat Velocity Offset: 0x%X",
    "Drive Max Flat Velocity Offset: 0x%X",
    "RPM Offset: 0x%X",
    "Clutch Offset: 0x%X",
    "Throttle Offset: 0x%X",
    "Turbo Offset: 0x%X",
    "Handling Offset: 0x%X",
    "Light States Offset: 0x%X",
    "Steering Input Offset: 0x%X",
    "Steering Angle Offset: 0x%X",
    "ThrottleP Offset: 0x%X",
    "BrakeP Offset: 0x%X",
    "Handbrake Offset: 0x%X",
    "Dirt Level Offset: 0x%X",
    "Engine Temperature Offset: 0x%X",
    "Dashboard Speed Offset: 0x%X",
    "Model Type Offset: 0x%X",
    "Wheels Pointer Offset: 0x%X",
    "Wheel Count Offset: 0x%X",
    "Vehicle Flags Offset: 0x%X",
    "Steering Multiplier Offset: 0x%X",
    "Wheel Flags Offset: 0x%X",
    "Wheel Downforce Offset: 0x%X",
    "Wheel Health Offset: 0x%X",
    "Wheel Suspension Compression Offset: 0x%X",
    "Wheel Angular Velocity Offset: 0x%X",
    "Wheel Steering Angle Offset: 0x%X",
    "Wheel Brake Offset: 0x%X",
    "Wheel Power Offset: 0x%X",
    "Wheel Traction Vector Length Offset: 0x%X",
};

// A row of a group: its value is the group's operand plus `add`.
struct Member {
    Row row;
    std::int32_t add;
};

// One step of the scan. With a pattern, the operand is the int32 at match + operandAt. Without
// one, the operand is the value of `baseRow`, and the members stay 0 while that is 0.
struct Step {
    std::string_view pattern;
    int operandAt = 0;
    Row baseRow = Count;
    std::vector<Member> members;
};

std::vector<Step> Steps(int version) {
    const bool v46 = version >= GameVersion::VER_1_0_1604_0_STEAM;
    const bool v50 = version >= GameVersion::VER_1_0_1737_0_STEAM;
    const bool v59 = version >= GameVersion::VER_1_0_2060_0_STEAM;

    std::vector<Step> steps;
    steps.push_back({"3A 91 ? ? ? ? 74 ? 84 D2", 2, Count, {{RocketBoostActive, 0}}});
    steps.push_back({"48 8B 47 ? F3 44 0F 10 9F ? ? ? ?", 9, Count, {{RocketBoostCharge, 0}}});
    steps.push_back({"F3 0F 11 B3 ? ? ? ? 44 88 ? ? ? ? ? 48 85 C9", 4, Count,
                     {{HoverTransformActive, 0}, {HoverTransformRatio, 0x28}}});
    steps.push_back({"74 26 0F 57 C9", 8, Count, {{FuelLevel, 0}}});
    Step gears{"48 8D 8F ? ? ? ? 4C 8B C3 F3 0F 11 7C 24", 3, Count,
               {{NextGear, 0}, {CurrentGear, 2}, {TopGear, 6}, {GearRatios, 8}}};
    if (!v46) {
        // Older games keep the drive force at a fixed distance from the gears.
        gears.members.push_back({DriveForce, 0x28});
    }
    steps.push_back(gears);
    if (v46) {
        steps.push_back({"F3 0F 10 8F ? ? ? ? F3 0F 5E ? 41 0F 2F ?", 4, Count, {{DriveForce, 0}}});
    }
    steps.push_back({"", 0, DriveForce, {{InitialDriveMaxFlatVelocity, 4}, {DriveMaxFlatVelocity, 8}}});
    steps.push_back({"76 03 0F 28 F0 F3 44 0F 10 93", 10, Count, {{RPM, 0}, {Clutch, 0xC}, {Throttle, 0x10}}});
    steps.push_back({v46 ? "F3 0F 10 9F ? ? ? ? 0F 2F DF 73 0A" : "F3 0F 10 8F ? ? ? ? 88 4D 8C ? ? ?", 4, Count,
                     {{Turbo, 0}}});
    steps.push_back({"3C 03 0F 85 ? ? ? ? 48 8B 41 20 48 8B 88", 22, Count, {{Handling, 0}}});
    steps.push_back({"FD 02 DB 08 98 ? ? ? ? 48 8B 5C 24 30", -4, Count, {{LightStates, -1}}});
    steps.push_back({"74 0A F3 0F 11 B3 ? ? ? ? EB 25", 6, Count,
                     {{SteeringInput, 0}, {SteeringAngle, 8}, {ThrottleP, 0x10}, {BrakeP, 0x14}}});
    if (v59) {
        steps.push_back({"8A C2 24 01 C0 E0 04 08 81", 0x13, Count, {{Handbrake, 0}}});
    } else {
        steps.push_back({"44 88 A3 ? ? ? ? 45 8A F4", 3, Count, {{Handbrake, 0}}});
    }
    steps.push_back({"0F 29 ? ? ? 0F 85 ? ? ? ? F3 0F 10 B9 ? ? ? ?", 15, Count, {{DirtLevel, 0}}});
    steps.push_back({"F3 0F 11 9B ? ? ? ? 0F 84 B1 ? ? ?", 4, Count, {{EngineTemperature, 0}}});
    steps.push_back({"F3 0F 10 8F ? ? ? ? F3 0F 59 05 ? ? ? ?", 4, Count, {{DashboardSpeed, 0}}});
    steps.push_back({"8B 83 ? ? ? ? 83 E8 ? 83 F8 02", 2, Count, {{ModelType, 0}}});
    steps.push_back({"3B B7 ? ? ? ? 7D 0D", 2, Count, {{WheelsPointer, -8}, {WheelCount, 0}}});
    steps.push_back({"48 85 C0 74 3C 8B 80 ? ? ? ? C1 E8 0F", 7, Count, {{VehicleFlags, 0}}});
    steps.push_back({"0F BA ? ? ? ? ? 09 0F 2F ? ? ? 00 00 48 8B ? ? ? ? ?", 11, Count, {{SteeringMultiplier, 0}}});
    steps.push_back({"75 11 48 8B 01 8B 88", 7, Count, {{WheelFlags, 0}, {WheelDownforce, 0x1C}}});
    steps.push_back({"75 24 F3 0F 10 ? ? ? 00 00 F3 0F ? ?", 6, Count, {{WheelHealth, 0}}});
    steps.push_back({"45 0F 57 ? F3 0F 11 ? ? ? 00 00 F3 0F 5C", 8, Count,
                     {{WheelSuspensionCompression, 0}, {WheelAngularVelocity, 0xC}}});
    steps.push_back({v50 ? "0F 2F ? ? ? 00 00 0F 97 C0 EB ? D1 ?" : "0F 2F ? ? ? 00 00 0F 97 C0 EB DA", 3, Count,
                     {{WheelSteeringAngle, 0},
                      {WheelBrake, 4},
                      {WheelPower, 8},
                      {WheelTractionVectorLength, -0x14}}});
    return steps;
}

// The int32 at match + at, read only when all four bytes lie inside the scan range: several
// operands sit past the end of their pattern (or before it), so a match near either end of the
// image would otherwise read outside it.
std::optional<std::int32_t> ReadOperand(const std::uint8_t* match, int at) {
    const Platform::ImageRange range = Platform::MainModuleImage();
    const auto begin = reinterpret_cast<std::uintptr_t>(range.begin);
    const auto where = reinterpret_cast<std::uintptr_t>(match) + static_cast<std::intptr_t>(at);
    if (range.begin == nullptr || where < begin || where - begin > range.size || range.size - (where - begin) < 4) {
        return std::nullopt;
    }
    std::int32_t value;
    std::memcpy(&value, reinterpret_cast<const void*>(where), sizeof value);
    return value;
}

void Log(Row row) {
    const std::int32_t value = g_offsets[row];
    Logger::Writef(value != 0 ? LogLevel::Debug : LogLevel::Warning, kMessages[row], static_cast<unsigned>(value));
}

}  // namespace

void ScanVehicleOffsets() {
    FindGameFunctions();

    for (const Step& step : Steps(CachedGameVersion())) {
        std::optional<std::int32_t> operand;
        if (!step.pattern.empty()) {
            if (const std::uint8_t* match = FindPattern(step.pattern)) {
                operand = ReadOperand(match, step.operandAt);
            }
        } else if (g_offsets[step.baseRow] != 0) {
            operand = g_offsets[step.baseRow];
        }
        for (const Member& member : step.members) {
            // Offsets wrap like the game's 32-bit arithmetic; a small base minus a displacement
            // is a negative offset, logged in its two's-complement form.
            g_offsets[member.row] =
                operand ? static_cast<std::int32_t>(static_cast<std::uint32_t>(*operand) +
                                                    static_cast<std::uint32_t>(member.add))
                        : 0;
            Log(member.row);
        }
    }
}

const VehicleOffsetTable& VehicleOffsets() { return g_offsets; }

std::int32_t GetVehicleOffset(VehicleOffset::Row row) { return row >= 0 && row < Count ? g_offsets[row] : 0; }

const char* VehicleOffsetMessage(VehicleOffset::Row row) { return row >= 0 && row < Count ? kMessages[row] : ""; }

VARN::CHandlingData* GetHandlingPtr(int vehicle) {
    const std::int32_t offset = g_offsets[Handling];
    if (offset == 0 || GetAddressOfEntity == nullptr) {
        return nullptr;
    }
    std::uint8_t* entity = EntityAddress(vehicle);
    if (entity == nullptr) {
        return nullptr;
    }
    VARN::CHandlingData* record;
    std::memcpy(&record, entity + static_cast<std::intptr_t>(offset), sizeof record);
    return record;
}

std::vector<std::string_view> StartupScanPatterns(int gameVersion) {
    std::vector<std::string_view> patterns{kGetAddressOfEntityPattern, GetModelInfoPattern(gameVersion)};
    for (const Step& step : Steps(gameVersion)) {
        if (!step.pattern.empty()) {
            patterns.push_back(step.pattern);
        }
    }
    return patterns;
}
