/*
 * Keeps each entity twice: as a slot in entities_ and as an entry in simulated heap memory, whose
 * pool address the code image is built with. AddEntity fills both and hands out a handle, Find
 * turns a handle back into its slot and rejects stale ones, and Delete clears both. Vehicles share
 * one handling record per fleet model until ReplaceHandling gives one a copy of its own. LayOut
 * writes a vehicle's fields at the current layout's offsets, so a layout change must rewrite the
 * vehicles and rebuild the image as well.
 */
#include "sim/world/world.h"

#include "sim/host/session.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace Sim {

namespace {
// Slot 0 is never handed out, so at most 255 entities, the ped included, exist at once.
constexpr std::size_t kPoolCapacity = 256;
constexpr std::size_t kPoolEntrySize = 16;
constexpr std::size_t kPedObjectSize = 0x1000;
}  // namespace

// Versions are tested from the newest down: 59 and up shift by nothing, 50 to 58 by -0x20, 46 to
// 49 by -0x30, anything older by -0x60. For version 50, fuelLevel is 0x7F8 - 0x20 = 0x7D8.
VehicleLayout DefaultVehicleLayout(int gameVersion) {
    // Newer versions grew the vehicle structure; older ones keep the same fields further up.
    const std::int32_t shift = gameVersion >= 59 ? 0 : gameVersion >= 50 ? -0x20 : gameVersion >= 46 ? -0x30 : -0x60;
    VehicleLayout l;
    l.rocketBoostActive = 0x320 + shift;
    l.rocketBoostCharge = 0x324 + shift;
    l.hoverTransformActive = 0x338 + shift;
    l.fuelLevel = 0x7F8 + shift;
    l.nextGear = 0x880 + shift;
    // The distance from nextGear differs too, not just the shift: 0x58 from version 46 on, 0x28
    // before. Below 46 that gives 0x820 + 0x28 = 0x848.
    l.driveForce = gameVersion >= 46 ? 0x8D8 + shift : l.nextGear + 0x28;
    l.rpm = 0x8E4 + shift;
    l.turbo = 0x900 + shift;
    l.handling = 0x938 + shift;
    l.lightStates = 0x9A4 + shift;
    l.steeringInput = 0x9B4 + shift;
    l.handbrake = 0x9DC + shift;
    l.dirtLevel = 0x9E8 + shift;
    l.engineTemperature = 0xA0C + shift;
    l.dashboardSpeed = 0xA20 + shift;
    l.modelType = 0xBA8 + shift;
    l.wheelCount = 0xC48 + shift;
    l.vehicleFlags = 0xAC8 + shift;
    // From here on the offsets are the same for every version, so the shift is not added.
    l.steeringMultiplier = 0x1C4;
    l.wheelFlags = 0x1F0;
    l.wheelHealth = 0x1E8;
    l.wheelSuspensionCompression = 0x168;
    l.wheelSteeringAngle = 0x1CC;
    return l;
}

// The order matters: AddEntity writes into the pool and reads modelHandling_, so both come before
// the first entity, and RebuildImage uses pool_ and scripts_, so it comes last.
World::World(int gameVersion) : gameVersion_(gameVersion), layout_(DefaultVehicleLayout(gameVersion)) {
    pool_ = heap_.Allocate(16);
    poolEntries_ = heap_.Allocate(kPoolCapacity * kPoolEntrySize);
    Put<std::uint32_t>(pool_, 0, kPoolCapacity);
    PutPointer(pool_, 8, poolEntries_);
    entities_.resize(kPoolCapacity);
    generations_.assign(kPoolCapacity, 0);

    // Pushed in fleet order, so that a fleet index is also an index into modelHandling_.
    for (const FleetModel& model : Fleet()) {
        modelHandling_.push_back(BuildHandlingRecord(heap_, model.handling));
    }
    // The first entity takes slot 1 with generation 1, so the ped's handle is (1 << 8) | 1 = 257.
    ped_ = AddEntity(-1);
    for (std::size_t i = 0; i < Fleet().size(); ++i) {
        const std::int32_t parked = AddEntity(static_cast<int>(i));
        // Eight metres apart along x: the third model stands at x = 116.
        SetPlacement(parked, {100.0f + 8.0f * static_cast<float>(i), -250.0f, 30.0f, 90.0f});
        // Parked on a slight slope, dusty and tuned, so that a respawn that drops any of it shows.
        VehicleState& state = states_[parked];
        // The z rotation repeats the heading of 90 set above, because SetPlacement does not touch
        // the state.
        state.rotation = {1.5f, -0.75f, 90.0f};
        state.dirtLevel = 6.5f;
        state.look = TunedLook(Fleet()[i], parked, gameVersion_);
        archive_.Define(GameHash(Fleet()[i].name)).isVehicle = true;
    }
    // Models that are in the archives but are not vehicles.
    archive_.Define(GameHash("player_one"));
    archive_.Define(GameHash("prop_bench_01a"));
    PutPlayerIn(VehicleOfModel(Fleet().front().name));
    scripts_ = std::make_unique<ScriptPrograms>(heap_);
    RebuildImage();
}

