#pragma once
#include <filesystem>
#include <string>

namespace Sim {

// Puts the plug-in file into the game folder, and the files shipped beside it into its
// "Varnwright" folder, as a player installs a release. Returns the installed plug-in's path.
std::filesystem::path InstallPlugin(const std::filesystem::path& gameFolder, const std::filesystem::path& pluginFile,
                                    const std::filesystem::path& shippedData);

// Puts the hash cache of the vehicle spawner Carvault beside the plug-in, as a player who has
// that plug-in finds it: every fleet model's handling name and model name under its hash, one
// pair a line. Returns the cache file's path.
std::filesystem::path InstallCarvaultCache(const std::filesystem::path& gameFolder);

// A new, empty folder under the system's temporary folder.
std::filesystem::path MakeTempFolder(const std::string& prefix);

}  // namespace Sim
