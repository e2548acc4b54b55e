/*
 * Paints one recorded frame into a 32-bit pixel buffer with cairo, and writes such buffers out as
 * PNG files. RenderFrameInto lays the layers over each other in a fixed order: backdrop, world
 * view, the recorded draw calls, host textures, notification feed, then the keyboard, so a later
 * layer covers an earlier one. The painters share a single cairo context, and each draw call runs
 * between a save and a restore, so a colour, font, clip or turn set by one does not reach the
 * next. Positions arrive mostly as fractions of the screen and are multiplied by the picture's
 * size. Whatever measures or shows text depends on the font last set with UseFont.
 */
#include "sim/screen/renderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "sim/screen/fonts.h"
#include "sim/screen/world_view.h"

namespace Sim {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A colour in cairo's own terms: channels run from 0 to 1 and are not multiplied by alpha. The
// default is opaque white.
struct Colour {
    double r = 1, g = 1, b = 1, a = 1;
};

// The natives pass colours on unclamped; the screen can only show 0..255.
Colour ToColour(const Rgba& c) {
    // Values outside the range stick at its ends: 300 becomes 1.0 and -5 becomes 0.0, while 51
    // becomes 0.2.
    auto unit = [](int v) { return std::clamp(v, 0, 255) / 255.0; };
    return {unit(c.r), unit(c.g), unit(c.b), unit(c.a)};
}

// A texture's own colour under the draw call's tint, as the game multiplies them.
Colour Tinted(const Colour& tint, double r, double g, double b, double a = 1.0) {
    // Alpha multiplies like the other channels, so a half transparent tint over a factor of 0.86
    // gives 0.43. A white opaque tint leaves the texture's colour as it is.
    return {tint.r * r, tint.g * g, tint.b * b, tint.a * a};
}

void SetColour(cairo_t* cr, const Colour& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void AddStop(cairo_pattern_t* p, double at, const Colour& c) {
    cairo_pattern_add_color_stop_rgba(p, at, c.r, c.g, c.b, c.a);
}

// ---- Texts ----------------------------------------------------------------------------------------

// Sets the face and size that the text-width native measures with; the transformation must be
// the identity while text is shown, or the advances would differ from the measured ones.
void UseFont(cairo_t* cr, int font, double pixels) {
    cairo_set_font_face(cr, Fonts::Face(font));
    cairo_set_font_size(cr, pixels);
    cairo_set_font_options(cr, Fonts::Options());
}

// Measures with the face and size last set on the context, so UseFont has to come first. The
// advance, unlike the width of the inked area, counts trailing spaces, which the line breaking and
// the keyboard cursor rely on.
double Advance(cairo_t* cr, const std::string& glyphs) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, glyphs.c_str(), &e);
    return e.x_advance;
}

// Keeps empty lines, since they still take up height on screen: "a\n\nb" gives "a", "" and "b",
// and an empty text gives one empty line.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return lines;
        }
        start = end + 1;
    }
}

// Breaks a line at spaces so that each piece fits `width` pixels; a word wider than that
// stands on a line of its own.
std::vector<std::string> Wrap(cairo_t* cr, const std::string& line, double width) {
    // A width of zero or less means no wrapping at all. A line that already fits comes back
    // untouched, with its spaces as they were.
    if (width <= 0.0 || Advance(cr, line) <= width) {
        return {line};
    }
    std::vector<std::string> out;
    std::string current;
    std::size_t start = 0;
    // The bound is inclusive so that a trailing space still yields its last, empty word. For "ab
    // cd" the words end at 2 and 5, start then becomes 6, past the size of 5, and the loop stops.
    while (start <= line.size()) {
        std::size_t end = line.find(' ', start);
        if (end == std::string::npos) {
            end = line.size();
        }
        const std::string word = line.substr(start, end - start);
        const std::string candidate = current.empty() ? word : current + " " + word;
        // If "one two" fits and "one two three" does not, "one two" is stored and "three" opens
        // the next line. The check for an empty current line keeps an overlong first word from
        // leaving a blank line above it.
        if (!current.empty() && Advance(cr, candidate) > width) {
            out.push_back(current);
            current = word;
        } else {
            current = candidate;
        }
        start = end + 1;
    }
    // The last line is still being gathered when the loop ends, so it has to be stored here.
    out.push_back(current);
    return out;
}

