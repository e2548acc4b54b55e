// The overlay in the frame's picture: the simulated camera looks at the player's vehicle from
// behind and above, so the box, the centre-of-mass cross and the roll-centre lines sit on it, and
// an edited field moves its lines in the next picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "editor/field_tables.h"
#include "sim/screen/renderer.h"
#include "sim/screen/world_view.h"
#include "tests/editor/editor_game.h"

namespace {

using namespace EditorTest;

TEST(WorldView, TheCameraLooksAtTheVehicleFromBehindAndAbove) {
    const Sim::CameraTarget target{10.0f, 20.0f, 5.0f, 90.0f};  // facing -x
    const auto centre = Sim::ProjectToScreen(target, 10.0f, 20.0f, 5.0f, 1920, 1080);
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->x, 960.0f, 0.01f);
    EXPECT_NEAR(centre->y, 540.0f, 0.01f);
    const auto above = Sim::ProjectToScreen(target, 10.0f, 20.0f, 6.0f, 1920, 1080);
    EXPECT_LT(above->y, centre->y);
    // Facing -x, the vehicle's right is +y: it shows right of the centre.
    const auto right = Sim::ProjectToScreen(target, 10.0f, 21.0f, 5.0f, 1920, 1080);
    EXPECT_GT(right->x, centre->x);
    // The camera stands 7 m behind and 3.5 m above: a point 12 m behind at its height is behind it.
    EXPECT_FALSE(Sim::ProjectToScreen(target, 22.0f, 20.0f, 8.5f, 1920, 1080));
    // Twice the distance for a model twice the size: the same point shows nearer the centre, and
    // that point 12 m behind is now in front of the camera.
    Sim::CameraTarget far = target;
    far.distance = 2.0f;
    EXPECT_LT(Sim::ProjectToScreen(far, 10.0f, 21.0f, 5.0f, 1920, 1080)->x, right->x);
    EXPECT_TRUE(Sim::ProjectToScreen(far, 22.0f, 20.0f, 8.5f, 1920, 1080));
}

TEST(WorldView, ThePlayersVehicleIsPaintedWhereTheCameraSeesItAndTheLinesOverIt) {
    Sim::FrameRecord frame;
    frame.camera = Sim::CameraTarget{0.0f, 0.0f, 0.0f, 0.0f};
    const Sim::Picture empty = Sim::RenderFrame(frame);
    frame.vehicle = Sim::VehicleShape{-1.0f, -2.0f, -0.5f, 1.0f, 2.0f, 0.8f, {{-0.8f, 1.3f, -0.2f}, {0.8f, -1.3f, -0.2f}}};
    // A white line across the body's rear face, as the overlay's box edges run over the body.
    frame.worldLines.push_back({-1.0f, -2.0f, 0.0f, 1.0f, -2.0f, 0.0f, {255, 255, 255, 255}});
    const Sim::Picture painted = Sim::RenderFrame(frame);

    // The middle of the rear face, a little below the line: the body's blue, not the backdrop.
    const auto face = Sim::ProjectToScreen(*frame.camera, 0.0f, -2.0f, -0.1f, painted.width, painted.height);
    ASSERT_TRUE(face);
    const Sim::Rgba body = painted.At(static_cast<int>(face->x), static_cast<int>(face->y));
    const Sim::Rgba backdrop = empty.At(static_cast<int>(face->x), static_cast<int>(face->y));
    EXPECT_NE(body, backdrop);
    EXPECT_GT(body.b, body.r + 40) << "a blue body";
    const auto line = Sim::ProjectToScreen(*frame.camera, 0.0f, -2.0f, 0.0f, painted.width, painted.height);
    int brightest = 0;
    for (int dy = -2; dy <= 2; ++dy) {
        const Sim::Rgba ink = painted.At(static_cast<int>(line->x), static_cast<int>(line->y) + dy);
        brightest = std::max(brightest, ink.r + ink.g + ink.b);
    }
    EXPECT_GT(brightest, 720) << "the line is drawn over the body";

    // On foot there is no vehicle to paint, nor ground under it: the plain backdrop.
    frame.camera.reset();
    EXPECT_EQ(Sim::RenderFrame(frame).At(static_cast<int>(face->x), static_cast<int>(face->y)),
              Sim::RenderFrame(Sim::FrameRecord{}).At(static_cast<int>(face->x), static_cast<int>(face->y)));
}

