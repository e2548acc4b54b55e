#pragma once
// Typed wrappers of the game's script functions for the on-screen keyboard and the notification
// feed.

#include <cstdint>

// The keyboard's input method, status and text, shared with the save flow.
#include "files/onscreen_keyboard.h"
#include "script/host.h"

namespace Natives {

// Opens the on-screen keyboard with the game's label as its title, the default text and a limit
// of 64 characters.
inline void OpenOnScreenKeyboard(std::int32_t type, const char* defaultText) {
    Native::Invoke<void>(0x00DC833F2568DBF6, type, "FMMC_KEY_TIP8", "", defaultText, "", "", "", 64);
}

// Takes a notification off the feed.
inline void RemoveNotification(std::int32_t id) { Native::Invoke<void>(0xBE4390CB40B3E627, id); }
// Begins a feed entry made of plain-text components.
inline void BeginFeedEntry() { Native::Invoke<void>(0x202709F4C58A0424, "STRING"); }
// Posts the entry (without blinking); the new notification's id.
inline std::int32_t PostFeedEntry() { return Native::Invoke<std::int32_t>(0x2ED7843F8F801023, 0, 0); }

}  // namespace Natives
