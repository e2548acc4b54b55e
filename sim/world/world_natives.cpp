// The natives about the player, their vehicle and its model, answered from the world.
#include "sim/host/session.h"
#include "sim/world/world.h"

namespace Sim {

void RegisterWorldNatives(Session& session) {
    NativeRegistry& natives = session.Natives();
    World& world = session.GameWorld();

    // The local player's index.
    natives.Register(0xA5EDC40EF369B48D, [](NativeCall& call) { call.ReturnInt(0); });
    // The player's ped.
    natives.Register(0x43A66C31C68491C0, [&world](NativeCall& call) {
        call.ReturnInt(call.I32(0) == 0 ? world.PlayerPed() : 0);
    });
    // The local player's ped.
    natives.Register(0xD80958FC74E988A6, [&world](NativeCall& call) { call.ReturnInt(world.PlayerPed()); });
    // The vehicle the ped is in (argument 1 false) or was in last (true).
    natives.Register(0x9A9112A0FE9A4713, [&world](NativeCall& call) {
        if (call.I32(0) != world.PlayerPed()) {
            call.ReturnInt(0);
            return;
        }
        const std::int32_t now = world.PlayerVehicle();
        call.ReturnInt(now != 0 || !call.Bool(1) ? now : world.LastVehicle());
    });
    // Whether the entity exists.
    natives.Register(0x7239B21A38F536BA, [&world](NativeCall& call) { call.ReturnBool(world.Exists(call.I32(0))); });
    // The entity's model hash.
    natives.Register(0x9F47B058362C84B5, [&world](NativeCall& call) {
        call.ReturnInt(static_cast<std::int32_t>(world.ModelHash(call.I32(0))));
    });
    // The display-name label of a vehicle model.
    natives.Register(0xB215AAC32D25D019, [&world](NativeCall& call) {
        call.ReturnText(world.DisplayNameLabel(call.U32(0)));
    });
    // A label's text.
    natives.Register(0x7B5280EBA9840C72, [&world](NativeCall& call) { call.ReturnText(world.LabelText(call.Text(0))); });
    // Sets the live vehicle's centre-of-mass offset; recorded for tests.
    natives.Register(0xD8FA3908D7B86904, [&world](NativeCall& call) {
        world.CentreOfMassCalls().push_back({call.I32(0), call.Float(1), call.Float(2), call.Float(3)});
    });
}

}  // namespace Sim
