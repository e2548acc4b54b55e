#include "editor/flags_editor.h"

#include <fmt/format.h>

#include <iterator>
#include <string_view>

#include "editor/flag_names.h"
#include "editor/menu_instance.h"
#include "editor/value_entry.h"
#include "editor/flag_table_natives.h"
#include "menu/menu_natives.h"
#include "script/platform.h"

namespace {

constexpr int kSpaceKey = 0x20;
// The right shoulder button, "RB" in the option's help line.
constexpr std::int32_t kToggleControl = 206;

constexpr float kCellWidth = 0.11f;
constexpr float kCellHeight = 0.04f;
// A cell's name is cut until it fits this width, but never below five characters.
constexpr float kNameFit = 0.099f;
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

// The longest start of the name, of five characters at least, that fits kNameFit, with "..."
// when it is not the whole name. Found by halving, so a name of any length costs a dozen width
// queries at most, and cut between characters, never inside one.
std::string FittedName(const std::string& name) {
    if (NameWidth(name) <= kNameFit) {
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
        return NameWidth(fitted) <= kNameFit;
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

// The fitted names of the table last drawn, kept until its texts (or the menu's width, which
// follows the screen) change: fitting all 32 every frame would cost hundreds of width queries.
struct FittedCell {
    std::string source;
    std::string fitted;
    float menuWidth = -1.0f;
};
std::array<FittedCell, 32> FittedCells;

const std::string& CachedFittedName(std::size_t bit, const std::string& name) {
    FittedCell& cell = FittedCells[bit];
    const float width = GetMenu().menuWidth;
    if (cell.menuWidth != width || cell.source != name) {
        cell.source = name;
        cell.fitted = FittedName(FlagDisplayName(name));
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

void DrawFlagTable(const FlagTable& table, std::uint8_t cursor) {
    Tessel::Natives::AlignScriptDrawingTopLeft();
    const float x0 = 2.0f * GetMenu().menuWidth;
    for (std::size_t r = 0; r < table.size(); ++r) {
        for (std::size_t c = 0; c < table[r].size(); ++c) {
            const FlagCell& cell = table[r][c];
            const float x = x0 + kCellWidth * static_cast<float>(c);
            const float y = kCellHeight * static_cast<float>(r);
            const std::size_t bit = 4 * r + c;

            // The cell before its name: drawn the other way round, the opaque cursor cell would
            // hide the name of the very bit the player is about to toggle.
            Tessel::Color fill = cell.Set ? Tessel::Color{0, 128, 0, 219} : Tessel::Color{0, 0, 0, 169};
            if (bit == cursor) {
                fill = cell.Set ? Tessel::Color{63, 255, 63, 255} : Tessel::Color{107, 107, 107, 255};
            }
            Tessel::Natives::DrawRectangle(x + kCellWidth * 0.5f, y + kCellHeight * 0.5f, kCellWidth, kCellHeight, fill.R,
                                           fill.G, fill.B, fill.A);

            const Tessel::Color text = cell.Set ? Tessel::Color{0, 0, 0, 255} : Tessel::Color{219, 219, 219, 255};
            DrawTableText(x + 0.005f, y + 0.01f, CachedFittedName(bit, cell.Name), text);
        }
    }
    Tessel::Natives::ResetScriptDrawingAlignment();
}

void OptionFlags(const std::string& name, const std::vector<Flags::SFlag>& descriptions, std::uint32_t& flags,
                 std::uint8_t& cursor) {
    Tessel::Menu& menu = GetMenu();
    // Texts of every frame go into storage kept from frame to frame: a steady frame allocates nothing.
    static std::string label;
    label.clear();
    fmt::format_to(std::back_inserter(label), "{}: {:X}", name, flags);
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
