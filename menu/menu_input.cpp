// Tessel's input: the key-name table, key and control polling, key repeat, the key actions that
// open, close and navigate the menu, and keeping the game from reacting while it is open.
#include <algorithm>
#include <string>

#include "menu/menu.h"
#include "menu/menu_natives.h"
#include "script/cheats.h"
#include "script/host.h"
#include "script/platform.h"

namespace Tessel {

namespace {

// Game controls, all on pad 0.
namespace Control {
constexpr std::int32_t Accept = 176;
constexpr std::int32_t Back = 177;
constexpr std::int32_t Up = 188;
constexpr std::int32_t Down = 187;
constexpr std::int32_t Left = 174;
constexpr std::int32_t Right = 175;
constexpr std::int32_t UpHoldTime = 188;
constexpr std::int32_t DownHoldTime = 187;
constexpr std::int32_t LeftHoldTime = 189;
constexpr std::int32_t RightHoldTime = 190;
constexpr std::int32_t SelectReleased = 201;
constexpr std::int32_t CancelReleased = 202;
}  // namespace Control

// The game's reactions to these would fight the menu: disabled every frame while it is open.
constexpr std::int32_t kBlockedControls[] = {27, 46, 80, 85, 140, 141, 142, 143, 48, 19};

std::unordered_map<std::string, std::int32_t> BuildKeyNames() {
    std::unordered_map<std::string, std::int32_t> names = {
        {"XB1", 5}, {"XB2", 6}, {"LMB", 1}, {"RMB", 2}, {"CANCEL", 3}, {"MMB", 4}, {"BACKSPACE", 8}, {"TAB", 9},
        {"CLEAR", 12}, {"RETURN", 13}, {"ALT", 18}, {"PAUSE", 19}, {"CAPSLOCK", 20}, {"ESCAPE", 27}, {"SPACE", 32},
        {"PAGEUP", 33}, {"PAGEDOWN", 34}, {"END", 35}, {"HOME", 36}, {"LEFT", 37}, {"UP", 38}, {"RIGHT", 39},
        {"DOWN", 40}, {"SELECT", 41}, {"PRINT", 42}, {"EXECUTE", 43}, {"PRINTSCREEN", 44}, {"INSERT", 45},
        {"DELETE", 46}, {"HELP", 47}, {"LWIN", 91}, {"RWIN", 92}, {"APPS", 93}, {"SLEEP", 95},
        {"*", 106}, {"PLUS", 107}, {",", 108}, {"MINUS", 109}, {".", 110}, {"/", 111},
        {"NUMLOCK", 144}, {"SCROLL", 145}, {"LSHIFT", 160}, {"RSHIFT", 161}, {"LCTRL", 162}, {"RCTRL", 163},
        {"LMENU", 164}, {"RMENU", 165},
        {"BROWSER_BACK", 166}, {"BROWSER_FORWARD", 167}, {"BROWSER_REFRESH", 168}, {"BROWSER_STOP", 169},
        {"BROWSER_SEARCH", 170}, {"BROWSER_FAVORITES", 171}, {"BROWSER_HOME", 172}, {"VOLUME_MUTE", 173},
        {"VOLUME_DOWN", 174}, {"VOLUME_UP", 175}, {"MEDIA_NEXT_TRACK", 176}, {"MEDIA_PREV_TRACK", 177},
        {"MEDIA_STOP", 178}, {"MEDIA_PLAY_PAUSE", 179}, {"LAUNCH_MAIL", 180}, {"LAUNCH_MEDIA_SELECT", 181},
        {"LAUNCH_APP1", 182}, {"LAUNCH_APP2", 183}, {"PLAY", 250}, {"ZOOM", 251},
        {"VK_OEM_1", 186}, {"VK_OEM_PLUS", 187}, {"VK_OEM_COMMA", 188}, {"VK_OEM_MINUS", 189},
        {"VK_OEM_PERIOD", 190}, {"VK_OEM_2", 191}, {"VK_OEM_3", 192}, {"VK_OEM_4", 219}, {"VK_OEM_5", 220},
        {"VK_OEM_6", 221}, {"VK_OEM_7", 222}, {"VK_OEM_8", 223}, {"VK_OEM_102", 226},
    };
    // Appended rather than concatenated: MinGW's GCC 12 reports a false -Wrestrict on
    // "literal" + std::to_string(i) at -O3.
    const auto numbered = [](const char* prefix, int i) {
        std::string name(prefix);
        name.append(std::to_string(i));
        return name;
    };
    for (int i = 0; i <= 9; ++i) {
        names.emplace(numbered("NUM", i), 96 + i);
    }
    for (int i = 1; i <= 24; ++i) {
        names.emplace(numbered("F", i), 111 + i);
        names.emplace(numbered("VK_F", i), 111 + i);
    }
    return names;
}

// Built before the plug-in starts, so the first settings read costs no table construction.
const std::unordered_map<std::string, std::int32_t> g_keyNames = BuildKeyNames();

}  // namespace

const std::unordered_map<std::string, std::int32_t>& KeyNames() { return g_keyNames; }

std::int32_t KeyFromName(const std::string& name) {
    if (name.size() == 1 && ((name[0] >= '0' && name[0] <= '9') || (name[0] >= 'A' && name[0] <= 'Z'))) {
        return name[0];
    }
    const auto it = g_keyNames.find(name);
    return it != g_keyNames.end() ? it->second : -1;
}

bool IsKeyDownInGame(std::int32_t virtualKey) {
    return virtualKey >= 0 && Platform::GameWindowHasFocus() && Platform::IsKeyDown(virtualKey);
}

bool NavigationInput::IsHeld(NavKey key) const { return IsKeyDownInGame(keys[Index(key)]); }

void NavigationInput::Update() {
    for (int i = 0; i < kNavKeyCount; ++i) {
        keyDownBefore[i] = keyDown[i];
        keyDown[i] = IsKeyDownInGame(keys[i]);
    }
}

bool NavigationInput::IsControlHeldFor(std::int32_t control, std::uint64_t milliseconds) {
    const std::uint64_t now = Platform::TickCount64();
    if (Natives::ControlJustDown(control)) {
        controlPressTime[control] = now;
    }
    if (!Natives::ControlHeld(control)) {
        return false;
    }
    const auto it = controlPressTime.find(control);
    const std::uint64_t since = it != controlPressTime.end() ? it->second : 0;
    return now - since >= milliseconds;
}

// ---- The per-frame key check -------------------------------------------------------------------

void Menu::ProcessInput() {
    const std::uint64_t now = Platform::TickCount64();
    if (!cheatString.empty() && CheatJustEntered(Natives::GameTextHash(cheatString.c_str()))) {
        OpenMenu();
        input.Update();
        optionPressed = false;
        return;
    }
    input.Update();
    optionPressed = false;

    // A fresh press acts at once; a held key at most once per repeat delay.
    bool act = now - lastActionTime > static_cast<std::uint64_t>(repeatDelay);
    if (!act) {
        const bool pad = controllerEnabled;
        // The controller's toggle acts as its second button goes down, a fresh press like the
        // menu key's: right after a D-pad step it must not wait out the repeat delay and be lost.
        const bool toggle = pad && input.controllerButton1 != -1 && input.controllerButton2 != -1 &&
                            Natives::ControlHeld(input.controllerButton1) &&
                            Natives::ControlJustDown(input.controllerButton2);
        act = input.JustPressed(NavKey::Menu) || toggle || input.JustPressed(NavKey::Select) ||
              (pad && Natives::ControlJustDown(Control::Accept)) || input.JustPressed(NavKey::Cancel) ||
              (pad && Natives::ControlJustDown(Control::Back)) || input.JustPressed(NavKey::Up) ||
              (pad && Natives::ControlJustDown(Control::Up)) || input.JustPressed(NavKey::Down) ||
              (pad && Natives::ControlJustDown(Control::Down)) || input.JustPressed(NavKey::Left) ||
              (pad && Natives::ControlJustDown(Control::Left)) || input.JustPressed(NavKey::Right) ||
              (pad && Natives::ControlJustDown(Control::Right));
    }
    if (act) {
        RunKeyActions(now);
    }

    // Any change of key state starts the repeat over at the initial delay.
    bool reset = false;
    for (NavKey key : {NavKey::Menu, NavKey::Select, NavKey::Cancel, NavKey::Up, NavKey::Down, NavKey::Left,
                       NavKey::Right}) {
        if (input.Changed(key)) {
            reset = true;
            break;
        }
    }
    if (!reset) {
        for (std::int32_t control :
             {Control::Accept, Control::Back, Control::Up, Control::Down, Control::Left, Control::Right}) {
            if (Natives::ControlHeld(control) || Natives::ControlJustUp(control)) {
                reset = true;
                break;
            }
        }
    }
    if (reset) {
        repeatDelay = initialDelay;
    }

    // The longer a direction is held, the shorter the delay; the longest threshold reached wins.
    struct Direction {
        NavKey key;
        std::int32_t control;
    };
    static constexpr Direction kDirections[] = {{NavKey::Up, Control::UpHoldTime},
                                                {NavKey::Down, Control::DownHoldTime},
                                                {NavKey::Left, Control::LeftHoldTime},
                                                {NavKey::Right, Control::RightHoldTime}};
    // Every direction's press is noted first, so that one held longer cannot hide another's.
    for (const Direction& d : kDirections) {
        if (input.JustPressed(d.key)) {
            input.pressStart[NavigationInput::Index(d.key)] = now;
        }
    }
    for (std::size_t i = 1; i < repeatDelays.size(); ++i) {
        const auto threshold = static_cast<std::uint64_t>(i + 1) * static_cast<std::uint64_t>(initialDelay);
        for (const Direction& d : kDirections) {
            const bool heldLong =
                (input.IsHeld(d.key) && now - input.pressStart[NavigationInput::Index(d.key)] >= threshold) ||
                input.IsControlHeldFor(d.control, threshold);
            if (heldLong) {
                repeatDelay = repeatDelays[i];
                break;
            }
        }
    }

    if (!controllerEnabled && now - lastActionTime > 1000) {
        controllerEnabled = true;
    }
    // Its release was this frame's or is still to come.
    if (!input.keyDown[NavigationInput::Index(NavKey::Menu)] && !input.keyDownBefore[NavigationInput::Index(NavKey::Menu)]) {
        menuKeyInShortcut_ = false;
    }
}

bool Menu::ControlShortcut(char letter) {
    if (letter < 'A' || letter > 'Z') {
        return false;
    }
    constexpr std::int32_t kControlKey = 0x11;
    bool& wasDown = shortcutLetterDown_[static_cast<std::size_t>(letter - 'A')];
    const bool down = IsKeyDownInGame(letter);
    const bool pressed = down && !wasDown && IsKeyDownInGame(kControlKey);
    wasDown = down;
    if (pressed && input.keyDown[NavigationInput::Index(NavKey::Menu)]) {
        menuKeyInShortcut_ = true;
    }
    return pressed;
}

void Menu::RunKeyActions(std::uint64_t now) {
    auto sound = [this] {
        if (menuLevel > 0) {
            Natives::PlayNavigationSound();
        }
    };

    // The keyboard takes over from the controller while a navigation key is held.
    if (input.IsHeld(NavKey::Select) || input.IsHeld(NavKey::Cancel) || input.IsHeld(NavKey::Up) ||
        input.IsHeld(NavKey::Down) || input.IsHeld(NavKey::Left) || input.IsHeld(NavKey::Right)) {
        controllerEnabled = false;
    }

    const bool combination = controllerEnabled && input.controllerButton1 != -1 && input.controllerButton2 != -1 &&
                             Natives::ControlHeld(input.controllerButton1) &&
                             Natives::ControlJustDown(input.controllerButton2);
    const bool menuKeyReleased = input.Released(NavKey::Menu) && !menuKeyInShortcut_;
    if (menuKeyReleased || combination) {
        if (menuLevel == 0) {
            OpenMenu();
        } else {
            CloseFromAnyLevel();
        }
        lastActionTime = now;
        return;
    }

    if (input.Released(NavKey::Cancel) || (controllerEnabled && Natives::ControlJustUp(Control::CancelReleased))) {
        if (menuLevel > 0) {
            if (menuLevel == 1) {
                CloseFromFirstLevel();
            } else {
                GoBack();
            }
        }
        lastActionTime = now;
    }

    if (input.Released(NavKey::Select) || (controllerEnabled && Natives::ControlJustUp(Control::SelectReleased))) {
        sound();
        optionPressed = true;
        lastActionTime = now;
    }

    if (input.IsHeld(NavKey::Down) || (controllerEnabled && Natives::ControlHeld(Control::Down))) {
        // Counted from a row that exists: a remembered option beyond the list, or 0, starts over.
        currentOption = currentOption >= 1 && currentOption < optionCount ? currentOption + 1 : 1;
        sound();
        optionPressed = leftPressed = rightPressed = false;
        lastActionTime = now;
    }

    if (input.IsHeld(NavKey::Up) || (controllerEnabled && Natives::ControlHeld(Control::Up))) {
        // Up on the first row wraps to the last; beyond the list it lands on the last; an empty
        // menu keeps 1 rather than store 0 for its next visit.
        const std::int32_t last = std::max(optionCount, 1);
        currentOption = currentOption > 1 && currentOption <= last ? currentOption - 1 : last;
        sound();
        optionPressed = leftPressed = rightPressed = false;
        lastActionTime = now;
    }

    if (input.IsHeld(NavKey::Left) || (controllerEnabled && Natives::ControlHeld(Control::Left))) {
        sound();
        leftPressed = true;
        lastActionTime = now;
    }

    if (input.IsHeld(NavKey::Right) || (controllerEnabled && Natives::ControlHeld(Control::Right))) {
        sound();
        rightPressed = true;
        lastActionTime = now;
    }
}

// ---- Closing and blocking ------------------------------------------------------------------------

void Menu::WritePhoneBlockGlobal(std::uint64_t value) const {
    if (phoneBlockGlobal == 0) {
        return;
    }
    if (std::uint64_t* global = getGlobalPtr(phoneBlockGlobal)) {
        *global = value;
    }
}

// By the menu key or the controller combination: every level's selection is recorded on the way out.
void Menu::CloseFromAnyLevel() {
    while (menuLevel > 0) {
        GoBack();
    }
    if (onClose) {
        onClose();
    }
    Natives::SetGameFeatureSwitch(1);
    WritePhoneBlockGlobal(0);
}

// By cancel on the first level.
void Menu::CloseFromFirstLevel() {
    Natives::SetGameFeatureSwitch(1);
    WritePhoneBlockGlobal(0);
    if (onClose) {
        onClose();
    }
    GoBack();
}

void Menu::BlockGameWhileOpen() const {
    Natives::SetGameFeatureSwitch(0);
    WritePhoneBlockGlobal(1);
    for (std::int32_t control : kBlockedControls) {
        Natives::DisableControlThisFrame(control);
    }
}

}  // namespace Tessel
