#pragma once
#include <cstdint>

// The reload cheat: typing it reloads the notes and flag information.
inline constexpr const char* kReloadCheat = "varnrld";

// Native that answers whether the player has just typed the cheat with this hash.
inline constexpr std::uint64_t kNativeCheatJustEntered = 0x557E43C447E700A8;

// The script the host runs on its script thread: start-up, then one pass per frame, forever.
void ScriptMain();
