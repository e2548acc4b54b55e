// Vehicles as scripts create, move, own and delete them, and the player's seat in them.
#include <cmath>
#include <utility>

#include "sim/host/session.h"
#include "sim/world/world.h"

namespace Sim {

namespace {

float HeadingOfYaw(float yaw) {
    float heading = std::fmod(yaw, 360.0f);
    return heading < 0.0f ? heading + 360.0f : heading;
}

}  // namespace

void RegisterRecordedNative(NativeRegistry& natives, World& world, std::uint64_t hash,
                            std::function<void(NativeCall&)> handler) {
    natives.Register(hash, [&world, hash, handler = std::move(handler)](NativeCall& call) {
        world.VehicleCalls().push_back({hash, call.args});
        handler(call);
    });
}

void RegisterVehicleNatives(Session& session) {
    NativeRegistry& natives = session.Natives();
    World& world = session.GameWorld();
    auto on = [&natives, &world](std::uint64_t hash, std::function<void(NativeCall&)> handler) {
        RegisterRecordedNative(natives, world, hash, std::move(handler));
    };
    // A handler for a vehicle that exists; calls about any other handle read zeros.
    auto onVehicle = [&world, on](std::uint64_t hash, std::function<void(NativeCall&, VehicleState&)> handler) {
        on(hash, [&world, handler](NativeCall& call) {
            if (VehicleState* state = world.StateOf(call.I32(0))) {
                handler(call, *state);
            } else {
                call.ReturnVector(0.0f, 0.0f, 0.0f);
            }
        });
    };

    // The player's ped.
    on(0xD80958FC74E988A6, [&world](NativeCall& call) { call.ReturnInt(world.PlayerPed()); });

    // Where the entity is and which way it faces: asked every frame of a drive, so not kept in
    // the record of calls, which would grow with the run.
    natives.Register(0x3FEF770D40960D5A, [&world](NativeCall& call) {
        (void)call.Slot(1);
        if (!world.Exists(call.I32(0))) {
            call.ReturnVector(0.0f, 0.0f, 0.0f);
            return;
        }
        const World::Placement p = world.PlacementOf(call.I32(0));
        call.ReturnVector(p.x, p.y, p.z);
    });
    natives.Register(0xE83D4F9BA2A38914, [&world](NativeCall& call) {
        call.ReturnFloat(world.Exists(call.I32(0)) ? world.PlacementOf(call.I32(0)).heading : 0.0f);
    });
    onVehicle(0xAFBD61CC738D9EB9, [](NativeCall& call, VehicleState& s) {
        call.ReturnVector(s.rotation.x, s.rotation.y, s.rotation.z);
    });
    onVehicle(0x8524A8B0171D5E07, [&world](NativeCall& call, VehicleState& s) {
        s.rotation = {call.Float(1), call.Float(2), call.Float(3)};
        World::Placement p = world.PlacementOf(call.I32(0));
        p.heading = HeadingOfYaw(s.rotation.z);
        world.SetPlacement(call.I32(0), p);
    });
    onVehicle(0x4805D2B1D8CF94A9, [](NativeCall& call, VehicleState& s) {
        call.ReturnVector(s.velocity.x, s.velocity.y, s.velocity.z);
    });
    onVehicle(0x1C99BB7B6E96D16F, [](NativeCall& call, VehicleState& s) {
        s.velocity = {call.Float(1), call.Float(2), call.Float(3)};
    });
    onVehicle(0x79D3B596FE44EE8B, [](NativeCall& call, VehicleState& s) { s.dirtLevel = call.Float(1); });
    onVehicle(0x2497C4717C8B881E, [](NativeCall& call, VehicleState& s) { s.engineOn = call.Bool(1); });

    // Ownership: a mission entity is kept until its script lets it go; only those can be deleted.
    onVehicle(0x0A7B270912999B3C, [](NativeCall& call, VehicleState& s) { call.ReturnBool(s.missionEntity); });
    onVehicle(0xAD738C3085FE7E11, [](NativeCall&, VehicleState& s) {
        s.missionEntity = true;
        s.noLongerNeeded = false;
    });
    // These two take the address of the script's handle variable.
    on(0xB736A491E64A32CF, [&world](NativeCall& call) {
        const std::int32_t* handle = call.Pointer<std::int32_t>(0);
        if (VehicleState* s = handle != nullptr ? world.StateOf(*handle) : nullptr) {
            s->missionEntity = false;
            s->noLongerNeeded = true;
        }
    });
    on(0xEA386986E786A54F, [&world](NativeCall& call) {
        std::int32_t* handle = call.Pointer<std::int32_t>(0);
        const VehicleState* s = handle != nullptr ? world.StateOf(*handle) : nullptr;
        if (s == nullptr || !s->missionEntity) {
            return;
        }
        world.Delete(*handle);
        world.DeletedVehicles().push_back(*handle);
        *handle = 0;
    });

    // Creates a vehicle of a loaded model: model, x, y, z, heading, networked, script host, unused.
    on(0xAF35D0D2583051B0, [&world](NativeCall& call) {
        const World::Placement at{call.Float(1), call.Float(2), call.Float(3), HeadingOfYaw(call.Float(4))};
        call.ReturnInt(world.CreateVehicle(call.U32(0), at));
    });
    // Puts the ped into the vehicle's seat (-1 the driver's).
    on(0xF75B0D629E1C063D, [&world](NativeCall& call) {
        if (call.I32(0) == world.PlayerPed() && world.StateOf(call.I32(1)) != nullptr) {
            world.PutPlayerIn(call.I32(1));
            world.SetPlayerSeat(call.I32(2));
        }
    });
}

}  // namespace Sim
