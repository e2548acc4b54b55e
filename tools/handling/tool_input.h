#pragma once
// What every command of the tool reads its files with.

#include <optional>
#include <string>
#include <string_view>

namespace HandlingTool {

// The text of the file at `input`, held to a pack's size; nothing, with `error` saying why, when
// it cannot be had. Only a regular file is opened: a pipe would wait for a writer and a device
// such as /dev/zero never ends.
std::optional<std::string> ReadToolInput(const std::string& input, std::string& error);

// Whether two names are one as the game matches handling names: ASCII letters in either case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace HandlingTool
