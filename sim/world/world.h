#pragma once
// The simulated game's world: the player, their ped, the vehicles with their models, the
// handling records they point to, the entity pool the game's code looks entities up in, and
// the code image that stands for the game's executable.
//
// Contents
//   1. Fleet: the built-in vehicle models
//   2. World: entities, handling records, layout and code image, Rebinder replacements,
//      recorded effects

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "script/platform.h"
#include "sim/world/code_image.h"
#include "sim/world/game_memory.h"
#include "sim/world/handling_records.h"
#include "sim/world/script_programs.h"
#include "sim/world/vehicle_layout.h"
#include "sim/world/vehicle_state.h"

namespace Sim {

// ---- 1. Fleet ---------------------------------------------------------------------------------

struct FleetModel {
    std::string name;         // the model name, also what --vehicle takes
    std::string label;        // the display-name label
    std::string displayName;  // the label's text
    std::string description;  // for --help
    HandlingDef handling;
};

// The built-in models; the player starts in the first, the car.
const std::vector<FleetModel>& Fleet();

// ---- 2. World ---------------------------------------------------------------------------------

class World {
public:
    explicit World(int gameVersion);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    int GameVersion() const { return gameVersion_; }

    // Entities. Handles are (pool index << 8) | generation, never 0.
    std::int32_t PlayerPed() const { return ped_; }
    // The vehicle the player sits in, or 0 on foot.
    std::int32_t PlayerVehicle() const { return playerVehicle_; }
    std::int32_t LastVehicle() const { return lastVehicle_; }
    void PutPlayerIn(std::int32_t vehicle);
    // One parked vehicle of every fleet model exists from the start; this finds it.
    std::int32_t VehicleOfModel(const std::string& model) const;
    // A new vehicle of the model, with the model's shared record; 0 for an unknown model.
    std::int32_t Spawn(const std::string& model);
    // The fleet model with this hash, or null.
    const FleetModel* FleetModelOf(std::uint32_t modelHash) const;
    void Delete(std::int32_t entity);
    bool Exists(std::int32_t entity) const;
    std::uint8_t* EntityObject(std::int32_t entity) const;
    // 0 for no such entity.
    std::uint32_t ModelHash(std::int32_t entity) const;
    // The model's display-name label, or "CARNOTFOUND".
    const char* DisplayNameLabel(std::uint32_t modelHash) const;
    // The label's text, or "NULL" for an unknown label.
    const char* LabelText(const char* label) const;
    // A model as an add-on pack may bring it: its display-name label (the game answers
    // "CARNOTFOUND" for a model it has none for), and that label's text, or none when the game's
    // text tables hold none (the label's text is then "NULL").
    void SetDisplayName(const std::string& model, const std::string& label, std::optional<std::string> text);

    // Where an entity stands: world coordinates in metres, heading in degrees (0 = north, +y,
    // counter-clockwise). Fleet vehicles are parked a few metres apart.
    struct Placement {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        float heading = 0.0f;
    };
    // A default placement for no such entity.
    Placement PlacementOf(std::int32_t entity) const;
    void SetPlacement(std::int32_t entity, const Placement& placement);

    // Handling. The record a vehicle points to (its model's, or Rebinder's replacement).
    std::uint8_t* VehicleHandling(std::int32_t vehicle) const;
    std::uint8_t* ModelHandling(const std::string& model) const;
    // The sub-handling entries of a record, null entries included.
    static std::vector<std::uint8_t*> SubRecords(const std::uint8_t* record);
    // Adds an entry to the model's record, as a mod or a later game version would.
    std::uint8_t* AddSubRecord(const std::string& model, const SubDef& def);
    GameHeap& Heap() { return heap_; }
    const GameHeap& Heap() const { return heap_; }

    // Layout and code image: both rebuilt when either changes, vehicles moved to match.
    const VehicleLayout& Layout() const { return layout_; }
    void SetLayout(const VehicleLayout& layout);
    void SetImageOptions(const CodeImageOptions& options);
    Platform::ImageRange Image() const;
    const CodeImage& Code() const { return *image_; }
    // The game's script programs, which the image's data page leads to.
    ScriptPrograms& Scripts() { return *scripts_; }

    // Rebinder's replacement records.
    struct Replacement {
        std::uint8_t* original = nullptr;
        std::uint8_t* replacement = nullptr;
        bool reportOriginal = true;  // false: Rebinder answers "replaced" with an empty original slot
    };
    // Gives the vehicle a copy of its record to drive with; returns the copy.
    std::uint8_t* ReplaceHandling(std::int32_t vehicle, bool reportOriginal = true);
    const Replacement* ReplacementOf(std::int32_t vehicle) const;

