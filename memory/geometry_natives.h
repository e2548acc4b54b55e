#pragma once
// Typed wrappers of the game's script functions about a vehicle's shape and place in the world,
// and of the one that draws lines in the world.

#include <cstdint>

#include "script/host.h"

namespace Natives {

// The model's bounding box corners, in the vehicle's own coordinates.
inline void ModelDimensions(std::uint32_t model, Native::Vector3& min, Native::Vector3& max) {
    Native::VectorSlots minSlots, maxSlots;
    Native::Invoke<void>(0x03E8D3D5F549087A, model, &minSlots, &maxSlots);
    min = minSlots.Get();
    max = maxSlots.Get();
}
// A point given as an offset from the vehicle, in world coordinates.
inline Native::Vector3 OffsetToWorld(std::int32_t vehicle, float x, float y, float z) {
    return Native::Invoke<Native::Vector3>(0x1899F328B0E12848, vehicle, x, y, z);
}
// A world point as an offset from the vehicle.
inline Native::Vector3 WorldToOffset(std::int32_t vehicle, float x, float y, float z) {
    return Native::Invoke<Native::Vector3>(0x2274BC1C4885E333, vehicle, x, y, z);
}
// The index of the vehicle's bone with this name.
inline std::int32_t BoneIndexByName(std::int32_t vehicle, const char* bone) {
    return Native::Invoke<std::int32_t>(0xFB71170B7E76ACBA, vehicle, bone);
}
// The world position of one of the vehicle's bones.
inline Native::Vector3 BoneWorldPosition(std::int32_t vehicle, std::int32_t boneIndex) {
    return Native::Invoke<Native::Vector3>(0x44A8FCB8ED227738, vehicle, boneIndex);
}
// A line in the world for this frame.
inline void DrawWorldLine(const Native::Vector3& from, const Native::Vector3& to, std::int32_t r, std::int32_t g,
                          std::int32_t b, std::int32_t a) {
    Native::Invoke<void>(0x6B7256074AE34680, from.x, from.y, from.z, to.x, to.y, to.z, r, g, b, a);
}

}  // namespace Natives