TEST(WorldView, TheGroundsMarksStayWithTheWorldSoAMovingVehicleIsSeenToMove) {
    // A mark runs along the world's y axis through x = 0; seen 10 m ahead of a vehicle there.
    Sim::FrameRecord frame;
    frame.camera = Sim::CameraTarget{0.0f, 0.0f, 0.0f, 0.0f};
    const auto mark = Sim::ProjectToScreen(*frame.camera, 0.0f, 10.0f, 0.0f, 1920, 1080);
    ASSERT_TRUE(mark);
    auto brightness = [&](const Sim::Picture& p) {
        const Sim::Rgba c = p.At(static_cast<int>(mark->x), static_cast<int>(mark->y));
        return c.r + c.g + c.b;
    };
    const Sim::Picture there = Sim::RenderFrame(frame);
    // The vehicle moved 2.5 m to the side, between two marks: the same pixel shows bare ground.
    frame.camera->x = 2.5f;
    const Sim::Picture moved = Sim::RenderFrame(frame);
    EXPECT_GT(brightness(there), brightness(moved) + 100);
    // And 25 m on along the mark, the pixel is on it again.
    frame.camera->x = 0.0f;
    frame.camera->y = 25.0f;
    EXPECT_GT(brightness(Sim::RenderFrame(frame)), brightness(moved) + 100);

    // Driving across the marks, 2.5 m to the side at 30 m/s: the shutter's 1/20 s smears the
    // mark 1.5 m on to where the pixel looks, so it shows there.
    frame.camera->y = 0.0f;
    frame.camera->x = 2.5f;
    frame.camera->heading = 270.0f;  // facing +x
    const Sim::Picture still = Sim::RenderFrame(frame);
    const auto across = Sim::ProjectToScreen(*frame.camera, 1.5f, 0.0f, 0.0f, 1920, 1080);
    ASSERT_TRUE(across);
    frame.camera->vx = 30.0f;
    const Sim::Picture driving = Sim::RenderFrame(frame);
    const auto at = [&](const Sim::Picture& p) {
        const Sim::Rgba c = p.At(static_cast<int>(across->x), static_cast<int>(across->y));
        return c.r + c.g + c.b;
    };
    EXPECT_GT(at(driving), at(still) + 30);
}

// The mean height on the picture of the pure red pixels (the centre-of-mass cross and the rear
// roll-centre line).
float RedRow(const Sim::Picture& picture) {
    double sum = 0;
    int count = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const Sim::Rgba c = picture.At(x, y);
            if (c.r > 200 && c.g < 40 && c.b < 40) {
                sum += y;
                ++count;
            }
        }
    }
    return count == 0 ? -1.0f : static_cast<float>(sum / count);
}

int PixelsOf(const Sim::Picture& picture, Sim::Rgba colour) {
    int count = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = picture.width / 4; x < picture.width; ++x) {
            const Sim::Rgba c = picture.At(x, y);
            count += std::abs(c.r - colour.r) < 30 && std::abs(c.g - colour.g) < 30 && std::abs(c.b - colour.b) < 30;
        }
    }
    return count;
}

TEST(OverlayPicture, TheOverlaySitsOnTheVehicleAndMovesWithAnEditedCentreOfMass) {
    EditorGame g;
    g.OpenEditMenu();
    const Sim::FrameRecord& before = g.Frame();
    ASSERT_EQ(before.worldLines.size(), 16u);
    ASSERT_TRUE(before.camera);
    const Sim::Picture first = Sim::RenderFrame(before);
    EXPECT_GT(PixelsOf(first, {255, 255, 255, 255}), 500) << "the box";
    EXPECT_GT(PixelsOf(first, {0, 255, 0, 255}), 20) << "the front roll-centre line";
    const float row = RedRow(first);
    ASSERT_GT(row, 0.0f);

    int number = 1;
    for (const MainField& f : MainFields()) {
        if (f.name == "vecCentreOfMassOffset.z") {
            break;
        }
        ++number;
    }
    g.Highlight(number);
    g.Type("1.5");
    const Sim::Picture raised = Sim::RenderFrame(g.Frame());
    EXPECT_LT(RedRow(raised), row - 5.0f) << "the cross rose with the centre of mass";
    if (const char* out = std::getenv("VARN_PICTURES")) {
        Sim::WritePng(first, std::string(out) + "/overlay-before.png");
        Sim::WritePng(raised, std::string(out) + "/overlay-raised.png");
    }
}

TEST(OverlayPicture, NoLinesOutsideTheEditMenu) {
    EditorGame g;
    g.OpenEditMenu();
    EXPECT_FALSE(g.Frame().worldLines.empty());
    g.Tap(kCancel);
    ASSERT_EQ(g.Menu().currentMenu, "mainmenu");
    EXPECT_TRUE(g.Frame().worldLines.empty()) << "the main menu draws no overlay";
    g.Tap(kMenuKey);
    EXPECT_TRUE(g.Frame().worldLines.empty()) << "nor does the closed menu";
}

}  // namespace
