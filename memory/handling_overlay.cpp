#include "memory/handling_overlay.h"

#include <array>

#include "handling/handling_schema.h"
#include "memory/geometry_natives.h"
#include "memory/vehicle_natives.h"

namespace {

struct Rgb {
    std::int32_t r, g, b;
};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};

void Line(const Native::Vector3& from, const Native::Vector3& to, Rgb c) { DrawLine3D(from, to, c.r, c.g, c.b); }

}  // namespace

void DrawLine3D(const Native::Vector3& from, const Native::Vector3& to, std::int32_t r, std::int32_t g,
                std::int32_t b) {
    Natives::DrawWorldLine(from, to, r, g, b, 255);
}

void DrawHandlingOverlay(std::int32_t vehicle, const VARN::CHandlingData* record) {
    if (record == nullptr) {
        return;
    }
    auto W = [vehicle](float x, float y, float z) { return Natives::OffsetToWorld(vehicle, x, y, z); };

    Native::Vector3 min, max;
    Natives::ModelDimensions(Natives::EntityModel(vehicle), min, max);

    // The rear face where the model's box ends: a mirrored front face would cut off the tail of
    // a vehicle longer behind its origin than ahead of it.
    const std::array<Native::Vector3, 8> p = {
        W(min.x, max.y, min.z), W(min.x, max.y, max.z), W(max.x, max.y, min.z), W(max.x, max.y, max.z),
        W(min.x, min.y, min.z), W(min.x, min.y, max.z), W(max.x, min.y, min.z), W(max.x, min.y, max.z),
    };
    static constexpr std::array<std::array<int, 2>, 12> kEdges = {{
        {0, 2}, {1, 3}, {0, 1}, {2, 3}, {4, 6}, {5, 7}, {4, 5}, {6, 7}, {1, 5}, {3, 7}, {0, 4}, {2, 6},
    }};
    for (const auto& [a, b] : kEdges) {
        Line(p[a], p[b], kWhite);
    }

    const VARN::CVector3& c = HandlingSchema::CentreOfMassOf(*record);
    Line(W(c.x, max.y + 0.5f, c.z), W(c.x, min.y - 0.5f, c.z), kRed);
    Line(W(min.x - 0.5f, c.y, c.z), W(max.x + 0.5f, c.y, c.z), kRed);

    // A bone the model lacks has index -1, whose position the game answers with the vehicle's
    // origin: a roll-centre line to it would show a roll centre that is not there, so it is left
    // out. The box and the cross above do not depend on the bones.
    static constexpr std::array<const char*, 4> kWheels = {"wheel_lf", "wheel_rf", "wheel_lr", "wheel_rr"};
    std::array<std::int32_t, 4> bone{};
    std::array<Native::Vector3, 4> world{};
    for (std::size_t i = 0; i < kWheels.size(); ++i) {
        bone[i] = Natives::BoneIndexByName(vehicle, kWheels[i]);
        world[i] = Natives::BoneWorldPosition(vehicle, bone[i]);
    }
    std::array<Native::Vector3, 4> wheel{};
    for (std::size_t i = 0; i < world.size(); ++i) {
        wheel[i] = Natives::WorldToOffset(vehicle, world[i].x, world[i].y, world[i].z);
    }
    const auto& [lf, rf, lr, rr] = wheel;

    if (bone[0] != -1 && bone[1] != -1) {
        const float front = min.z + HandlingSchema::ShownValue(HandlingSchema::kRollCentreFront, record);
        Line(W(lf.x - 0.15f, lf.y, front), W(rf.x + 0.15f, rf.y, front), kGreen);
    }
    if (bone[2] != -1 && bone[3] != -1) {
        const float rear = min.z + HandlingSchema::ShownValue(HandlingSchema::kRollCentreRear, record);
        Line(W(lr.x - 0.15f, lr.y, rear), W(rr.x + 0.15f, rr.y, rear), kRed);
    }
}
