#pragma once
// Typed wrappers of the game's on-screen keyboard functions that a prompt polls.

#include <cstdint>

#include "script/host.h"

namespace Natives {

// Which input method the player uses; 0 for the keyboard and mouse.
inline std::int32_t InputMethod() { return Native::Invoke<std::int32_t>(0x2BDD44CC428A7EAE); }
// 0 while the on-screen keyboard is still open.
inline std::int32_t OnScreenKeyboardStatus() { return Native::Invoke<std::int32_t>(0x0CF2B696BBF945AE); }
// The text the player entered, or null when cancelled; valid only until the next native call.
inline const char* OnScreenKeyboardText() { return Native::Invoke<const char*>(0x8362B09B91893647); }

}  // namespace Natives
