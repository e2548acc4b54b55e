#pragma once
// The world behind the menu in a frame's picture, as a fixed camera sees it: behind and above the
// player's vehicle, looking at it. The renderer calls this after the backdrop and before anything
// the plug-in drew, so that the menu stays on top.

#include <optional>

#include "sim/screen/draw_record.h"

typedef struct _cairo cairo_t;

namespace Sim {

// Where the camera stands relative to the vehicle it follows, in metres, for a target's
// distance of 1.
inline constexpr float kCameraBehind = 7.0f;
inline constexpr float kCameraAbove = 3.5f;
// Its vertical field of view, in degrees.
inline constexpr float kCameraFieldOfView = 40.0f;

struct ScreenPoint {
    float x = 0, y = 0;  // pixels from the top-left corner
};

// A world point on a picture `width` by `height` pixels, or nothing when it lies behind the
// camera (or too close to it to show).
std::optional<ScreenPoint> ProjectToScreen(const CameraTarget& target, float x, float y, float z, int width,
                                           int height);

// The ground's marks: lines of the world every few metres, as far as this around the vehicle
// (both for a target's distance of 1).
inline constexpr float kGroundMarkSpacing = 5.0f;
inline constexpr float kGroundMarksReach = 60.0f;

// Paints the ground the camera looks down at, with its marks fixed to the world, so that a
// moving vehicle is seen to move; nothing when the player is on foot.
void PaintGround(cairo_t* cr, const FrameRecord& frame);

// Paints the player's vehicle as the camera sees it: a plain body of the model's size, a cabin
// and its wheels, so the world's lines have something to sit on. Nothing when the player is on
// foot or the world does not know the model's shape.
void PaintVehicle(cairo_t* cr, const FrameRecord& frame);

// Paints the frame's world lines as the camera sees them, onto a picture the frame's screen size;
// nothing when the player is on foot.
void PaintWorldLines(cairo_t* cr, const FrameRecord& frame);

}  // namespace Sim
