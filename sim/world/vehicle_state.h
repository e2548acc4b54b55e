#pragma once
// What the simulated game knows about a vehicle beyond its bytes: how it moves, who owns it,
// and its whole look (paint, modifications, extras, neon, plate); and the model archive with
// its streaming, where models are requested, load some frames later (or never) and are released.
//
// Contents
//   1. Appearance: the look a respawn must carry over
//   2. VehicleState: motion, ownership, engine, look
//   3. ModelArchive: which models exist, which are vehicles, loading and releasing

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "sim/world/handling_records.h"

namespace Sim {

// ---- 1. Appearance --------------------------------------------------------------------------

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// Modification slots and toggle slots as the game numbers them.
inline constexpr int kModSlots = 50;
inline constexpr int kFirstToggleMod = 17, kLastToggleMod = 22;
// The wheel modifications, which a change of wheel type puts back to stock.
inline constexpr int kFrontWheelMod = 23, kRearWheelMod = 24;
// Extra numbers the game asks about; a model has a few of them.
inline constexpr int kExtraNumbers = 61;
// The game keeps eight characters of plate text.
inline constexpr std::size_t kPlateLength = 8;

struct Appearance {
    std::string plate;
    int modKit = -1;                 // -1: none set; modifications only take with kit 0
    std::array<int, kModSlots> mods;  // -1: stock
    std::array<int, kModSlots> modVariation{};
    std::array<int, kModSlots> toggles{};  // slots 17 to 22
    int wheelType = 0;
    int windowTint = -1;
    int tyresCanBurst = 1;
    int livery = -1;
    Rgb tyreSmoke{255, 255, 255};
    int modPaint1Type = 0, modPaint1Colour = 0, modPaint1Pearl = 0;
    int modPaint2Type = 0, modPaint2Colour = 0;
    std::map<int, int> extras;  // only the extras the model has: number to on (1) or off (0)
    std::array<int, 4> neon{};  // left, right, front, back
    Rgb neonColour{255, 0, 255};
    int headlightColour = -1;  // from game version 46
    int plateStyle = 0;
    int interiorColour = 0, dashboardColour = 0;  // from game version 26
    int primaryColour = 0, secondaryColour = 0;
    int pearlescentColour = 0, wheelColour = 0;
    int customPrimary = 0;
    Rgb customPrimaryRgb;
    int customSecondary = 0;
    Rgb customSecondaryRgb;

    Appearance() { mods.fill(-1); }
    bool operator==(const Appearance&) const = default;
};

// ---- 2. VehicleState ------------------------------------------------------------------------

struct VehicleState {
    Vec3 rotation;  // pitch, roll, yaw in degrees; the yaw follows the placement's heading
    Vec3 velocity;  // metres per second, world axes
    float dirtLevel = 0.0f;
    bool missionEntity = false;   // kept by a script, never cleaned up by the game
    bool noLongerNeeded = false;  // handed back to the game, which may clean it up
    bool engineOn = false;
    Appearance look;
    // The vehicle model's own (sim/drive): how long the clutch stays open for a gear change, in
    // seconds, and whether the driven wheels spin. Gear and engine speed live in the vehicle's
    // bytes, as the game keeps them.
    float clutchOpenSeconds = 0.0f;
    bool wheelspin = false;
};

// ---- 3. ModelArchive ------------------------------------------------------------------------

// Models by hash. Every fleet model is in the archive and is a vehicle; a few other models
// (characters, props) are in it too. Tests change what the archive says about a model.
class ModelArchive {
public:
    struct Model {
        bool inArchive = true;
        bool isVehicle = false;
        // Frames from the request until the model is loaded; negative: it never loads.
        int loadFrames = 3;
        bool requested = false;
        std::uint64_t requestedOnFrame = 0;
        bool loaded = false;
        int requests = 0;
        int releases = 0;
    };

    // A model the archive knows, or null.
    Model* Find(std::uint32_t hash);
    const Model* Find(std::uint32_t hash) const;
    // Adds a model, or changes one, by hash.
    Model& Define(std::uint32_t hash);

    bool InArchive(std::uint32_t hash) const;
    bool IsVehicle(std::uint32_t hash) const;
    void Request(std::uint32_t hash, std::uint64_t frame);
    // Whether the model has loaded by this frame; loading completes on the first ask after its
    // frames have passed.
    bool Loaded(std::uint32_t hash, std::uint64_t frame);
    void Release(std::uint32_t hash);

private:
    std::map<std::uint32_t, Model> models_;
};

}  // namespace Sim
