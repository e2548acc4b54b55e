/*
 * Finds where the game's vehicle and wheel fields lie by reading displacements out of its code,
 * and keeps them in one table that the accessors below use. Steps describes which pattern yields
 * which rows for a game version; StartupScanPatterns lists those patterns for the scan, and
 * ScanVehicleOffsets turns the matches into rows. An offset of 0 means not found, and the
 * accessors then report a missing value instead of reading memory. The scan has to run before
 * GetHandlingPtr or VehicleCurrentGear can give a result.
 */
#include "memory/vehicle_offsets.h"

#include <cstring>
#include <optional>

#include "memory/game_functions.h"
#include "memory/startup_patterns.h"
#include "script/log.h"
#include "script/version.h"

namespace {

using namespace VehicleOffset;

VehicleOffsetTable g_offsets{};

// Indexed by Row, so the order must be that of the enumeration. A text left out would still
// compile and leave a null pointer at the end.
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
    // `add` may be negative, for a field that lies before the one the operand names.
    Row row;
    std::int32_t add;
};

// One step of the scan. With a pattern, the operand is the int32 at match + operandAt. Without
// one, the operand is the value of `baseRow`, and the members stay 0 while that is 0.
struct Step {
    const ScanPattern* pattern = nullptr;
    int operandAt = 0;
    // Used only without a pattern, and must then name a row that an earlier step has filled. Count
    // stands for no row and is not a valid index.
    Row baseRow = Count;
    std::vector<Member> members;
};