void PaintText(cairo_t* cr, const TextDraw& t, int width, int height) {
    // Texts a screen could not show (no size, a size past all reason, nowhere) are left out.
    const double pixels = Fonts::PixelSize(t.scale, height);
    // Written as a negated range so that a NaN size is refused too, because every comparison with
    // NaN is false. At a height of 720 the size must stay below 2880 pixels.
    if (!(pixels > 0.0 && pixels < 4.0 * height) || t.text.empty() || !std::isfinite(t.x) || !std::isfinite(t.y)) {
        return;
    }
    // Must precede the font extents and the wrapping below, which both measure with the font set
    // on the context.
    UseFont(cr, t.font, pixels);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    const double x = t.x * width;
    const double wrapStart = t.wrapStart * width, wrapEnd = t.wrapEnd * width;
    // Left-aligned text can only use the space from its own x to the right wrap edge; the other
    // alignments get the whole span between the edges. With a width of 1280, x at 0.1 and the
    // right edge at 0.3, the room is 384 - 128 = 256 pixels.
    const double room = t.align == TextAlign::Left ? wrapEnd - x : wrapEnd - wrapStart;

    std::vector<std::string> lines;
    // The text goes through Fonts::Glyphs before it is split and measured, so the strings that are
    // measured are exactly those shown.
    for (const std::string& line : SplitLines(Fonts::Glyphs(t.font, t.text))) {
        for (std::string& piece : Wrap(cr, line, room)) {
            lines.push_back(std::move(piece));
        }
    }
    SetColour(cr, ToColour(t.color));
    // The text's y marks the top of its first line, while cairo places text by its baseline, hence
    // the added ascent.
    double baseline = t.y * height + fe.ascent;
    for (const std::string& line : lines) {
        const double advance = Advance(cr, line);
        double left = x;
        // Right-aligned text ends at the right wrap edge and ignores x. Centred text takes x as
        // its middle: at x 640 an advance of 100 starts at 590.
        if (t.align == TextAlign::Right) {
            left = wrapEnd - advance;
        } else if (t.align == TextAlign::Centre) {
            left = x - advance / 2.0;
        }
        cairo_move_to(cr, left, baseline);
        cairo_show_text(cr, line.c_str());
        baseline += fe.height;
    }
}

// ---- Sprites --------------------------------------------------------------------------------------
// Our own stand-ins for the game's menu textures, painted into the sprite's box centred on the
// origin (w by h pixels), under the draw call's tint.

using TexturePainter = void (*)(cairo_t*, double w, double h, const Colour& tint);

void PaintHeader(cairo_t* cr, double w, double h, const Colour& tint) {
    cairo_pattern_t* p = cairo_pattern_create_linear(-w / 2, -h / 2, w / 2, h / 2);
    AddStop(p, 0.0, Tinted(tint, 0.10, 0.32, 0.62));
    AddStop(p, 0.55, Tinted(tint, 0.16, 0.46, 0.78));
    AddStop(p, 1.0, Tinted(tint, 0.07, 0.22, 0.45));
    cairo_rectangle(cr, -w / 2, -h / 2, w, h);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    // The context holds its own reference to the pattern from cairo_set_source on, so this only
    // gives up the local one.
    cairo_pattern_destroy(p);
    // A few faint diagonal bands, so that the header reads as a picture and its turn shows.
    cairo_save(cr);
    cairo_rectangle(cr, -w / 2, -h / 2, w, h);
    // The bands below start left of the box and run past its right side; the clip cuts them to the
    // box until the restore at the end.
    cairo_clip(cr);
    SetColour(cr, Tinted(tint, 1, 1, 1, 0.07));
    // Each band is a quarter of the height wide and leans right by one full height. Starting one
    // height left of the box puts the first band's top at the left edge, so that corner is not
    // left bare. For a box of 400 by 100 the bands start at -300, -240 and so on up to 180.
    for (double x = -w / 2 - h; x < w / 2; x += h * 0.6) {
        cairo_move_to(cr, x, h / 2);
        cairo_line_to(cr, x + h * 0.25, h / 2);
        cairo_line_to(cr, x + h * 0.25 + h, -h / 2);
        cairo_line_to(cr, x + h, -h / 2);
        cairo_close_path(cr);
    }
    // The loop only gathers the bands as closed shapes in one path; this paints them together.
    cairo_fill(cr);
    // A light edge along the top, which a half turn moves to the bottom.
    SetColour(cr, Tinted(tint, 1, 1, 1, 0.35));
    // At least one pixel high, so the edge survives on a small header: a height of 20 would give
    // only 0.6, a height of 100 gives 3.
    cairo_rectangle(cr, -w / 2, -h / 2, w, std::max(1.0, h * 0.03));
    cairo_fill(cr);
    cairo_restore(cr);
}

// The options background: the tint, a little more see-through towards the bottom.
void PaintBackground(cairo_t* cr, double w, double h, const Colour& tint) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, -h / 2, 0, h / 2);
    AddStop(p, 0.0, Tinted(tint, 1, 1, 1, 0.86));
    AddStop(p, 1.0, Tinted(tint, 1, 1, 1, 0.72));
    cairo_rectangle(cr, -w / 2, -h / 2, w, h);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// The highlight bar: the tint, fading slightly to the right.
