/*
 * Tells which game version is running, in two independent ways. getGameVersion gives a number that
 * is stored once while the library loads and again whenever CacheGameVersion is called;
 * GameVersionName turns such a number into text through a table. HookGameBuild instead looks for
 * an optional export in the module that holds getGameVersion and unpacks the four-part build from
 * it, repeating the lookup on each call. The two naming functions depend only on their arguments,
 * not on the stored number.
 */
#include "script/version.h"

#include <array>
#include <string_view>

#include "script/host.h"
#include "script/platform.h"

namespace {

// The position in this table is the version number, so the order must follow the enumeration
// exactly. Up to index 57 Steam names have even numbers; the single EGS entry at 58 shifts the
// next Steam name to 59, so parity says nothing about the edition. A missing string would still
// compile as an empty last entry, which the checks below catch.
constexpr std::array<std::string_view, GameVersion::TableSize> kVersionNames = {
    "VER_1_0_335_2_STEAM",  "VER_1_0_335_2_NOSTEAM",  "VER_1_0_350_1_STEAM",  "VER_1_0_350_2_NOSTEAM",
    "VER_1_0_372_2_STEAM",  "VER_1_0_372_2_NOSTEAM",  "VER_1_0_393_2_STEAM",  "VER_1_0_393_2_NOSTEAM",
    "VER_1_0_393_4_STEAM",  "VER_1_0_393_4_NOSTEAM",  "VER_1_0_463_1_STEAM",  "VER_1_0_463_1_NOSTEAM",
    "VER_1_0_505_2_STEAM",  "VER_1_0_505_2_NOSTEAM",  "VER_1_0_573_1_STEAM",  "VER_1_0_573_1_NOSTEAM",
    "VER_1_0_617_1_STEAM",  "VER_1_0_617_1_NOSTEAM",  "VER_1_0_678_1_STEAM",  "VER_1_0_678_1_NOSTEAM",
    "VER_1_0_757_2_STEAM",  "VER_1_0_757_2_NOSTEAM",  "VER_1_0_757_4_STEAM",  "VER_1_0_757_4_NOSTEAM",
    "VER_1_0_791_2_STEAM",  "VER_1_0_791_2_NOSTEAM",  "VER_1_0_877_1_STEAM",  "VER_1_0_877_1_NOSTEAM",
    "VER_1_0_944_2_STEAM",  "VER_1_0_944_2_NOSTEAM",  "VER_1_0_1011_1_STEAM", "VER_1_0_1011_1_NOSTEAM",
    "VER_1_0_1032_1_STEAM", "VER_1_0_1032_1_NOSTEAM", "VER_1_0_1103_2_STEAM", "VER_1_0_1103_2_NOSTEAM",
    "VER_1_0_1180_2_STEAM", "VER_1_0_1180_2_NOSTEAM", "VER_1_0_1290_1_STEAM", "VER_1_0_1290_1_NOSTEAM",
    "VER_1_0_1365_1_STEAM", "VER_1_0_1365_1_NOSTEAM", "VER_1_0_1493_0_STEAM", "VER_1_0_1493_0_NOSTEAM",
    "VER_1_0_1493_1_STEAM", "VER_1_0_1493_1_NOSTEAM", "VER_1_0_1604_0_STEAM", "VER_1_0_1604_0_NOSTEAM",
    "VER_1_0_1604_1_STEAM", "VER_1_0_1604_1_NOSTEAM", "VER_1_0_1737_0_STEAM", "VER_1_0_1737_0_NOSTEAM",
    "VER_1_0_1737_6_STEAM", "VER_1_0_1737_6_NOSTEAM", "VER_1_0_1868_0_STEAM", "VER_1_0_1868_0_NOSTEAM",
    "VER_1_0_1868_1_STEAM", "VER_1_0_1868_1_NOSTEAM", "VER_1_0_1868_4_EGS",   "VER_1_0_2060_0_STEAM",
    "VER_1_0_2060_0_NOSTEAM", "VER_1_0_2060_1_STEAM", "VER_1_0_2060_1_NOSTEAM", "VER_1_0_2189_0_STEAM",
    "VER_1_0_2189_0_NOSTEAM", "VER_1_0_2215_0_STEAM", "VER_1_0_2215_0_NOSTEAM", "VER_1_0_2245_0_STEAM",
    "VER_1_0_2245_0_NOSTEAM", "VER_1_0_2372_0_STEAM", "VER_1_0_2372_0_NOSTEAM", "VER_1_0_2545_0_STEAM",
    "VER_1_0_2545_0_NOSTEAM", "VER_1_0_2612_1_STEAM", "VER_1_0_2612_1_NOSTEAM", "VER_1_0_2628_2_STEAM",
    "VER_1_0_2628_2_NOSTEAM", "VER_1_0_2699_0_STEAM", "VER_1_0_2699_0_NOSTEAM", "VER_1_0_2699_16",
    "VER_1_0_2802_0",       "VER_1_0_2824_0",         "VER_1_0_2845_0",       "VER_1_0_2944_0",
    "VER_1_0_3028_0",       "VER_1_0_3095_0",         "VER_1_0_3179_0",       "VER_1_0_3258_0",
    "VER_1_0_3274_0",       "VER_1_0_3323_0",         "VER_1_0_3337_0",       "VER_1_0_3351_0",
    "VER_1_0_3407_0",       "VER_1_0_3411_0",         "VER_1_0_3442_0",       "VER_1_0_3504_0",
    "VER_1_0_3521_0",       "VER_1_0_3570_0",         "VER_1_0_3586_0",       "VER_1_0_3717_0",
    "VER_1_0_3725_0",       "VER_1_0_3751_0",         "VER_1_0_3788_0",
};
// The numbers the plug-in uses, as the hook's enumeration gives them.
static_assert(GameVersion::VER_1_0_877_1_STEAM == 26 && GameVersion::VER_1_0_1604_0_STEAM == 46 &&
              GameVersion::VER_1_0_1737_0_STEAM == 50 && GameVersion::VER_1_0_1868_4_EGS == 58 &&
              GameVersion::VER_1_0_2060_0_STEAM == 59 && GameVersion::TableSize == 103);
// A name dropped or repeated ahead of one of these entries shifts it and stops the build. Two
// names swapped between the checked entries would still pass, so compare new ones with the
// enumeration.
static_assert(kVersionNames[VER_1_0_335_2_STEAM] == "VER_1_0_335_2_STEAM");
static_assert(kVersionNames[VER_1_0_2802_0] == "VER_1_0_2802_0");
static_assert(kVersionNames[VER_1_0_2824_0] == "VER_1_0_2824_0");
static_assert(kVersionNames[VER_1_0_3788_0] == "VER_1_0_3788_0");
// From here on the checks go through the int constants of the GameVersion namespace, which mark
// where behaviour changes.
static_assert(kVersionNames[GameVersion::VER_1_0_877_1_STEAM] == "VER_1_0_877_1_STEAM");
static_assert(kVersionNames[GameVersion::VER_1_0_1604_0_STEAM] == "VER_1_0_1604_0_STEAM");
static_assert(kVersionNames[GameVersion::VER_1_0_1737_0_STEAM] == "VER_1_0_1737_0_STEAM");
static_assert(kVersionNames[GameVersion::VER_1_0_1868_4_EGS] == "VER_1_0_1868_4_EGS");
static_assert(kVersionNames[GameVersion::VER_1_0_2060_0_STEAM] == "VER_1_0_2060_0_STEAM");

// A constant initialiser takes effect before any dynamic one, so it cannot overwrite the number
// stored at load. Until then -1 lies outside the table, and GameVersionName would give "-1".
int g_cachedGameVersion = -1;

// Filled while the library loads, before the entry point runs, as later Parts expect.
[[maybe_unused]] const bool g_cachedAtLoad = (CacheGameVersion(), true);

}  // namespace

