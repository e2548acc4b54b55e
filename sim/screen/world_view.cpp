#include "sim/screen/world_view.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Sim {

namespace {

struct V3 {
    float x, y, z;
};
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 Normal(V3 a) {
    const float n = std::sqrt(Dot(a, a));
    return {a.x / n, a.y / n, a.z / n};
}

// Nearer than this, a point is not drawn: the lines are clipped at the camera, not mirrored.
constexpr float kNearPlane = 0.1f;

// The smear of a moving vehicle's ground marks: this long a shutter, painted in this many steps.
constexpr float kShutterSeconds = 0.05f;
constexpr int kShutterSteps = 5;


// The camera's eye for a target, in world coordinates. Heading 0 faces +y; the heading turns
// counter-clockwise.
V3 EyeOf(const CameraTarget& target) {
    const float heading = target.heading * 3.14159265f / 180.0f;
    const float behind = kCameraBehind * target.distance;
    return {target.x + std::sin(heading) * behind, target.y - std::cos(heading) * behind,
            target.z + kCameraAbove * target.distance};
}

// A point in the vehicle's own coordinates, in the world's.
V3 ToWorld(const CameraTarget& at, V3 p) {
    const float heading = at.heading * 3.14159265f / 180.0f;
    const float c = std::cos(heading), s = std::sin(heading);
    return {at.x + p.x * c - p.y * s, at.y + p.x * s + p.y * c, at.z + p.z};
}

struct Colour {
    double r, g, b;
};

// A box in the vehicle's own coordinates, its faces that look at the camera filled, lit from
// above and a little from the right, so that the top, the sides and the ends read apart.
void PaintBox(cairo_t* cr, const FrameRecord& frame, V3 lo, V3 hi, Colour colour) {
    const CameraTarget& at = *frame.camera;
    const V3 eye = EyeOf(at);
    const V3 corners[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                           {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    struct Face {
        int corner[4];
        V3 normal;  // in the vehicle's own coordinates
    };
    static constexpr Face kFaces[6] = {
        {{0, 1, 2, 3}, {0, 0, -1}}, {{4, 5, 6, 7}, {0, 0, 1}}, {{0, 1, 5, 4}, {0, -1, 0}},
        {{3, 2, 6, 7}, {0, 1, 0}},  {{0, 3, 7, 4}, {-1, 0, 0}}, {{1, 2, 6, 5}, {1, 0, 0}},
    };
    const V3 light = Normal(V3{0.3f, -0.4f, 1.0f});
    for (const Face& face : kFaces) {
        V3 centre{0, 0, 0};
        for (const int i : face.corner) {
            centre = {centre.x + corners[i].x / 4, centre.y + corners[i].y / 4, centre.z + corners[i].z / 4};
        }
        const V3 origin = ToWorld(at, {0, 0, 0});
        const V3 tip = ToWorld(at, face.normal);
        const V3 normal = Sub(tip, origin);
        if (Dot(normal, Sub(eye, ToWorld(at, centre))) <= 0.0f) {
            continue;  // faces away from the camera
        }
        std::optional<ScreenPoint> points[4];
        bool visible = true;
        for (int k = 0; k < 4; ++k) {
            const V3 w = ToWorld(at, corners[face.corner[k]]);
            points[k] = ProjectToScreen(at, w.x, w.y, w.z, frame.screenWidth, frame.screenHeight);
            visible = visible && points[k].has_value();
        }
        if (!visible) {
            continue;
        }
        const double shade = 0.55 + 0.45 * std::max(0.0f, Dot(normal, light));
        cairo_set_source_rgb(cr, colour.r * shade, colour.g * shade, colour.b * shade);
        cairo_move_to(cr, points[0]->x, points[0]->y);
        for (int k = 1; k < 4; ++k) {
            cairo_line_to(cr, points[k]->x, points[k]->y);
        }
        cairo_close_path(cr);
        cairo_fill(cr);
    }
}

}  // namespace

std::optional<ScreenPoint> ProjectToScreen(const CameraTarget& target, float x, float y, float z, int width,
                                           int height) {
    const V3 look{target.x, target.y, target.z};
    const V3 eye = EyeOf(target);
    const V3 f = Normal(Sub(look, eye));
    const V3 r = Normal(Cross(f, V3{0.0f, 0.0f, 1.0f}));
    const V3 u = Cross(r, f);

    const V3 d = Sub(V3{x, y, z}, eye);
    const float depth = Dot(d, f);
    if (depth < kNearPlane) {
        return std::nullopt;
    }
    const float focal = static_cast<float>(height) * 0.5f / std::tan(kCameraFieldOfView * 3.14159265f / 360.0f);
    return ScreenPoint{static_cast<float>(width) * 0.5f + Dot(d, r) / depth * focal,
                       static_cast<float>(height) * 0.5f - Dot(d, u) / depth * focal};
}

void PaintGround(cairo_t* cr, const FrameRecord& frame) {
    if (!frame.camera) {
        return;
    }
    const CameraTarget& at = *frame.camera;
    cairo_save(cr);
    // The camera looks down more steeply than half its field of view: the flat ground fills the
    // picture to its top edge.
    cairo_pattern_t* ground = cairo_pattern_create_linear(0, 0, 0, frame.screenHeight);
    cairo_pattern_add_color_stop_rgb(ground, 0.0, 0.52, 0.54, 0.50);
    cairo_pattern_add_color_stop_rgb(ground, 1.0, 0.33, 0.35, 0.32);
    cairo_rectangle(cr, 0, 0, frame.screenWidth, frame.screenHeight);
    cairo_set_source(cr, ground);
    cairo_fill(cr);
    cairo_pattern_destroy(ground);

    // Marks every few metres of the world, fixed to it, so that the vehicle is seen to move over
    // them; every fifth mark wider. `dx`, `dy`: the world as seen from where the vehicle stood
    // that many seconds of its motion ago, when the marks stood that much further on.
    const float z = at.z + (frame.vehicle ? frame.vehicle->minZ : 0.0f);
    const float reach = kGroundMarksReach * at.distance;
    const float spacing = kGroundMarkSpacing * at.distance;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    auto marks = [&](float dx, float dy, double fade) {
        for (int axis = 0; axis < 2; ++axis) {
            const float centre = axis == 0 ? at.x : at.y, across = axis == 0 ? at.y : at.x;
            const long first = static_cast<long>(std::ceil((centre - reach) / spacing));
            const long last = static_cast<long>(std::floor((centre + reach) / spacing));
            for (long mark = first; mark <= last && last - first < 1000; ++mark) {
                const float along = static_cast<float>(mark) * spacing;
                bool drawing = false;
                // In short pieces: a long line's far end may lie behind the camera.
                for (float t = across - reach; t <= across + reach; t += spacing * 0.25f) {
                    const auto p = axis == 0
                                       ? ProjectToScreen(at, along + dx, t + dy, z, frame.screenWidth, frame.screenHeight)
                                       : ProjectToScreen(at, t + dx, along + dy, z, frame.screenWidth, frame.screenHeight);
                    if (!p) {
                        drawing = false;
                    } else if (drawing) {
                        cairo_line_to(cr, p->x, p->y);
                    } else {
                        cairo_move_to(cr, p->x, p->y);
                        drawing = true;
                    }
                }
                const bool major = mark % 5 == 0;
                cairo_set_source_rgba(cr, 0.92, 0.92, 0.86, (major ? 0.75 : 0.35) * fade);
                cairo_set_line_width(cr, major ? 4.0 : 1.5);
                cairo_stroke(cr);
            }
        }
    };
    // A moving vehicle smears them over the shutter's time, fainter the longer ago, as a camera
    // would, so that a still picture shows the motion.
    const int steps = std::hypot(at.vx, at.vy) > 0.5f ? kShutterSteps : 0;
    for (int ago = steps; ago >= 0; --ago) {
        const float shift = steps == 0 ? 0.0f : static_cast<float>(ago) / static_cast<float>(steps) * kShutterSeconds;
        marks(at.vx * shift, at.vy * shift, 1.0 - static_cast<double>(ago) / (steps + 1));
    }
    cairo_restore(cr);
}

void PaintVehicle(cairo_t* cr, const FrameRecord& frame) {
    if (!frame.camera || !frame.vehicle) {
        return;
    }
    const VehicleShape& v = *frame.vehicle;
    cairo_save(cr);
    // Wheels first, the far ones before the near ones: the body covers what it hides of them.
    std::vector<VehicleShape::Wheel> wheels = v.wheels;
    std::sort(wheels.begin(), wheels.end(), [](const auto& a, const auto& b) { return a.y > b.y; });
    for (const VehicleShape::Wheel& w : wheels) {
        const float radius = std::max(0.1f, w.z - v.minZ);
        const float halfWidth = std::min(0.14f, (v.maxX - v.minX) * 0.2f);
        // A wheel off the middle stands out of the body's side a little, as tyres do.
        float x = w.x;
        if (w.x > 0.01f) {
            x = v.maxX - halfWidth * 0.2f;
        } else if (w.x < -0.01f) {
            x = v.minX + halfWidth * 0.2f;
        }
        PaintBox(cr, frame, {x - halfWidth, w.y - radius, v.minZ}, {x + halfWidth, w.y + radius, w.z + radius},
                 {0.12, 0.12, 0.13});
    }
    // The body from a little above the ground to some two thirds up, then a narrower, shorter
    // cabin above it, set back from the front.
    const float height = v.maxZ - v.minZ, length = v.maxY - v.minY, width = v.maxX - v.minX;
    const float floor = v.minZ + (v.wheels.empty() ? 0.0f : height * 0.15f);
    const float shoulder = v.minZ + height * 0.62f;
    PaintBox(cr, frame, {v.minX, v.minY, floor}, {v.maxX, v.maxY, shoulder}, {0.30, 0.42, 0.62});
    PaintBox(cr, frame, {v.minX + width * 0.1f, v.minY + length * 0.22f, shoulder},
             {v.maxX - width * 0.1f, v.maxY - length * 0.35f, v.maxZ}, {0.18, 0.24, 0.32});
    cairo_restore(cr);
}

void PaintWorldLines(cairo_t* cr, const FrameRecord& frame) {
    if (!frame.camera || frame.worldLines.empty()) {
        return;
    }
    cairo_save(cr);
    cairo_set_line_width(cr, 2.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (const WorldLineDraw& line : frame.worldLines) {
        const auto from = ProjectToScreen(*frame.camera, line.x1, line.y1, line.z1, frame.screenWidth, frame.screenHeight);
        const auto to = ProjectToScreen(*frame.camera, line.x2, line.y2, line.z2, frame.screenWidth, frame.screenHeight);
        if (!from || !to) {
            continue;
        }
        cairo_set_source_rgba(cr, line.color.r / 255.0, line.color.g / 255.0, line.color.b / 255.0,
                              line.color.a / 255.0);
        cairo_move_to(cr, from->x, from->y);
        cairo_line_to(cr, to->x, to->y);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

}  // namespace Sim