void PaintNav(cairo_t* cr, double w, double h, const Colour& tint) {
    cairo_pattern_t* p = cairo_pattern_create_linear(-w / 2, 0, w / 2, 0);
    AddStop(p, 0.0, Tinted(tint, 1, 1, 1, 1.0));
    AddStop(p, 1.0, Tinted(tint, 1, 1, 1, 0.82));
    cairo_rectangle(cr, -w / 2, -h / 2, w, h);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// Draws a square outline half as long as the shorter side of the sprite's box, so it stays square
// in an oblong one. The tick's points and both line widths scale with that side but have a lower
// limit: in a box of 50 by 40 the side is 20, the outline 1.8 and the tick 2.8 pixels wide.
void PaintBox(cairo_t* cr, double w, double h, const Colour& tint, bool ticked, bool dark) {
    const double s = std::min(w, h) * 0.5;
    // The dark variants multiply the tint by 0.08, so a white tint comes out nearly black.
    const double shade = dark ? 0.08 : 1.0;
    SetColour(cr, Tinted(tint, shade, shade, shade));
    cairo_set_line_width(cr, std::max(1.5, s * 0.09));
    cairo_rectangle(cr, -s / 2, -s / 2, s, s);
    cairo_stroke(cr);
    if (ticked) {
        cairo_set_line_width(cr, std::max(2.0, s * 0.14));
        cairo_move_to(cr, -s * 0.30, s * 0.02);
        cairo_line_to(cr, -s * 0.08, s * 0.25);
        cairo_line_to(cr, s * 0.32, -s * 0.28);
        cairo_stroke(cr);
    }
}
// These four fix the two flags of PaintBox, because a TexturePainter has no parameters for them.
void PaintTick(cairo_t* cr, double w, double h, const Colour& t) { PaintBox(cr, w, h, t, true, false); }
void PaintBlank(cairo_t* cr, double w, double h, const Colour& t) { PaintBox(cr, w, h, t, false, false); }
void PaintTickDark(cairo_t* cr, double w, double h, const Colour& t) { PaintBox(cr, w, h, t, true, true); }
void PaintBlankDark(cairo_t* cr, double w, double h, const Colour& t) { PaintBox(cr, w, h, t, false, true); }

// An arrow head pointing right (or left), filling most of its box.
void PaintArrow(cairo_t* cr, double w, double h, const Colour& tint, bool right) {
    // The tip lies at dx and the base at -dx, so changing the sign mirrors the arrow. In a box 50
    // pixels wide the tip is 11 pixels from the centre.
    const double dx = w * 0.22 * (right ? 1 : -1), dy = h * 0.3;
    SetColour(cr, tint);
    cairo_move_to(cr, dx, 0);
    cairo_line_to(cr, -dx, -dy);
    cairo_line_to(cr, -dx, dy);
    cairo_close_path(cr);
    cairo_fill(cr);
}
void PaintArrowRight(cairo_t* cr, double w, double h, const Colour& t) { PaintArrow(cr, w, h, t, true); }
void PaintArrowLeft(cairo_t* cr, double w, double h, const Colour& t) { PaintArrow(cr, w, h, t, false); }

// Ties a texture, named by dictionary and name together, to the function that paints it.
struct KnownTexture {
    const char* dict;
    const char* name;
    TexturePainter paint;
};

// PaintSprite looks sprites up here by exact match, and a pair without a row gets PaintUnknown.
// Drawing another texture takes a painter of the TexturePainter form and a row here.
constexpr KnownTexture kTextures[] = {
    {"commonmenu", "interaction_bgd", PaintHeader},  {"commonmenu", "gradient_bgd", PaintBackground},
    {"commonmenu", "gradient_nav", PaintNav},        {"commonmenu", "shop_box_tick", PaintTick},
    {"commonmenu", "shop_box_blank", PaintBlank},    {"commonmenu", "shop_box_tickb", PaintTickDark},
    {"commonmenu", "shop_box_blankb", PaintBlankDark}, {"commonmenu", "arrowright", PaintArrowRight},
    {"commonmenu", "arrowleft", PaintArrowLeft},
};

// Magenta and black squares with a frame: nobody mistakes it for a texture of the menu.
void PaintUnknown(cairo_t* cr, double w, double h, const Colour& tint) {
    (void)tint;
    // The tint plays no part, so a sprite of an unlisted texture shows even when its draw call has
    // alpha 0.
    cairo_save(cr);
    cairo_rectangle(cr, -w / 2, -h / 2, w, h);
    cairo_clip(cr);
    // Four squares along the shorter side, but none smaller than 4 pixels: a box of 64 by 32 gets
    // squares of 8, in 8 columns and 4 rows. The clip cuts those that reach over the edge.
    const double cell = std::max(4.0, std::min(w, h) / 4.0);
    for (int row = 0; row * cell < h; ++row) {
        for (int col = 0; col * cell < w; ++col) {
            const bool magenta = (row + col) % 2 == 0;
            cairo_set_source_rgb(cr, magenta ? 1.0 : 0.0, 0.0, magenta ? 1.0 : 0.0);
            cairo_rectangle(cr, -w / 2 + col * cell, -h / 2 + row * cell, cell, cell);
            cairo_fill(cr);
        }
    }
    cairo_restore(cr);
    cairo_set_source_rgb(cr, 1.0, 1.0, 0.0);
    cairo_set_line_width(cr, 2.0);
    // A stroke lies half on each side of its path, so moving the path in by one pixel keeps the 2
    // pixel frame inside the box.
    cairo_rectangle(cr, -w / 2 + 1, -h / 2 + 1, w - 2, h - 2);
    cairo_stroke(cr);
}

void PaintSprite(cairo_t* cr, const SpriteDraw& s, int width, int height) {
    if (!s.dictLoaded) {
        return;  // the game shows nothing until the dictionary is in
    }
    // Stays in force when the table has no matching row.
    TexturePainter paint = PaintUnknown;
    for (const KnownTexture& t : kTextures) {
        if (s.dict == t.dict && s.name == t.name) {
            paint = t.paint;
        }
    }
    // A negative size is painted at its absolute value and not mirrored.
    const double w = std::abs(s.width) * width, h = std::abs(s.height) * height;
    // Sizes that are zero or NaN fail the negated test, and infinite values the others. The
    // painters divide the box into steps and gradients and need a real extent.
    if (!(w > 0.0 && h > 0.0) || !std::isfinite(w) || !std::isfinite(h) || !std::isfinite(s.x) ||
        !std::isfinite(s.y) || !std::isfinite(s.heading)) {
        return;
    }
    cairo_save(cr);
    // The order matters: moving first and turning second spins the sprite about its own centre.
    // The other way round, the heading would swing its position about the picture's top left
    // corner.
    cairo_translate(cr, s.x * width, s.y * height);
    // The heading is in degrees and cairo takes radians. With y pointing down, a positive heading
    // turns clockwise.
    cairo_rotate(cr, s.heading * kPi / 180.0);
    paint(cr, w, h, ToColour(s.color));
    cairo_restore(cr);
}

void PaintRect(cairo_t* cr, const RectDraw& r, int width, int height) {
    const double w = r.width * width, h = r.height * height;
    SetColour(cr, ToColour(r.color));
    // The rectangle's x and y are its centre. At a width of 1280, x 0.5 and width 0.2 give a left
    // edge of 640 - 128 = 512.
    cairo_rectangle(cr, r.x * width - w / 2, r.y * height - h / 2, w, h);
    cairo_fill(cr);
}

// A host texture has no pixels here: a grey box where it goes, with its id.
void PaintHostTexture(cairo_t* cr, const TextureDraw& t, int width, int height) {
    // Here the position is the top left corner, unlike rectangles and sprites, which are placed by
    // their centre.
    const double x = t.posX * width, y = t.posY * height;
    // The height has a factor of its own on top of the picture's height. Sizes of 0.1 by 0.1 with
    // a factor of 16/9 make a box of 128 by 128 pixels in a picture of 1280 by 720.
    const double w = t.sizeX * width, h = t.sizeY * t.screenHeightScale * height;
    if (!(w > 0.0 && h > 0.0) || !std::isfinite(w) || !std::isfinite(h)) {
        return;
    }
    // Only the grey fill follows the texture's alpha; the cross and the label are opaque, so a
    // fully transparent texture can still be seen.
    cairo_set_source_rgba(cr, 0.45, 0.45, 0.48, std::clamp(static_cast<double>(t.a), 0.0, 1.0));
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    cairo_set_line_width(cr, 1.5);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + w, y + h);
    cairo_move_to(cr, x + w, y);
    cairo_line_to(cr, x, y + h);
    cairo_stroke(cr);
    UseFont(cr, 0, Fonts::PixelSize(0.35f, height));
    const std::string label = "texture " + std::to_string(t.id);
    cairo_move_to(cr, x + 6, y + Fonts::PixelSize(0.35f, height) + 4);
    cairo_show_text(cr, label.c_str());
}

