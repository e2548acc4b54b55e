// The operating system as the simulated game plays it: module files, folders, the virtual clock,
// the keyboard and the window focus all come from the current session.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "script/platform.h"
#include "sim/host/file_moves.h"
#include "sim/host/folder_listing.h"
#include "sim/host/regular_append.h"
#include "sim/host/regular_read.h"
#include "sim/host/session.h"

using Sim::Session;

namespace Platform {

std::string ModuleFileName(void* module) {
    Session* session = Session::Current();
    // The handle has to be one the session knows before the cast below may read it as a
    // Sim::Module. An unknown handle, a denied name and the lack of a session all give the same
    // empty string.
    if (session == nullptr || !session->IsModule(module) || session->ModuleFileNamesDenied()) {
        return "";
    }
    // The whole name, however long, as the system gives it to a buffer that grows until it fits.
    return static_cast<Sim::Module*>(module)->path.string();
}

// Narrow paths are the file system's own bytes here.
std::filesystem::path PathFromNarrow(const std::string& narrow) { return std::filesystem::path(narrow); }
std::optional<std::string> NarrowFromPath(const std::filesystem::path& path) { return path.native(); }

std::vector<ListedEntry> ListFolder(const std::filesystem::path& folder, std::string& error) {
    return Sim::PortableListFolder(folder, error);
}

std::int64_t FileSystemNow() { return Sim::PortableFileSystemNow(); }

std::optional<std::string> LocalAppDataFolder() {
    Session* session = Session::Current();
    if (session == nullptr || !session->Options().appData) {
        return std::nullopt;
    }
    return session->Options().appData->string();
}

std::uint32_t TickCount() {
    Session* session = Session::Current();
    return session != nullptr ? session->TickCount() : 0;
}

std::uint64_t TickCount64() {
    Session* session = Session::Current();
    return session != nullptr ? session->TickCount64() : 0;
}

// The game starts at noon; the clock then runs with the frames.
LocalTime CurrentLocalTime() {
    Session* session = Session::Current();
    // Noon is added before the split, so the date turns over at midnight and not after 24 hours of
    // play. With NowMs() at 3,723,004 the time is 13:02:03.004; at 43,200,000 the sum is one whole
    // day, which gives 00:00 on 6 January.
    const std::uint64_t ms = (session != nullptr ? session->NowMs() : 0) + 12ull * 3600 * 1000;
    LocalTime t;
    t.millisecond = static_cast<int>(ms % 1000);
    t.second = static_cast<int>(ms / 1000 % 60);
    t.minute = static_cast<int>(ms / 60000 % 60);
    t.hour = static_cast<int>(ms / 3600000 % 24);
    // The simulated calendar starts on a fixed day, so that every run writes the same dates.
    const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::year{2027} / 1 / 5} +
                                           std::chrono::days{static_cast<int>(ms / 86400000)}};
    t.year = static_cast<int>(date.year());
    t.month = static_cast<int>(static_cast<unsigned>(date.month()));
    t.day = static_cast<int>(static_cast<unsigned>(date.day()));
    return t;
}

bool GameWindowHasFocus() {
    Session* session = Session::Current();
    return session != nullptr && session->WindowFocused();
}

bool IsKeyDown(int virtualKey) {
    Session* session = Session::Current();
    return session != nullptr && session->KeyDown(virtualKey);
}

ImageRange MainModuleImage() {
    Session* session = Session::Current();
    return session != nullptr ? session->GameWorld().Image() : ImageRange{};
}

void* FindLoadedModule(const char* fileName) {
    Session* session = Session::Current();
    return session != nullptr && fileName != nullptr ? session->FindModule(fileName) : nullptr;
}

void* ModuleOfAddress(const void* address) {
    Session* session = Session::Current();
    return session != nullptr ? session->ModuleOfAddress(address) : nullptr;
}

