#pragma once
// Typed wrappers of the game's on-screen keyboard functions that the editor polls.

#include <cstdint>

#include "script/host.h"

namespace Natives {

// The input method in use; 0 selects the keyboard type 1 for the on-screen keyboard.
inline std::int32_t InputMethod() { return Native::Invoke<std::int32_t>(0x2BDD44CC428A7EAE); }
// The on-screen keyboard's state; 0 while the player is still typing.
inline std::int32_t OnscreenKeyboardStatus() { return Native::Invoke<std::int32_t>(0x0CF2B696BBF945AE); }
// The text entered, or null when the player cancelled.
inline const char* OnscreenKeyboardResult() { return Native::Invoke<const char*>(0x8362B09B91893647); }

}  // namespace Natives
