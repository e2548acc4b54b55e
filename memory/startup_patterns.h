/*
 * Holds the byte signatures that lead from compiled game code to functions and field offsets. Each
 * array is paired with a mask of equal length: x compares a byte and ? accepts anything, so a zero
 * in an array counts only where its mask has x. The steps in memory/vehicle_offsets.cpp read a
 * four-byte operand at a fixed distance from the first matched byte, so adding or dropping leading
 * bytes here means changing that distance there. Some operands lie outside the matched bytes.
 */
#pragma once
// Every pattern the start-up scan looks for, in one place: the game functions' code and the code
// that accesses the vehicle fields whose offsets the scan reads. Most are byte arrays with masks,
// a few are texts, as they were first written down; versioned rows have one pattern per variant.
// The scan benchmark measures this same set.

#include <cstdint>

#include "scan/scan_pattern.h"

namespace StartupPattern {

// The entity-address function; the match is its first instruction.
inline constexpr std::uint8_t kGetAddressOfEntityBytes[] = {0x83, 0xF9, 0xFF, 0x74, 0x31, 0x4C, 0x8B, 0x0D, 0x00, 0x00,
                                                            0x00, 0x00, 0x44, 0x8B, 0xC1, 0x49, 0x8B, 0x41, 0x08};
// The four free bytes are the instruction-relative distance of a load, which changes when code or
// data moves; the bytes on both sides are compared.
inline constexpr ScanPattern kGetAddressOfEntity = MaskPattern(kGetAddressOfEntityBytes, "xxxxxxxx????xxxxxxx");
// The model-information lookup before version 58.
inline constexpr std::uint8_t kGetModelInfoBytes[] = {
    0x0F, 0xB7, 0x05, 0x00, 0x00, 0x00, 0x00, 0x45, 0x33, 0xC9, 0x4C, 0x8B, 0xDA, 0x66, 0x85, 0xC0, 0x0F,
    0x84, 0x00, 0x00, 0x00, 0x00, 0x44, 0x0F, 0xB7, 0xC0, 0x33, 0xD2, 0x8B, 0xC1, 0x41, 0xF7, 0xF0, 0x48,
    0x8B, 0x05, 0x00, 0x00, 0x00, 0x00, 0x4C, 0x8B, 0x14, 0xD0, 0xEB, 0x09, 0x41, 0x3B, 0x0A, 0x74, 0x54};
// The three free groups are relative distances, two of data loads and one of a jump, so they
// differ between builds even where the code is the same.
inline constexpr ScanPattern kGetModelInfo =
    MaskPattern(kGetModelInfoBytes, "xxx????xxxxxxxxxxx????xxxxxxxxxxxxxx????xxxxxxxxxxx");
// The model-information lookup from version 58 on.
inline constexpr std::uint8_t kGetModelInfoV58Bytes[] = {0xEB, 0x09, 0x41, 0x3B, 0x0A, 0x74, 0x54};
// These are also the last seven bytes of the older pattern, starting 44 bytes into it. A match
// therefore points into the middle of the lookup, and code using it can't treat it like a match of
// the longer pattern.
inline constexpr ScanPattern kGetModelInfoV58 = MaskPattern(kGetModelInfoV58Bytes, "xxxxxxx");

// The vehicle offsets, in the order of the offset table.
inline constexpr ScanPattern kRocketBoostActive = TextPattern("3A 91 ? ? ? ? 74 ? 84 D2");
inline constexpr std::uint8_t kRocketBoostChargeBytes[] = {0x48, 0x8B, 0x47, 0x00, 0xF3, 0x44, 0x0F,
                                                           0x10, 0x9F, 0x00, 0x00, 0x00, 0x00};
// The offset starts at index 9: four bytes for the first load, then five for the opcode of the
// second.
inline constexpr ScanPattern kRocketBoostCharge = MaskPattern(kRocketBoostChargeBytes, "xxx?xxxxx????");
inline constexpr std::uint8_t kHoverTransformBytes[] = {0xF3, 0x0F, 0x11, 0xB3, 0x00, 0x00, 0x00, 0x00, 0x44,
                                                        0x88, 0x00, 0x00, 0x00, 0x00, 0x00, 0x48, 0x85, 0xC9};
// The offset is the first free group, at index 4. The five later free bytes belong to the next
// store, whose register and displacement may vary.
inline constexpr ScanPattern kHoverTransform = MaskPattern(kHoverTransformBytes, "xxxx????xx?????xxx");
inline constexpr std::uint8_t kFuelLevelBytes[] = {0x74, 0x26, 0x0F, 0x57, 0xC9};
// The match covers indexes 0 to 4 while the operand starts at 8, so the three bytes between them
// are not compared.
inline constexpr ScanPattern kFuelLevel = MaskPattern(kFuelLevelBytes, "xxxxx");
inline constexpr std::uint8_t kGearsBytes[] = {0x48, 0x8D, 0x8F, 0x00, 0x00, 0x00, 0x00, 0x4C,
                                               0x8B, 0xC3, 0xF3, 0x0F, 0x11, 0x7C, 0x24};
inline constexpr ScanPattern kGears = MaskPattern(kGearsBytes, "xxx????xxxxxxxx");
// From version 46 on.
inline constexpr std::uint8_t kDriveForceBytes[] = {0xF3, 0x0F, 0x10, 0x8F, 0x00, 0x00, 0x00, 0x00,
                                                    0xF3, 0x0F, 0x5E, 0x00, 0x41, 0x0F, 0x2F, 0x00};
// Starts with the same eight mask positions as kTurboBefore46 and kDashboardSpeed (F3 0F 10 8F and
// four free bytes). Only the bytes after them tell the three apart, so the tail must not be
// shortened.
inline constexpr ScanPattern kDriveForce = MaskPattern(kDriveForceBytes, "xxxx????xxx?xxx?");
inline constexpr std::uint8_t kRpmBytes[] = {0x76, 0x03, 0x0F, 0x28, 0xF0, 0xF3, 0x44, 0x0F, 0x10, 0x93};
// Ends exactly where the operand begins: ten bytes are matched and the offset is read at index 10.
inline constexpr ScanPattern kRpm = MaskPattern(kRpmBytes, "xxxxxxxxxx");
inline constexpr std::uint8_t kTurboBefore46Bytes[] = {0xF3, 0x0F, 0x10, 0x8F, 0x00, 0x00, 0x00,
                                                       0x00, 0x88, 0x4D, 0x8C, 0x00, 0x00, 0x00};
inline constexpr ScanPattern kTurboBefore46 = MaskPattern(kTurboBefore46Bytes, "xxxx????xxx???");
// From version 46 on.
inline constexpr std::uint8_t kTurboBytes[] = {0xF3, 0x0F, 0x10, 0x9F, 0x00, 0x00, 0x00,
                                               0x00, 0x0F, 0x2F, 0xDF, 0x73, 0x0A};
inline constexpr ScanPattern kTurbo = MaskPattern(kTurboBytes, "xxxx????xxxxx");
inline constexpr std::uint8_t kHandlingBytes[] = {0x3C, 0x03, 0x0F, 0x85, 0x00, 0x00, 0x00, 0x00,
                                                  0x48, 0x8B, 0x41, 0x20, 0x48, 0x8B, 0x88};
// The last three bytes open a load whose own displacement would be at index 15. The step reads at
// 22 instead, which is the operand of the instruction after it.
inline constexpr ScanPattern kHandling = MaskPattern(kHandlingBytes, "xxxx????xxxxxxx");
// The free bytes here are not the offset: the step reads the four bytes just before the match.
inline constexpr ScanPattern kLightStates = TextPattern("FD 02 DB 08 98 ? ? ? ? 48 8B 5C 24 30");
inline constexpr std::uint8_t kSteeringInputBytes[] = {0x74, 0x0A, 0xF3, 0x0F, 0x11, 0xB3,
                                                       0x00, 0x00, 0x00, 0x00, 0xEB, 0x25};
inline constexpr ScanPattern kSteeringInput = MaskPattern(kSteeringInputBytes, "xxxxxx????xx");
inline constexpr std::uint8_t kHandbrakeBefore59Bytes[] = {0x44, 0x88, 0xA3, 0x00, 0x00, 0x00, 0x00, 0x45, 0x8A, 0xF4};
inline constexpr ScanPattern kHandbrakeBefore59 = MaskPattern(kHandbrakeBefore59Bytes, "xxx????xxx");
// Nine bytes are matched, and the displacement right behind them, at index 9, is not the one used;
// the operand is read at 19.
inline constexpr ScanPattern kHandbrake = TextPattern("8A C2 24 01 C0 E0 04 08 81");
inline constexpr std::uint8_t kDirtLevelBytes[] = {0x0F, 0x29, 0x00, 0x00, 0x00, 0x0F, 0x85, 0x00, 0x00, 0x00,
                                                   0x00, 0xF3, 0x0F, 0x10, 0xB9, 0x00, 0x00, 0x00, 0x00};
// The offset is the last free group: 2 + 3 + 2 + 4 + 4 bytes come before it, which gives index 15.
inline constexpr ScanPattern kDirtLevel = MaskPattern(kDirtLevelBytes, "xx???xx????xxxx????");
inline constexpr std::uint8_t kEngineTemperatureBytes[] = {0xF3, 0x0F, 0x11, 0x9B, 0x00, 0x00, 0x00,
                                                           0x00, 0x0F, 0x84, 0xB1, 0x00, 0x00, 0x00};
// Of the jump distance at the end only the lowest byte, B1, is compared; the offset is the earlier
// group at index 4.
inline constexpr ScanPattern kEngineTemperature = MaskPattern(kEngineTemperatureBytes, "xxxx????xxx???");
inline constexpr std::uint8_t kDashboardSpeedBytes[] = {0xF3, 0x0F, 0x10, 0x8F, 0x00, 0x00, 0x00, 0x00,
                                                        0xF3, 0x0F, 0x59, 0x05, 0x00, 0x00, 0x00, 0x00};
inline constexpr ScanPattern kDashboardSpeed = MaskPattern(kDashboardSpeedBytes, "xxxx????xxxx????");
inline constexpr std::uint8_t kModelTypeBytes[] = {0x8B, 0x83, 0x00, 0x00, 0x00, 0x00,
                                                   0x83, 0xE8, 0x00, 0x83, 0xF8, 0x02};
inline constexpr ScanPattern kModelType = MaskPattern(kModelTypeBytes, "xx????xx?xxx");
inline constexpr std::uint8_t kWheelCountBytes[] = {0x3B, 0xB7, 0x00, 0x00, 0x00, 0x00, 0x7D, 0x0D};
inline constexpr ScanPattern kWheelCount = MaskPattern(kWheelCountBytes, "xx????xx");
inline constexpr std::uint8_t kVehicleFlagsBytes[] = {0x48, 0x85, 0xC0, 0x74, 0x3C, 0x8B, 0x80,
                                                      0x00, 0x00, 0x00, 0x00, 0xC1, 0xE8, 0x0F};
inline constexpr ScanPattern kVehicleFlags = MaskPattern(kVehicleFlagsBytes, "xxxxxxx????xxx");
inline constexpr std::uint8_t kSteeringMultiplierBytes[] = {0x0F, 0xBA, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09,
                                                            0x0F, 0x2F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x48,
                                                            0x8B, 0x00, 0x00, 0x00, 0x00, 0x00};
// The operand starts at index 11, and the mask compares its upper two bytes, 13 and 14, with zero.
// Since the bytes are little-endian, only offsets up to 0xFFFF can match.
inline constexpr ScanPattern kSteeringMultiplier = MaskPattern(kSteeringMultiplierBytes, "xx?????xxx???xxxx?????");
inline constexpr std::uint8_t kWheelFlagsBytes[] = {0x75, 0x11, 0x48, 0x8B, 0x01, 0x8B, 0x88};
inline constexpr ScanPattern kWheelFlags = MaskPattern(kWheelFlagsBytes, "xxxxxxx");
inline constexpr std::uint8_t kWheelHealthBytes[] = {0x75, 0x24, 0xF3, 0x0F, 0x10, 0x00, 0x00,
                                                     0x00, 0x00, 0x00, 0xF3, 0x0F, 0x00, 0x00};
// The operand is at indexes 6 to 9, with 8 and 9 required to be zero, so an offset above 0xFFFF
// would not match.
inline constexpr ScanPattern kWheelHealth = MaskPattern(kWheelHealthBytes, "xxxxx???xxxx??");
inline constexpr std::uint8_t kWheelSuspensionBytes[] = {0x45, 0x0F, 0x57, 0x00, 0xF3, 0x0F, 0x11, 0x00,
                                                         0x00, 0x00, 0x00, 0x00, 0xF3, 0x0F, 0x5C};
inline constexpr ScanPattern kWheelSuspension = MaskPattern(kWheelSuspensionBytes, "xxx?xxx???xxxxx");
inline constexpr std::uint8_t kWheelSteeringAngleBefore50Bytes[] = {0x0F, 0x2F, 0x00, 0x00, 0x00, 0x00,
                                                                    0x00, 0x0F, 0x97, 0xC0, 0xEB, 0xDA};
inline constexpr ScanPattern kWheelSteeringAngleBefore50 =
    MaskPattern(kWheelSteeringAngleBefore50Bytes, "xx???xxxxxxx");
// From version 50 on.
inline constexpr std::uint8_t kWheelSteeringAngleBytes[] = {0x0F, 0x2F, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                            0x0F, 0x97, 0xC0, 0xEB, 0x00, 0xD1, 0x00};
// Differs from the older variant after the EB jump: its distance is free here, where the older one
// demands DA, and a D1 must follow.
inline constexpr ScanPattern kWheelSteeringAngle = MaskPattern(kWheelSteeringAngleBytes, "xx???xxxxxx?x?");

}  // namespace StartupPattern
