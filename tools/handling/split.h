#pragma once
// Splitting a file with many handling definitions (the game's own data, most mods) into one
// handling file per definition, copying each definition's XML as it stands.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "files/safe_file_name.h"

namespace HandlingTool {

// The file name rule the split output shares with the plug-in's own saving.
using ::SafeFileStem;

struct SplitFile {
    std::string handlingName;
    std::filesystem::path path;
};

struct SplitResult {
    bool loaded = false;         // the input parsed as XML
    std::string error;           // why it did not, or why a definition was not written
    std::vector<SplitFile> written;
    std::size_t kept = 0;  // definitions whose file was there already, as an earlier split wrote it
    std::vector<std::string> problems;  // definitions that were skipped or could not be written
};

// Writes every Item of type "CHandlingData" not inside another Item (the root of a file of one
// definition included) to its own new file in `outputFolder` (created when missing). Existing
// files are never replaced: one that holds what the definition's file would is left as it is,
// so that a second split into the same folder adds nothing, and another keeps its name while the
// new file takes the next free one.
SplitResult SplitHandlingFile(const std::string& input, const std::filesystem::path& outputFolder);

}  // namespace HandlingTool
