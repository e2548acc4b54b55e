#pragma once
// Game functions located by their code.

#include <cstdint>

#include "handling/handling_data.h"
#include "scan/scan_pattern.h"

// The game's function that turns an entity handle into the address of the entity's structure;
// 0 for a handle the game does not know.
using GetAddressOfEntityFunction = std::uintptr_t(VARN_GAMECALL*)(std::int32_t handle);

// The located function, or null when its code was not found. Every user treats null as "no
// address available".
extern GetAddressOfEntityFunction GetAddressOfEntity;

// The model-information pattern for this game version.
const ScanPattern& GetModelInfoPattern(int gameVersion);

// Finds the entity-address function and checks the model-information lookup among the start-up
// scan's matches; logs what it cannot find.
void FindGameFunctions(const ScanPatternSet& found);

// The entity's address through the located function, or null (no function, unknown handle).
std::uint8_t* EntityAddress(std::int32_t handle);
