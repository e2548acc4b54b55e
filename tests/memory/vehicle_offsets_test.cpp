/*
 * Runs a simulated game whose code image holds known offsets, lets the start-up scan read them
 * back, and checks the offset table and the log against values worked out from the same layout.
 * The scan happens while the scripts start, so a test sets the layout and the image options before
 * Start, or before restarting the scripts. Expected turns a layout into the wanted table and
 * Message turns a row and value into the wanted log text, so both are checked from one number. An
 * offset of 0 means unknown and is logged as a warning. The last tests look at the order of
 * start-up and at the patterns themselves.
 */
#include "memory/vehicle_offsets.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "memory/game_functions.h"
#include "scan/pattern.h"
#include "scan/scan_pattern.h"
#include "memory/startup_patterns.h"
#include "plugin/startup_scan.h"
#include "sim/world/game_memory.h"
#include "tests/memory/memory_fixture.h"

namespace {

using namespace VehicleOffset;
using Sim::ImageSite;

// The row's message is itself the printf format, with one place for the value. The value goes in
// as unsigned, so a negative offset shows as its 32-bit pattern: -4 becomes FFFFFFFC. Text past
// 127 characters would be cut off.
std::string Message(Row row, std::int32_t value) {
    char text[128];
    std::snprintf(text, sizeof text, VehicleOffsetMessage(row), static_cast<unsigned>(value));
    return text;
}

// What the forty rows must hold for a world laid out as `l`, worked out from the game's
// layout rather than from the scan's table.
VehicleOffsetTable Expected(const Sim::VehicleLayout& l, int version) {
    // Starts with every row at 0, so a row without a line below would be expected to be unknown.
    VehicleOffsetTable t{};
    t[RocketBoostActive] = l.rocketBoostActive;
    t[RocketBoostCharge] = l.rocketBoostCharge;
    t[HoverTransformActive] = l.hoverTransformActive;
    // A row written as a neighbour plus a constant has no field of its own in the layout; it moves
    // with that neighbour.
    t[HoverTransformRatio] = l.hoverTransformActive + 0x28;
    t[FuelLevel] = l.fuelLevel;
    t[NextGear] = l.nextGear;
    t[CurrentGear] = l.nextGear + 2;
    t[TopGear] = l.nextGear + 6;
    t[GearRatios] = l.nextGear + 8;
    // Below version 46 the drive force is found through the gear code, 0x28 past nextGear; from 46
    // on it has its own field. The next two lines build on this row, so it must be filled first.
    t[DriveForce] = version < 46 ? l.nextGear + 0x28 : l.driveForce;
    t[InitialDriveMaxFlatVelocity] = t[DriveForce] + 4;
    t[DriveMaxFlatVelocity] = t[DriveForce] + 8;
    t[RPM] = l.rpm;
    t[Clutch] = l.rpm + 0xC;
    t[Throttle] = l.rpm + 0x10;
    t[Turbo] = l.turbo;
    t[Handling] = l.handling;
    t[LightStates] = l.lightStates;
    t[SteeringInput] = l.steeringInput;
    t[SteeringAngle] = l.steeringInput + 8;
    t[ThrottleP] = l.steeringInput + 0x10;
    t[BrakeP] = l.steeringInput + 0x14;
    t[Handbrake] = l.handbrake;
    t[DirtLevel] = l.dirtLevel;
    t[EngineTemperature] = l.engineTemperature;
    t[DashboardSpeed] = l.dashboardSpeed;
    t[ModelType] = l.modelType;
    // With a wheelCount of 8 this gives 0, the same value as an unknown offset.
    t[WheelsPointer] = l.wheelCount - 8;
    t[WheelCount] = l.wheelCount;
    t[VehicleFlags] = l.vehicleFlags;
    t[SteeringMultiplier] = l.steeringMultiplier;
    t[WheelFlags] = l.wheelFlags;
    t[WheelDownforce] = l.wheelFlags + 0x1C;
    t[WheelHealth] = l.wheelHealth;
    t[WheelSuspensionCompression] = l.wheelSuspensionCompression;
    t[WheelAngularVelocity] = l.wheelSuspensionCompression + 0xC;
    t[WheelSteeringAngle] = l.wheelSteeringAngle;
    t[WheelBrake] = l.wheelSteeringAngle + 4;
    t[WheelPower] = l.wheelSteeringAngle + 8;
    // The one row besides WheelsPointer that lies before its base, so a base under 0x14 makes it
    // negative.
    t[WheelTractionVectorLength] = l.wheelSteeringAngle - 0x14;
    return t;
}

// Every field moved by its own amount, so that a row reading the wrong site or the wrong
// operand cannot come out right by accident.
Sim::VehicleLayout Moved(Sim::VehicleLayout l) {
    // Walks the layout as an array. This holds only while rocketBoostActive is the first field and
    // all fields are std::int32_t; a field of another type would break both the count and the
    // steps.
    std::int32_t* fields = &l.rocketBoostActive;
    const std::size_t count = sizeof l / sizeof(std::int32_t);
    for (std::size_t i = 0; i < count; ++i) {
        // Field 0 moves by 0x10, field 1 by 0x14, field 2 by 0x18 and so on, so no two fields
        // share a shift.
        fields[i] += static_cast<std::int32_t>(0x10 + 4 * i);
    }
    return l;
}

// The parameter is the game version, which decides the patterns scanned for and how Expected
// derives the drive force.
class AllRows : public ::testing::TestWithParam<int> {};

// Checks table, log level, log order and session state for one version, first with the default
// layout and then with the moved one. Each layout gets a fresh game, so the log holds the lines of
// a single scan.
TEST_P(AllRows, EveryRowFollowsTheGamesLayoutAndIsLogged) {
    const int version = GetParam();
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved layout" : "default layout");
        ::Test::MemoryGame game(version);
        if (moved) {
            // Must come before Start, because the scan reads the image during start-up.
            game.World().SetLayout(Moved(game.World().Layout()));
        }
        game.Start();
        const VehicleOffsetTable expected = Expected(game.World().Layout(), version);
        for (int row = 0; row < Count; ++row) {
            SCOPED_TRACE(VehicleOffsetMessage(static_cast<Row>(row)));
            EXPECT_EQ(VehicleOffsets()[row], expected[row]);
            // Lines gives the level of each log line with this message. Comparing with a list of
            // one therefore also fails when the row is logged twice or not at all.
            EXPECT_EQ(game.Lines(Message(static_cast<Row>(row), expected[row])), std::vector<std::string>{" DEBUG "});
        }
        // The log shows the rows in table order.
        std::vector<std::string> order;
        for (const std::string& line : game.Log()) {
            if (line.find(" Offset: 0x") != std::string::npos) {
                // The message begins after 25 characters of prefix; what is left can be compared
                // with Message directly.
                order.push_back(line.substr(25));
            }
        }
        // An assertion that stops the test, since the loop below indexes order by row.
        ASSERT_EQ(order.size(), static_cast<std::size_t>(Count));
        for (int row = 0; row < Count; ++row) {
            EXPECT_EQ(order[row], Message(static_cast<Row>(row), expected[row]));
        }
        EXPECT_FALSE(game.Session().Failed()) << game.Session().Error();
    }
}

