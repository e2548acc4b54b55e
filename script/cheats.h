#pragma once
// Cheat texts the player types: the reload cheat, and the wrapper of the game's cheat query.

#include <cstdint>

#include "script/host.h"

// The reload cheat: typing it reloads the notes and flag information.
inline constexpr const char* kReloadCheat = "varnrld";

// Native that answers whether the player has just typed the cheat with this hash.
inline constexpr std::uint64_t kNativeCheatJustEntered = 0x557E43C447E700A8;

// Whether the player finished typing the cheat with this hash this frame.
inline bool CheatJustEntered(std::uint32_t hash) { return Native::Invoke<bool>(kNativeCheatJustEntered, hash); }
