#include "files/handling_library.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "files/handling_reader.h"
#include "script/data_folder.h"
#include "script/log.h"
#include "script/paths.h"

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

}  // namespace

std::string HandlingLibraryFolder() { return JoinPath(GetDataFolder(), "HandlingFiles"); }

std::vector<VARN::CHandlingDataItem>& HandlingLibrary() {
    static std::vector<VARN::CHandlingDataItem> library;
    return library;
}

void ScanHandlingFiles() {
    Logger::Write(LogLevel::Debug, "[Files] Clearing and handling items...");
    std::vector<VARN::CHandlingDataItem>& library = HandlingLibrary();
    library.clear();

    const std::string folder = HandlingLibraryFolder();
    std::error_code error;
    if (!fs::is_directory(fs::path(folder), error)) {
        Logger::Writef(LogLevel::Warning, "[Files] Directory [%s] not found!", folder.c_str());
        return;
    }

    fs::directory_iterator it(fs::path(folder), fs::directory_options::skip_permission_denied, error);
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const fs::path& entry = it->path();
        // A name the narrow code page cannot hold cannot be opened by the reader either.
        std::string fileName;
        std::string path;
        try {
            fileName = entry.filename().string();
            path = entry.string();
        } catch (const std::exception&) {
            continue;
        }
        const std::string extension = LowerExtension(fileName);
        if (extension != ".meta" && extension != ".xml") {
            continue;
        }
        VARN::CHandlingDataItem item = ReadHandlingFile(path);
        if (!item.Name.empty()) {
            library.push_back(item);
            Logger::Writef(LogLevel::Debug, "[Files] Added handling [%s]", item.Name.c_str());
        } else {
            Logger::Writef(LogLevel::Warning, "[Files] Handling file [%s] failed to parse, skipping...", path.c_str());
        }
    }
    if (error) {
        Logger::Writef(LogLevel::Warning, "[Files] Listing [%s] stopped: %s", folder.c_str(), error.message().c_str());
    }
    Logger::Writef(LogLevel::Info, "[Files] Configs loaded: %d", static_cast<int>(library.size()));
}
