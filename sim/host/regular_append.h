#pragma once
// Opening the log for the simulated game and the command-line tool on Linux: regular files only,
// and never blocking. Without O_NONBLOCK a pipe's open waits for a reader, which would hold the
// frame for good; the truncation waits for the check that the file is regular, so a device is
// never emptied (nor later moved aside as a full log).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace Sim {

// The descriptor of `path` opened for appending (made if missing, emptied when `truncate`), or
// -1 when it cannot be opened or is not a regular file.
inline int OpenRegularForAppend(const std::string& path, bool truncate) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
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

}  // namespace Sim
