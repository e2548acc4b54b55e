#include "files/handling_library.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "files/handling_reader.h"
#include "script/data_folder.h"
#include "script/log.h"
#include "script/log_safe.h"
#include "script/paths.h"
#include "script/platform.h"

namespace fs = std::filesystem;

namespace {

// The extension from the last period of the file name on, with A to Z lowered.
std::string LowerExtension(const std::string& fileName) {
    const auto dot = fileName.find_last_of('.');
    if (dot == std::string::npos) {
        return {};
    }
    std::string extension = fileName.substr(dot);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return extension;
}

// A path for the log whatever its characters: what cannot be converted shows as "?".
std::string DisplayName(const fs::path& path) {
    std::string shown;
    for (const auto c : path.native()) {
        const auto unit = static_cast<std::uint32_t>(c);
        shown += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return shown;
}

}  // namespace

std::vector<VARN::CHandlingDataItem>& HandlingLibrary() {
    static std::vector<VARN::CHandlingDataItem> library;
    return library;
}

void ScanHandlingFiles() {
    Logger::Write(LogLevel::Debug, "[Files] Clearing and handling items...");
    std::vector<VARN::CHandlingDataItem>& library = HandlingLibrary();
    library.clear();

    const std::string folder = JoinPath(GetDataFolder(), "HandlingFiles");
    // The folder's name is narrow, as the data folder is; the listing takes it through the
    // platform, which knows that code page.
    const fs::path listed = Platform::PathFromNarrow(folder);
    std::error_code error;
    if (!fs::is_directory(listed, error)) {
        Logger::Writef(LogLevel::Warning, "[Files] Directory [%s] not found!", folder.c_str());
        return;
    }

    fs::directory_iterator it(listed, fs::directory_options::skip_permission_denied, error);
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const fs::path& entry = it->path();
        if (const std::string extension = LowerExtension(DisplayName(entry.filename()));
            extension != ".meta" && extension != ".xml") {
            continue;
        }
        // A name the narrow code page cannot hold cannot be opened by the reader either.
        const std::optional<std::string> narrow = Platform::NarrowFromPath(entry);
        if (!narrow) {
            Logger::Writef(LogLevel::Warning, "[Files] Handling file [%s] failed to parse, skipping...",
                           LogSafe(DisplayName(entry)).c_str());
            continue;
        }
        const std::string& path = *narrow;
        VARN::CHandlingDataItem item = ReadHandlingFile(path);
        if (!item.Name.empty()) {
            library.push_back(item);
            Logger::Writef(LogLevel::Debug, "[Files] Added handling [%s]", LogSafe(item.Name).c_str());
        } else {
            Logger::Writef(LogLevel::Warning, "[Files] Handling file [%s] failed to parse, skipping...",
                           LogSafe(path).c_str());
        }
    }
    if (error) {
        Logger::Writef(LogLevel::Warning, "[Files] Listing [%s] stopped: %s", folder.c_str(), error.message().c_str());
    }
    Logger::Writef(LogLevel::Info, "[Files] Configs loaded: %d", static_cast<int>(library.size()));
}