World::~World() = default;

// Takes the lowest free slot and throws when there is none. The generation goes up with each use
// of a slot: if 0x301 is deleted, the next entity there is 0x302, and Find no longer accepts the
// old handle.
std::int32_t World::AddEntity(int model) {
    // Index 0 stays free, so that no handle is 0.
    for (std::size_t index = 1; index < kPoolCapacity; ++index) {
        if (entities_[index].handle != 0) {
            continue;
        }
        generations_[index] = static_cast<std::uint8_t>(generations_[index] + 1);
        // The generation is one byte, so after 255 it wraps to 0 and is moved on to 1; the low
        // byte of a handle is never 0.
        if (generations_[index] == 0) {
            generations_[index] = 1;
        }
        Entity& e = entities_[index];
        e.handle = static_cast<std::int32_t>((index << 8) | generations_[index]);
        e.model = model;
        e.object = heap_.Allocate(model < 0 ? kPedObjectSize : kVehicleObjectSize);
        std::uint8_t* entry = poolEntries_ + index * kPoolEntrySize;
        PutPointer(entry, 0, e.object);
        Put<std::uint32_t>(entry, 8, static_cast<std::uint32_t>(e.handle));
        // Vehicles alone get a handling record and a state; the ped has neither, so StateOf
        // answers null for it. LayOut needs the model and object set above.
        if (model >= 0) {
            vehicleHandling_[e.handle] = modelHandling_[model];
            LayOut(e, modelHandling_[model]);
            states_[e.handle].look = FactoryLook(Fleet()[static_cast<std::size_t>(model)], e.handle);
        }
        return e.handle;
    }
    throw std::runtime_error("the entity pool is full");
}

// The cast makes a negative handle a huge index, so -1 fails the range check. Handle 0 needs its
// own test, as it would otherwise match the empty slot 0. Comparing the whole handle also checks
// the generation.
World::Entity* World::Find(std::int32_t handle) {
    const auto index = static_cast<std::uint32_t>(handle) >> 8;
    if (handle == 0 || index >= kPoolCapacity || entities_[index].handle != handle) {
        return nullptr;
    }
    return &entities_[index];
}

const World::Entity* World::Find(std::int32_t handle) const { return const_cast<World*>(this)->Find(handle); }

