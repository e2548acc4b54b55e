/*
 * Turns the game's font numbers into DejaVu faces and measures text with them, without hinting. A
 * measurement decodes the text into the glyphs to show, picks a scaled font for the pixel size and
 * takes the advance of the widest line. Faces and scaled fonts are cached in one process-wide
 * object, and its mutex must be held by whoever calls the helpers whose names end in Locked.
 */
#include "sim/screen/fonts.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace Sim::Fonts {

namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";

// Font size per unit of text scale, in screen heights: an option row's text (scale 0.45 x 0.75)
// comes out about 20 pixels high on a 1080-line screen, in a row of 38.
constexpr double kEmPerScale = 0.055;

// The first row also serves unknown font numbers, so its place matters. Rows may share a file, and
// then share one face.
constexpr FontEntry kTable[] = {
    {0, "DejaVuSans.ttf", "options, subtitles, details, footer"},
    {1, "DejaVuSerif-Bold.ttf", "titles"},
    {2, "DejaVuSans-Bold.ttf", "headings"},
    {3, "DejaVuSans.ttf", "symbols: \"2\" is an arrow"},
    {4, "DejaVuSans.ttf", "condensed texts"},
    {5, "DejaVuSansMono.ttf", "fixed-width texts"},
    {6, "DejaVuSansMono-Bold.ttf", "fixed-width headings"},
    {7, "DejaVuSerif.ttf", "serif texts"},
};
constexpr int kTableSize = static_cast<int>(sizeof kTable / sizeof kTable[0]);

struct Library {
    std::mutex mutex;
    FT_Library ft = nullptr;
    std::map<std::string, cairo_font_face_t*> faces;  // by file
    cairo_font_face_t* fallback = nullptr;
    cairo_font_options_t* options = nullptr;
    std::map<std::pair<int, double>, cairo_scaled_font_t*> scaled;

    // With metric and outline hinting off, advances are not rounded to whole pixels, so widths
    // grow evenly with the scale.
    Library() {
        FT_Init_FreeType(&ft);
        options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    }
    // Lives for the process: the faces are handed out as plain pointers.
};

Library& Lib() {
    static Library* library = new Library();
    return *library;
}

// Never fails: a number without a row, such as 9 or -1, gets the row of font 0.
const FontEntry& EntryOf(int font) {
    for (const FontEntry& e : kTable) {
        if (e.number == font) {
            return e;
        }
    }
    return kTable[0];
}

// The caller holds the mutex. The cache key is the file, so fonts 0, 3 and 4 get the same face.
cairo_font_face_t* FaceLocked(Library& lib, int font) {
    const std::string file = EntryOf(font).file;
    if (const auto it = lib.faces.find(file); it != lib.faces.end()) {
        return it->second;
    }
    cairo_font_face_t* face = nullptr;
    FT_Face ftFace = nullptr;
    if (lib.ft != nullptr && FT_New_Face(lib.ft, (std::string(kFontFolder) + file).c_str(), 0, &ftFace) == 0) {
        face = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
    } else {
        // Only made when a face is missing: the system's sans goes through fontconfig, whose
        // caches live for the process.
        if (lib.fallback == nullptr) {
            lib.fallback = cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        }
        face = lib.fallback;
    }
    // The fallback is stored under the file's name too, so a missing file is tried only once.
    lib.faces[file] = face;
    return face;
}

// The caller holds the mutex and keeps it while using the result: the cache owns the font, and a
// later miss may destroy it.
cairo_scaled_font_t* ScaledLocked(Library& lib, int font, double pixels) {
    // Unknown numbers become 0 here, so they share font 0's cached sizes.
    const int number = EntryOf(font).number;
    const auto key = std::make_pair(number, pixels);
    if (const auto it = lib.scaled.find(key); it != lib.scaled.end()) {
        return it->second;
    }
    cairo_matrix_t size, identity;
    cairo_matrix_init_scale(&size, pixels, pixels);
    cairo_matrix_init_identity(&identity);
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(FaceLocked(lib, number), &size, &identity, lib.options);
    // Sizes come from a handful of scales; a run that sweeps them still stays bounded.
    if (lib.scaled.size() > 4096) {
        // The new font is not in the map yet, so this clearing cannot destroy it.
        for (auto& [k, v] : lib.scaled) {
            cairo_scaled_font_destroy(v);
        }
        lib.scaled.clear();
    }
    lib.scaled[key] = scaled;
    return scaled;
}

