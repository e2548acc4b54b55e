// The handling overlay, drawn through the simulated game's own geometry: its lines are compared
// with corners worked out here from the world's box, bones and the vehicle's placement.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "handling/handling_data.h"
#include "memory/handling_overlay.h"
#include "sim/world/model_geometry.h"
#include "sim/host/session.h"
#include "tests/support/handling_game.h"

namespace {

using Sim::Vec3;
using Line = Sim::World::WorldLine;

// Heading 90 turns the vehicle's forward (+y) to the world's -x: an offset (x, y, z) lies at
// (px - y, py + x, pz + z). Worked out by hand, so a fault in the world's maths shows too.
constexpr Sim::World::Placement kPlace{10.0f, 20.0f, 5.0f, 90.0f};
Vec3 World(float x, float y, float z) { return {kPlace.x - y, kPlace.y + x, kPlace.z + z}; }

struct Expected {
    Vec3 from, to;
    std::array<std::int32_t, 3> rgb;
};

::testing::AssertionResult Near(const Vec3& a, const Vec3& b) {
    constexpr float kTolerance = 1e-4f;
    if (std::abs(a.x - b.x) < kTolerance && std::abs(a.y - b.y) < kTolerance && std::abs(a.z - b.z) < kTolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

void ExpectLines(const std::vector<Line>& lines, const std::vector<Expected>& expected) {
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        EXPECT_TRUE(Near(lines[i].from, expected[i].from));
        EXPECT_TRUE(Near(lines[i].to, expected[i].to));
        EXPECT_EQ((std::array<std::int32_t, 4>{lines[i].r, lines[i].g, lines[i].b, lines[i].a}),
                  (std::array<std::int32_t, 4>{expected[i].rgb[0], expected[i].rgb[1], expected[i].rgb[2], 255}));
    }
}

constexpr std::array<std::int32_t, 3> kWhite{255, 255, 255}, kRed{255, 0, 0}, kGreen{0, 255, 0};

// The twelve box edges and the centre-of-mass cross, from the world's box.
std::vector<Expected> BoxAndCross(const Sim::ModelGeometry& g, const Vec3& c) {
    const Vec3 &mn = g.boundsMin, &mx = g.boundsMax;
    // The rear face lies where the model's box ends behind, at its minimum y.
    const Vec3 p1 = World(mn.x, mx.y, mn.z), p2 = World(mn.x, mx.y, mx.z), p3 = World(mx.x, mx.y, mn.z),
               p4 = World(mx.x, mx.y, mx.z), p5 = World(mn.x, mn.y, mn.z), p6 = World(mn.x, mn.y, mx.z),
               p7 = World(mx.x, mn.y, mn.z), p8 = World(mx.x, mn.y, mx.z);
    return {{p1, p3, kWhite}, {p2, p4, kWhite}, {p1, p2, kWhite}, {p3, p4, kWhite}, {p5, p7, kWhite},
            {p6, p8, kWhite}, {p5, p6, kWhite}, {p7, p8, kWhite}, {p2, p6, kWhite}, {p4, p8, kWhite},
            {p1, p5, kWhite}, {p3, p7, kWhite},
            {World(c.x, mx.y + 0.5f, c.z), World(c.x, mn.y - 0.5f, c.z), kRed},
            {World(mn.x - 0.5f, c.y, c.z), World(mx.x + 0.5f, c.y, c.z), kRed}};
}

struct OverlayGame {
    ::Test::HandlingGame game;
    std::int32_t vehicle;
    VARN::CHandlingData* record;
    const Sim::ModelGeometry* geometry;

    explicit OverlayGame(const std::string& model)
        : vehicle(game.Vehicle(model)),
          record(reinterpret_cast<VARN::CHandlingData*>(game.Record(vehicle))),
          geometry(Sim::GeometryOfModel(game.World().ModelHash(vehicle))) {
        game.World().SetPlacement(vehicle, kPlace);
    }
    std::vector<Line> Draw(const VARN::CHandlingData* with) {
        Sim::Session& session = *Sim::Session::Current();
        DrawHandlingOverlay(vehicle, with);
        return game.World().WorldLinesOf(session.Frame());
    }
};

TEST(Overlay, BoxCrossAndRollCentresSitOnTheVehicleWhereTheWorldPutsIt) {
    OverlayGame o("corsair");
    ASSERT_NE(o.geometry, nullptr);
    o.record->vecCentreOfMassOffset = {0.05f, -0.2f, 0.1f, o.record->vecCentreOfMassOffset.padding};
    o.record->fRollCentreHeightFront = 0.35f;
    o.record->fRollCentreHeightRear = 0.25f;

    std::vector<Expected> expected = BoxAndCross(*o.geometry, {0.05f, -0.2f, 0.1f});
    const auto bone = [&](const char* name) {
        return Sim::BoneOffset(*o.geometry, Sim::BoneIndex(*o.geometry, name)).value();
    };
    const Vec3 lf = bone("wheel_lf"), rf = bone("wheel_rf"), lr = bone("wheel_lr"), rr = bone("wheel_rr");
    const float floor = o.geometry->boundsMin.z;
    expected.push_back({World(lf.x - 0.15f, lf.y, floor + 0.35f), World(rf.x + 0.15f, rf.y, floor + 0.35f), kGreen});
    expected.push_back({World(lr.x - 0.15f, lr.y, floor + 0.25f), World(rr.x + 0.15f, rr.y, floor + 0.25f), kRed});
    ExpectLines(o.Draw(o.record), expected);
}

TEST(Overlay, ANullRecordDrawsNothing) {
    OverlayGame o("corsair");
    EXPECT_TRUE(o.Draw(nullptr).empty());
}

TEST(Overlay, AVehicleMissingWheelBonesGetsItsBoxAndCrossAndNoLineToItsOrigin) {
    struct Case {
        const char* model;
        bool front, rear;  // whether both wheels of the axle are there
    };
    // The bike has no right-hand wheel bones; the helicopter, longer behind its origin than
    // ahead, has none at all; the plane has only its nose wheel.
    for (const Case c : {Case{"kestrel", false, false}, Case{"hornet", false, false}, Case{"albatross", false, false},
                         Case{"corsair", true, true}}) {
        SCOPED_TRACE(c.model);
        OverlayGame o(c.model);
        ASSERT_NE(o.geometry, nullptr);
        const VARN::CVector3& com = o.record->vecCentreOfMassOffset;
        const std::vector<Line> lines = o.Draw(o.record);
        ASSERT_EQ(lines.size(), 14u + (c.front ? 1u : 0u) + (c.rear ? 1u : 0u));
        ExpectLines({lines.begin(), lines.begin() + 14}, BoxAndCross(*o.geometry, {com.x, com.y, com.z}));
        // No line ends at the vehicle's origin (or the roll line's 0.15 beside it).
        for (const Line& line : lines) {
            for (const Vec3& end : {line.from, line.to}) {
                const float x = end.y - kPlace.y, y = kPlace.x - end.x;
                EXPECT_FALSE(std::abs(y) < 1e-3f && std::abs(x) <= 0.16f) << end.x << ", " << end.y;
            }
        }
    }
}

TEST(Overlay, TheBoxHoldsTheHelicoptersTail) {
    OverlayGame o("hornet");
    ASSERT_NE(o.geometry, nullptr);
    ASSERT_LT(o.geometry->boundsMin.y, -o.geometry->boundsMax.y) << "longer behind than ahead";
    const std::vector<Line> lines = o.Draw(o.record);
    ASSERT_GE(lines.size(), 12u);
    // Heading 90: the vehicle's y runs along the world's -x, so its tail lies at the largest x.
    float rearmost = -1e9f;
    for (std::size_t i = 0; i < 12; ++i) {
        rearmost = std::max({rearmost, lines[i].from.x, lines[i].to.x});
    }
    EXPECT_NEAR(rearmost, kPlace.x - o.geometry->boundsMin.y, 1e-4f);
}

}  // namespace
