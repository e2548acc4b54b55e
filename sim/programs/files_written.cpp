/*
 * Finds what appeared or changed under a folder by listing it twice. The constructor stores the
 * first listing; Changes walks the folder again and looks up each path found now in the stored
 * one. That stored listing is not replaced, so repeated calls compare with the same start, and a
 * file deleted since then goes unreported.
 */
#include "sim/programs/files_written.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace Sim {

namespace {
// Files this small are compared by content too, since a rewrite within the clock's resolution
// keeps the time.
constexpr std::uintmax_t kComparedContent = 1 << 20;
}  // namespace

// folder_ is declared ahead of before_, so it already holds the moved path when List reads it.
FolderWatch::FolderWatch(fs::path folder) : folder_(std::move(folder)), before_(List(folder_)) {}

std::map<std::string, FolderWatch::Seen> FolderWatch::List(const fs::path& folder) {
    std::map<std::string, Seen> seen;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error)) {
            continue;
        }
        Seen s;
        s.size = it->file_size(error);
        s.time = it->last_write_time(error);
        // A larger file leaves content empty, so its size and time alone must reveal a change.
        if (s.size <= kComparedContent) {
            std::ifstream in(it->path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            s.content = text.str();
        }
        seen[fs::relative(it->path(), folder, error).generic_string()] = std::move(s);
    }
    return seen;
}

std::vector<FolderWatch::Written> FolderWatch::Changes() const {
    std::vector<Written> changes;
    for (const auto& [path, now] : List(folder_)) {
        const auto it = before_.find(path);
        if (it == before_.end()) {
            changes.push_back({path, now.size, true});
        } else if (it->second.size != now.size || it->second.time != now.time || it->second.content != now.content) {
            changes.push_back({path, now.size, false});
        }
    }
    return changes;
}

}  // namespace Sim
