#include "editor/flags_editor.h"

#include "editor/edit_menu.h"

#include <fmt/format.h>

#include <iterator>
#include <string_view>

#include "editor/edit_steps.h"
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

// The longest start of the name, of five characters at least, that fits `fit`, with "..." when
// it is not the whole name. Found by halving, so a name of any length costs a dozen width
// queries at most, and cut between characters, never inside one.
std::string FittedName(const std::string& name, float fit) {
    if (NameWidth(name) <= fit) {
        return name;
    }
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80) {
            starts.push_back(i);
        }
    }
    constexpr std::size_t kFewest = 5;
    if (starts.size() <= kFewest) {
        return name;
    }
    std::string fitted;
    auto fits = [&](std::size_t characters) {
        fitted.assign(name, 0, starts[characters]);
        return NameWidth(fitted) <= fit;
    };
    // Invariant: `good` characters fit (or are the fewest allowed), `bad` do not.
    std::size_t good = kFewest;
    std::size_t bad = starts.size();
    while (bad - good > 1) {
        const std::size_t middle = good + (bad - good) / 2;
        (fits(middle) ? good : bad) = middle;
    }
    fitted.assign(name, 0, starts[good]);
    return fitted + "...";
}

// The fitted names of the table last drawn, kept until its texts, its cells' width or the menu's
// width (which follows the screen) change: fitting all 32 every frame would cost hundreds of
// width queries.
struct FittedCell {
    std::string source;
    std::string fitted;
    float fit = -1.0f;
    float menuWidth = -1.0f;
};
std::array<FittedCell, 32> FittedCells;

const std::string& CachedFittedName(std::size_t bit, const std::string& name, float fit) {
    FittedCell& cell = FittedCells[bit];
    const float width = GetMenu().menuWidth;
    if (cell.menuWidth != width || cell.fit != fit || cell.source != name) {
        cell.source = name;
        cell.fitted = FittedName(FlagDisplayName(name), fit);
        cell.fit = fit;
        cell.menuWidth = width;
    }
    return cell.fitted;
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

void FillFlagTable(FlagTable& table, const std::vector<Flags::SFlag>& descriptions, std::uint32_t flags) {
    for (std::size_t r = 0; r < table.size(); ++r) {
        for (std::size_t c = 0; c < table[r].size(); ++c) {
            const std::size_t bit = 4 * r + c;
            if (bit < descriptions.size()) {
                table[r][c].Name.assign(descriptions[bit].Name);
            } else {
                table[r][c].Name.clear();
            }
            table[r][c].Set = ((flags >> bit) & 1u) != 0;
        }
    }
}

FlagTable BuildFlagTable(const std::vector<Flags::SFlag>& descriptions, std::uint32_t flags) {
    FlagTable table;
    FillFlagTable(table, descriptions, flags);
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
            DrawTableText(x + 0.005f, y + 0.01f, CachedFittedName(bit, cell.Name, cellWidth * kNameFitShare), text);
        }
    }
    Tessel::Natives::ResetScriptDrawingAlignment();
}

namespace {

void OptionFlagsRow(const std::string& name, const std::vector<Flags::SFlag>& descriptions, std::uint32_t& flags,
                    std::uint8_t& cursor, bool changed) {
    Tessel::Menu& menu = GetMenu();
    // Texts of every frame go into storage kept from frame to frame: a steady frame allocates nothing.
    static std::string label;
    label.clear();
    fmt::format_to(std::back_inserter(label), "{}: {:X}", name, flags);
    if (changed) {
        label += kChangeMark;
    }
    const Tessel::Result result = menu.Option(label, kFlagsDetails);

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
        ParseFlagsText(flags, PromptText(fmt::format("{:X}", flags)));
    }
    if (!result.Highlighted) {
        return;
    }
    static const std::string kPanelTitle = "Flags";
    if (descriptions.empty()) {
        static const std::vector<std::string> kDisabled = {"Table editor disabled.",
                                                           "Error reading flag descriptions, see Varnwright.log."};
        menu.OptionPlusPanel(kDisabled, kPanelTitle);
        return;
    }
    // A list of any other length was refused when flags.json was read; an index past its end
    // would still read nothing.
    const std::size_t selected = cursor < descriptions.size() ? cursor : 0;
    static std::vector<std::string> panel(4);
    panel[0].assign("Underscores are prefixed to guessed flag names.");
    panel[1].clear();
    fmt::format_to(std::back_inserter(panel[1]), "Flag 0x{:08X}:", 1u << cursor);
    // Only what the panel can show of a name or a description is copied.
    const std::string_view flagName = descriptions[selected].Name;
    const std::string_view description = descriptions[selected].Description;
    panel[2].assign("Name: ").append(flagName.substr(0, Tessel::kMostShownTextBytes + 1));
    panel[3].assign("Description: ").append(description.substr(0, Tessel::kMostShownTextBytes + 1));
    menu.OptionPlusPanel(panel, kPanelTitle);
    static FlagTable table;
    FillFlagTable(table, descriptions, flags);
    DrawFlagTable(table, cursor);
    if (SpaceKeyReleased() || Natives::ControlPressedThisFrame(kToggleControl)) {
        flags ^= 1u << cursor;
    }
}

}  // namespace

void OptionFlags(const std::string& name, const std::vector<Flags::SFlag>& descriptions, std::uint32_t& flags,
                 std::uint8_t& cursor, bool changed) {
    const std::uint32_t before = flags;
    OptionFlagsRow(name, descriptions, flags, cursor, changed);
    if (flags != before) {
        NoteFlagsEdit(name, before, flags);
    }
}
