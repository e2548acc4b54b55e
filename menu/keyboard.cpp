/*
 * Keeps the latest keyboard message for each key code from 0 to 254, overwriting the one before.
 */
#include "menu/keyboard.h"

#include <array>

#include "script/platform.h"

namespace {
constexpr std::uint32_t kKeyCount = 255;
std::array<KeyboardMessageEntry, kKeyCount> g_keyboardMessages{};
}  // namespace

void OnKeyboardMessage(HostDword key, std::uint16_t, std::uint8_t, int, int isWithAlt, int wasDownBefore,
                       int isUpNow) {
    // Code 255 and above have no slot and must be dropped before indexing.
    if (key >= kKeyCount) {
        return;
    }
    g_keyboardMessages[key] = {Platform::TickCount(), isWithAlt != 0, wasDownBefore != 0, isUpNow != 0};
}

KeyboardMessageEntry KeyboardMessage(std::uint32_t key) {
    return key < kKeyCount ? g_keyboardMessages[key] : KeyboardMessageEntry{};
}
