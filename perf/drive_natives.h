#pragma once
// Typed wrappers of the game's script functions that report a vehicle in motion, and of the
// game's own estimates of what its handling does.

#include <cstdint>

#include "script/host.h"

namespace Natives {

// The entity's speed, metres per second, in whatever direction it moves.
inline float EntitySpeed(std::int32_t entity) { return Native::Invoke<float>(0xD5037BA82E12416F, entity); }
// The entity's velocity; relative to the entity itself (y along its length) when `relative`.
inline Native::Vector3 EntitySpeedVector(std::int32_t entity, bool relative) {
    return Native::Invoke<Native::Vector3>(0x9A8D700A51CB7B0D, entity, relative);
}
// The entity's position in the world, metres; `alive` as the game asks it (true).
inline Native::Vector3 EntityPosition(std::int32_t entity, bool alive) {
    return Native::Invoke<Native::Vector3>(0x3FEF770D40960D5A, entity, alive);
}
// The game's timer, milliseconds.
inline std::int32_t GameTimer() { return Native::Invoke<std::int32_t>(0x9CD27B0045628463); }
// Whether the control is held on the pad (0, the player's).
inline bool ControlPressed(std::int32_t pad, std::int32_t control) {
    return Native::Invoke<bool>(0xF3A21BCD95725A4A, pad, control);
}
// Whether the vehicle stands on all its wheels.
inline bool OnAllWheels(std::int32_t vehicle) { return Native::Invoke<bool>(0xB104CD1BABF302E2, vehicle); }
// The game's estimates from the vehicle's handling record: top speed (metres per second),
// acceleration, braking and traction (the game's own scales).
inline float EstimatedTopSpeed(std::int32_t vehicle) { return Native::Invoke<float>(0x53AF99BAA671CA47, vehicle); }
inline float EstimatedAcceleration(std::int32_t vehicle) { return Native::Invoke<float>(0x5DD35C8D074E57AE, vehicle); }
inline float EstimatedBraking(std::int32_t vehicle) { return Native::Invoke<float>(0xAD7E85FC227197C4, vehicle); }
inline float EstimatedTraction(std::int32_t vehicle) { return Native::Invoke<float>(0xA132FB5370554DB0, vehicle); }

// The brake control, which reverses from a standstill.
inline constexpr std::int32_t kBrakeControl = 72;

}  // namespace Natives