// Below 46, 46-49, 50-58 and 59 on, with the edges of each range.
INSTANTIATE_TEST_SUITE_P(GameVersions, AllRows, ::testing::Values(40, 45, 46, 49, 50, 57, 58, 59, 80));

// At version 45 the drive force comes from the gear code, so leaving out that one site takes away
// seven rows: four for the gears and three for the drive force. RPM shows that the other rows are
// still found.
TEST(VehicleOffsets, OldGamesWithoutTheGearCodeHaveNoDriveForce) {
    ::Test::MemoryGame game(45);
    game.World().SetImageOptions({.omitted = {ImageSite::Gears}, .atStart = {}, .atEnd = {}});
    game.Start();
    for (Row row : {NextGear, CurrentGear, TopGear, GearRatios, DriveForce, InitialDriveMaxFlatVelocity,
                    DriveMaxFlatVelocity}) {
        EXPECT_EQ(GetVehicleOffset(row), 0) << VehicleOffsetMessage(row);
        EXPECT_EQ(game.Lines(Message(row, 0)), std::vector<std::string>{"WARNING"});
    }
    EXPECT_EQ(GetVehicleOffset(RPM), game.World().Layout().rpm);
}

// The counterpart at version 46: without the drive force's own site its three rows are 0, while
// NextGear is still read from the gear code.
TEST(VehicleOffsets, NewerGamesTakeTheDriveForceFromItsOwnCode) {
    ::Test::MemoryGame game(46);
    game.World().SetImageOptions({.omitted = {ImageSite::DriveForce}, .atStart = {}, .atEnd = {}});
    game.Start();
    EXPECT_EQ(GetVehicleOffset(NextGear), game.World().Layout().nextGear);
    for (Row row : {DriveForce, InitialDriveMaxFlatVelocity, DriveMaxFlatVelocity}) {
        EXPECT_EQ(GetVehicleOffset(row), 0) << VehicleOffsetMessage(row);
        EXPECT_EQ(game.Lines(Message(row, 0)), std::vector<std::string>{"WARNING"});
    }
}

