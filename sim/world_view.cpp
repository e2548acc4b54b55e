#include "sim/world_view.h"

#include <cairo.h>

#include <cmath>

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

}  // namespace

std::optional<ScreenPoint> ProjectToScreen(const CameraTarget& target, float x, float y, float z, int width,
                                           int height) {
    const float heading = target.heading * 3.14159265f / 180.0f;
    // Heading 0 faces +y; the heading turns counter-clockwise.
    const V3 forward{-std::sin(heading), std::cos(heading), 0.0f};
    const V3 look{target.x, target.y, target.z};
    const V3 eye{look.x - forward.x * kCameraBehind, look.y - forward.y * kCameraBehind, look.z + kCameraAbove};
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