// Clears the whole object first, so whatever was written to it since the last call is lost and the
// vehicle is back at its starting values.
void World::LayOut(Entity& vehicle, std::uint8_t* handling) {
    std::memset(vehicle.object, 0, kVehicleObjectSize);
    // A test may move a field anywhere; one outside the structure is simply not there.
    auto at = [&](std::int32_t offset, std::size_t width) -> std::uint8_t* {
        // The sign is tested before the cast, which would turn a negative offset into a huge one.
        // A field that only partly fits is skipped too.
        if (offset < 0 || static_cast<std::size_t>(offset) + width > kVehicleObjectSize) {
            return nullptr;
        }
        return vehicle.object + offset;
    };
    const VehicleLayout& l = layout_;
    const HandlingDef& def = Fleet()[static_cast<std::size_t>(vehicle.model)].handling;
    if (std::uint8_t* p = at(l.handling, 8)) {
        PutPointer(p, 0, handling);
    }
    if (std::uint8_t* p = at(l.fuelLevel, 4)) {
        // Tanks start four fifths full: a volume of 65 gives 52.
        Put(p, 0, def.petrolTankVolume * 0.8f);
    }
    if (std::uint8_t* p = at(l.wheelCount, 4)) {
        Put<std::int32_t>(p, 0, 4);
    }
    if (std::uint8_t* p = at(l.nextGear + kTopGear, 1)) {
        Put<std::uint8_t>(p, 0, def.initialDriveGears);
    }
    // Slot 0 holds reverse and the top gear is included, so six gears fill seven floats, as far as
    // kMostGearRatios allows.
    for (int gear = 0; gear <= def.initialDriveGears && gear < kMostGearRatios; ++gear) {
        if (std::uint8_t* p = at(l.nextGear + kGearRatios + 4 * gear, 4)) {
            Put(p, 0, GameGearRatio(gear, def.initialDriveGears));
        }
    }
    for (const std::int32_t gear : {0, kCurrentGear}) {
        if (std::uint8_t* p = at(l.nextGear + gear, 2)) {
            Put<std::uint16_t>(p, 0, 1);
        }
    }
    if (std::uint8_t* p = at(l.rpm, 4)) {
        Put(p, 0, 0.2f);  // idle
    }
}

// Forward ratios fall by a constant factor per gear, from 3.33 in first to 0.9 in top. With three
// gears, second has a share of 0.5 and a ratio of about 1.73. Gear 0 and below give reverse,
// -3.33.
float GameGearRatio(int gear, int topGear) {
    constexpr float kFirst = 3.33f, kTop = 0.9f;
    if (gear <= 0) {
        return -kFirst;
    }
    // A single gear would make the division below one by zero.
    if (topGear <= 1) {
        return kTop;
    }
    const float share = static_cast<float>(gear - 1) / static_cast<float>(topGear - 1);
    return kFirst * std::pow(kTop / kFirst, share);
}

// Passing 0 puts the player on foot and keeps the vehicle just left as the last one. The handle is
// not checked here, and the seat is set separately.
void World::PutPlayerIn(std::int32_t vehicle) {
    if (playerVehicle_ != 0) {
        lastVehicle_ = playerVehicle_;
    }
    playerVehicle_ = vehicle;
}

World::Placement World::PlacementOf(std::int32_t entity) const {
    const Entity* e = Find(entity);
    return e != nullptr ? e->placement : Placement{};
}

// Moves the entity without touching the rotation in its VehicleState, so code that turns a vehicle
// has to set both. An unknown handle is ignored.
void World::SetPlacement(std::int32_t entity, const Placement& placement) {
    if (Entity* e = Find(entity)) {
        e->placement = placement;
    }
}

// Searches in slot order, so with several vehicles of one model the one in the lowest slot is
// found, which need not be the oldest.
std::int32_t World::VehicleOfModel(const std::string& model) const {
    for (const Entity& e : entities_) {
        if (e.handle != 0 && e.model >= 0 && Fleet()[static_cast<std::size_t>(e.model)].name == model) {
            return e.handle;
        }
    }
    return 0;
}

// The new vehicle stands at the default placement, the origin, until SetPlacement moves it. The
// archive is not consulted; CreateVehicle does that.
std::int32_t World::Spawn(const std::string& model) {
    for (std::size_t i = 0; i < Fleet().size(); ++i) {
        if (Fleet()[i].name == model) {
            return AddEntity(static_cast<int>(i));
        }
    }
    return 0;
}

const FleetModel* World::FleetModelOf(std::uint32_t modelHash) const {
    for (const FleetModel& m : Fleet()) {
        if (GameHash(m.name) == modelHash) {
            return &m;
        }
    }
    return nullptr;
}

// Uses find, as operator[] would add a state for any handle asked about. The pointer is valid
// until Delete erases the entry.
VehicleState* World::StateOf(std::int32_t vehicle) {
    const auto it = states_.find(vehicle);
    return it == states_.end() || !Exists(vehicle) ? nullptr : &it->second;
}

const VehicleState* World::StateOf(std::int32_t vehicle) const { return const_cast<World*>(this)->StateOf(vehicle); }

