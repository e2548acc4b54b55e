#pragma once
// The program's version, its build stamp and the game's version names.

#include <cstdint>
#include <optional>
#include <string>

#include "script/host.h"

// Shown in the start-up log line and as the main menu's subtitle.
inline constexpr const char* kProgramVersion = "v3.0.0";

// Build date as "Jan  7 2023" and time as "00:20:03".
const char* BuildDate();
const char* BuildTime();

// Version numbers where behaviour changes, by the name of the version that starts it, as ints
// (the hook's eGameVersion, script/host.h, numbers them).
namespace GameVersion {
inline constexpr int VER_1_0_877_1_STEAM = ::VER_1_0_877_1_STEAM;
inline constexpr int VER_1_0_1604_0_STEAM = ::VER_1_0_1604_0_STEAM;
inline constexpr int VER_1_0_1737_0_STEAM = ::VER_1_0_1737_0_STEAM;
inline constexpr int VER_1_0_1868_4_EGS = ::VER_1_0_1868_4_EGS;
inline constexpr int VER_1_0_2060_0_STEAM = ::VER_1_0_2060_0_STEAM;
// The name table's length: every enumerator of eGameVersion, the newest published build last.
inline constexpr int TableSize = ::VER_1_0_3788_0 + 1;
// The Enhanced edition's hook reports numbers above this one. Its code and memory are laid out
// unlike anything the patterns, offsets and thresholds were made for.
inline constexpr int EnhancedEditionAbove = 1000;
}  // namespace GameVersion

// The version's name for the numbers of the published list, otherwise the number in decimal.
std::string GameVersionName(int version);

// Whether the hook runs the game's Enhanced edition: the plug-in then leaves the game's code
// and memory alone.
inline bool IsEnhancedEdition(int version) { return version > GameVersion::EnhancedEditionAbove; }

// The game version as the host reported it while the library was loaded.
int CachedGameVersion();
// Asks the host again; runs during static initialisation, when the library is loaded.
void CacheGameVersion();

// The game's exact build as the hook reports it. The hook's version number is known to lag (one
// release reports build 1.0.3788.0 as 3751's number), so the log shows both.
struct GameBuild {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t build = 0;
    std::uint16_t revision = 0;
};
// The hook's build export, looked up in the module that provides getGameVersion; nothing when
// the hook has none.
std::optional<GameBuild> HookGameBuild();
// "1.0.3788.0".
std::string GameBuildName(const GameBuild& build);
