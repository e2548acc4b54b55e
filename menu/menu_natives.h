#pragma once
// The game's script functions that Tessel calls, one typed wrapper each, named for what it does.
//
// Contents
//   1. Screen: aspect ratio, resolution, safe zone, frame time
//   2. Text: the next text's style, displayed texts, width queries, labels
//   3. Shapes: rectangles, sprites, texture dictionaries, draw alignment
//   4. Hiding the HUD and the help text
//   5. Button movie
//   6. Controls and the game's text hash (cheats: script/cheats.h)
//   7. Sounds and the game feature switch

#include <cstdint>

#include "script/host.h"

namespace Tessel::Natives {

// ---- 1. Screen ------------------------------------------------------------------------------

// Width over height of the game's picture, or of the physical display when `physical`.
inline float AspectRatio(bool physical) { return Native::Invoke<float>(0xF1307EF624A80D87, physical); }
// Screen size in pixels.
inline void ScreenResolution(std::int32_t& width, std::int32_t& height) {
    Native::Invoke<void>(0x873C9F3104101DD3, &width, &height);
}
// Width over height in pixels; the square check boxes and arrows are sized with it.
inline float ScreenAspect() {
    std::int32_t width = 0;
    std::int32_t height = 0;
    ScreenResolution(width, height);
    return height != 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.7777778f;
}
// The player's safe-zone size setting.
inline float SafeZoneSize() { return Native::Invoke<float>(0xBAF107B6BB2C97F0); }
// Duration of the last frame, in seconds.
inline float FrameTime() { return Native::Invoke<float>(0x15C40837039FFAF7); }

// ---- 2. Text --------------------------------------------------------------------------------

// Wrap range of the next text; right-aligned texts end at `end`.
inline void SetNextTextWrap(float start, float end) { Native::Invoke<void>(0x63145D9C883A1A70, start, end); }
// Alignment of the next text: 0 centre, 1 left, 2 right.
inline void SetNextTextAlignment(std::int32_t alignment) { Native::Invoke<void>(0x4E096588B13FFECA, alignment); }
inline void SetNextTextFont(std::int32_t font) { Native::Invoke<void>(0x66E0276CC5F6B9DA, font); }
// The game uses the second value.
inline void SetNextTextScale(float unused, float scale) { Native::Invoke<void>(0x07C837F9A01C34C9, unused, scale); }
inline void SetNextTextColor(std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t a) {
    Native::Invoke<void>(0xBE6B23FFA53FB442, r, g, b, a);
}
// Begins a text to be displayed, made of the components added next.
inline void BeginDisplayedText() { Native::Invoke<void>(0x25FBB336DF1804CB, "STRING"); }
// Adds a plain text to the text command being built (displayed text, width query, feed entry).
inline void AddTextComponent(const char* text) { Native::Invoke<void>(0x6C188BE134E074AA, text); }
// Ends the displayed text and draws it at (x, y).
inline void EndDisplayedText(float x, float y) { Native::Invoke<void>(0xCD015E5BB0D96A57, x, y, 0); }
// Begins a width query, made of the components added next.
inline void BeginTextWidthQuery() { Native::Invoke<void>(0x54CE8AC98E120CAB, "STRING"); }
// Ends the width query: the text's width as a screen fraction.
inline float EndTextWidthQuery() { return Native::Invoke<float>(0x85F061DA64ED2F67, 1); }
// The game's text for a label, in the player's language.
inline const char* LocalisedLabel(const char* label) { return Native::Invoke<const char*>(0x7B5280EBA9840C72, label); }

// ---- 3. Shapes --------------------------------------------------------------------------------

inline void DrawRectangle(float x, float y, float width, float height, std::int32_t r, std::int32_t g, std::int32_t b,
                          std::int32_t a) {
    Native::Invoke<void>(0x3A618A217E5154F0, x, y, width, height, r, g, b, a, 0);
}
inline bool TextureDictionaryLoaded(const char* dictionary) {
    return Native::Invoke<bool>(0x0145F696AAAAD2E4, dictionary);
}
inline void RequestTextureDictionary(const char* dictionary) {
    Native::Invoke<void>(0xDFA2EF8E04127DD5, dictionary, 0);
}
inline void DrawSpriteNative(const char* dictionary, const char* name, float x, float y, float width, float height,
                             float heading, std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t a) {
    Native::Invoke<void>(0xE7FFAE5EBF23D890, dictionary, name, x, y, width, height, heading, r, g, b, a, 0, 0);
}
// Script drawing aligned to the screen's left and top edges, without offsets or scaling.
inline void AlignScriptDrawingTopLeft() {
    Native::Invoke<void>(0xB8A850F20A067EB6, 76, 84);
    Native::Invoke<void>(0xF5A2C681787E579D, 0.0f, 0.0f, 0.0f, 0.0f);
}
inline void ResetScriptDrawingAlignment() { Native::Invoke<void>(0xE3A3DB414A373DAB); }

// ---- 4. HUD ---------------------------------------------------------------------------------

inline void HideHelpTextThisFrame() { Native::Invoke<void>(0xD46923FC481CA285); }
inline void HideHudComponentThisFrame(std::int32_t component) { Native::Invoke<void>(0x6806C51AD12B83B8, component); }

// ---- 5. Button movie ------------------------------------------------------------------------

inline std::int32_t RequestMovie(const char* name) { return Native::Invoke<std::int32_t>(0x11FE353CF9733E6F, name); }
inline void BeginMovieMethod(std::int32_t movie, const char* method) {
    Native::Invoke<void>(0xF6E48914C7A8694E, movie, method);
}
inline void AddMovieMethodInt(std::int32_t value) { Native::Invoke<void>(0xC3D0841A0CC546A6, value); }
inline void BeginMovieMethodText() { Native::Invoke<void>(0x80338406F3475E55, "STRING"); }
inline void EndMovieMethodText() { Native::Invoke<void>(0x362E2D3FE93A9959); }
inline void EndMovieMethod() { Native::Invoke<void>(0xC6796A8FFA375E53); }
inline void DrawMovieFullscreen(std::int32_t movie) {
    Native::Invoke<void>(0x0DF606929C105BE1, movie, 255, 255, 255, 255, 0);
}
inline bool MovieLoaded(std::int32_t movie) { return Native::Invoke<bool>(0x85F01B8D5B90570E, movie); }
inline void ReleaseMovie(std::int32_t& movie) { Native::Invoke<void>(0x1D132D614DD86811, &movie); }
// The button token text of a game control, for the button legend.
inline const char* ControlButtonToken(std::int32_t control) {
    return Native::Invoke<const char*>(0x0499D7B09FC9B407, 2, control, 0);
}

// ---- 6. Controls and the text hash ----------------------------------------------------------------
// Every control is asked on pad 0.

// Held, also while disabled for the frame.
inline bool ControlHeld(std::int32_t control) { return Native::Invoke<bool>(0xE2587F8CBBD87B1D, 0, control); }
inline bool ControlJustDown(std::int32_t control) { return Native::Invoke<bool>(0x91AEF906BCA88877, 0, control); }
inline bool ControlJustUp(std::int32_t control) { return Native::Invoke<bool>(0x305C8DCD79DA8B0F, 0, control); }
inline void DisableControlThisFrame(std::int32_t control) {
    Native::Invoke<void>(0xFE99B66D079CF6BC, 0, control, 1);
}
// The game's own hash of a text.
inline std::uint32_t GameTextHash(const char* text) { return Native::Invoke<std::uint32_t>(0xD24D37CC275948CC, text); }

// ---- 7. Sounds and the feature switch -------------------------------------------------------

inline void PlayNavigationSound() {
    Native::Invoke<void>(0x67C540AA08E4A6F5, -1, "NAV_UP_DOWN", "HUD_FRONTEND_DEFAULT_SOUNDSET", 0);
}
// 0 every frame while the menu is open, 1 when it closes.
inline void SetGameFeatureSwitch(std::int32_t value) { Native::Invoke<void>(0x51669F7D1FB53D9F, value); }

}  // namespace Tessel::Natives
