#pragma once
// The game's font numbers as the simulated game draws them: one table of installed faces, and
// the metrics both the text-width native and the renderer use, so that a text the plug-in
// measured as fitting is drawn fitting.

#include <string>
#include <string_view>

typedef struct _cairo_font_face cairo_font_face_t;
typedef struct _cairo_font_options cairo_font_options_t;

namespace Sim::Fonts {

// One font number and the face that stands for it.
struct FontEntry {
    int number;
    const char* file;  // under the system's font folder
    const char* role;  // what the game uses the number for
};

// The table: 0 and 4 sans, 1 (titles) serif bold, 2 sans bold, 3 the symbol font (its "2" is a
// right-pointing arrow), 5 and 6 mono, 7 serif. Unknown numbers draw as font 0.
const FontEntry* Table(int& count);

// The face of a font number; never null (a missing file falls back to the system's sans).
cairo_font_face_t* Face(int font);
// Hinting off, so that advances scale linearly and measuring matches drawing at any size.
const cairo_font_options_t* Options();

// The text as the face draws it: valid UTF-8 (bad bytes become U+FFFD), symbol glyphs mapped.
std::string Glyphs(int font, std::string_view text);

// The font size in pixels for a text scale, on a screen this many pixels high.
double PixelSize(float scale, int screenHeight);

// Width of the widest line of the text in pixels, and as a fraction of the screen's width.
double TextWidthPixels(std::string_view text, int font, float scale, int screenHeight);
float TextWidth(std::string_view text, int font, float scale, int screenWidth, int screenHeight);

}  // namespace Sim::Fonts
