#pragma once
// Opening the log for the simulated game and the command-line tool on Linux: regular files only,
// never through a link, and never blocking. Without O_NONBLOCK a pipe's open waits for a reader, which would hold the
// frame for good; the truncation waits for the check that the file is regular, so a device is
// never emptied (nor later moved aside as a full log).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace Sim {

// The descriptor of `path` opened for appending (made if missing, emptied when `truncate`), or
// -1 when it cannot be opened, is a link or is not a regular file.
inline int OpenRegularForAppend(const std::string& path, bool truncate) {
    // O_NOFOLLOW: a link's target may be any file of the player's, which the log would fill.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0644);
    if (fd < 0) {
        return -1;
    }
    struct stat status {};
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || (truncate && ftruncate(fd, 0) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Before a large append: the file's blocks up to some megabytes past its end are set aside, the
// file's size left as it is. A write into blocks set aside only fills pages; one past them has the
// file system find and reserve each block as it goes, which here costs a third more for the
// megabytes a menu opening logs, and now and then a pause of many milliseconds. Where the file
// system cannot set blocks aside the write goes on as it would have.
inline void ReserveAhead(int fd, std::size_t size) {
    constexpr std::size_t kLargeWrite = 64 * 1024;
    constexpr off_t kAhead = 8 * 1024 * 1024;
    struct stat status {};
    if (size < kLargeWrite || fstat(fd, &status) != 0) {
        return;
    }
    (void)fallocate(fd, FALLOC_FL_KEEP_SIZE, status.st_size, static_cast<off_t>(size) + kAhead);
}

}  // namespace Sim
