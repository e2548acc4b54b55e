// The game's model archive and its streaming: a model is requested, loads some frames later (or
// never), and is released when a script no longer needs it.
#include <utility>

#include "sim/host/session.h"
#include "sim/world/world.h"

namespace Sim {

ModelArchive::Model* ModelArchive::Find(std::uint32_t hash) {
    const auto it = models_.find(hash);
    return it == models_.end() || !it->second.inArchive ? nullptr : &it->second;
}

const ModelArchive::Model* ModelArchive::Find(std::uint32_t hash) const {
    return const_cast<ModelArchive*>(this)->Find(hash);
}

ModelArchive::Model& ModelArchive::Define(std::uint32_t hash) { return models_[hash]; }

bool ModelArchive::InArchive(std::uint32_t hash) const { return Find(hash) != nullptr; }

bool ModelArchive::IsVehicle(std::uint32_t hash) const {
    const Model* model = Find(hash);
    return model != nullptr && model->isVehicle;
}

void ModelArchive::Request(std::uint32_t hash, std::uint64_t frame) {
    Model* model = Find(hash);
    if (model == nullptr) {
        return;
    }
    ++model->requests;
    if (!model->requested && !model->loaded) {
        model->requestedOnFrame = frame;
    }
    model->requested = true;
}

bool ModelArchive::Loaded(std::uint32_t hash, std::uint64_t frame) {
    Model* model = Find(hash);
    if (model == nullptr) {
        return false;
    }
    if (!model->loaded && model->requested && model->loadFrames >= 0 &&
        frame >= model->requestedOnFrame + static_cast<std::uint64_t>(model->loadFrames)) {
        model->loaded = true;
    }
    return model->loaded;
}

void ModelArchive::Release(std::uint32_t hash) {
    Model* model = Find(hash);
    if (model == nullptr) {
        return;
    }
    ++model->releases;
    // A model that never finished loading is dropped from the queue; a loaded one stays in
    // memory until the game needs the room, which it never does here.
    model->requested = false;
}

void RegisterModelNatives(Session& session) {
    NativeRegistry& natives = session.Natives();
    World& world = session.GameWorld();
    auto on = [&natives, &world](std::uint64_t hash, std::function<void(NativeCall&)> handler) {
        RegisterRecordedNative(natives, world, hash, std::move(handler));
    };

    // Whether the model is in the game's archives.
    on(0x35B9E0803292B641, [&world](NativeCall& call) { call.ReturnBool(world.Archive().InArchive(call.U32(0))); });
    // Whether the model is a vehicle.
    on(0x19AAC8F07BFEC53E, [&world](NativeCall& call) { call.ReturnBool(world.Archive().IsVehicle(call.U32(0))); });
    // Requests the model.
    on(0x963D27A58DF860AC, [&world, &session](NativeCall& call) { world.Archive().Request(call.U32(0), session.Frame()); });
    // Whether the model has loaded.
    on(0x98A4EB5D89A0C952, [&world, &session](NativeCall& call) {
        call.ReturnBool(world.Archive().Loaded(call.U32(0), session.Frame()));
    });
    // Releases the script's request.
    on(0xE532F5D78798DAAB, [&world](NativeCall& call) { world.Archive().Release(call.U32(0)); });
}

}  // namespace Sim
