#pragma once
// The flags editor: one menu option for a 32-bit flag word of a handling record. While it is
// highlighted a table of the 32 bits with their names from flags.json is drawn beside the menu,
// left and right move a cursor over the bits, space or the right shoulder button toggles the bit
// under it, and accept takes the whole word typed in hexadecimal. The word in game memory is
// changed at once.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "info/flags.h"
#include "menu/menu.h"

// The controller's toggle button: the right shoulder button, "RB" in the option's help line.
inline constexpr std::int32_t kFlagToggleControl = 206;

// One cell of the table: the bit's name from the descriptions and whether it is set.
struct FlagCell {
    std::string Name;
    bool Set = false;
};
// 8 rows of 4 cells; cell (r, c) stands for bit 4r + c.
using FlagTable = std::array<std::array<FlagCell, 4>, 8>;

// The option for `flags`, labelled "name: HEX", and "name: HEX *" when `changed` (the word
// differs from the game's own). `descriptions` is empty or holds 32 entries; `cursor` is the
// selected bit, kept by the caller between frames.
void OptionFlags(const std::string& name, const std::vector<Flags::SFlag>& descriptions, std::uint32_t& flags,
                 std::uint8_t& cursor, bool changed = false);
// Fills `table` for a word, reusing its strings; only called with 32 descriptions.
void FillFlagTable(FlagTable& table, const std::vector<Flags::SFlag>& descriptions, std::uint32_t flags);
// The table for a word; only called with 32 descriptions.
FlagTable BuildFlagTable(const std::vector<Flags::SFlag>& descriptions, std::uint32_t flags);
// Where the table goes for a menu centred on `menuX`, `menuWidth` wide: right of the menu's
// side panel when it fits there whole, else left of the menu, else on the wider side with
// narrower cells; always on the screen.
struct FlagTablePlace {
    float left = 0.0f;       // the table's left edge
    float cellWidth = 0.0f;  // of each of its four columns
};
FlagTablePlace PlaceFlagTable(float menuX, float menuWidth);
// Draws the table beside the menu (PlaceFlagTable), the cursor's cell highlighted.
void DrawFlagTable(const FlagTable& table, std::uint8_t cursor);
// One line of small text with its top-left corner at (x, y), screen fractions.
void DrawTableText(float x, float y, const std::string& text, const Tessel::Color& color);
// True once when a press of the space key ends (or the game loses focus during the press).
bool SpaceKeyReleased();
