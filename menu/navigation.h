#pragma once
// Keyboard and controller state for the menu's navigation: the configured keys, their state in
// this and the previous frame, and the key-name table of the settings file.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace Tessel {

// Virtual-key code for a configured key name: a single digit or upper-case letter is its own
// code, other names come from the fixed table; -1 (never down) for anything else.
std::int32_t KeyFromName(const std::string& name);

// The name table behind KeyFromName (exact, upper-case names).
const std::unordered_map<std::string, std::int32_t>& KeyNames();

// Positions in the key arrays.
enum class NavKey : int { Menu = 0, Up, Down, Left, Right, Select, Cancel };
inline constexpr int kNavKeyCount = 7;

struct NavigationInput {
    // Virtual-key codes in NavKey order; -1 is never down.
    std::array<std::int32_t, kNavKeyCount> keys{-1, -1, -1, -1, -1, -1, -1};
    // Game controls of the combination that toggles the menu: hold the first, press the second.
    std::int32_t controllerButton1 = -1;
    std::int32_t controllerButton2 = -1;
    std::array<bool, kNavKeyCount> keyDown{};
    std::array<bool, kNavKeyCount> keyDownBefore{};
    // Tick count at which each direction key last went down.
    std::array<std::uint64_t, kNavKeyCount> pressStart{};
    // Tick count at which each tracked game control last went down.
    std::unordered_map<std::int32_t, std::uint64_t> controlPressTime;

    // Advances keyDown into keyDownBefore and polls the keys; once per frame.
    void Update();
    // Whether the control is held and has been for at least `milliseconds`.
    bool IsControlHeldFor(std::int32_t control, std::uint64_t milliseconds);

    std::int32_t& Key(NavKey key) { return keys[static_cast<int>(key)]; }
    // Polled now, only while the game's window has the focus.
    bool IsHeld(NavKey key) const;
    bool JustPressed(NavKey key) const { return keyDown[Index(key)] && !keyDownBefore[Index(key)]; }
    bool Released(NavKey key) const { return keyDownBefore[Index(key)] && !keyDown[Index(key)]; }
    bool Changed(NavKey key) const { return keyDown[Index(key)] != keyDownBefore[Index(key)]; }

    static constexpr int Index(NavKey key) { return static_cast<int>(key); }
};

// Whether the key is down and the game's window has the keyboard focus.
bool IsKeyDownInGame(std::int32_t virtualKey);

}  // namespace Tessel