std::int32_t World::CreateVehicle(std::uint32_t modelHash, const Placement& placement) {
    const FleetModel* model = FleetModelOf(modelHash);
    const ModelArchive::Model* archived = archive_.Find(modelHash);
    // All conditions are tested before anything changes, so a refusal leaves no trace in the pool
    // or in the list of created vehicles.
    if (refuseCreation_ || model == nullptr || archived == nullptr || !archived->loaded) {
        return 0;
    }
    const std::int32_t vehicle = Spawn(model->name);
    SetPlacement(vehicle, placement);
    VehicleState& state = states_[vehicle];
    // Turns a heading of 0 to 360 into a yaw of -180 to 180: 270 becomes -90, while 180 stays.
    state.rotation = {0.0f, 0.0f, placement.heading > 180.0f ? placement.heading - 360.0f : placement.heading};
    state.missionEntity = true;
    createdVehicles_.push_back(vehicle);
    return vehicle;
}

// Ignores unknown handles and the player's ped. Ownership is not checked here; the deleting native
// does that before it calls.
void World::Delete(std::int32_t entity) {
    Entity* e = Find(entity);
    if (e == nullptr || entity == ped_) {
        return;
    }
    const auto index = static_cast<std::uint32_t>(entity) >> 8;
    // The entry in simulated memory is cleared along with the slot, so the pool no longer leads to
    // the object. generations_ is left alone, as the next handle for this slot is counted on from
    // it.
    std::memset(poolEntries_ + index * kPoolEntrySize, 0, kPoolEntrySize);
    *e = Entity{};
    vehicleHandling_.erase(entity);
    replacements_.erase(entity);
    states_.erase(entity);
    // Set directly and not through PutPlayerIn, which would make the deleted vehicle the last one.
    if (playerVehicle_ == entity) {
        playerVehicle_ = 0;
    }
}

bool World::Exists(std::int32_t entity) const { return Find(entity) != nullptr; }

std::uint8_t* World::EntityObject(std::int32_t entity) const {
    const Entity* e = Find(entity);
    return e != nullptr ? e->object : nullptr;
}

std::uint32_t World::ModelHash(std::int32_t entity) const {
    const Entity* e = Find(entity);
    if (e == nullptr) {
        return 0;
    }
    return e->model < 0 ? GameHash("player_one") : GameHash(Fleet()[static_cast<std::size_t>(e->model)].name);
}

// An override from SetDisplayName counts only for a fleet model, as the hash is looked up in the
// fleet first. The returned text belongs to the stored string, so replacing that override can
// invalidate it.
const char* World::DisplayNameLabel(std::uint32_t modelHash) const {
    for (const FleetModel& m : Fleet()) {
        if (GameHash(m.name) == modelHash) {
            const auto set = displayNames_.find(m.name);
            return set != displayNames_.end() ? set->second.label.c_str() : m.label.c_str();
        }
    }
    return "CARNOTFOUND";
}

const char* World::LabelText(const char* label) const {
    // The interface's own labels: the button legend and the on-screen keyboard's title.
    static constexpr std::pair<const char*, const char*> kInterface[] = {
        {"HUD_INPUT2", "Select"}, {"HUD_INPUT3", "Back"}, {"FMMC_KEY_TIP8", "Enter text"}};
    if (label != nullptr) {
        // Overrides come first, so one that reuses a fleet label hides the fleet's text. One
        // without text answers "NULL" at once and does not fall through to the later tables.
        for (const auto& [model, name] : displayNames_) {
            if (name.label == label) {
                return name.text ? name.text->c_str() : "NULL";
            }
        }
        for (const FleetModel& m : Fleet()) {
            if (m.label == label) {
                return m.displayName.c_str();
            }
        }
        for (const auto& [name, text] : kInterface) {
            if (std::strcmp(name, label) == 0) {
                return text;
            }
        }
    }
    return "NULL";
}

void World::SetDisplayName(const std::string& model, const std::string& label, std::optional<std::string> text) {
    displayNames_[model] = {label, std::move(text)};
}

std::uint8_t* World::VehicleHandling(std::int32_t vehicle) const {
    const auto it = vehicleHandling_.find(vehicle);
    return it == vehicleHandling_.end() ? nullptr : it->second;
}

// Always the shared record, even when vehicles of the model drive with a replacement;
// VehicleHandling gives the record of one vehicle.
std::uint8_t* World::ModelHandling(const std::string& model) const {
    for (std::size_t i = 0; i < Fleet().size(); ++i) {
        if (Fleet()[i].name == model) {
            return modelHandling_[i];
        }
    }
    return nullptr;
}

