#pragma once
// Platform::ListFolder and Platform::FileSystemNow for the simulated game and the command-line
// tool on Linux: the listing reads each entry's inode once, by name within the open folder, and
// never opens a file. Following a link costs one status call more.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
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

// Fills in what the entry's inode says of it, read by name within the open folder `fd`.
inline void ReadStatus(int fd, Platform::ListedEntry& entry) {
    struct stat status {};
    if (fstatat(fd, entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return;
    }
    entry.link = S_ISLNK(status.st_mode);
    if (entry.link && fstatat(fd, entry.name.c_str(), &status, 0) != 0) {
        status = {};  // a dangling link: neither folder nor file
    }
    entry.folder = S_ISDIR(status.st_mode);
    if (S_ISREG(status.st_mode)) {
        entry.size = static_cast<std::uint64_t>(status.st_size);
        entry.writeTime = WriteTicks(status.st_mtim);
    }
}

// Windows' listing hands over each entry's size and time with its name; here each takes a status
// call of its own, about a microsecond and more when the inode is cold in the cache. A menu opening
// lists the whole library, so a large folder's calls are shared among a few threads, which brings
// the listing near what it costs on the game's own system.
inline constexpr std::size_t kEntriesPerStatusThread = 64;
inline constexpr std::size_t kMostStatusThreads = 8;

inline std::vector<Platform::ListedEntry> PortableListFolder(const std::filesystem::path& folder, std::string& error) {
    std::vector<Platform::ListedEntry> entries;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        error = std::generic_category().message(errno);
        return entries;
    }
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
        entries.emplace_back().name = found->d_name;
    }

    const int fd = dirfd(dir);
    const std::size_t threads = std::min(kMostStatusThreads, std::max<std::size_t>(1, entries.size() / kEntriesPerStatusThread));
    const std::size_t share = (entries.size() + threads - 1) / threads;
    const auto readShare = [&](std::size_t part) {
        const std::size_t end = std::min(entries.size(), (part + 1) * share);
        for (std::size_t i = part * share; i < end; ++i) {
            ReadStatus(fd, entries[i]);
        }
    };
    {
        std::vector<std::jthread> helpers;
        std::size_t part = 1;
        try {
            for (; part < threads; ++part) {
                helpers.emplace_back(readShare, part);
            }
        } catch (const std::system_error&) {
            // No thread to be had: this one reads the shares left over.
        }
        readShare(0);
        for (std::size_t rest = part; rest < threads; ++rest) {
            readShare(rest);
        }
    }
    closedir(dir);
    return entries;
}

inline std::int64_t PortableFileSystemNow() { return WriteTicks(std::filesystem::file_time_type::clock::now()); }

}  // namespace Sim
