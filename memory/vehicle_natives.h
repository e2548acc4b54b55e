#pragma once
// Typed wrappers of the game's script functions about the player and their vehicle.

#include <cstdint>

#include "script/host.h"

namespace Natives {

// The local player's index.
inline std::int32_t LocalPlayer() { return Native::Invoke<std::int32_t>(0xA5EDC40EF369B48D); }
// The local player's character (ped), without asking for the player first.
inline std::int32_t PlayerCharacter() { return Native::Invoke<std::int32_t>(0xD80958FC74E988A6); }
// The player's character (ped).
inline std::int32_t PlayerPed(std::int32_t player) { return Native::Invoke<std::int32_t>(0x43A66C31C68491C0, player); }
// The vehicle the ped sits in now (lastVehicle false) or sat in last; 0 for none.
inline std::int32_t VehiclePedIsIn(std::int32_t ped, bool lastVehicle) {
    return Native::Invoke<std::int32_t>(0x9A9112A0FE9A4713, ped, lastVehicle);
}
// Whether the game has an entity with this handle.
inline bool EntityExists(std::int32_t entity) { return Native::Invoke<bool>(0x7239B21A38F536BA, entity); }
// The entity's model hash.
inline std::uint32_t EntityModel(std::int32_t entity) { return Native::Invoke<std::uint32_t>(0x9F47B058362C84B5, entity); }
// The text label of a vehicle model's display name.
inline const char* VehicleDisplayNameLabel(std::uint32_t model) {
    return Native::Invoke<const char*>(0xB215AAC32D25D019, model);
}
// A text label's text in the game's language.
inline const char* LabelText(const char* label) { return Native::Invoke<const char*>(0x7B5280EBA9840C72, label); }
// Moves the live vehicle's centre of mass to this offset.
inline void SetCentreOfMassOffset(std::int32_t vehicle, float x, float y, float z) {
    Native::Invoke<void>(0xD8FA3908D7B86904, vehicle, x, y, z);
}

}  // namespace Natives