// ---- The button legend ----------------------------------------------------------------------------

std::string ArgText(const MovieArg& a) {
    // An argument is either a string or a number here. If it held anything else, std::get would
    // throw std::bad_variant_access.
    if (const auto* s = std::get_if<std::string>(&a)) {
        return *s;
    }
    return std::to_string(std::get<int>(a));
}

// "t_Enter" is the key Enter; other tokens show as they are.
std::string KeyCap(const std::string& token) {
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    return token.rfind("t_", 0) == 0 ? token.substr(2) : token;
}

// Replays the movie's recorded method calls in order to find the legend's final state, then paints
// that once. A later SET_DATA_SLOT for the same slot replaces the earlier one, and the methods not
// named here are passed over.
void PaintLegend(cairo_t* cr, const MovieDraw& m, int width, int height) {
    std::map<int, std::pair<std::string, std::string>> slots;  // slot -> key, label
    bool draw = false;
    for (const MovieMethod& method : m.methods) {
        if (method.name == "CLEAR_ALL") {
            slots.clear();
            // Clearing also withdraws the request to draw, so the legend shows only if a draw call
            // follows the last clear.
            draw = false;
        } else if (method.name == "SET_DATA_SLOT" && method.args.size() >= 3) {
            // The first argument must be an integer slot, or the call is skipped. The next two are
            // key and label, and further arguments are ignored.
            if (const int* slot = std::get_if<int>(&method.args[0])) {
                slots[*slot] = {KeyCap(ArgText(method.args[1])), ArgText(method.args[2])};
            }
        } else if (method.name == "DRAW_INSTRUCTIONAL_BUTTONS") {
            draw = true;
        }
    }
    if (!draw || slots.empty()) {
        return;
    }
    const double pixels = Fonts::PixelSize(0.36f, height);
    UseFont(cr, 0, pixels);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    const double pad = pixels * 0.45, gap = pixels * 1.1, capH = pixels * 1.45;
    // Slot 0 stands rightmost, as the game lays the legend out.
    struct Item {
        // Both strings are already converted for the font. All items are measured before anything
        // is painted, because the strip behind them needs the total width.
        std::string key, label;
        double keyW, labelW;
    };
    std::vector<Item> items;
    // Counts the gap at the right end; each item then adds the gap to its left.
    double total = gap;
    // The map yields its slots in ascending order, and the painting below goes from right to left,
    // which puts the lowest slot rightmost.
    for (const auto& [slot, entry] : slots) {
        Item item{Fonts::Glyphs(0, entry.first), Fonts::Glyphs(0, entry.second), 0, 0};
        // A key cap is never narrower than it is high, so a single letter gets a square one.
        item.keyW = std::max(capH, Advance(cr, item.key) + 2 * pad);
        item.labelW = Advance(cr, item.label);
        total += item.keyW + pad + item.labelW + gap;
        items.push_back(std::move(item));
    }
    const double stripH = capH + 2 * pad;
    const double right = width - height * 0.02, bottom = height - height * 0.02;
    cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
    cairo_rectangle(cr, right - total, bottom - stripH, total, stripH);
    cairo_fill(cr);
    double x = right - gap;
    // Centres the text's full height in the strip. With an ascent of 20 and a descent of 6 the
    // baseline lies 7 below the middle, and the text reaches 13 to either side.
    const double textBaseline = bottom - stripH / 2 + (fe.ascent - fe.descent) / 2;
    for (const Item& item : items) {
        // x moves left over the label, the padding, the cap and a gap, the same parts that were
        // added to the total. After the last item it stands at the strip's left edge, so a change
        // to one sum has to be made in the other as well.
        x -= item.labelW;
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_move_to(cr, x, textBaseline);
        cairo_show_text(cr, item.label.c_str());
        x -= pad + item.keyW;
        cairo_set_source_rgb(cr, 0.92, 0.92, 0.92);
        cairo_rectangle(cr, x, bottom - stripH + pad, item.keyW, capH);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.05, 0.05, 0.05);
        cairo_move_to(cr, x + (item.keyW - Advance(cr, item.key)) / 2, textBaseline);
        cairo_show_text(cr, item.key.c_str());
        x -= gap;
    }
}

