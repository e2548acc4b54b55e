#include "editor/flags_editor.h"

#include <fmt/format.h>

#include <algorithm>

#include "editor/flag_names.h"
#include "editor/menu_instance.h"
#include "prompt/value_entry.h"
#include "editor/flag_table_natives.h"
#include "menu/menu_natives.h"
#include "script/platform.h"

namespace {

constexpr int kSpaceKey = 0x20;
constexpr std::int32_t kToggleControl = kFlagToggleControl;

constexpr float kCellWidth = 0.11f;
constexpr float kCellHeight = 0.04f;
constexpr int kTableColumns = 4;
// A cell's name is cut until it fits this share of its cell (0.099 of 0.11), but never below
// five characters.
constexpr float kNameFitShare = 0.9f;
// Narrower cells than this cannot show a name at all.
constexpr float kNarrowestCell = 0.05f;
constexpr float kTableTextScale = 0.25f;

const Tessel::Details kFlagsDetails = {
    "Move selection with Left and Right. Space (KB) or RB (Controller) to toggle. Enter to edit flags string."};

bool SpaceWasDown = false;
bool SpaceIsDown = false;

float NameWidth(const std::string& text) {
    Tessel::Natives::BeginTextWidthQuery();
    Tessel::Natives::AddTextComponent(text.c_str());
    Tessel::Natives::SetNextTextFont(0);
    Tessel::Natives::SetNextTextScale(kTableTextScale, kTableTextScale);
    return Tessel::Natives::EndTextWidthQuery();
}

std::string FittedName(const std::string& name, float fit) {
    std::string fitted = name;
    while (NameWidth(fitted) > fit && fitted.size() >= 6) {
        fitted.pop_back();
    }
    return fitted == name ? fitted : fitted + "...";
}

}  // namespace

bool SpaceKeyReleased() {
    SpaceIsDown = Platform::GameWindowHasFocus() && Platform::IsKeyDown(kSpaceKey);
    if (SpaceIsDown) {
        SpaceWasDown = true;
        return false;
    }
    if (SpaceWasDown) {
        SpaceWasDown = false;
        return true;
    }
    return false;
}

FlagTable BuildFlagTable(const std::vector<Flags::SFlag>& descriptions, std::uint32_t flags) {
    FlagTable table;
    for (std::size_t r = 0; r < table.size(); ++r) {
        for (std::size_t c = 0; c < table[r].size(); ++c) {
            const std::size_t bit = 4 * r + c;
            table[r][c].Name = bit < descriptions.size() ? descriptions[bit].Name : std::string();
            table[r][c].Set = ((flags >> bit) & 1u) != 0;
        }
    }
    return table;
}

void DrawTableText(float x, float y, const std::string& text, const Tessel::Color& color) {
    Tessel::Natives::SetNextTextFont(0);
    Tessel::Natives::SetNextTextScale(kTableTextScale, kTableTextScale);
    Tessel::Natives::SetNextTextColor(color.R, color.G, color.B, color.A);
    Tessel::Natives::SetNextTextWrap(0.0f, 1.0f);
    Natives::SetNextTextOptionOff();
    Tessel::Natives::BeginDisplayedText();
    Tessel::Natives::AddTextComponent(text.c_str());
    Tessel::Natives::EndDisplayedText(x, y);
}

FlagTablePlace PlaceFlagTable(float menuX, float menuWidth) {
    const float wanted = kCellWidth * kTableColumns;
    const float menuLeft = menuX - menuWidth * 0.5f;
    // The side panel of the highlighted row stands right of the menu, as wide as the menu.
    const float panelRight = menuX + menuWidth * 1.5f;
    const float roomRight = 1.0f - panelRight;
    const float roomLeft = menuLeft;
    if (roomRight >= wanted) {
        return {panelRight, kCellWidth};
    }
    if (roomLeft >= wanted) {
        return {menuLeft - wanted, kCellWidth};
    }
    // Neither side has room for whole cells (a narrow screen, where the menu is wider): the
    // wider side, with cells narrowed to fit it, and never so narrow a name cannot show.
    const bool right = roomRight >= roomLeft;
    const float cell = std::max((right ? roomRight : roomLeft) / kTableColumns, kNarrowestCell);
    const float width = cell * kTableColumns;
    const float x0 = right ? std::min(panelRight, 1.0f - width) : std::max(menuLeft - width, 0.0f);
    return {std::clamp(x0, 0.0f, std::max(1.0f - width, 0.0f)), cell};
}

