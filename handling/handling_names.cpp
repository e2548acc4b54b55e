#include "handling/handling_names.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fmt/format.h>

#include "script/data_folder.h"
#include "script/log.h"
#include "script/log_safe.h"
#include "script/platform.h"
#include "script/paths.h"

namespace fs = std::filesystem;

namespace {

// The whole token must be decimal digits that fit 32 bits: "12ab", "-1" and "4294967296" are not
// numbers, so a damaged cache ends the reading instead of shifting every later pair.
bool ParseHash(const std::string& token, std::uint32_t& hash) {
    const char* end = token.data() + token.size();
    const auto [next, error] = std::from_chars(token.data(), end, hash, 10);
    return error == std::errc() && next == end;
}

}  // namespace

void ReadHandlingNameCache(std::istream& in, HandlingNameMap& map) {
    std::string number;
    std::string name;
    while (in >> number >> name) {
        std::uint32_t hash = 0;
        if (!ParseHash(number, hash)) {
            return;
        }
        map.try_emplace(hash, std::move(name));
    }
}

std::string HandlingNameCachePath() {
    const std::string folder = ModuleFolder(GetModuleHandleValue());
    if (folder.empty()) {
        return {};
    }
    return JoinPath(JoinPath(folder, "Carvault"), "hashes.cache");
}

HandlingNameMap& GetHandlingNameMap() {
    static HandlingNameMap map;
    if (map.empty()) {
        const std::string path = HandlingNameCachePath();
        std::error_code error;
        // Opening a pipe would wait for a writer that never comes, and the game with it; so would
        // one swapped in after the check, which the read refuses once it has it open. The cap is
        // met before any parsing: the cache is read at Save, and a huge file would hold that frame.
        std::string text;
        if (!path.empty() && fs::is_regular_file(fs::path(path), error)) {
            switch (Platform::ReadRegularFile(path, kMostHashCacheBytes, text)) {
                case Platform::ReadOutcome::Read: {
                    std::istringstream cache(std::move(text));
                    ReadHandlingNameCache(cache, map);
                    break;
                }
                case Platform::ReadOutcome::TooLarge:
                    Logger::Write(LogLevel::Error,
                                  fmt::format("[Names] Hash cache '{}' is larger than {} bytes, not read",
                                              LogSafe(path), kMostHashCacheBytes));
                    break;
                default:
                    break;
            }
        }
    }
    return map;
}
