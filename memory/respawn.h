#pragma once
// Replacing the player's vehicle with a fresh one of the same model, at the same place, facing
// the same way and moving as fast, with its look carried over. Edits to a model's shared handling
// record reach only vehicles created afterwards; a respawn is how the player gets one.

#include <cstdint>
#include <string>
#include <vector>

#include "script/host.h"
#include "script/player_interface.h"

// One part of a vehicle's look, read from one vehicle and applied to another.
struct VehicleProperty {
    // The property kinds; the numbers are part of the snapshot's order.
    enum Type : std::int32_t {
        Colours = 0,
        CustomPrimary = 1,
        CustomSecondary = 2,
        ExtraColours = 3,  // pearlescent and wheel
        Mod = 4,
        ToggleMod = 5,
        WheelType = 6,
        WindowTint = 7,
        TyresCanBurst = 8,
        Livery = 9,
        TyreSmoke = 10,
        ModPaint1 = 11,
        ModPaint2 = 12,
        Extra = 13,
        Neon = 14,
        NeonColour = 15,
        HeadlightColour = 16,
        PlateStyle = 17,
        InteriorColour = 18,
        DashboardColour = 19,
    };

    std::int32_t vehicle = 0;
    std::int32_t type = 0;
    std::int32_t index = 0;  // modification type, extra number or neon side
    std::int32_t val0 = 0;
    std::int32_t val1 = 0;
    std::int32_t val2 = 0;
    std::int32_t val3 = 0;

    // Fills the values from `vehicle`; a kind the game version lacks reads nothing.
    void Read();
    // Writes the values to `vehicle`; a kind the game version lacks applies nothing.
    void Apply() const;
};

// The look of one vehicle, taken before it is deleted.
struct VehicleSnapshot {
    std::int32_t vehicle = 0;
    std::string plateText;
    std::vector<VehicleProperty> properties;

    // Reads every property of the vehicle, in the order a respawn applies them; nothing for 0.
    void Capture(std::int32_t vehicle);
};

// Replaces the vehicle the ped drives with a fresh one and carries its look over. Model
// failures, a vehicle the game refuses to create and a player who left the vehicle during the
// model's load leave the player with the old vehicle, and are reported to the player.
void RespawnVehicle(std::int32_t vehicle, std::int32_t ped, const PlayerUi& ui);

// Loads the model, swaps the ped's vehicle for a new one with the old one's place, rotation and
// velocity, the ped at the wheel and the engine running. The new one is created before the old
// one is deleted, in the same script turn, so a refused create leaves the player in the old one.
// The new handle, or 0 when nothing was spawned (and nothing changed). `keptMission` (optional)
// says whether the new vehicle stays a mission entity because the old one was one. When the ped
// is in no vehicle after the model's load, or in another than `expectedVehicle` (0: any), the
// player is told and nothing changes.
std::int32_t SpawnReplacement(std::uint32_t model, const Native::Vector3& velocity, std::int32_t ped,
                              const PlayerUi& ui, bool* keptMission = nullptr, std::int32_t expectedVehicle = 0);

// What the main menu's "Respawn vehicle" does: the respawn, then the new vehicle's handling
// record's centre of mass pushed into the live vehicle. Returns the vehicle the ped sits in now.
std::int32_t RespawnPlayerVehicle(std::int32_t vehicle, std::int32_t ped, const PlayerUi& ui);