void PaintMovie(cairo_t* cr, const MovieDraw& m, int width, int height) {
    if (!m.loaded) {
        return;
    }
    if (m.movie == "instructional_buttons") {
        PaintLegend(cr, m, width, height);
        return;
    }
    // A movie we have no stand-in for: its name where it would show, so that it is noticed.
    UseFont(cr, 0, Fonts::PixelSize(0.4f, height));
    cairo_set_source_rgb(cr, 1, 0, 1);
    cairo_move_to(cr, width * 0.4, height * 0.5);
    cairo_show_text(cr, ("movie " + Fonts::Glyphs(0, m.movie)).c_str());
}

// ---- Feed and keyboard ----------------------------------------------------------------------------

// The game's inline colour codes (~b~, ~w~ ...) and line breaks (~n~) in a feed text.
struct Run {
    // A stretch of text in one colour, or a line break, whose text is empty.
    std::string text;
    Colour colour;
    bool lineBreak = false;
};

// Splits the text wherever a colour code or a break stands. A colour holds until the next code,
// across line breaks too: "~b~Hi~w~ all~n~x" gives "Hi" in blue, " all" in white, a break, and "x"
// in white.
std::vector<Run> StyledRuns(std::string_view text) {
    const Colour white{1, 1, 1, 1};
    std::vector<Run> runs;
    Colour colour = white;
    std::string current;
    auto flush = [&] {
        if (!current.empty()) {
            runs.push_back({current, colour});
            current.clear();
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            flush();
            runs.push_back({{}, colour, true});
            continue;
        }
        if (c == '~') {
            const std::size_t end = text.find('~', i + 1);
            // A code has at most three characters between its tildes. A tilde with no partner that
            // near is shown as ordinary text.
            if (end != std::string_view::npos && end - i <= 4) {
                const std::string_view code = text.substr(i + 1, end - i - 1);
                // Text gathered so far must be stored before the colour changes, or it would take
                // on the new one.
                flush();
                if (code == "n") {
                    runs.push_back({{}, colour, true});
                } else if (code == "b") {
                    colour = {0.36, 0.62, 0.93, 1};
                } else if (code == "r") {
                    colour = {0.88, 0.30, 0.30, 1};
                } else if (code == "g") {
                    colour = {0.45, 0.80, 0.40, 1};
                } else if (code == "y") {
                    colour = {0.95, 0.82, 0.35, 1};
                } else if (code == "o") {
                    colour = {0.95, 0.60, 0.25, 1};
                } else if (code == "p") {
                    colour = {0.65, 0.45, 0.85, 1};
                } else if (code == "c") {
                    colour = {0.60, 0.60, 0.60, 1};
                } else {
                    colour = white;  // ~w~, ~s~ and codes we do not draw
                }
                // Goes to the closing tilde, which the loop's own increment then steps over.
                i = end;
                continue;
            }
        }
        current += c;
    }
    flush();
    return runs;
}

