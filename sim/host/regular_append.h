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
// -1 when it cannot be opened, is a link or is not a regular file. A file with a second hard link
// is the content of another name too, which may lie anywhere: it is neither emptied nor written;
// its name is taken by a new file instead, and the other name keeps what it had.
inline int OpenRegularForAppend(const std::string& path, bool truncate) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        // O_NOFOLLOW: a link's target may be any file of the player's, which the log would fill.
        const int create = attempt == 0 ? O_CREAT : O_CREAT | O_EXCL;
        const int fd = open(path.c_str(), O_WRONLY | create | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0644);
        if (fd < 0) {
            return -1;
        }
        struct stat status {};
        if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            close(fd);
            return -1;
        }
        if (status.st_nlink > 1) {
            close(fd);
            if (attempt == 0 && unlink(path.c_str()) == 0) {
                continue;
            }
            return -1;
        }
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || (truncate && ftruncate(fd, 0) != 0)) {
            close(fd);
            return -1;
        }
        return fd;
    }
    return -1;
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