// The pointer is derived as 8 - 8 = 0, which counts as unknown and is logged as a warning,
// although the site was found. The count itself stays a normal value of 8.
TEST(VehicleOffsets, AWheelCountAtEightLeavesTheWheelsPointerUnknown) {
    ::Test::MemoryGame game;
    Sim::VehicleLayout layout = game.World().Layout();
    layout.wheelCount = 8;
    game.World().SetLayout(layout);
    game.Start();
    EXPECT_EQ(GetVehicleOffset(WheelsPointer), 0);
    EXPECT_EQ(GetVehicleOffset(WheelCount), 8);
    EXPECT_EQ(game.Lines("Wheels Pointer Offset: 0x0"), std::vector<std::string>{"WARNING"});
    EXPECT_EQ(game.Lines("Wheel Count Offset: 0x8"), std::vector<std::string>{" DEBUG "});
}

// 0x10 - 0x14 = -4. Only 0 means unknown, so a negative offset is kept and logged at the normal
// level.
TEST(VehicleOffsets, ASmallWheelSteeringAngleGivesANegativeTractionVectorLength) {
    ::Test::MemoryGame game;
    Sim::VehicleLayout layout = game.World().Layout();
    layout.wheelSteeringAngle = 0x10;
    game.World().SetLayout(layout);
    game.Start();
    EXPECT_EQ(GetVehicleOffset(WheelTractionVectorLength), -4);
    EXPECT_EQ(game.Lines("Wheel Traction Vector Length Offset: 0xFFFFFFFC"), std::vector<std::string>{" DEBUG "});
}

// Each of the two sites left out feeds four rows. Handbrake and WheelSuspensionCompression have
// sites of their own and must not be affected.
TEST(VehicleOffsets, AMissingSiteGivesZeroForItsWholeGroupAndNothingElse) {
    ::Test::MemoryGame game;
    game.World().SetImageOptions(
        {.omitted = {ImageSite::SteeringInput, ImageSite::WheelSteeringAngle}, .atStart = {}, .atEnd = {}});
    game.Start();
    for (Row row : {SteeringInput, SteeringAngle, ThrottleP, BrakeP, WheelSteeringAngle, WheelBrake, WheelPower,
                    WheelTractionVectorLength}) {
        EXPECT_EQ(GetVehicleOffset(row), 0) << VehicleOffsetMessage(row);
        EXPECT_EQ(game.Lines(Message(row, 0)), std::vector<std::string>{"WARNING"});
    }
    EXPECT_EQ(GetVehicleOffset(Handbrake), game.World().Layout().handbrake);
    EXPECT_EQ(GetVehicleOffset(WheelSuspensionCompression), game.World().Layout().wheelSuspensionCompression);
}

// Several operands lie past the end of their code or before its start. A site at the very edge of
// the image must not make the scan read outside it: the value is unknown instead.
struct EdgeCase {
    const char* name;
    int version;
    ImageSite site;
    // True puts the site at the end of the image, false at its start.
    bool atEnd;
    // The rows whose operand then falls outside the image.
    std::vector<Row> rows;
};

class OperandsOutsideTheImage : public ::testing::TestWithParam<EdgeCase> {};

// The outcome must equal that of a missing site, 0 and one warning per row, and the session must
// go on without an error.
TEST_P(OperandsOutsideTheImage, AreUnknownAndLogged) {
    const EdgeCase& c = GetParam();
    ::Test::MemoryGame game(c.version);
    Sim::CodeImageOptions options;
    (c.atEnd ? options.atEnd : options.atStart) = c.site;
    game.World().SetImageOptions(options);
    game.Start();
    for (Row row : c.rows) {
        EXPECT_EQ(GetVehicleOffset(row), 0) << VehicleOffsetMessage(row);
        EXPECT_EQ(game.Lines(Message(row, 0)), std::vector<std::string>{"WARNING"});
    }
    EXPECT_FALSE(game.Session().Failed()) << game.Session().Error();
}

