#pragma once
// The shapes of the fleet's models as the game knows them: bounding boxes and the bones the
// wheels hang on, in the model's own coordinates (x right, y forward, z up, metres), and the
// game's conversions between a vehicle's own coordinates and the world's.
//
// Contents
//   1. Model geometry: boxes and bones per fleet model
//   2. Placement maths: offset to world and back
//   3. Natives (lines drawn in the world are recorded by World::RecordWorldLine)

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/world/handling_records.h"
#include "sim/world/world.h"

namespace Sim {

// ---- 1. Model geometry ------------------------------------------------------------------------

struct Bone {
    std::string name;
    Vec3 offset;  // from the vehicle's origin, in its own coordinates
};

struct ModelGeometry {
    // The box's corners. The game's boxes are not symmetric front to back.
    Vec3 boundsMin, boundsMax;
    // In bone-index order; the index the game answers is kFirstBoneIndex plus the position here.
    std::vector<Bone> bones;
};

// The game counts the skeleton's root and body bones first.
inline constexpr std::int32_t kFirstBoneIndex = 2;
// The bone index the game answers for a name the skeleton lacks.
inline constexpr std::int32_t kNoBone = -1;

// The geometry of a fleet model by its hash; null for a hash the fleet does not have.
const ModelGeometry* GeometryOfModel(std::uint32_t modelHash);
// The bone of a model by name, or nothing.
std::optional<Vec3> BoneOffset(const ModelGeometry& geometry, std::int32_t boneIndex);
std::int32_t BoneIndex(const ModelGeometry& geometry, const std::string& name);

// ---- 2. Placement maths -----------------------------------------------------------------------

// A point given in a vehicle's own coordinates, in world coordinates (the vehicle turned by
// its heading about the vertical axis, then moved to its position).
Vec3 OffsetToWorld(const World::Placement& placement, const Vec3& offset);
// The inverse: a world point in the vehicle's own coordinates.
Vec3 WorldToOffset(const World::Placement& placement, const Vec3& world);

// ---- 3. Natives ---------------------------------------------------------------------------------


class Session;
// The natives of model geometry, bones, offsets and world lines.
void RegisterGeometryNatives(Session& session);

}  // namespace Sim