void DrawFlagTable(const FlagTable& table, std::uint8_t cursor) {
    Tessel::Natives::AlignScriptDrawingTopLeft();
    const Tessel::Menu& menu = GetMenu();
    const FlagTablePlace place = PlaceFlagTable(menu.menuX, menu.menuWidth);
    const float x0 = place.left;
    const float cellWidth = place.cellWidth;
    for (std::size_t r = 0; r < table.size(); ++r) {
        for (std::size_t c = 0; c < table[r].size(); ++c) {
            const FlagCell& cell = table[r][c];
            const float x = x0 + cellWidth * static_cast<float>(c);
            const float y = kCellHeight * static_cast<float>(r);
            const std::size_t bit = 4 * r + c;

            // The cell before its name: drawn the other way round, the opaque cursor cell would
            // hide the name of the very bit the player is about to toggle.
            Tessel::Color fill = cell.Set ? Tessel::Color{0, 128, 0, 219} : Tessel::Color{0, 0, 0, 169};
            if (bit == cursor) {
                fill = cell.Set ? Tessel::Color{63, 255, 63, 255} : Tessel::Color{107, 107, 107, 255};
            }
            Tessel::Natives::DrawRectangle(x + cellWidth * 0.5f, y + kCellHeight * 0.5f, cellWidth, kCellHeight, fill.R,
                                           fill.G, fill.B, fill.A);

            const Tessel::Color text = cell.Set ? Tessel::Color{0, 0, 0, 255} : Tessel::Color{219, 219, 219, 255};
            DrawTableText(x + 0.005f, y + 0.01f, FittedName(FlagDisplayName(cell.Name), cellWidth * kNameFitShare), text);
        }
    }
    Tessel::Natives::ResetScriptDrawingAlignment();
}

void OptionFlags(const std::string& name, const std::vector<Flags::SFlag>& descriptions, std::uint32_t& flags,
                 std::uint8_t& cursor) {
    Tessel::Menu& menu = GetMenu();
    const std::string word = fmt::format("{:X}", flags);
    const Tessel::Result result = menu.Option(fmt::format("{}: {}", name, word), kFlagsDetails);

    bool accepted = false;
    if (result.Highlighted) {
        // The cursor takes left and right, so nothing later in the frame steps a value with them.
        if (menu.leftPressed) {
            if (cursor > 0) {
                --cursor;
            }
            menu.leftPressed = false;
        } else if (menu.rightPressed) {
            if (cursor < 31) {
                ++cursor;
            }
            menu.rightPressed = false;
        } else {
            accepted = menu.optionPressed;
        }
    }
    if (accepted) {
        ParseFlagsText(flags, PromptText(word));
    }
    if (!result.Highlighted) {
        return;
    }
    if (descriptions.empty()) {
        menu.OptionPlusPanel({"Table editor disabled.", "Error reading flag descriptions, see Varnwright.log."},
                             "Flags");
        return;
    }
    // A list of any other length was refused when flags.json was read; an index past its end
    // would still read nothing.
    const std::size_t selected = cursor < descriptions.size() ? cursor : 0;
    menu.OptionPlusPanel({"Underscores are prefixed to guessed flag names.",
                          fmt::format("Flag 0x{:08X}:", 1u << cursor),
                          fmt::format("Name: {}", descriptions[selected].Name),
                          fmt::format("Description: {}", descriptions[selected].Description)},
                         "Flags");
    DrawFlagTable(BuildFlagTable(descriptions, flags), cursor);
    if (SpaceKeyReleased() || Natives::ControlPressedThisFrame(kToggleControl)) {
        flags ^= 1u << cursor;
    }
}