// Both the list of patterns to look for and the evaluation of their matches come from here, so a
// pattern added to a step is also searched for.
std::vector<Step> Steps(int version) {
    namespace P = StartupPattern;
    // Lower bounds, so a version newer than all three takes the newest variant of each step.
    const bool v46 = version >= GameVersion::VER_1_0_1604_0_STEAM;
    const bool v50 = version >= GameVersion::VER_1_0_1737_0_STEAM;
    const bool v59 = version >= GameVersion::VER_1_0_2060_0_STEAM;

    std::vector<Step> steps;
    steps.push_back({&P::kRocketBoostActive, 2, Count, {{RocketBoostActive, 0}}});
    steps.push_back({&P::kRocketBoostCharge, 9, Count, {{RocketBoostCharge, 0}}});
    // One operand serves both rows: 0x100 would give 0x100 for the first and 0x128 for the second.
    steps.push_back({&P::kHoverTransform, 4, Count, {{HoverTransformActive, 0}, {HoverTransformRatio, 0x28}}});
    steps.push_back({&P::kFuelLevel, 8, Count, {{FuelLevel, 0}}});
    Step gears{&P::kGears, 3, Count, {{NextGear, 0}, {CurrentGear, 2}, {TopGear, 6}, {GearRatios, 8}}};
    if (!v46) {
        // Older games keep the drive force at a fixed distance from the gears.
        gears.members.push_back({DriveForce, 0x28});
    }
    steps.push_back(gears);
    if (v46) {
        steps.push_back({&P::kDriveForce, 4, Count, {{DriveForce, 0}}});
    }
    // Has to follow the steps that can set DriveForce, from the gears or from its own pattern. A
    // drive force of 0x200 gives 0x204 and 0x208.
    steps.push_back({nullptr, 0, DriveForce, {{InitialDriveMaxFlatVelocity, 4}, {DriveMaxFlatVelocity, 8}}});
    steps.push_back({&P::kRpm, 10, Count, {{RPM, 0}, {Clutch, 0xC}, {Throttle, 0x10}}});
    steps.push_back({v46 ? &P::kTurbo : &P::kTurboBefore46, 4, Count, {{Turbo, 0}}});
    steps.push_back({&P::kHandling, 22, Count, {{Handling, 0}}});
    // The operand ends where the match begins, and the row is one less than it: 0x101 becomes
    // 0x100.
    steps.push_back({&P::kLightStates, -4, Count, {{LightStates, -1}}});
    steps.push_back({&P::kSteeringInput, 6, Count,
                     {{SteeringInput, 0}, {SteeringAngle, 8}, {ThrottleP, 0x10}, {BrakeP, 0x14}}});
    if (v59) {
        steps.push_back({&P::kHandbrake, 0x13, Count, {{Handbrake, 0}}});
    } else {
        steps.push_back({&P::kHandbrakeBefore59, 3, Count, {{Handbrake, 0}}});
    }
    steps.push_back({&P::kDirtLevel, 15, Count, {{DirtLevel, 0}}});
    steps.push_back({&P::kEngineTemperature, 4, Count, {{EngineTemperature, 0}}});
    steps.push_back({&P::kDashboardSpeed, 4, Count, {{DashboardSpeed, 0}}});
    steps.push_back({&P::kModelType, 2, Count, {{ModelType, 0}}});
    steps.push_back({&P::kWheelCount, 2, Count, {{WheelsPointer, -8}, {WheelCount, 0}}});
    steps.push_back({&P::kVehicleFlags, 7, Count, {{VehicleFlags, 0}}});
    steps.push_back({&P::kSteeringMultiplier, 11, Count, {{SteeringMultiplier, 0}}});
    steps.push_back({&P::kWheelFlags, 7, Count, {{WheelFlags, 0}, {WheelDownforce, 0x1C}}});
    steps.push_back({&P::kWheelHealth, 6, Count, {{WheelHealth, 0}}});
    steps.push_back({&P::kWheelSuspension, 8, Count,
                     {{WheelSuspensionCompression, 0}, {WheelAngularVelocity, 0xC}}});
    steps.push_back({v50 ? &P::kWheelSteeringAngle : &P::kWheelSteeringAngleBefore50, 3, Count,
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
    // The test against the start comes before the subtractions, which are unsigned and would wrap.
    // In a range of 0x1000 bytes an operand at 0xFFC has exactly four bytes left and is read; at
    // 0xFFD only three are left and nothing is returned.
    if (range.begin == nullptr || where < begin || where - begin > range.size || range.size - (where - begin) < 4) {
        return std::nullopt;
    }
    std::int32_t value;
    // An operand inside code need not be aligned for an int32, so it is copied bytewise.
    std::memcpy(&value, reinterpret_cast<const void*>(where), sizeof value);
    return value;
}

// Reads the table, so the row must be stored before it is logged. A missing offset shows as a
// warning, a found one only at debug level.
void Log(Row row) {
    const std::int32_t value = g_offsets[row];
    Logger::Writef(value != 0 ? LogLevel::Debug : LogLevel::Warning, kMessages[row], static_cast<unsigned>(value));
}

}  // namespace

void ScanVehicleOffsets() {
    ScanVehicleOffsets(ScanPatternSet(StartupScanPatterns(CachedGameVersion())));
}

// `found` must come from the patterns of the cached game version, as the steps evaluated here are
// built for it. A row whose operand is missing is set to 0, so a second scan leaves no old value
// behind.
void ScanVehicleOffsets(const ScanPatternSet& found) {
    // The rows take their matches in order, so the table and the log are those of scanning
    // pattern after pattern.
    FindGameFunctions(found);

    for (const Step& step : Steps(CachedGameVersion())) {
        std::optional<std::int32_t> operand;
        if (step.pattern != nullptr) {
            if (const std::uint8_t* match = found.Find(*step.pattern)) {
                operand = ReadOperand(match, step.operandAt);
            }
        } else if (g_offsets[step.baseRow] != 0) {
            // A base of 0 leaves the operand empty. Taken as a number it would give the members 4
            // and 8, which look like found offsets.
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

// Until the next scan GetHandlingPtr then gives null and VehicleCurrentGear -1, since both test
// these two before touching an entity.
void ForgetVehicleOffsets() {
    g_offsets.fill(0);
    GetAddressOfEntity = nullptr;
}

// A reference to the live table, not a copy: a later scan or reset changes what the caller sees.
const VehicleOffsetTable& VehicleOffsets() { return g_offsets; }

// A row out of range gives 0, the same answer as an offset that was not found.
std::int32_t GetVehicleOffset(VehicleOffset::Row row) { return row >= 0 && row < Count ? g_offsets[row] : 0; }

const char* VehicleOffsetMessage(VehicleOffset::Row row) { return row >= 0 && row < Count ? kMessages[row] : ""; }

// The entity holds a pointer to its record at the offset, and that pointer is returned, not a
// copy: writing through it changes the game's own data. The result can be null, so callers must
// test it.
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

// -1 means that the gear could not be read, which keeps it apart from a gear of 0.
int VehicleCurrentGear(int vehicle) {
    const std::int32_t offset = g_offsets[VehicleOffset::CurrentGear];
    if (offset == 0 || GetAddressOfEntity == nullptr) {
        return -1;
    }
    const std::uint8_t* entity = EntityAddress(vehicle);
    // The gear is a byte's worth, whichever width the game's word has.
    return entity != nullptr ? entity[offset] : -1;
}

std::vector<ScanPattern> StartupScanPatterns(int gameVersion) {
    // These two patterns belong to no step, so they are put in by hand ahead of the others.
    std::vector<ScanPattern> patterns{StartupPattern::kGetAddressOfEntity, GetModelInfoPattern(gameVersion)};
    for (const Step& step : Steps(gameVersion)) {
        // A step derived from another row has no pattern and adds nothing to the scan.
        if (step.pattern != nullptr) {
            patterns.push_back(*step.pattern);
        }
    }
    return patterns;
}