// Lays styled text out in `width` pixels, breaking at spaces; returns the lines' runs.
std::vector<std::vector<Run>> LayOut(cairo_t* cr, const std::vector<Run>& runs, double width) {
    // There is a line from the start, so lines.back() is valid throughout and an empty text still
    // takes the height of one line.
    std::vector<std::vector<Run>> lines(1);
    double used = 0.0;
    for (const Run& run : runs) {
        if (run.lineBreak) {
            lines.emplace_back();
            used = 0.0;
            continue;
        }
        const std::string glyphs = Fonts::Glyphs(0, run.text);
        std::size_t start = 0;
        while (start < glyphs.size()) {
            std::size_t end = glyphs.find(' ', start);
            end = end == std::string::npos ? glyphs.size() : end + 1;  // keep the space with its word
            const std::string word = glyphs.substr(start, end - start);
            const double w = Advance(cr, word);
            // The width used carries over from run to run, so a change of colour does not hide a
            // full line. A word too wide for any line stays where a line begins instead of leaving
            // an empty one above.
            if (used > 0.0 && used + w > width) {
                lines.emplace_back();
                used = 0.0;
            }
            // Words of equal colour join the previous run, so a line has few pieces to show. Alpha
            // is not compared, as StyledRuns gives every colour an alpha of 1.
            if (!lines.back().empty() && lines.back().back().colour.r == run.colour.r &&
                lines.back().back().colour.g == run.colour.g && lines.back().back().colour.b == run.colour.b) {
                lines.back().back().text += word;
            } else {
                lines.back().push_back({word, run.colour});
            }
            used += w;
            start = end;
        }
    }
    return lines;
}

void PaintFeed(cairo_t* cr, const FrameRecord& frame, int width, int height) {
    if (frame.notifications.empty()) {
        return;
    }
    const double pixels = Fonts::PixelSize(0.36f, height);
    // LayOut measures with this font, so it must be set before the loop.
    UseFont(cr, 0, pixels);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    const double boxW = width * 0.16, pad = pixels * 0.5, left = height * 0.025;
    double bottom = height * 0.96;
    // Newest at the bottom; older ones are pushed up.
    for (auto it = frame.notifications.rbegin(); it != frame.notifications.rend(); ++it) {
        const auto lines = LayOut(cr, StyledRuns(it->text), boxW - 2 * pad);
        // Two lines of 18 pixels with a padding of 6 make a box 48 pixels high.
        const double boxH = lines.size() * fe.height + 2 * pad;
        const double top = bottom - boxH;
        cairo_set_source_rgba(cr, 0.05, 0.05, 0.07, 0.82);
        cairo_rectangle(cr, left, top, boxW, boxH);
        cairo_fill(cr);
        double baseline = top + pad + fe.ascent;
        for (const auto& line : lines) {
            // Set once for each line: cairo_show_text moves the current point on by the text's
            // advance, so the next run continues where the last one ended.
            cairo_move_to(cr, left + pad, baseline);
            for (const Run& run : line) {
                SetColour(cr, run.colour);
                cairo_show_text(cr, run.text.c_str());
            }
            baseline += fe.height;
        }
        // The next older box ends a little above this one's top, since the boxes are stacked
        // upwards.
        bottom = top - pixels * 0.4;
    }
}

