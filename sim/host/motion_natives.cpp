// The natives of a moving vehicle, answered from the world's state after the frame's physics
// step, and the game's estimates, which the vehicle model works out from the live record. None
// of them is kept in the record of calls: a drive asks them every frame.
#include <cmath>

#include "sim/drive/vehicle_model.h"
#include "sim/host/session.h"

namespace Sim {

void RegisterMotionNatives(Session& session) {
    NativeRegistry& natives = session.Natives();
    World& world = session.GameWorld();

    // Speed in m/s; 0 for anything that is not a vehicle.
    natives.Register(0xD5037BA82E12416F, [&world](NativeCall& call) {
        const VehicleState* s = world.StateOf(call.I32(0));
        call.ReturnFloat(s != nullptr ? std::hypot(s->velocity.x, s->velocity.y, s->velocity.z) : 0.0f);
    });
    // Velocity in m/s: in world axes, or relative to the vehicle (x right, y forward, z up).
    natives.Register(0x9A8D700A51CB7B0D, [&world](NativeCall& call) {
        const VehicleState* s = world.StateOf(call.I32(0));
        if (s == nullptr) {
            call.ReturnVector(0.0f, 0.0f, 0.0f);
            return;
        }
        if (!call.Bool(1)) {
            call.ReturnVector(s->velocity.x, s->velocity.y, s->velocity.z);
            return;
        }
        const float h = world.PlacementOf(call.I32(0)).heading * 0.017453292f;
        const float c = std::cos(h), n = std::sin(h);
        call.ReturnVector(c * s->velocity.x + n * s->velocity.y, -n * s->velocity.x + c * s->velocity.y,
                          s->velocity.z);
    });
    // Every vehicle stands on its wheels on the flat ground, but those that float.
    natives.Register(0xB104CD1BABF302E2, [&world](NativeCall& call) {
        const std::int32_t vehicle = call.I32(0);
        call.ReturnBool(world.StateOf(vehicle) != nullptr && !Drive::Floats(world.VehicleHandling(vehicle)));
    });
    // The game's estimates from the record the vehicle drives on: top speed in m/s, the others
    // in g.
    auto estimate = [&natives, &world](std::uint64_t hash, float Drive::Estimates::*what) {
        natives.Register(hash, [&world, what](NativeCall& call) {
            const std::uint8_t* record = world.StateOf(call.I32(0)) != nullptr ? world.VehicleHandling(call.I32(0)) : nullptr;
            call.ReturnFloat(Drive::EstimatesOf(record).*what);
        });
    };
    estimate(0x53AF99BAA671CA47, &Drive::Estimates::topSpeed);
    estimate(0x5DD35C8D074E57AE, &Drive::Estimates::acceleration);
    estimate(0xAD7E85FC227197C4, &Drive::Estimates::braking);
    estimate(0xA132FB5370554DB0, &Drive::Estimates::traction);
}

}  // namespace Sim