// Rpm lists three rows because Clutch and Throttle are derived from the same offset. The names
// become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Sites, OperandsOutsideTheImage,
    ::testing::Values(EdgeCase{"Handling", 80, ImageSite::Handling, true, {Handling}},
                      EdgeCase{"HandbrakeNew", 80, ImageSite::Handbrake, true, {Handbrake}},
                      EdgeCase{"FuelLevel", 80, ImageSite::FuelLevel, true, {FuelLevel}},
                      EdgeCase{"Rpm", 80, ImageSite::Rpm, true, {RPM, Clutch, Throttle}},
                      EdgeCase{"LightStates", 80, ImageSite::LightStates, false, {LightStates}}),
    [](const auto& info) { return std::string(info.param.name); });

// The other side of the edge cases: a site that touches the image's edge but has its operand
// inside must still be read, so a bounds check that is too strict fails here.
TEST(VehicleOffsets, OperandsInsideTheImageAtItsEdgesAreRead) {
    ::Test::MemoryGame game;
    game.World().SetImageOptions(
        {.omitted = {}, .atStart = ImageSite::RocketBoostActive, .atEnd = ImageSite::ModelType});
    game.Start();
    EXPECT_EQ(GetVehicleOffset(RocketBoostActive), game.World().Layout().rocketBoostActive);
    EXPECT_EQ(GetVehicleOffset(ModelType), game.World().Layout().modelType);
}

TEST(VehicleOffsets, ASecondScriptStartScansAgain) {
    ::Test::MemoryGame game;
    game.Start();
    Sim::VehicleLayout layout = game.World().Layout();
    layout.handling += 0x40;
    game.World().SetLayout(layout);
    // The layout changed after the first scan, so the new handling offset can only come from a
    // second one. The handling pointer below is then read through the new offset.
    game.Session().RestartScripts();
    game.Session().RunFrames(1);
    EXPECT_EQ(GetVehicleOffset(Handling), layout.handling);
    const std::int32_t car = game.World().VehicleOfModel("corsair");
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(GetHandlingPtr(car)), game.World().VehicleHandling(car));
}

// Start-up: Rebinder first, then the game functions, then the offsets.
TEST(VehicleOffsets, TheScanFollowsTheRebinderSetupAndBeginsWithTheGameFunctions) {
    ::Test::MemoryGame game(57);
    // Without these two sites both searches log a "Couldn't find" line, which makes the place of
    // the game functions visible in the log.
    game.World().SetImageOptions(
        {.omitted = {ImageSite::EntityAddress, ImageSite::ModelInfo}, .atStart = {}, .atEnd = {}});
    game.Start();
    std::vector<std::string> messages;
    for (const std::string& line : game.Log()) {
        messages.push_back(line.substr(25));
    }
    // Gives the index of the first line with this message, or messages.size() when there is none.
    const auto at = [&](const std::string& message) {
        return std::find(messages.begin(), messages.end(), message) - messages.begin();
    };
    const auto rebinder = at("[Compat] Rebinder.asi not found");
    const auto entity = at("Couldn't find GetAddressOfEntity");
    const auto modelInfo = at("Couldn't find GetModelInfo");
    const auto firstRow = at(Message(RocketBoostActive, game.World().Layout().rocketBoostActive));
    // Proves that firstRow was found. The checks below then place the other three before it, so
    // they were found too.
    ASSERT_LT(firstRow, static_cast<std::ptrdiff_t>(messages.size()));
    EXPECT_LT(rebinder, entity);
    // Directly one after the other: nothing else may be logged between the two game functions and
    // the first row.
    EXPECT_EQ(modelInfo, entity + 1);
    EXPECT_EQ(firstRow, modelInfo + 1);
}

