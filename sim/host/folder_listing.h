#pragma once
// Platform::ListFolder and Platform::FileSystemNow for the simulated game and the command-line
// tool on Linux: the listing reads each entry's inode once, by name within the open folder, and
// never opens a file. Following a link costs one status call more.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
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

// A status's write time on the file system clock's epoch, as FileSystemNow gives it.
inline std::int64_t WriteTicks(const struct timespec& time) {
    using namespace std::chrono;
    const auto sinceUnix = seconds(time.tv_sec) + nanoseconds(time.tv_nsec);
    const auto onFileClock =
        std::filesystem::file_time_type::clock::from_sys(sys_time<nanoseconds>(duration_cast<nanoseconds>(sinceUnix)));
    return WriteTicks(time_point_cast<std::filesystem::file_time_type::duration>(onFileClock));
}

inline std::vector<Platform::ListedEntry> PortableListFolder(const std::filesystem::path& folder, std::string& error) {
    std::vector<Platform::ListedEntry> entries;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        error = std::generic_category().message(errno);
        return entries;
    }
    const int fd = dirfd(dir);
    while (true) {
        errno = 0;
        const dirent* found = readdir(dir);
        if (found == nullptr) {
            if (errno != 0) {
                error = std::generic_category().message(errno);
            }
            break;
        }
        if (std::strcmp(found->d_name, ".") == 0 || std::strcmp(found->d_name, "..") == 0) {
            continue;
        }
        Platform::ListedEntry entry;
        entry.name = found->d_name;
        struct stat status {};
        if (fstatat(fd, found->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.link = S_ISLNK(status.st_mode);
            if (entry.link && fstatat(fd, found->d_name, &status, 0) != 0) {
                status = {};  // a dangling link: neither folder nor file
            }
            entry.folder = S_ISDIR(status.st_mode);
            if (S_ISREG(status.st_mode)) {
                entry.size = static_cast<std::uint64_t>(status.st_size);
                entry.writeTime = WriteTicks(status.st_mtim);
            }
        }
        entries.push_back(std::move(entry));
    }
    closedir(dir);
    return entries;
}

inline std::int64_t PortableFileSystemNow() { return WriteTicks(std::filesystem::file_time_type::clock::now()); }

}  // namespace Sim