void PaintKeyboard(cairo_t* cr, const KeyboardPrompt& k, const RenderOptions& options, int width, int height) {
    // Without a lookup function in the options the title label itself is shown.
    const std::string title = options.labelText ? options.labelText(k.title) : k.title;
    const double pixels = Fonts::PixelSize(0.45f, height);
    const double w = width * 0.34, h = pixels * 5.2;
    const double x = (width - w) / 2, y = height * 0.40;
    cairo_set_source_rgba(cr, 0.04, 0.04, 0.06, 0.9);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    UseFont(cr, 2, pixels);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, x + pixels * 0.6, y + pixels * 1.5);
    cairo_show_text(cr, Fonts::Glyphs(2, title).c_str());
    // The field with the text as it stands: as the keyboard opened, or as typed in the window.
    const double fx = x + pixels * 0.6, fy = y + pixels * 2.2, fw = w - pixels * 1.2, fh = pixels * 1.6;
    cairo_set_source_rgb(cr, 0.92, 0.92, 0.92);
    cairo_rectangle(cr, fx, fy, fw, fh);
    cairo_fill(cr);
    UseFont(cr, 0, pixels);
    // A typed text counts even when it is empty, so clearing the field does not bring the default
    // text back.
    const std::string text = Fonts::Glyphs(0, options.keyboardText.value_or(k.defaultText));
    cairo_save(cr);
    cairo_rectangle(cr, fx, fy, fw, fh);
    // Cuts a text longer than the field, and the cursor behind it, at the field's edge.
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0.05, 0.05, 0.05);
    cairo_move_to(cr, fx + pixels * 0.3, fy + fh * 0.72);
    cairo_show_text(cr, text.c_str());
    const double cursor = fx + pixels * 0.3 + Advance(cr, text) + 2;
    cairo_rectangle(cr, cursor, fy + fh * 0.18, 2, fh * 0.64);
    cairo_fill(cr);
    cairo_restore(cr);
    UseFont(cr, 0, pixels * 0.7);
    cairo_set_source_rgb(cr, 0.7, 0.7, 0.7);
    cairo_move_to(cr, fx, y + h - pixels * 0.5);
    cairo_show_text(cr, ("at most " + std::to_string(k.maxLength) + " characters").c_str());
}

// A plain backdrop: sky over a grey ground, so that see-through parts of the menu show as such.
void PaintBackdrop(cairo_t* cr, int width, int height) {
    // The gradient ends at 62 percent of the height, where the ground begins. The two rectangles
    // share that horizon, so the share has to change in all of these lines together.
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, height * 0.62);
    cairo_pattern_add_color_stop_rgb(sky, 0.0, 0.38, 0.55, 0.72);
    cairo_pattern_add_color_stop_rgb(sky, 1.0, 0.72, 0.80, 0.86);
    cairo_rectangle(cr, 0, 0, width, height * 0.62);
    cairo_set_source(cr, sky);
    cairo_fill(cr);
    cairo_pattern_destroy(sky);
    cairo_pattern_t* ground = cairo_pattern_create_linear(0, height * 0.62, 0, height);
    cairo_pattern_add_color_stop_rgb(ground, 0.0, 0.46, 0.47, 0.45);
    cairo_pattern_add_color_stop_rgb(ground, 1.0, 0.30, 0.31, 0.30);
    cairo_rectangle(cr, 0, height * 0.62, width, height * 0.38);
    cairo_set_source(cr, ground);
    cairo_fill(cr);
    cairo_pattern_destroy(ground);
}

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

}  // namespace

// Positions outside the picture read as transparent black. A pixel 0xFF336699 comes back as red
// 51, green 102, blue 153 and alpha 255. Cairo stores the colours multiplied by alpha, and they
// are returned as stored.
Rgba Picture::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return {0, 0, 0, 0};
    }
    // The cast comes first so that the product is computed in std::size_t and not in int.
    const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF),
            static_cast<int>(p >> 24)};
}

