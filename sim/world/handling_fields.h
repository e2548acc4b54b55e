#pragma once
// A handling definition's fields by the names the handling files give them (a vector's
// components as name.x, name.y, name.z), so a test can ask the game what it would store for a
// value written in a file, through the game's own record building.

#include <optional>
#include <string_view>

#include "sim/world/handling_records.h"

namespace Sim {

// Sets a numeric main field, in file units (integers take the value's whole part). False for a
// name the definition has no number for.
bool SetFileField(HandlingDef& def, std::string_view name, float value);
// The value of a numeric main field, in file units; nothing for an unknown name.
std::optional<float> FileField(const HandlingDef& def, std::string_view name);

}  // namespace Sim