// The compiler fills in the date and time when it compiles this source file, so a build that
// reuses its object file keeps the older stamp.
const char* BuildDate() { return __DATE__; }
const char* BuildTime() { return __TIME__; }

std::string GameVersionName(int version) {
    // Both bounds matter: a negative number would turn into a huge index in the cast, and a game
    // newer than the table still gets readable text. 102 gives the last name, 103 gives "103".
    if (version >= 0 && version < GameVersion::TableSize) {
        return std::string(kVersionNames[static_cast<std::size_t>(version)]);
    }
    return std::to_string(version);
}

int CachedGameVersion() { return g_cachedGameVersion; }

void CacheGameVersion() { g_cachedGameVersion = getGameVersion(); }

std::optional<GameBuild> HookGameBuild() {
    // The function's own address identifies the module to search, so no module name has to be
    // known here.
    void* const hook = Platform::ModuleOfAddress(reinterpret_cast<const void*>(&getGameVersion));
    // A module that is not found skips the lookup, so both failures end in the same null check.
    void* const address = hook != nullptr ? Platform::FindExport(hook, kGameVersionInfoExport) : nullptr;
    if (address == nullptr) {
        return std::nullopt;
    }
    // The cast is unchecked: GameVersionInfoFunction must match the export's real signature and
    // calling convention.
    const std::uint64_t words = reinterpret_cast<GameVersionInfoFunction>(address)();
    // The parts lie 16 bits apart with major lowest, and each cast drops the bits above its part.
    // Build 1.0.3788.0 arrives as 0x00000ECC00000001: the low word is 1, and shifting by 32 leaves
    // 0x0ECC, which is 3788.
    return GameBuild{static_cast<std::uint16_t>(words), static_cast<std::uint16_t>(words >> 16),
                     static_cast<std::uint16_t>(words >> 32), static_cast<std::uint16_t>(words >> 48)};
}

std::string GameBuildName(const GameBuild& build) {
    return std::to_string(build.major) + "." + std::to_string(build.minor) + "." + std::to_string(build.build) + "." +
           std::to_string(build.revision);
}