void RenderFrameInto(const FrameRecord& frame, const RenderOptions& options, Picture& picture) {
    // A record from a screen the sim cannot have still gives a picture, never a crash.
    const int screenWidth = std::clamp(frame.screenWidth, 16, 7680);
    const int screenHeight = std::clamp(frame.screenHeight, 16, 4320);
    // A size of zero or less in the options means the screen's own size. A positive one is used
    // but kept in range, so 5 becomes 16.
    const int width = options.width > 0 ? std::clamp(options.width, 16, 7680) : screenWidth;
    const int height = options.height > 0 ? std::clamp(options.height, 16, 4320) : screenHeight;
    // Painted in place: rows of exactly `width` pixels are a valid stride for cairo's ARGB32, and
    // the cleared pixels are those of a new surface.
    picture.width = width;
    picture.height = height;
    // Must happen before the surface is created, which keeps a bare pointer to these pixels.
    // Resizing the vector while the surface lives would leave cairo drawing into freed memory.
    picture.pixels.assign(static_cast<std::size_t>(width) * height, 0u);
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(picture.pixels.data()), CAIRO_FORMAT_ARGB32, width, height, width * 4));
    // Declared after the surface, so it is destroyed before it.
    std::unique_ptr<cairo_t, ContextDeleter> context(cairo_create(surface.get()));
    cairo_t* cr = context.get();
    PaintBackdrop(cr, width, height);
    // The world view projects onto the screen's pixels; at another size it is scaled, while
    // everything else is laid out in fractions of the picture.
    cairo_save(cr);
    if (width != screenWidth || height != screenHeight) {
        // A screen of 1920 by 1080 drawn at 960 by 540 is scaled by 0.5 both ways. The clamping
        // above keeps both divisors at 16 or more.
        cairo_scale(cr, static_cast<double>(width) / screenWidth, static_cast<double>(height) / screenHeight);
    }
    PaintGround(cr, frame);
    PaintVehicle(cr, frame);
    PaintWorldLines(cr, frame);
    cairo_restore(cr);
    for (const DrawCall& call : frame.draws) {
        // Undoes whatever a painter leaves behind, such as colour, font or line width, before the
        // next call is painted.
        cairo_save(cr);
        if (const auto* r = std::get_if<RectDraw>(&call)) {
            PaintRect(cr, *r, width, height);
        } else if (const auto* s = std::get_if<SpriteDraw>(&call)) {
            PaintSprite(cr, *s, width, height);
        } else if (const auto* t = std::get_if<TextDraw>(&call)) {
            PaintText(cr, *t, width, height);
        } else if (const auto* m = std::get_if<MovieDraw>(&call)) {
            PaintMovie(cr, *m, width, height);
        }
        cairo_restore(cr);
    }
    // The host draws its textures over the game's own drawing, after every native of the frame.
    for (const DrawCall& call : frame.draws) {
        // The loop above has no branch for host textures and passes over them, so each is painted
        // once, here.
        if (const auto* x = std::get_if<TextureDraw>(&call)) {
            cairo_save(cr);
            PaintHostTexture(cr, *x, width, height);
            cairo_restore(cr);
        }
    }
    cairo_save(cr);
    PaintFeed(cr, frame, width, height);
    cairo_restore(cr);
    if (frame.keyboard) {
        cairo_save(cr);
        PaintKeyboard(cr, *frame.keyboard, options, width, height);
        cairo_restore(cr);
    }
    // Completes any pending drawing, so that the caller can read the pixels directly.
    cairo_surface_flush(surface.get());
}

// Makes a new picture each time. RenderFrameInto can be given the same picture again and then
// reuses its pixel storage.
Picture RenderFrame(const FrameRecord& frame, const RenderOptions& options) {
    Picture picture;
    RenderFrameInto(frame, options, picture);
    return picture;
}

// Works on a copy because cairo wants a writable buffer and the picture is const. Rows are copied
// one at a time, since cairo decides the stride and the picture's rows are packed.
void WritePng(const Picture& picture, const std::filesystem::path& file) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, picture.width);
    std::vector<unsigned char> data(static_cast<std::size_t>(stride) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        std::memcpy(data.data() + static_cast<std::size_t>(y) * stride,
                    &picture.pixels[static_cast<std::size_t>(y) * picture.width],
                    static_cast<std::size_t>(picture.width) * 4);
    }
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(cairo_image_surface_create_for_data(
        data.data(), CAIRO_FORMAT_ARGB32, picture.width, picture.height, stride));
    // Cairo reports a failed creation through the surface's status and not through a null pointer,
    // so this one check covers the surface as well as the writing.
    const cairo_status_t status = cairo_surface_write_to_png(surface.get(), file.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error("cannot write the picture " + file.string() + ": " +
                                 cairo_status_to_string(status));
    }
}

// The number is not padded: frame 42 gives "frame-42.png", and sorted by name frame 10 comes
// before frame 9.
std::string PictureFileName(std::uint64_t frame) { return "frame-" + std::to_string(frame) + ".png"; }

}  // namespace Sim