// Appends the code point as UTF-8.
void PutUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // For example, 0x25B6 becomes the bytes E2 96 B6.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

const FontEntry* Table(int& count) {
    count = kTableSize;
    return kTable;
}

cairo_font_face_t* Face(int font) {
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    return FaceLocked(lib, font);
}

// Needs no lock, because the pointer is set in the constructor and not changed afterwards.
const cairo_font_options_t* Options() { return Lib().options; }

// Returns valid UTF-8 whatever the input: each byte that starts no valid sequence becomes U+FFFD.
std::string Glyphs(int font, std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned c = s[i];
        unsigned cp = 0;
        std::size_t len = 0;
        if (c < 0x80) {
            cp = c, len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F, len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F, len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07, len = 4;
        }
        // The length is checked first, so a sequence cut off at the end is not read past it. A
        // stray continuation byte has left len at 0 and fails here.
        bool ok = len != 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            ok = (s[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // The minimum rejects overlong forms: C1 81 decodes to 0x41, below 0x80. Zero is refused
        // as well, since it would end the C string that is measured later.
        const unsigned minimum = len == 2 ? 0x80 : len == 3 ? 0x800 : len == 4 ? 0x10000 : 0;
        ok = ok && cp >= minimum && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF) && cp != 0;
        if (!ok) {
            PutUtf8(out, 0xFFFD);
            // Skipping one byte, not len, keeps what follows: E2 41 gives U+FFFD and then "A".
            ++i;
            continue;
        }
        if (EntryOf(font).number == 3 && cp == '2') {
            cp = 0x25B6;  // the game's symbol font draws its "2" as this arrow
        }
        PutUtf8(out, cp);
        i += len;
    }
    return out;
}

// Scale 0.5 on 1080 lines gives 0.5 * 0.055 * 1080 = 29.7 pixels; a negative scale counts as 0.
double PixelSize(float scale, int screenHeight) { return std::max(0.0f, scale) * kEmPerScale * screenHeight; }

double TextWidthPixels(std::string_view text, int font, float scale, int screenHeight) {
    const double pixels = PixelSize(scale, screenHeight);
    if (pixels <= 0.0 || text.empty()) {
        return 0.0;
    }
    const std::string glyphs = Glyphs(font, text);
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    cairo_scaled_font_t* scaled = ScaledLocked(lib, font, pixels);
    double widest = 0.0;
    std::size_t start = 0;
    // Lines are measured one by one, as cairo does not break at a newline. After the last line
    // start is size + 1, which ends the loop.
    while (start <= glyphs.size()) {
        std::size_t end = glyphs.find('\n', start);
        if (end == std::string::npos) {
            end = glyphs.size();
        }
        const std::string line = glyphs.substr(start, end - start);
        cairo_text_extents_t extents;
        cairo_scaled_font_text_extents(scaled, line.c_str(), &extents);
        // The advance, unlike the inked width, counts trailing spaces.
        widest = std::max(widest, extents.x_advance);
        start = end + 1;
    }
    return widest;
}

// The result is a fraction of the screen: 192 pixels on a 1920-pixel screen give 0.1.
float TextWidth(std::string_view text, int font, float scale, int screenWidth, int screenHeight) {
    if (screenWidth <= 0) {
        return 0.0f;
    }
    return static_cast<float>(TextWidthPixels(text, font, scale, screenHeight) / screenWidth);
}

}  // namespace Sim::Fonts
