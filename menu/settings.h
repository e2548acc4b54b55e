#pragma once
// The menu's settings file: keys, controller combination, cheat text, position, scrolling,
// colours and fonts. Only ever read; a missing file leaves every setting at its default.

#include <cstddef>
#include <string>

namespace Tessel {

class Menu;
struct NavigationInput;

struct SettingsFile {
    // Full path of the file; empty until the owner sets it.
    std::string path;

    // Reads the file and assigns every setting, the missing and malformed ones their defaults.
    void LoadSettings(NavigationInput& input, Menu& menu) const;
};

// A settings file larger than this is not read (an ERROR line, and every setting its default).
inline constexpr std::size_t kMostSettingsBytes = 64 * 1024;

// The settings file's name in the data folder.
inline constexpr const char* kSettingsFileName = "settings_menu.ini";

}  // namespace Tessel
