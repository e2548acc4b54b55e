#pragma once
// Reading a whole file for the simulated game and the command-line tool on Linux: opened without
// waiting and kept only when the opened descriptor is a regular file. A check of the path before
// the open is not enough: a pipe swapped in between would hold the open until a writer came.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "script/platform.h"

namespace Sim {

inline Platform::ReadOutcome ReadRegularFile(const std::string& path, std::size_t mostBytes, std::string& bytes) {
    bytes.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return errno == ENOENT || errno == ENOTDIR ? Platform::ReadOutcome::Missing : Platform::ReadOutcome::Failed;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        close(fd);
        return Platform::ReadOutcome::Failed;
    }
    if (!S_ISREG(status.st_mode)) {
        close(fd);
        return S_ISDIR(status.st_mode) ? Platform::ReadOutcome::Folder : Platform::ReadOutcome::NotRegular;
    }
    if (static_cast<std::uintmax_t>(status.st_size) > mostBytes) {
        close(fd);
        return Platform::ReadOutcome::TooLarge;
    }
    // As large as the file says it is, plus the byte that shows a file that grew meanwhile: filling
    // the whole cap for every file of a large library would cost more than reading them.
    bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
    std::size_t have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (bytes.size() > mostBytes) {
                break;
            }
            bytes.resize(std::min(bytes.size() * 2, mostBytes + 1));
        }
        const ssize_t got = read(fd, bytes.data() + have, bytes.size() - have);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            close(fd);
            bytes.clear();
            return Platform::ReadOutcome::Failed;
        }
        if (got == 0) {
            break;
        }
        have += static_cast<std::size_t>(got);
    }
    close(fd);
    bytes.resize(have > mostBytes ? 0 : have);
    return have > mostBytes ? Platform::ReadOutcome::TooLarge : Platform::ReadOutcome::Read;
}

}  // namespace Sim
