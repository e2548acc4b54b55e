#pragma once
// Platform::ListFolder and Platform::FileSystemNow with the C++ library's file operations, for the
// simulated game and the command-line tool on Linux: the listing's status calls read the inode,
// never the file.

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "script/platform.h"

namespace Sim {

inline std::int64_t WriteTicks(std::filesystem::file_time_type time) {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, Platform::kWriteTimeTicksPerSecond>>;
    return std::chrono::duration_cast<Ticks>(time.time_since_epoch()).count();
}

inline std::vector<Platform::ListedEntry> PortableListFolder(const std::filesystem::path& folder, std::string& error) {
    namespace fs = std::filesystem;
    std::vector<Platform::ListedEntry> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        Platform::ListedEntry entry;
        entry.path = it->path();
        std::error_code status;
        entry.link = it->is_symlink(status);
        entry.folder = it->is_directory(status);
        if (it->is_regular_file(status)) {
            entry.size = it->file_size(status);
            entry.writeTime = WriteTicks(it->last_write_time(status));
        }
        entries.push_back(std::move(entry));
    }
    if (ec) {
        error = ec.message();
    }
    return entries;
}

inline std::int64_t PortableFileSystemNow() { return WriteTicks(std::filesystem::file_time_type::clock::now()); }

}  // namespace Sim
