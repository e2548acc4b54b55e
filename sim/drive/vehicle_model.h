#pragma once
// The simulated game's vehicle physics: how the player's vehicle moves, frame by frame, from
// the controls and the live words of its handling record. The game reads its record every
// frame, derived words included, so an edit acts at once and a wrong companion word shows in
// the motion. The record is read with the game's own layout (sim/world/handling_records.h),
// never with the plug-in's conversions. The equations, with units, are in ARCHITECTURE.md.
//
// Contents
//   1. Kinds: which vehicles drive
//   2. One step of the model
//   3. The game's estimates from a record

#include <cstdint>

#include "sim/world/vehicle_layout.h"
#include "sim/world/vehicle_state.h"
#include "sim/world/world.h"

namespace Sim::Drive {

// ---- 1. Kinds ----------------------------------------------------------------------------------

// Cars (and the hover car on its wheels) and bikes drive; every other kind stays parked.
enum class Kind { Car, Bike, Parked };

// From the record's sub-handling entries, each asked for its type through its own table.
Kind KindOf(const std::uint8_t* record);
// Whether the vehicle floats rather than stands on its wheels: a boat, seaplane or submarine
// entry.
bool Floats(const std::uint8_t* record);

// ---- 2. One step -------------------------------------------------------------------------------

// The controls as the game reads them: throttle, brake and handbrake 0 to 1, steering -1 (left)
// to 1 (right).
struct Input {
    float throttle = 0.0f, brake = 0.0f, steer = 0.0f, handbrake = 0.0f;
};

// What a step needs of the vehicle besides its record.
struct Body {
    std::uint8_t* object = nullptr;  // its bytes: gears, engine speed, clutch, throttle
    const VehicleLayout* layout = nullptr;
    float wheelbase = 2.6f;  // metres between the axles
};

// Moves the vehicle on by `dt` seconds: its placement (position, heading) and its state
// (velocity in world axes, clutch, wheelspin), and writes gear and engine speed into its bytes.
// A parked kind, or a record it cannot read, leaves it standing.
void Step(const std::uint8_t* record, Kind kind, const Body& body, const Input& input, double dt,
          World::Placement& at, VehicleState& state);

// The signed speed along the vehicle's heading (forward positive), m/s.
float ForwardSpeed(const World::Placement& at, const VehicleState& state);

// ---- 3. Estimates ------------------------------------------------------------------------------

// What the model implies of a record, as the game's own estimate natives answer it.
struct Estimates {
    float topSpeed = 0.0f;      // m/s: where full throttle in the top gear meets drag and rolling
    float acceleration = 0.0f;  // g: at full throttle from a standstill, wheelspin included
    float braking = 0.0f;       // g: full brake on level ground, locked axles included
    float traction = 0.0f;      // g: the highest lateral acceleration
};
Estimates EstimatesOf(const std::uint8_t* record);

}  // namespace Sim::Drive
