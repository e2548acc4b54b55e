#pragma once
// Pictures of frames: paints a frame's record (draw_record.h) the way the game would show it,
// with cairo and the faces of fonts.h, and writes it as a PNG. It reads only the record, so a
// picture shows exactly what the plug-in asked the game to draw.
//
// Contents
//   1. Picture: the pixels of one frame
//   2. Rendering and writing
//
// What is painted, bottom to top: a plain backdrop, the world's lines (world_view.h), the game's
// draw calls in call order (rectangles, sprites of our own making for the menu's textures, texts,
// the button legend), the host's textures (the script hook draws them over the game's picture;
// here a grey box with the texture's id), then the notification feed and the on-screen keyboard.
// A sprite whose dictionary was not loaded shows nothing, as in the game; a texture we do not
// know shows as a magenta and black chequer, so that a wrong name stands out.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/screen/draw_record.h"

namespace Sim {

// ---- 1. Picture -----------------------------------------------------------------------------------

struct Picture {
    int width = 0, height = 0;
    // Rows top to bottom, pixels left to right, each 0xAARRGGBB (opaque: the backdrop covers all).
    std::vector<std::uint32_t> pixels;

    Rgba At(int x, int y) const;
};

// ---- 2. Rendering and writing -------------------------------------------------------------------

struct RenderOptions {
    // The game's text for a text label (the on-screen keyboard's title); by default the label.
    std::function<std::string(const std::string&)> labelText;
    // The picture's size in pixels; 0 for the frame's screen size. Another size paints the same
    // frame scaled, texts set afresh at their scaled size (as a window smaller than the screen
    // shows it).
    int width = 0, height = 0;
    // The text in the on-screen keyboard's field while someone types into it (the window); by
    // default the text it opened with.
    std::optional<std::string> keyboardText;
};

// The frame at its screen size, or at the size the options ask for.
Picture RenderFrame(const FrameRecord& frame, const RenderOptions& options = {});
// The same, painted into `picture`, whose pixel memory is reused: what a window showing every
// frame calls, so that a frame costs no fresh memory for its pixels.
void RenderFrameInto(const FrameRecord& frame, const RenderOptions& options, Picture& picture);

// Writes the picture as a PNG; throws std::runtime_error naming the file when it cannot.
void WritePng(const Picture& picture, const std::filesystem::path& file);

// The file name of a frame's picture: "frame-N.png".
std::string PictureFileName(std::uint64_t frame);

}  // namespace Sim
