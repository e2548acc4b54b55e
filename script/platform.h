#pragma once
// The operating-system calls the plug-in makes. platform_win32.cpp implements them for the game;
// on Linux the simulated game implements them, so it also plays the operating system.
// No other plug-in file includes an operating-system header.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Platform {

#if defined(_WIN32)
inline constexpr char PathSeparator = '\\';
#else
inline constexpr char PathSeparator = '/';
#endif

// Wall-clock time of day, for log lines.
struct LocalTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    // The date, for files that outlive a day (runs.csv); the log's lines need only the time.
    int year = 0;
    int month = 0;
    int day = 0;
};

// Address range of a loaded module's image.
struct ImageRange {
    const std::uint8_t* begin = nullptr;
    std::size_t size = 0;
};

// Full path of the module's file in the narrow code page, whole however long, or "" when the
// system cannot tell it.
std::string ModuleFileName(void* module);
// The user's local application-data folder in the narrow code page, or nothing.
std::optional<std::string> LocalAppDataFolder();
// A narrow path (as the module path and the data folder are) as a path the standard library's
// folder listing takes, and a listed path back in the narrow code page, which the narrow file
// functions open; nothing when that code page cannot hold one of its characters.
std::filesystem::path PathFromNarrow(const std::string& narrow);
std::optional<std::string> NarrowFromPath(const std::filesystem::path& path);
// One direct entry of a folder as the listing describes it, without the file being opened.
struct ListedEntry {
    // The entry's name within the folder, in the system's own characters. Not a joined path: a
    // library of hundreds of files is listed at every menu opening, and joining a path is several
    // allocations, where a short name costs none.
    std::filesystem::path::string_type name;
    bool folder = false;
    // A link (a reparse point on Windows): the size and time may be the link's own, not its target's.
    bool link = false;
    std::uint64_t size = 0;
    // Last write, in the file system's own ticks of kWriteTimeTicksPerSecond; comparable with
    // FileSystemNow().
    std::int64_t writeTime = 0;
};
inline constexpr std::int64_t kWriteTimeTicksPerSecond = 10'000'000;
// The folder's direct entries in the order the listing gives them, each with its size and last
// write time as the listing has them, no file opened. `error` holds the system's text when the
// listing could not start or stopped early; the entries until then are kept.
std::vector<ListedEntry> ListFolder(const std::filesystem::path& folder, std::string& error);
// The time now, on the clock the file system stamps writes with.
std::int64_t FileSystemNow();
// Milliseconds since the system started; wraps around like the system's counter.
std::uint32_t TickCount();
// Milliseconds since the system started, without wrapping around.
std::uint64_t TickCount64();
// The current local time of day.
LocalTime CurrentLocalTime();
// Whether the foreground window belongs to this process.
bool GameWindowHasFocus();
// Whether the key is down right now (asynchronous key state, high bit), regardless of focus.
bool IsKeyDown(int virtualKey);
// The image of the process's main module (the game's executable).
ImageRange MainModuleImage();
// Handle of an already loaded module with this file name, or null; never loads one.
void* FindLoadedModule(const char* fileName);
// Handle of the loaded module whose image holds `address` (a function of it), or null; the
// module's reference count stays as it was.
void* ModuleOfAddress(const void* address);
// Address of a module's export, or null.
void* FindExport(void* module, const char* name);
// Whether the path itself is a link (a symbolic link; on Windows any reparse point), whatever it
// leads to and whether that exists. A write never goes through one: what it leads to may lie
// anywhere, outside the data folder too.
bool IsLink(const std::string& path);
// How ReadRegularFile ended.
enum class ReadOutcome { Read, Missing, Folder, NotRegular, TooLarge, Failed };
// Reads the whole file at `path` (links followed) into `bytes`. The file is opened without waiting
// and kept only when the opened handle is a regular file on a disk: a check of the path before
// the open is not enough, since a pipe or a device swapped in meanwhile would hold the game until
// a writer came (NotRegular, Folder). TooLarge, with nothing read, when it is or grows larger than
// `mostBytes`. Missing when nothing is there, Failed when the system refused.
ReadOutcome ReadRegularFile(const std::string& path, std::size_t mostBytes, std::string& bytes);
// Clears the read-only attribute of a file or folder; on failure fills the system's error text.
bool MakeWritable(const std::string& path, std::string& error);

// A file held open for appending the log's lines. Other programs may read, write and delete it
// while it is open.
struct AppendFile;
// Opens the file for appending, creating it when missing and emptying it first when `truncate`;
// null when it cannot be opened, or when the path is a link or leads to anything but a file on a
// disk (a pipe, a device).
AppendFile* OpenAppendFile(const std::string& path, bool truncate);
// Hands the bytes to the system at the end of the file; false when not all of them were taken.
bool AppendToFile(AppendFile* file, const char* data, std::size_t size);
// Whether another program has deleted the file since it was opened: lines written to it from
// then on would reach no file that anyone can open.
bool AppendFileDeleted(AppendFile* file);
// Closes the file; false when the system reports a failure.
bool CloseAppendFile(AppendFile* file);
// Keeps the plug-in's own module loaded until ReleaseThisModule, however often the host frees
// it meanwhile: code of the module running on a thread of its own is then never unloaded under
// that thread. Holds nest: each ends with a release of its own (several workers may run at once);
// a release without a hold does nothing.
void HoldThisModule();
void ReleaseThisModule();
// At the library's unload: a worker that holds the module and has not finished is let go (true)
// on Windows rather than waited for. There the library unloads with such a worker alive only at
// the end of the process, whose other threads are gone by then; waiting under the loader's lock
// could wait for the loader, which waits for us. False elsewhere and for a finished worker: the
// caller stops it as usual.
// `job` points to the worker's job, whose `done` it sets last; it is looked at only while the
// worker runs.
template <class JobPointer>
bool LetRunningWorkerGoAtUnload([[maybe_unused]] std::thread& worker, [[maybe_unused]] const JobPointer& job) {
#if defined(_WIN32)
    if (worker.joinable() && !job->done) {
        worker.detach();
        return true;
    }
#endif
    return false;
}
// What MoveFileIntoPlace does with a file already at the target.
enum class ExistingFile { Replace, Keep };
// How MoveFileIntoPlace ended.
enum class MoveOutcome { Moved, TargetExists, BackupFailed, Failed };
// Moves the file `from` to `to` (both in one folder) in one step, so that readers see either the
// old file or the new one, never none or a part. A link at `to` is replaced itself, never what it
// leads to, and is never kept as a backup (BackupFailed). Replace: a file at `to` is replaced; with a
// non-empty `backup` it is kept under that name, which must not exist yet (BackupFailed, nothing
// changed). Keep: TargetExists when `to` exists, nothing changed. Any failure leaves `to` and
// `backup` as they were; `error` then holds the system's text.
MoveOutcome MoveFileIntoPlace(const std::string& from, const std::string& to, ExistingFile existing,
                              const std::string& backup, std::string& error);

}  // namespace Platform
