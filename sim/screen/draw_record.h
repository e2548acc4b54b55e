#pragma once
// What the simulated game saw the plug-in do in one frame, in a typed form that tests assert on
// and the renderer paints from. This header is a contract with the tests: fields are added, never
// renamed or re-meant.
//
// Contents
//   1. Drawing: colours, texts, rectangles, sprites, host textures, the button movie, alignment
//   2. Other effects: sounds, notifications, the on-screen keyboard, script globals
//   3. FrameRecord: one frame, with finders for the common questions
//
// Coordinates are fractions of the screen (0..1, origin top left), as the drawing natives take
// them: rectangles and sprites by their centre, texts by the point given to the draw call.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Sim {

// ---- 1. Drawing ---------------------------------------------------------------------------------

// A colour as the natives take it: four integers, normally 0..255, passed on unclamped.
struct Rgba {
    int r = 255, g = 255, b = 255, a = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Text alignment codes of the alignment native.
enum class TextAlign : int { Centre = 0, Left = 1, Right = 2 };

// A displayed text: the state the text natives set before it, then where it was drawn.
struct TextDraw {
    std::string text;  // the components added, concatenated
    int font = 0;
    float scale = 1.0f;  // the second value given to the scale native
    Rgba color;
    TextAlign align = TextAlign::Left;
    float wrapStart = 0.0f, wrapEnd = 1.0f;  // wrap range; a right-aligned text ends at wrapEnd
    float x = 0.0f, y = 0.0f;
};

struct RectDraw {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    Rgba color;
};

// A sprite by texture dictionary and name. One drawn while its dictionary was not loaded shows
// nothing in the game; it is still recorded, with dictLoaded false.
struct SpriteDraw {
    std::string dict, name;
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    float heading = 0.0f;  // degrees, clockwise on screen
    Rgba color;
    bool dictLoaded = false;
};

// A host texture by id (the script hook's drawTexture), with its arguments as given.
struct TextureDraw {
    int id, index, level, time;
    float sizeX, sizeY, centerX, centerY, posX, posY, rotation, screenHeightScale, r, g, b, a;
};

// One argument of a movie method: an integer or a text.
using MovieArg = std::variant<int, std::string>;

struct MovieMethod {
    std::string name;
    std::vector<MovieArg> args;
};

// A movie drawn full screen, with the method calls it received this frame before the draw.
// A movie that was not loaded yet ignores its calls and shows nothing (loaded false).
struct MovieDraw {
    std::string movie;
    int handle = 0;
    bool loaded = false;
    Rgba color;
    std::vector<MovieMethod> methods;
};

// The script drawing alignment: set (with its offsets) or reset. The simulated screen draws the
// same with either; it is recorded so that the bracket around the menu can be checked.
struct GfxAlign {
    bool reset = false;
    int horizontal = 0, vertical = 0;  // character codes: 'L' 76, 'T' 84 ...
    float offsetX = 0.0f, offsetY = 0.0f, sizeX = 0.0f, sizeY = 0.0f;
};

// The drawing of a frame, in call order.
using DrawCall = std::variant<RectDraw, SpriteDraw, TextDraw, TextureDraw, MovieDraw, GfxAlign>;

// ---- 2. Other effects -------------------------------------------------------------------------

struct Sound {
    int soundId = 0;
    std::string name, set;
};

struct Notification {
    int id = 0;
    std::string text;
    std::uint64_t postedFrame = 0;
};

// The on-screen keyboard as it was opened.
struct KeyboardPrompt {
    int type = 0;
    std::string title;        // the title's text label, as given
    std::string defaultText;
    int maxLength = 0;
    std::uint64_t openedFrame = 0;
};

// A script global whose value at the end of the frame differs from its value at the start (or
// that was first reached this frame).
struct GlobalWrite {
    int index = 0;
    std::uint64_t value = 0;
};

// A line a script drew in the world for one frame, in world coordinates (metres).
struct WorldLineDraw {
    float x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
    Rgba color;
};

// What the pictures' fixed camera looks at: the player's vehicle, where it stands at the end of
// the frame (heading in degrees, 0 = +y, counter-clockwise). `distance` scales how far behind
// and above it the camera stands, so that a plane fits the picture as a car does.
struct CameraTarget {
    float x = 0, y = 0, z = 0, heading = 0;
    float distance = 1;
    // How the vehicle moves, m/s in world axes: a picture of a frame smears the ground's marks
    // by it, as a camera's shutter would.
    float vx = 0, vy = 0;
};

// The player's vehicle as the pictures show it, in its own coordinates (x right, y forward, z
// up, metres): the model's box and where its wheels hang. No wheels for a model without them.
struct VehicleShape {
    float minX = 0, minY = 0, minZ = 0, maxX = 0, maxY = 0, maxZ = 0;
    struct Wheel {
        float x = 0, y = 0, z = 0;
    };
    std::vector<Wheel> wheels;
};

// ---- 3. One frame -------------------------------------------------------------------------------

struct FrameRecord {
    std::uint64_t frame = 0;
    std::uint64_t timeMs = 0;
    int screenWidth = 1920, screenHeight = 1080;  // pixels

    std::vector<DrawCall> draws;
    std::vector<Sound> sounds;
    std::vector<int> disabledControls;     // in call order
    std::vector<int> hiddenHudComponents;  // in call order
    bool helpTextHidden = false;
    std::vector<bool> featureSwitch;  // each call's value, in order
    std::vector<GlobalWrite> globalWrites;
    // At the end of the frame: the feed's visible notifications, oldest first, and the
    // on-screen keyboard if it is open.
    std::vector<Notification> notifications;
    std::optional<KeyboardPrompt> keyboard;
    // The frame's world lines, in call order, and the player's vehicle if they sit in one.
    std::vector<WorldLineDraw> worldLines;
    std::optional<CameraTarget> camera;
    std::optional<VehicleShape> vehicle;  // with the camera, when the world knows the model's shape
    // Wall time the scripts held the turn in this frame (their own work and the natives they
    // called), for benchmarks; tests never look at it.
    std::chrono::nanoseconds scriptTime{0};

    // The draw calls of one kind, in order.
    template <typename T>
    std::vector<const T*> All() const {
        std::vector<const T*> out;
        for (const DrawCall& d : draws) {
            if (const T* t = std::get_if<T>(&d)) {
                out.push_back(t);
            }
        }
        return out;
    }
    std::vector<const TextDraw*> Texts() const { return All<TextDraw>(); }
    std::vector<const RectDraw*> Rects() const { return All<RectDraw>(); }
    std::vector<const SpriteDraw*> Sprites() const { return All<SpriteDraw>(); }
    // The first text drawn with exactly this content, or null.
    const TextDraw* FindText(std::string_view text) const;
    // Every sprite with this texture name, in order.
    std::vector<const SpriteDraw*> SpritesNamed(std::string_view name) const;
    // A frame in which the menu was closed draws nothing.
    bool DrewAnything() const { return !draws.empty(); }
};

}  // namespace Sim
