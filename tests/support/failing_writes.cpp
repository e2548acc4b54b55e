/*
 * Creates conditions in which the system itself refuses a write, instead of faking the error. The
 * functions work at once, while the two classes hold a condition for their lifetime: the
 * constructor tries to set it up and records a reason if the system declines, and the destructor
 * undoes only what succeeded. Callers must therefore ask whether the condition holds before
 * relying on it.
 */
#include "tests/support/failing_writes.h"

#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "sim/host/install.h"

namespace Test {

// The body runs on the child's copy of memory, so nothing it changes there reaches the caller;
// only files and the exit code do. An exit code keeps eight bits, so a result of 256 would arrive
// as 0. The codes 100 (limit not set) and 101 (exception) come back like results, so a body should
// not use them.
int RunUnderFileSizeLimit(std::size_t bytes, const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
        std::signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            _exit(100);
        }
        int result = 101;
        try {
            result = body();
        } catch (...) {
        }
        // Leaves without running exit handlers or flushing stdio buffers copied from the parent,
        // which would otherwise print the parent's pending output twice.
        _exit(result);
    }
    if (child < 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

bool MakeSocketFile(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Equal length is refused too, because strcpy also writes the terminating null.
    if (path.string().size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::strcpy(address.sun_path, path.c_str());
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (socket < 0) {
        return false;
    }
    const bool bound = bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    // Closing the socket does not remove the file that bind created.
    close(socket);
    return bound;
}

std::set<std::string> FilesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.insert(it->path().filename().string());
    }
    return names;
}

SmallFileSystem::SmallFileSystem(std::size_t kilobytes) : folder_(Sim::MakeTempFolder("varnwright-tmpfs")) {
    const std::string options = "size=" + std::to_string(kilobytes) + "k";
    if (mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0) {
        mounted_ = true;
    } else {
        why_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    }
}

SmallFileSystem::~SmallFileSystem() {
    if (mounted_) {
        // Must come before the folder is removed, since a mount point cannot be deleted. The lazy
        // unmount works even while a file in it is still open.
        umount2(folder_.c_str(), MNT_DETACH);
    }
    std::error_code error;
    fs::remove_all(folder_, error);
}

namespace {

// What the tool prints goes to the test's own output, where it explains a skipped test.
int Run(const std::string& command) { return std::system(command.c_str()); }

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

}  // namespace

ImmutableFolder::ImmutableFolder(fs::path folder) : folder_(std::move(folder)) {
    if (Run("chattr +i " + Quoted(folder_)) != 0) {
        why_ = "chattr +i is not available for " + folder_.string();
        return;
    }
    // Some file systems accept the flag and ignore it.
    const fs::path probe = folder_ / "probe";
    if (std::FILE* file = std::fopen(probe.c_str(), "w")) {
        std::fclose(file);
        // The flag has to go first, or the probe could not be deleted if the flag did take effect.
        Run("chattr -i " + Quoted(folder_));
        fs::remove(probe);
        why_ = "the file system ignores the immutable flag";
        return;
    }
    ready_ = true;
}

ImmutableFolder::~ImmutableFolder() {
    if (ready_) {
        Run("chattr -i " + Quoted(folder_));
    }
}

}  // namespace Test
