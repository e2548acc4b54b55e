#pragma once
// The simulated game live in a desktop window (SDL2), for a person to play by hand:
// `varnwright-sim --window`. Every frame is painted as the pictures paint it (renderer.h), the
// world and the overlay included, and the frames run paced to real time; the window's keys, mouse
// buttons and focus are the game's, a plugged-in game controller holds the game's controls, and a
// line under the picture names the menu key and the controller combination. Nothing of the
// plug-in or of the painter knows of this folder.
//
// Contents
//   1. Options
//   2. What a run in the window did
//   3. Playing a session in the window
//
// Timing: one frame lasts the game's frame of real time (16 ms, about 60 a second). A frame's
// picture is painted and shown only when there is time for it before the next frame is due: when
// painting falls behind, shown frames are skipped and the game clock keeps its pace. A stall longer
// than a quarter of a second is not caught up (the game then runs that much late).
//
// Input: an event is applied at the start of the next frame, as a scripted action is (a key's
// state, its keyboard message, a control held). A key pressed and let go between two frames is
// still seen down for one frame. While the on-screen keyboard is open it takes the keys: typed
// text goes into it, Return confirms, Escape cancels, and those keys do not reach the game.
// Everything the person did is recorded as an input script, so a run by hand can be played again
// with --input.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "sim/screen/renderer.h"

namespace Sim {
class Session;
}

namespace Sim::Window {

// The window's title.
inline constexpr const char* kTitle = "Varnwright \xE2\x80\x94 simulated game";
// The height of the help line under the picture, in pixels.
inline constexpr int kHelpLineHeight = 24;

// ---- 1. Options -----------------------------------------------------------------------------------

struct WindowOptions {
    // The picture's height when the window opens; its width follows the screen's aspect. The
    // window can be resized: the picture is then painted at the largest size that fits.
    int pictureHeight = 720;
    // Ends the run after this many frames; 0 runs until the window is closed.
    std::uint64_t frames = 0;
    // The plug-in's menu settings file, read for the help line (again when it changes); a missing
    // file means the plug-in's defaults.
    std::filesystem::path menuSettings;
    // How pictures are painted (the size is the window's).
    RenderOptions render;
    // Called with a frame's number once its picture is on the screen (the X server has it).
    std::function<void(std::uint64_t frame)> onShown;
};

// ---- 2. What a run in the window did ----------------------------------------------------------------

struct WindowRun {
    // False when no window could be opened (then `error` says why) or the session failed.
    bool ran = false;
    std::string error;
    // True when the person closed the window; false when the frames ran out or the session failed.
    bool closed = false;
    std::uint64_t framesShown = 0, framesSkipped = 0;
    // Painting one frame's picture, and putting it with the help line on the screen, in
    // milliseconds.
    double paintMsMean = 0.0, paintMsLongest = 0.0, showMsMean = 0.0;
    // The person's input, as an input script ("at 95 down VK_OEM_4" ...), one statement a line.
    std::string input;
};

// ---- 3. Playing a session in the window -------------------------------------------------------------

// Where the picture lies in a window of this size, for a screen of this size: centred, as large
// as fits above the help line.
struct Area {
    int x = 0, y = 0, width = 0, height = 0;
};
Area PictureArea(int windowWidth, int windowHeight, int screenWidth, int screenHeight);

// Opens the window, runs the session's frames in it until the window is closed (or the frames
// run out, or the session fails), and closes it. Needs a display (X11 or Wayland).
WindowRun PlayInWindow(Session& session, const WindowOptions& options);

}  // namespace Sim::Window
