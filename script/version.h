#pragma once
// The program's version, its build stamp and the game's version names.

#include <cstdint>
#include <string>

// Shown in the start-up log line and as the main menu's subtitle.
inline constexpr const char* kProgramVersion = "v3.0.0";

// Build date as "Jan  7 2023" and time as "00:20:03".
const char* BuildDate();
const char* BuildTime();

// Version numbers where behaviour changes, by the name of the version that starts it.
namespace GameVersion {
inline constexpr int VER_1_0_877_1_STEAM = 26;
inline constexpr int VER_1_0_1604_0_STEAM = 46;
inline constexpr int VER_1_0_1737_0_STEAM = 50;
inline constexpr int VER_1_0_1868_4_EGS = 58;
inline constexpr int VER_1_0_2060_0_STEAM = 59;
inline constexpr int TableSize = 83;
}  // namespace GameVersion

// The version's name for 0..82, otherwise the number in decimal.
std::string GameVersionName(int version);

// The game version as the host reported it while the library was loaded.
int CachedGameVersion();
// Asks the host again; runs during static initialisation, when the library is loaded.
void CacheGameVersion();
