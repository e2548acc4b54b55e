/*
 * Keeps a fixed table of model shapes and answers script calls about boxes, bones and positions
 * from it. A handler turns a model hash into a table entry, the entry and a bone index into a
 * local offset, and that offset with the vehicle's placement into a world position. The table is
 * constant once built, so the handlers share only the world and the session, which they hold by
 * reference and which must outlive them. The line handler uses no geometry and just passes a
 * stamped record to the world.
 */
#include "sim/world/model_geometry.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <map>

#include "sim/host/session.h"

namespace Sim {

namespace {

// The order here fixes the bone indices: with a first index of 2, wheel_lf is 2 and wheel_rr is 5,
// so reordering changes what scripts get. Front and rear are y coordinates, not distances, and
// both may be negative, as with the hauler.
std::vector<Bone> Wheels(float halfTrack, float front, float rear, float z) {
    return {{"wheel_lf", {-halfTrack, front, z}},
            {"wheel_rf", {halfTrack, front, z}},
            {"wheel_lr", {-halfTrack, rear, z}},
            {"wheel_rr", {halfTrack, rear, z}}};
}

// By model name. Vehicles without wheels have none of the wheel bones; the bike has one wheel
// at each end, on the left-hand bone names, as the game's two-wheelers do.
const std::map<std::string, ModelGeometry>& Shapes() {
    // Built on the first call and never changed, so pointers to its entries stay valid for later
    // callers.
    static const std::map<std::string, ModelGeometry> shapes = {
        {"corsair", {{-0.98f, -2.25f, -0.55f}, {0.98f, 2.35f, 0.85f}, Wheels(0.82f, 1.35f, -1.30f, -0.20f)}},
        {"kestrel",
         {{-0.40f, -1.05f, -0.60f}, {0.40f, 1.10f, 0.65f},
          {{"wheel_lf", {0.0f, 0.72f, -0.30f}}, {"wheel_lr", {0.0f, -0.70f, -0.30f}}}}},
        {"albatross", {{-7.8f, -6.1f, -1.9f}, {7.8f, 6.4f, 2.2f}, {{"wheel_lf", {0.0f, 3.2f, -1.7f}}}}},
        {"hornet", {{-1.6f, -6.9f, -1.4f}, {1.6f, 6.2f, 1.9f}, {}}},
        {"heron", {{-7.0f, -8.9f, -2.0f}, {7.0f, 8.6f, 2.6f}, {{"wheel_lf", {0.0f, 4.1f, -1.8f}}}}},
        {"marlin", {{-1.1f, -3.4f, -0.9f}, {1.1f, 3.6f, 1.1f}, {}}},
        {"nautilus", {{-1.5f, -4.6f, -1.2f}, {1.5f, 4.4f, 1.6f}, {}}},
        {"pelican", {{-6.2f, -5.0f, -1.5f}, {6.2f, 5.3f, 1.8f}, {}}},
        {"hauler", {{-1.3f, -4.8f, -0.7f}, {1.3f, 4.9f, 0.9f}, Wheels(1.05f, -2.6f, -3.8f, -0.35f)}},
        {"skylark", {{-1.0f, -2.4f, -0.5f}, {1.0f, 2.5f, 0.8f}, Wheels(0.85f, 1.4f, -1.35f, -0.15f)}},
        {"freight", {{-1.5f, -9.5f, -0.4f}, {1.5f, 9.8f, 3.9f}, {}}},
    };
    return shapes;
}

constexpr float kRadiansPerDegree = 3.14159265f / 180.0f;

}  // namespace

const ModelGeometry* GeometryOfModel(std::uint32_t modelHash) {
    for (const auto& [name, geometry] : Shapes()) {
        // Names are hashed during the search, so an unknown hash costs a pass over the whole
        // table.
        if (GameHash(name) == modelHash) {
            return &geometry;
        }
    }
    return nullptr;
}

std::int32_t BoneIndex(const ModelGeometry& geometry, const std::string& name) {
    for (std::size_t i = 0; i < geometry.bones.size(); ++i) {
        if (geometry.bones[i].name == name) {
            return kFirstBoneIndex + static_cast<std::int32_t>(i);
        }
    }
    return kNoBone;
}

std::optional<Vec3> BoneOffset(const ModelGeometry& geometry, std::int32_t boneIndex) {
    // Undoes the shift made by BoneIndex: the kestrel's wheel_lr at position 1 has index 3, and 3
    // - 2 gives 1 again. The subtraction is done in 64 bits because the lowest 32-bit index would
    // overflow. kNoBone becomes -3 and is refused below.
    const std::int64_t i = static_cast<std::int64_t>(boneIndex) - kFirstBoneIndex;
    if (i < 0 || i >= static_cast<std::int64_t>(geometry.bones.size())) {
        return std::nullopt;
    }
    return geometry.bones[static_cast<std::size_t>(i)].offset;
}

Vec3 OffsetToWorld(const World::Placement& p, const Vec3& o) {
    const float h = p.heading * kRadiansPerDegree;
    const float c = std::cos(h), s = std::sin(h);
    // Positive headings turn counterclockwise seen from above: at 90 degrees the offset (0, 1, 0)
    // lands one metre towards negative x. Height is only shifted, as pitch and roll play no part.
    return {p.x + o.x * c - o.y * s, p.y + o.x * s + o.y * c, p.z + o.z};
}

Vec3 WorldToOffset(const World::Placement& p, const Vec3& w) {
    const float h = p.heading * kRadiansPerDegree;
    const float c = std::cos(h), s = std::sin(h);
    const float dx = w.x - p.x, dy = w.y - p.y;
    // Subtracting the position first and then turning by the opposite angle reverses
    // OffsetToWorld: at 90 degrees a difference of (-1, 0) comes back as (0, 1).
    return {dx * c + dy * s, -dx * s + dy * c, w.z - p.z};
}

void RegisterGeometryNatives(Session& session) {
    NativeRegistry& natives = session.Natives();
    World& world = session.GameWorld();

    // The model's bounding box, written to two vectors of three slots.
    natives.Register(0x03E8D3D5F549087A, [](NativeCall& call) {
        Vec3 min, max;
        if (const ModelGeometry* g = GeometryOfModel(call.U32(0))) {
            min = g->boundsMin;
            max = g->boundsMax;
        }
        for (std::size_t arg : {std::size_t{1}, std::size_t{2}}) {
            // Either output may be null and is then skipped.
            if (auto* slots = call.Pointer<std::uint64_t>(arg)) {
                const Vec3& v = arg == 1 ? min : max;
                // Copies only the component's own bytes to the start of its eight-byte slot; the
                // slot's other bytes keep their content.
                std::memcpy(&slots[0], &v.x, sizeof v.x);
                std::memcpy(&slots[1], &v.y, sizeof v.y);
                std::memcpy(&slots[2], &v.z, sizeof v.z);
            }
        }
    });
    // An offset from the vehicle, in world coordinates.
    natives.Register(0x1899F328B0E12848, [&world](NativeCall& call) {
        const Vec3 w = OffsetToWorld(world.PlacementOf(call.I32(0)), {call.Float(1), call.Float(2), call.Float(3)});
        call.ReturnVector(w.x, w.y, w.z);
    });
    // A world position as an offset from the vehicle.
    natives.Register(0x2274BC1C4885E333, [&world](NativeCall& call) {
        const Vec3 o = WorldToOffset(world.PlacementOf(call.I32(0)), {call.Float(1), call.Float(2), call.Float(3)});
        call.ReturnVector(o.x, o.y, o.z);
    });
    // A bone's index by name, or -1.
    natives.Register(0xFB71170B7E76ACBA, [&world](NativeCall& call) {
        const ModelGeometry* g = GeometryOfModel(world.ModelHash(call.I32(0)));
        const char* name = call.Text(1);
        // The name must be tested before the call, since building a std::string from a null
        // pointer is undefined.
        call.ReturnInt(g != nullptr && name != nullptr ? BoneIndex(*g, name) : kNoBone);
    });
    // A bone's world position; the game answers the entity's own position for an index the
    // skeleton does not have.
    natives.Register(0x44A8FCB8ED227738, [&world](NativeCall& call) {
        const std::int32_t vehicle = call.I32(0);
        const ModelGeometry* g = GeometryOfModel(world.ModelHash(vehicle));
        // An unknown model and a refused index, including the -1 of a failed name lookup, both end
        // in the same default offset.
        const Vec3 offset = g != nullptr ? BoneOffset(*g, call.I32(1)).value_or(Vec3{}) : Vec3{};
        const Vec3 w = OffsetToWorld(world.PlacementOf(vehicle), offset);
        call.ReturnVector(w.x, w.y, w.z);
    });
    // A line in the world for this frame.
    natives.Register(0x6B7256074AE34680, [&world, &session](NativeCall& call) {
        World::WorldLine line;
        // Stamped when the script calls, so a line meant to persist has to be drawn again each
        // frame.
        line.frame = session.Frame();
        line.from = {call.Float(0), call.Float(1), call.Float(2)};
        line.to = {call.Float(3), call.Float(4), call.Float(5)};
        line.r = call.I32(6);
        line.g = call.I32(7);
        line.b = call.I32(8);
        line.a = call.I32(9);
        world.RecordWorldLine(line);
    });
}

}  // namespace Sim