std::vector<std::uint8_t*> World::SubRecords(const std::uint8_t* record) {
    std::vector<std::uint8_t*> subs;
    const std::uint16_t count = Get<std::uint16_t>(record, Stored::SubCount);
    const std::uint8_t* array = GetPointer(record, Stored::SubArray);
    // The array holds 8-byte addresses, so entry 2 is read at byte 16. With a count of 0 the array
    // is not read at all.
    for (std::uint16_t i = 0; i < count; ++i) {
        subs.push_back(GetPointer(array, i * 8u));
    }
    return subs;
}

// Changes the model's shared record, so every vehicle still pointing to it sees the entry. A copy
// made earlier by ReplaceHandling has its own count.
std::uint8_t* World::AddSubRecord(const std::string& model, const SubDef& def) {
    std::uint8_t* record = ModelHandling(model);
    if (record == nullptr) {
        return nullptr;
    }
    std::uint8_t* sub = BuildSubRecord(heap_, def);
    AppendSubRecord(heap_, record, sub);
    return sub;
}

void World::SetLayout(const VehicleLayout& layout) {
    layout_ = layout;
    for (Entity& e : entities_) {
        if (e.handle != 0 && e.model >= 0) {
            // Reads the vehicle's own record and not its model's, so a replacement survives the
            // change. layout_ must already be the new one, as LayOut takes its offsets from there.
            LayOut(e, vehicleHandling_[e.handle]);
        }
    }
    RebuildImage();
}

void World::SetImageOptions(const CodeImageOptions& options) {
    imageOptions_ = options;
    RebuildImage();
}

// The old image is released before the new one is built, so an address or range taken from it must
// be fetched again. The scripts are attached each time because they are tied to the image's data.
void World::RebuildImage() {
    image_.reset();
    image_ = std::make_unique<CodeImage>(gameVersion_, layout_, pool_, imageOptions_);
    scripts_->Attach(image_->Data());
}

Platform::ImageRange World::Image() const { return {image_->Begin(), image_->Size()}; }

std::uint8_t* World::ReplaceHandling(std::int32_t vehicle, bool reportOriginal) {
    Entity* e = Find(vehicle);
    if (e == nullptr || e->model < 0) {
        return nullptr;
    }
    // Copies the model's record and not the vehicle's current one, so a repeated call does not add
    // up: a mass of 1500 becomes 1750 each time. The copy is shallow and shares the sub-record
    // addresses with the original.
    std::uint8_t* original = modelHandling_[static_cast<std::size_t>(e->model)];
    std::uint8_t* copy = heap_.Allocate(Stored::kHandlingSize);
    std::memcpy(copy, original, Stored::kHandlingSize);
    // Rebinder's records are heavier: tell them apart at a glance.
    Put(copy, Stored::Mass, Get<float>(original, Stored::Mass) + 250.0f);
    vehicleHandling_[vehicle] = copy;
    replacements_[vehicle] = {original, copy, reportOriginal};
    // Writes the copy's address into the vehicle's object, and resets its other fields as well.
    LayOut(*e, copy);
    return copy;
}

const World::Replacement* World::ReplacementOf(std::int32_t vehicle) const {
    const auto it = replacements_.find(vehicle);
    return it == replacements_.end() ? nullptr : &it->second;
}

void World::RecordWorldLine(const WorldLine& line) {
    // Recording a line for frame 10 drops frame 8 and older and keeps 9. The 1 is added on the
    // left because frames are unsigned, and subtracting it from frame 0 would wrap.
    std::erase_if(worldLines_, [&](const WorldLine& l) { return l.frame + 1 < line.frame; });
    worldLines_.push_back(line);
}

// Old lines are dropped only when a new one is recorded, so the list may still hold earlier
// frames; matching the frame exactly keeps them out.
std::vector<World::WorldLine> World::WorldLinesOf(std::uint64_t frame) const {
    std::vector<WorldLine> lines;
    std::copy_if(worldLines_.begin(), worldLines_.end(), std::back_inserter(lines),
                 [&](const WorldLine& l) { return l.frame == frame; });
    return lines;
}

}  // namespace Sim
