#pragma once
// The menu's settings file: keys, controller combination, cheat text, position, scrolling,
// colours and fonts. Only ever read; a missing file leaves every setting at its default.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace Tessel {

class Menu;
struct NavigationInput;

struct SettingsFile {
    // Full path of the file; empty until the owner sets it.
    std::string path;

    // Reads the file and assigns every setting, the missing and malformed ones their defaults. A
    // key name is read without regard to case ("f9" is F9); one that names no key gets a WARNING
    // and the key keeps its default, so that a typo never locks the player out of the menu.
    void LoadSettings(NavigationInput& input, Menu& menu);

    // Whether the file's last write time (or whether it is there at all) differs from what the
    // last LoadSettings found. Looks at the file at most once per kSettingsLookMilliseconds of
    // `nowMilliseconds`, and allocates nothing when it does, so that it can run every frame.
    bool ChangedOnDisk(std::uint64_t nowMilliseconds);

private:
    // The write time the last reading found; empty when the file was not there.
    std::optional<std::filesystem::file_time_type> WriteTime();
    std::filesystem::path fsPath_;  // `path` as the file system takes it, made when `path` changes
    std::string fsPathOf_;
    std::optional<std::filesystem::file_time_type> readTime_;
    std::uint64_t lastLook_ = 0;
};

// How often ChangedOnDisk looks at the file.
inline constexpr std::uint64_t kSettingsLookMilliseconds = 1000;

// A settings file larger than this is not read (an ERROR line, and every setting its default).
inline constexpr std::size_t kMostSettingsBytes = 64 * 1024;

// The settings file's name in the data folder.
inline constexpr const char* kSettingsFileName = "settings_menu.ini";

}  // namespace Tessel