void* FindExport(void* module, const char* name) {
    Session* session = Session::Current();
    if (session == nullptr || !session->IsModule(module) || name == nullptr) {
        return nullptr;
    }
    auto* m = static_cast<Sim::Module*>(module);
    // The module's own table comes first, so an entry there hides a symbol of the same name in the
    // shared library. A module without a library answers from the table alone.
    if (const auto it = m->exports.find(name); it != m->exports.end()) {
        return it->second;
    }
    return m->library != nullptr ? dlsym(m->library, name) : nullptr;
}

// The simulated game unloads a plug-in only when its session ends, after its scripts.
void HoldThisModule() {}
void ReleaseThisModule() {}

bool IsLink(const std::string& path) { return Sim::PortableIsLink(path); }

ReadOutcome ReadRegularFile(const std::string& path, std::size_t mostBytes, std::string& bytes) {
    if (Session* session = Session::Current()) {
        // The session hears of the open before the read starts, so whatever it does to the file at
        // this point is what the read then meets.
        session->BeforeFileOpen(path);
    }
    return Sim::ReadRegularFile(path, mostBytes, bytes);
}

bool MakeWritable(const std::string& path, std::string& error) {
    Session* session = Session::Current();
    if (session != nullptr && session->PermissionChangeDenied(path)) {
        error = "Access is denied";
        return false;
    }
    std::error_code ec;
    // The add option sets the owner's write bit and keeps the other bits; without it the call
    // would replace the whole mode.
    std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    return true;
}

// An open append file: OpenAppendFile creates it and CloseAppendFile frees it. The path is kept
// because the session is asked about a full disk by path, not by descriptor.
struct AppendFile {
    int fd;
    std::string path;
};

AppendFile* OpenAppendFile(const std::string& path, bool truncate) {
    const int fd = Sim::OpenRegularForAppend(path, truncate);
    return fd < 0 ? nullptr : new AppendFile{fd, path};
}

namespace {

bool DiskFull(const AppendFile* file) {
    Session* session = Session::Current();
    if (session != nullptr && session->DiskFull(file->path)) {
        // Leaves the error code a real write to a full disk would leave, so a caller that reads
        // errno sees no difference.
        errno = ENOSPC;
        return true;
    }
    return false;
}

}  // namespace

// Writes until all bytes are out, since write() may take only some: of 10 bytes it may take 4, and
// the next round then offers the remaining 6. After a failure the bytes already written stay in
// the file.
bool AppendToFile(AppendFile* file, const char* data, std::size_t size) {
    if (DiskFull(file)) {
        return false;
    }
    Sim::ReserveAhead(file->fd, size);
    while (size > 0) {
        const ssize_t written = write(file->fd, data, size);
        // A signal interrupted the call before it wrote anything, so the same bytes are offered
        // again.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as a failure too, because a write that makes no progress would keep this
        // loop running forever.
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool AppendFileDeleted(AppendFile* file) {
    struct stat status {};
    // A link count of zero means that the name is gone while the descriptor still holds the file
    // open. A renamed file keeps its link and does not count as deleted, nor does one whose status
    // can't be read.
    return fstat(file->fd, &status) == 0 && status.st_nlink == 0;
}

bool CloseAppendFile(AppendFile* file) {
    const bool closed = close(file->fd) == 0;
    // Freed even when close() reports an error, so the pointer must not be used again, whatever
    // the result.
    delete file;
    return closed;
}

MoveOutcome MoveFileIntoPlace(const std::string& from, const std::string& to, ExistingFile existing,
                              const std::string& backup, std::string& error) {
    Session* session = Session::Current();
    // The refusal depends on the target path alone and is passed down, so the shared move code
    // produces the outcome and the error text for it.
    const bool refuse = session != nullptr && session->FileMoveDenied(to);
    return Sim::PortableMoveFileIntoPlace(from, to, existing, backup, error, refuse);
}

}  // namespace Platform
