// Tessel's core: row placement, the option calls and the navigation between menus.
#include "menu/menu.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "menu/menu_natives.h"
#include "script/log.h"
#include "script/platform.h"

namespace Tessel {

int DecimalsForStep(float step) {
    const float scaled = step * 1000000.0f;
    std::uint32_t k = 0;
    // Truncated and taken as 32 unsigned bits; a step beyond that range shows the fewest decimals.
    if (std::isfinite(scaled) && std::fabs(scaled) < 9.2e18f) {
        k = static_cast<std::uint32_t>(static_cast<std::int64_t>(scaled));
    }
    int zeros = 0;
    if (k != 0) {
        while (k % 10 == 0) {
            k /= 10;
            ++zeros;
        }
    }
    int decimals = 6 - zeros;
    if (decimals < 0) {
        decimals = 1;
    }
    return decimals < 2 ? 2 : (decimals > 6 ? 6 : decimals);
}

Menu::Menu() : lastActionTime(Platform::TickCount64()) {
    frameTexts_.reserve(4096);
    for (auto* layer : {&backgroundSpriteLayer, &backgroundRectLayer, &highlightLayer, &foregroundSpriteLayer,
                        &textLayer}) {
        layer->reserve(64);
    }
}

bool Menu::IsCurrentMenu(std::string_view name) const { return currentMenu == name; }

Menu::Row Menu::NextRow() {
    Row row;
    row.number = ++optionCount;
    const std::int32_t h = currentOption;
    const std::int32_t m = maxDisplay;
    row.highlighted = h == row.number;
    if (h <= m && row.number <= m) {
        row.visible = true;
        row.top = menuY + runningHeight;
    } else if (h - m < row.number && row.number <= h) {
        row.visible = true;
        row.top = menuY + headerHeight + static_cast<float>(row.number - h + m - 1) * optionHeight;
    }
    lastRow_ = row;
    return row;
}

// ---- Header ------------------------------------------------------------------------------------

void Menu::Title(const std::string& title) {
    const auto index = static_cast<std::size_t>(titleTextureIndex);
    static const std::string none;
    const bool known = titleTextureIndex >= 0 && index < textureDicts.size();
    Title(title, known ? textureDicts[index] : none, known ? textureNames[index] : none);
}

float Menu::TitleTextY(std::string_view title, float scale) const {
    const auto lineBreaks = static_cast<float>(std::count(title.begin(), title.end(), '\n'));
    // A smaller scale moves the text down to stay centred; each extra line moves it up.
    return menuY + titleTextOffset + 2.0f * titleTextOffset * (titleTextSize - scale) - lineBreaks * titleHeight * 0.2f;
}

void Menu::Title(const std::string& title, const std::string& textureDict, const std::string& textureName) {
    titleText_ = title;
    float scale = titleTextSize;
    ShrinkTitleToFit(titleText_, scale, titleTextSize);
    Title(titleText_, textureDict, textureName, scale);
}

void Menu::Title(const std::string& title, const std::string& textureDict, const std::string& textureName,
                 float textScale) {
    // A menu that entered another one this frame has had its say: only the menu current when
    // the frame ends is drawn, so whatever an earlier title queued is dropped.
    ClearFrameDrawing();
    legendControl_ = -1;
    optionCount = 0;
    runningHeight = 0.0f;
    drawText(textLayer, title, titleFont, menuX, TitleTextY(title, textScale), textScale, titleTextColor, 0);
    drawSprite(backgroundSpriteLayer, textureDict, textureName, menuX, menuY + titleCenterOffset, menuWidth,
               titleHeight, 0.0f, titleRectColor);
    runningHeight = titleHeight;
    headerHeight = titleHeight;
}

void Menu::Subtitle(const std::string& text) {
    const float top = menuY + runningHeight;
    drawText(textLayer, text, optionsFont, Left() + textMargin, top, subtitleTextSize, titleTextColor, 1);
    drawRect(menuX, top + subtitleCenterOffset, menuWidth, subtitleHeight, Color{0, 0, 0, 255});
    runningHeight += subtitleHeight;
    headerHeight += subtitleHeight;
}

// ---- Options -----------------------------------------------------------------------------------

Result Menu::Option(const std::string& text, const Details& details, std::optional<Color> color) {
    const Row row = NextRow();
    const PendingValue value = pendingValue_;
    pendingValue_.active = false;
    if (row.visible) {
        float reserved = 0.0f;
        if (value.active) {
            // The label ends a margin left of the value's left arrow (or of the value itself).
            PrepareValue(value);
            reserved = valueWidth_ + (value.arrows ? valueMargin + 1.5f * valueArrowWidth_ : 0.5f * valueMargin);
        }
        FitOptionText(text, fittedText_, reserved);
        drawText(textLayer, fittedText_, optionsFont, Left() + textMargin, row.top, optionTextSize,
                 row.highlighted ? highlightedTextColor : optionsTextColor, 1);
        if (row.highlighted) {
            const float target = row.top + rowCenterOffset;
            float barY = target;
            if (smoothScrolling) {
                const float moved =
                    highlightY + (target - highlightY) * (1.0f - std::pow(smoothFactor, Natives::FrameTime()));
                // A factor outside 0..1 from the settings file must not leave the bar lost for good.
                highlightY = std::isfinite(moved) ? moved : target;
                barY = highlightY;
            }
            const auto index = static_cast<std::size_t>(highlightTextureIndex);
            if (highlightTextureIndex >= 0 && index < textureDicts.size()) {
                drawSprite(highlightLayer, textureDicts[index], textureNames[index], menuX, barY, menuWidth,
                           optionHeight, 0.0f, color.value_or(scrollerColor));
            }
            if (!details.empty()) {
                // Into the strings of earlier frames, so that a steady frame allocates nothing;
                // only the part of each that can be shown.
                if (highlightedDetails.size() < details.size()) {
                    highlightedDetails.resize(details.size());
                }
                for (std::size_t i = 0; i < details.size(); ++i) {
                    highlightedDetails[i].assign(details[i], 0, std::min(details[i].size(), kMostShownTextBytes + 1));
                }
                highlightedDetailCount_ = details.size();
            }
        }
    }
    runningHeight += optionHeight;
    return {optionPressed && row.highlighted, false, row.highlighted};
}

// The rows NextRow makes visible: the first page while the highlight is on it, else the page
// that ends at the highlight.
std::int32_t Menu::FirstShownOption() const { return currentOption <= maxDisplay ? 1 : currentOption - maxDisplay + 1; }

std::int32_t Menu::LastShownOption() const { return currentOption <= maxDisplay ? maxDisplay : currentOption; }

void Menu::SkipOptions(std::int32_t count) {
    if (count <= 0) {
        return;
    }
    optionCount += count;
    runningHeight += static_cast<float>(count) * optionHeight;
    pendingValue_.active = false;
    lastRow_ = Row{};
    lastRow_.number = optionCount;
}

Result Menu::MenuOption(const std::string& text, const std::string& menuName, const Details& details) {
    const Result option = Option(text, details);
    if (lastRow_.visible) {
        // Character 2 of font 3 is an arrow.
        drawText(textLayer, "2", 1, 3, valueMargin * 0.5f, lastRow_.top, optionTextSize * 0.75f,
                 option.Highlighted ? highlightedTextColor : optionsTextColor, 2);
    }
    bool accepted = false;
    if (optionPressed && option.Highlighted) {
        // Cleared first, so that options declared later in this frame do not see the press.
        optionPressed = false;
        accepted = true;
        EnterMenu(menuName);
    }
    return {accepted, false, option.Highlighted};
}

Result Menu::BoolOption(const std::string& text, bool& value, const Details& details) {
    const Result option = Option(text, details);
    if (lastRow_.visible) {
        static const std::string kDict = "commonmenu";
        static const std::string kTextures[4] = {"shop_box_blank", "shop_box_tick", "shop_box_blankb",
                                                 "shop_box_tickb"};
        const float aspect = Natives::ScreenAspect();
        drawSprite(foregroundSpriteLayer, kDict, kTextures[(option.Highlighted ? 2 : 0) + (value ? 1 : 0)],
                   Right() - valueMargin, lastRow_.top + 0.0175f, 0.0475f / aspect, 0.0475f, 0.0f, optionsTextColor);
    }
    bool changed = false;
    if (optionPressed && option.Highlighted) {
        value = !value;
        changed = true;
    }
    return {optionPressed && option.Highlighted, changed, option.Highlighted};
}

Result Menu::IntOption(const std::string& text, std::int32_t& value, std::int32_t min, std::int32_t max,
                       ValueCallback<std::int32_t> onAccept, const Details& details) {
    pendingValue_ = {true, false, 0.0f, value, 0, static_cast<std::int64_t>(max) - min > 0};
    const Result option = Option(text, details);
    const std::int32_t old = value;
    if (lastRow_.visible) {
        drawOptionValue(option.Highlighted);
    }
    if (option.Highlighted) {
        // A value found outside the range is shown as it is: the record it lives in is shared
        // by every vehicle of the model, so looking at it must not write it. Only a step
        // changes it, and a step from outside lands inside.
        if (leftPressed) {
            value = value > max ? max : (value > min ? value - 1 : max);
            leftPressed = false;
        }
        if (rightPressed) {
            value = value < min ? min : (value < max ? value + 1 : min);
            rightPressed = false;
        }
        if (onAccept && optionPressed) {
            std::int32_t typed = value;
            if (onAccept(typed)) {
                value = typed;
            }
        }
    }
    return {optionPressed && option.Highlighted, value != old, option.Highlighted};
}

Result Menu::TextOption(const std::string& text, const std::string& value, const Details& details) {
    pendingValue_ = PendingValue{};
    pendingValue_.active = true;
    pendingValue_.text = &value;
    const Result option = Option(text, details);
    if (lastRow_.visible) {
        drawOptionValue(option.Highlighted);
    }
    return option;
}

Result Menu::FloatOption(const std::string& text, float& value, float min, float max, float step,
                         ValueCallback<float> onAccept, const Details& details) {
    // Hidden rows are only counted: formatting sixty values a frame would cost more than the rest.
    pendingValue_ = {true, true, value, 0, DecimalsForStep(step), min != max};
    const Result option = Option(text, details);
    const float old = value;
    if (lastRow_.visible) {
        drawOptionValue(option.Highlighted);
    }
    if (option.Highlighted) {
        // As IntOption: shown as stored, changed only by a step, which lands inside the range
        // (a NaN steps to the end it moves towards).
        if (leftPressed) {
            if (value > max) {
                value = max;
            } else {
                value = value > min ? value - step : max;
                if (!(value >= min)) {
                    value = max;
                }
            }
            leftPressed = false;
        }
        if (rightPressed) {
            if (value < min) {
                value = min;
            } else {
                value = value < max ? value + step : min;
                if (!(value <= max)) {
                    value = min;
                }
            }
            rightPressed = false;
        }
        if (onAccept && optionPressed) {
            float typed = value;
            if (onAccept(typed)) {
                value = typed;
            }
        }
    }
    // Exact: any other bit pattern is a change, and a NaN left alone is none.
    const bool changed = std::memcmp(&value, &old, sizeof value) != 0;
    return {optionPressed && option.Highlighted, changed, option.Highlighted};
}

void Menu::OptionPlusPanel(const std::vector<std::string>& extras, const std::string& title) {
    drawOptionPlusExtras(extras, title);
}

// ---- Navigation --------------------------------------------------------------------------------

void Menu::EnterMenu(const std::string& name) {
    if (menuLevel < 0 || menuLevel >= kMenuHistorySize) {
        // The history is full: stay where we are rather than write past it.
        Logger::Write(LogLevel::Warning,
                      fmt::format("[Menu] Not entering '{}': the menu is nested {} levels deep already", name,
                                  menuLevel));
        optionPressed = leftPressed = rightPressed = false;
        return;
    }
    menuHistory[static_cast<std::size_t>(menuLevel)] = currentMenu;
    lastSelection[currentMenu] = currentOption;
    ++menuLevel;
    currentMenu = name;
    const auto remembered = lastSelection.find(name);
    currentOption = remembered != lastSelection.end() ? remembered->second : 1;
    Natives::PlayNavigationSound();
    optionPressed = leftPressed = rightPressed = false;
}

void Menu::GoBack() {
    if (menuLevel > 0) {
        Natives::PlayNavigationSound();
    }
    lastSelection[currentMenu] = currentOption;
    // Called only while open; at level 0 it stays on the closed state instead of leaving the history.
    if (menuLevel > 0) {
        --menuLevel;
    }
    currentMenu = menuHistory[static_cast<std::size_t>(std::min(menuLevel, kMenuHistorySize - 1))];
    const auto remembered = lastSelection.find(currentMenu);
    currentOption = remembered != lastSelection.end() ? remembered->second : 1;
}

void Menu::OpenMenu() {
    if (menuLevel != 0) {
        return;
    }
    EnterMenu(kRootMenuName);
    // The same physical width on screens that are not 16:9.
    const float aspect = Natives::AspectRatio(false);
    menuWidth = aspect > 0.0f && std::isfinite(aspect) ? baseMenuWidth * 1.7777778f / aspect : baseMenuWidth;
    if (onOpen) {
        onOpen();
    }
}

void Menu::ClearFrameDrawing() {
    for (auto* layer : {&backgroundSpriteLayer, &backgroundRectLayer, &highlightLayer, &foregroundSpriteLayer,
                        &textLayer}) {
        layer->clear();
    }
    highlightedDetailCount_ = 0;
    frameTexts_.clear();
}

void Menu::LegendButton(std::int32_t control, const char* action) {
    legendControl_ = control;
    legendAction_ = action != nullptr ? action : "";
}

bool Menu::ClampHighlight() {
    const std::int32_t last = std::max(optionCount, 1);
    const std::int32_t clamped = std::clamp(currentOption, 1, last);
    if (clamped == currentOption) {
        return false;
    }
    currentOption = clamped;
    return true;
}

void Menu::EndFrame() {
    if (menuLevel <= 0) {
        // Steps queued by a menu function that closed the menu must not show at the next opening.
        ClearFrameDrawing();
        return;
    }
    // A remembered option beyond a list that got shorter since, so the footer and the keys
    // of the next frame speak of a row that exists.
    ClampHighlight();
    drawMenuDetails();
    Natives::AlignScriptDrawingTopLeft();
    for (const auto* layer : {&backgroundSpriteLayer, &backgroundRectLayer, &highlightLayer, &foregroundSpriteLayer,
                              &textLayer}) {
        for (const DrawStep& step : *layer) {
            RunStep(step);
        }
    }
    Natives::ResetScriptDrawingAlignment();
    ClearFrameDrawing();

    Natives::HideHelpTextThisFrame();
    for (std::int32_t component = 6; component <= 10; ++component) {
        Natives::HideHudComponentThisFrame(component);
    }
    BlockGameWhileOpen();
    drawInstructionalButtons();
}

}  // namespace Tessel
