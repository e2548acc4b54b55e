// The operating system as the plug-in's code sees it inside the command-line tool: only the
// clock (log lines) and moving written files into place matter here; the rest has no game behind it.
#include <chrono>
#include <cstdio>
#include <ctime>


#include "script/platform.h"
#include "sim/host/file_moves.h"
#include "sim/host/folder_listing.h"
#if !defined(_WIN32)
#include "sim/host/regular_append.h"
#include "sim/host/regular_read.h"
#endif

namespace Platform {

std::string ModuleFileName(void*) { return ""; }

// Narrow paths are the file system's own bytes here.
std::filesystem::path PathFromNarrow(const std::string& narrow) { return std::filesystem::path(narrow); }
std::optional<std::string> NarrowFromPath(const std::filesystem::path& path) { return path.native(); }

std::vector<ListedEntry> ListFolder(const std::filesystem::path& folder, std::string& error) {
    return Sim::PortableListFolder(folder, error);
}

std::int64_t FileSystemNow() { return Sim::PortableFileSystemNow(); }

std::optional<std::string> LocalAppDataFolder() { return std::nullopt; }

std::uint32_t TickCount() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::uint64_t TickCount64() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

LocalTime CurrentLocalTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    LocalTime t;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.millisecond = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    return t;
}

bool GameWindowHasFocus() { return false; }

bool IsKeyDown(int) { return false; }

ImageRange MainModuleImage() { return {}; }

void* FindLoadedModule(const char*) { return nullptr; }

void* ModuleOfAddress(const void*) { return nullptr; }

void* FindExport(void*, const char*) { return nullptr; }

bool IsLink(const std::string& path) { return Sim::PortableIsLink(path); }

ReadOutcome ReadRegularFile(const std::string& path, std::size_t mostBytes, std::string& bytes) {
    return Sim::ReadRegularFile(path, mostBytes, bytes);
}

bool MakeWritable(const std::string&, std::string& error) {
    error = "not available in the tool";
    return false;
}

struct AppendFile {
    std::FILE* stream;
};

// Regular files only, as in the game: a pipe at the log's path would hold the tool up until a
// reader came, and a device would be written into (and, once the log is full, moved aside).
AppendFile* OpenAppendFile(const std::string& path, bool truncate) {
#if defined(_WIN32)
    std::FILE* stream = std::fopen(path.c_str(), truncate ? "wb" : "ab");
#else
    const int fd = Sim::OpenRegularForAppend(path, truncate);
    std::FILE* stream = fd < 0 ? nullptr : fdopen(fd, "ab");
    if (stream == nullptr && fd >= 0) {
        close(fd);
    }
#endif
    if (stream == nullptr) {
        return nullptr;
    }
    // Unbuffered: every write reaches the system before it returns.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return new AppendFile{stream};
}

bool AppendToFile(AppendFile* file, const char* data, std::size_t size) {
    return std::fwrite(data, 1, size, file->stream) == size && std::fflush(file->stream) == 0;
}

// A run of the tool is over in moments; a log deleted meanwhile is not looked after.
bool AppendFileDeleted(AppendFile*) { return false; }

bool CloseAppendFile(AppendFile* file) {
    const bool closed = std::fclose(file->stream) == 0;
    delete file;
    return closed;
}

// The tool writes its files with the same one-step replacement as the plug-in.
MoveOutcome MoveFileIntoPlace(const std::string& from, const std::string& to, ExistingFile existing,
                              const std::string& backup, std::string& error) {
    return Sim::PortableMoveFileIntoPlace(from, to, existing, backup, error);
}

}  // namespace Platform
