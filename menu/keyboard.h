#pragma once
#include <cstdint>

#include "script/host.h"

// What the last keyboard message said about one key.
struct KeyboardMessageEntry {
    std::uint32_t time = 0;
    bool isWithAlt = false;
    bool wasDownBefore = false;
    bool isUpNow = false;
};

// The handler registered with the host. It runs in the host's keyboard hook, outside the script
// thread, and only records the message; the menu polls key states instead of reading this. Its
// type is the host's KeyboardHandler.
void OnKeyboardMessage(HostDword key, std::uint16_t repeats, std::uint8_t scanCode, int isExtended,
                       int isWithAlt, int wasDownBefore, int isUpNow);

// The recorded entry for a key code below 255.
KeyboardMessageEntry KeyboardMessage(std::uint32_t key);
