#pragma once
// Game functions located by their code.

#include <cstdint>
#include <string_view>

#include "memory/game_call.h"

// The game's function that turns an entity handle into the address of the entity's structure;
// 0 for a handle the game does not know.
using GetAddressOfEntityFunction = std::uintptr_t(VARN_GAME_CALL*)(std::int32_t handle);

// The located function, or null when its code was not found. Every user treats null as "no
// address available".
extern GetAddressOfEntityFunction GetAddressOfEntity;

// The code that begins the entity-address function (the match is its first instruction).
inline constexpr std::string_view kGetAddressOfEntityPattern = "83 F9 FF 74 31 4C 8B 0D ? ? ? ? 44 8B C1 49 8B 41 08";
// Code of the model-information lookup, checked to confirm the game's code is as expected.
inline constexpr std::string_view kGetModelInfoPattern =
    "0F B7 05 ? ? ? ? 45 33 C9 4C 8B DA 66 85 C0 0F 84 ? ? ? ? 44 0F B7 C0 33 D2 8B C1 41 F7 F0 48 8B 05 ? ? ? ? "
    "4C 8B 14 D0 EB 09 41 3B 0A 74 54";
inline constexpr std::string_view kGetModelInfoPatternV58 = "EB 09 41 3B 0A 74 54";

// The model-information pattern for this game version.
std::string_view GetModelInfoPattern(int gameVersion);

// Finds the entity-address function and checks the model-information lookup; logs what it
// cannot find.
void FindGameFunctions();

// The entity's address through the located function, or null (no function, unknown handle).
std::uint8_t* EntityAddress(std::int32_t handle);
