/*
 * Picks game functions out of the start-up scan's matches and turns entity handles into addresses.
 * FindGameFunctions has to run before EntityAddress can give anything but null. A missing match is
 * logged and does not stop the start.
 */
#include "memory/game_functions.h"

#include "memory/startup_patterns.h"
#include "script/log.h"
#include "script/version.h"

GetAddressOfEntityFunction GetAddressOfEntity = nullptr;

const ScanPattern& GetModelInfoPattern(int gameVersion) {
    // Versions from 1.0.1868.4 on use the v58 pattern, that version included.
    return gameVersion >= GameVersion::VER_1_0_1868_4_EGS ? StartupPattern::kGetModelInfoV58
                                                          : StartupPattern::kGetModelInfo;
}

void FindGameFunctions(const ScanPatternSet& found) {
    const std::uint8_t* entity = found.Find(StartupPattern::kGetAddressOfEntity);
    // A failed search gives null here, which the cast keeps and EntityAddress tests before
    // calling.
    GetAddressOfEntity = reinterpret_cast<GetAddressOfEntityFunction>(const_cast<std::uint8_t*>(entity));
    if (entity == nullptr) {
        Logger::Write(LogLevel::Error, "Couldn't find GetAddressOfEntity");
    }

    // Only a check that the code looks as expected: nothing keeps or calls this function.
    const int version = CachedGameVersion();
    if (found.Find(GetModelInfoPattern(version)) == nullptr) {
        Logger::Write(LogLevel::Error, version >= GameVersion::VER_1_0_1868_4_EGS ? "Couldn't find GetModelInfo (v58+)"
                                                                                  : "Couldn't find GetModelInfo");
    }
}

std::uint8_t* EntityAddress(std::int32_t handle) {
    if (GetAddressOfEntity == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<std::uint8_t*>(GetAddressOfEntity(handle));
}