    // Recorded effects.
    struct CentreOfMassCall {
        std::int32_t vehicle;
        float x, y, z;
    };
    std::vector<CentreOfMassCall>& CentreOfMassCalls() { return centreOfMassCalls_; }
    // Lines scripts drew in the world; they last one frame. Kept for the latest two frames.
    struct WorldLine {
        std::uint64_t frame = 0;  // the session frame that drew it
        Vec3 from, to;
        std::int32_t r = 0, g = 0, b = 0, a = 0;
    };
    void RecordWorldLine(const WorldLine& line);
    std::vector<WorldLine> WorldLinesOf(std::uint64_t frame) const;

    // Motion, ownership and look of a vehicle; null for no such vehicle.
    VehicleState* StateOf(std::int32_t vehicle);
    const VehicleState* StateOf(std::int32_t vehicle) const;
    // The models the game's archives hold, and their streaming.
    ModelArchive& Archive() { return archive_; }
    // Creates a vehicle as the game's script function does: only for a loaded vehicle model, and
    // not while the game refuses new vehicles (a full pool). The new vehicle belongs to the
    // creating script (a mission entity) and has the model's factory look. 0 when refused.
    std::int32_t CreateVehicle(std::uint32_t modelHash, const Placement& placement);
    void RefuseVehicleCreation(bool refuse) { refuseCreation_ = refuse; }
    // The seat the player sits in: -1 the driver's; meaningless on foot.
    int PlayerSeat() const { return playerSeat_; }
    void SetPlayerSeat(int seat) { playerSeat_ = seat; }
    // Vehicles created and deleted through the natives, in order.
    std::vector<std::int32_t>& CreatedVehicles() { return createdVehicles_; }
    std::vector<std::int32_t>& DeletedVehicles() { return deletedVehicles_; }
    // Every call of the vehicle, model and appearance natives, with its argument slots.
    struct RecordedCall {
        std::uint64_t hash;
        std::vector<std::uint64_t> args;
    };
    std::vector<RecordedCall>& VehicleCalls() { return vehicleCalls_; }

private:
    struct Entity {
        std::int32_t handle = 0;
        std::uint8_t* object = nullptr;
        int model = -1;  // fleet index; -1 for the ped
        Placement placement;
    };

    std::int32_t AddEntity(int model);
    Entity* Find(std::int32_t handle);
    const Entity* Find(std::int32_t handle) const;
    void LayOut(Entity& vehicle, std::uint8_t* handling);
    void RebuildImage();

    int gameVersion_;
    GameHeap heap_;
    VehicleLayout layout_;
    CodeImageOptions imageOptions_;
    std::unique_ptr<CodeImage> image_;
    std::unique_ptr<ScriptPrograms> scripts_;
    std::uint8_t* pool_ = nullptr;  // header: count, then the entries' address
    std::uint8_t* poolEntries_ = nullptr;
    std::vector<Entity> entities_;  // by pool index
    std::vector<std::uint8_t> generations_;
    std::vector<std::uint8_t*> modelHandling_;  // by fleet index
    std::map<std::int32_t, std::uint8_t*> vehicleHandling_;
    std::map<std::int32_t, Replacement> replacements_;
    struct DisplayName {
        std::string label;
        std::optional<std::string> text;
    };
    std::map<std::string, DisplayName> displayNames_;  // by model name; fleet names otherwise
    std::int32_t ped_ = 0;
    std::int32_t playerVehicle_ = 0;
    std::int32_t lastVehicle_ = 0;
    std::vector<CentreOfMassCall> centreOfMassCalls_;
    std::vector<WorldLine> worldLines_;
    std::map<std::int32_t, VehicleState> states_;
    ModelArchive archive_;
    bool refuseCreation_ = false;
    int playerSeat_ = -1;
    std::vector<std::int32_t> createdVehicles_;
    std::vector<std::int32_t> deletedVehicles_;
    std::vector<RecordedCall> vehicleCalls_;
};

class Session;
class NativeRegistry;
struct NativeCall;
// The natives of the player, their vehicle and its model.
void RegisterWorldNatives(Session& session);
// Model archive and streaming; creating, moving and deleting vehicles; a vehicle's look.
void RegisterModelNatives(Session& session);
void RegisterVehicleNatives(Session& session);
void RegisterAppearanceNatives(Session& session);
// Registers a native of the model and vehicle groups so that every call is also kept, with its
// arguments, in the world's VehicleCalls.
void RegisterRecordedNative(NativeRegistry& natives, World& world, std::uint64_t hash,
                            std::function<void(NativeCall&)> handler);

// The look a new vehicle of the model comes with, and the tuned look the fleet's parked
// vehicles have, for this game version (what an older game cannot set stays at the default).
Appearance FactoryLook(const FleetModel& model, std::int32_t handle);
Appearance TunedLook(const FleetModel& model, std::int32_t handle, int gameVersion);

}  // namespace Sim