TEST(VehicleOffsets, StartupPatternsFollowTheVersion) {
    // Patterns are compared as what they match, whichever notation holds them.
    const auto has = [](int version, std::string_view text) {
        // The text is dereferenced unchecked, so it must be a valid pattern.
        const Pattern wanted = *ParsePattern(text);
        for (const ScanPattern& p : StartupScanPatterns(version)) {
            const Pattern held = *ToPattern(p);
            // Bytes and wildcards must both be equal over the whole length. The long pattern for
            // 57 ends in the short one for 58, yet does not count as it.
            if (held.bytes == wanted.bytes && held.wildcard == wanted.wildcard) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(has(80, "83 F9 FF 74 31 4C 8B 0D ? ? ? ? 44 8B C1 49 8B 41 08"));
    EXPECT_TRUE(has(57, "0F B7 05 ? ? ? ? 45 33 C9 4C 8B DA 66 85 C0 0F 84 ? ? ? ? 44 0F B7 C0 33 D2 8B C1 41 F7 F0 "
                        "48 8B 05 ? ? ? ? 4C 8B 14 D0 EB 09 41 3B 0A 74 54"));
    EXPECT_FALSE(has(57, "EB 09 41 3B 0A 74 54"));
    EXPECT_TRUE(has(58, "EB 09 41 3B 0A 74 54"));
    // From here the versions come in pairs around an edge: 45 and 46, 49 and 50, 58 and 59.
    EXPECT_FALSE(has(45, "F3 0F 10 8F ? ? ? ? F3 0F 5E ? 41 0F 2F ?"));
    EXPECT_TRUE(has(46, "F3 0F 10 8F ? ? ? ? F3 0F 5E ? 41 0F 2F ?"));
    EXPECT_TRUE(has(45, "F3 0F 10 8F ? ? ? ? 88 4D 8C ? ? ?"));
    EXPECT_TRUE(has(46, "F3 0F 10 9F ? ? ? ? 0F 2F DF 73 0A"));
    EXPECT_TRUE(has(49, "0F 2F ? ? ? 00 00 0F 97 C0 EB DA"));
    EXPECT_TRUE(has(50, "0F 2F ? ? ? 00 00 0F 97 C0 EB ? D1 ?"));
    EXPECT_TRUE(has(58, "44 88 A3 ? ? ? ? 45 8A F4"));
    EXPECT_FALSE(has(58, "8A C2 24 01 C0 E0 04 08 81"));
    EXPECT_TRUE(has(59, "8A C2 24 01 C0 E0 04 08 81"));
}

// The start-up set, scanned in one pass, gives every pattern the match that scanning for it on
// its own gives, with every version's set, the selector's code patterns included. A text that is no pattern is reported when its match
// is asked for, not before; a pattern outside the set is scanned for on its own.
TEST(VehicleOffsets, TheOnePassScanGivesEveryPatternItsOwnMatch) {
    for (const int version : {45, 49, 57, 58, 80}) {
        SCOPED_TRACE(version);
        ::Test::MemoryGame game(version);
        game.Start();
        const std::vector<ScanPattern> patterns = StartupImagePatterns(version);
        // The image set is the start-up set and two more patterns.
        ASSERT_EQ(patterns.size(), StartupScanPatterns(version).size() + 2);
        const ScanPatternSet set(patterns);
        for (const ScanPattern& pattern : patterns) {
            const std::uint8_t* alone = FindScanPattern(pattern);
            // Checked first, so that the comparison below cannot pass with two null results.
            EXPECT_NE(alone, nullptr);
            EXPECT_EQ(set.Find(pattern), alone);
        }
    }

    ::Test::MemoryGame game;
    game.Start();
    const ScanPattern notAPattern = TextPattern("3A ZZ 74");
    const ScanPatternSet set({notAPattern, StartupPattern::kFuelLevel});
    // Counts the error lines in the log; each comparison adds 0 or 1.
    const auto invalid = [&] {
        std::size_t count = 0;
        for (const std::string& line : game.Log()) {
            count += line.find("[ ERROR ] [Pattern] Invalid pattern \"3A ZZ 74\": \"ZZ\" is neither a "
                               "hexadecimal byte nor a wildcard") != std::string::npos;
        }
        return count;
    };
    EXPECT_EQ(invalid(), 0u);
    EXPECT_EQ(set.Find(notAPattern), nullptr);
    EXPECT_EQ(invalid(), 1u);
    EXPECT_EQ(set.Find(StartupPattern::kFuelLevel), FindScanPattern(StartupPattern::kFuelLevel));
    // kHandling was not given to the set, so this result comes from a separate scan.
    EXPECT_NE(set.Find(StartupPattern::kHandling), nullptr);
    EXPECT_EQ(set.Find(StartupPattern::kHandling), FindScanPattern(StartupPattern::kHandling));
}

}  // namespace
