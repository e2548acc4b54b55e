// The platform operations on Windows, for the plug-in running inside the game.
#if defined(_WIN32)

#include "script/platform.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <knownfolders.h>
#include <psapi.h>
#include <shlobj.h>

namespace Platform {

std::string ModuleFileName(void* module) {
    // A path cut to fit the buffer is reported with the buffer's full length: the buffer then
    // doubles, up to the longest path the system has (32,767 characters).
    std::string path(MAX_PATH, '\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD size = static_cast<DWORD>(path.size());
        const DWORD length = GetModuleFileNameA(static_cast<HMODULE>(module), path.data(), size);
        if (length == 0) {
            return {};
        }
        if (length < size && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            path.resize(length);
            return path;
        }
        if (size >= 32768) {
            return {};
        }
        path.assign(static_cast<std::size_t>(size) * 2, '\0');
    }
}

namespace {

std::string SystemErrorText(DWORD code);

// File names use the ANSI code page; characters it cannot represent make a name unusable. A
// UTF-8 code page represents everything, and the conversion refuses the lossy-use check for it.
std::optional<std::string> NarrowFromWide(const wchar_t* wide) {
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL lossy = FALSE;
    BOOL* lossyOut = utf8 ? nullptr : &lossy;
    const int size = WideCharToMultiByte(CP_ACP, flags, wide, -1, nullptr, 0, nullptr, lossyOut);
    if (size <= 0) {
        return std::nullopt;
    }
    std::string narrow(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(CP_ACP, flags, wide, -1, narrow.data(), size, nullptr, lossyOut) != size || lossy) {
        return std::nullopt;
    }
    narrow.resize(static_cast<std::size_t>(size - 1));
    return narrow;
}

// File names are narrow strings in the ANSI code page; the wide calls take them converted.
std::wstring Wide(const std::string& narrow) {
    const int size = MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, nullptr, 0);
    if (size <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, wide.data(), size);
    wide.resize(static_cast<std::size_t>(size - 1));
    return wide;
}

}  // namespace

std::optional<std::string> LocalAppDataFolder() {
    PWSTR wide = nullptr;
    std::optional<std::string> result;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &wide)) && wide != nullptr) {
        result = NarrowFromWide(wide);
    }
    CoTaskMemFree(wide);
    return result;
}

std::filesystem::path PathFromNarrow(const std::string& narrow) { return std::filesystem::path(Wide(narrow)); }

std::optional<std::string> NarrowFromPath(const std::filesystem::path& path) {
    return NarrowFromWide(path.native().c_str());
}

namespace {

std::int64_t Ticks(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

}  // namespace

std::vector<ListedEntry> ListFolder(const std::filesystem::path& folder, std::string& error) {
    std::vector<ListedEntry> entries;
    WIN32_FIND_DATAW data{};
    // The find data carries each entry's size and last write time: nothing is opened.
    const HANDLE find = FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                         nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND) {
            error = SystemErrorText(code);
        }
        return entries;
    }
    do {
        const std::wstring_view name = data.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        ListedEntry entry;
        entry.name = name;
        entry.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        entry.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        entry.writeTime = Ticks(data.ftLastWriteTime);
        entries.push_back(std::move(entry));
    } while (FindNextFileW(find, &data));
    const DWORD code = GetLastError();
    if (code != ERROR_NO_MORE_FILES) {
        error = SystemErrorText(code);
    }
    FindClose(find);
    return entries;
}

std::int64_t FileSystemNow() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return Ticks(now);
}

std::uint32_t TickCount() { return GetTickCount(); }

std::uint64_t TickCount64() { return GetTickCount64(); }

LocalTime CurrentLocalTime() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wHour, now.wMinute, now.wSecond, now.wMilliseconds, now.wYear, now.wMonth, now.wDay};
}

bool GameWindowHasFocus() {
    DWORD process = 0;
    GetWindowThreadProcessId(GetForegroundWindow(), &process);
    return process == GetCurrentProcessId();
}

bool IsKeyDown(int virtualKey) { return (GetAsyncKeyState(virtualKey) & 0x8000) != 0; }

ImageRange MainModuleImage() {
    MODULEINFO info = {};
    if (!GetModuleInformation(GetCurrentProcess(), GetModuleHandleA(nullptr), &info, sizeof info)) {
        return {};
    }
    return {static_cast<const std::uint8_t*>(info.lpBaseOfDll), info.SizeOfImage};
}

void* FindLoadedModule(const char* fileName) { return GetModuleHandleA(fileName); }

void* ModuleOfAddress(const void* address) {
    HMODULE module = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<LPCWSTR>(address), &module)
               ? module
               : nullptr;
}

void* FindExport(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

namespace {

std::string SystemErrorText(DWORD code) {
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string error = text != nullptr ? text : "unknown error";
    while (!error.empty() && (error.back() == '\n' || error.back() == '\r' || error.back() == '.')) {
        error.pop_back();
    }
    LocalFree(text);
    return error;
}


bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Symbolic links, junctions and every other reparse point: what they lead to is not ours.
bool IsReparsePoint(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

namespace {
// The holds of the workers running now; each holds one reference of the module.
int g_holds = 0;
std::mutex g_holdsMutex;
}  // namespace

void HoldThisModule() {
    HMODULE module = nullptr;
    // A reference of our own: the host's FreeLibrary then leaves the module mapped.
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&HoldThisModule),
                           &module)) {
        std::lock_guard lock(g_holdsMutex);
        ++g_holds;
    }
}

void ReleaseThisModule() {
    HMODULE module = nullptr;
    {
        std::lock_guard lock(g_holdsMutex);
        if (g_holds == 0 ||
            !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<LPCWSTR>(&HoldThisModule), &module)) {
            return;
        }
        --g_holds;
    }
    FreeLibrary(module);
}

bool IsLink(const std::string& path) {
    const std::wstring wide = Wide(path);
    return !wide.empty() && IsReparsePoint(wide);
}

ReadOutcome ReadRegularFile(const std::string& path, std::size_t mostBytes, std::string& bytes) {
    bytes.clear();
    // Opening a named pipe or a device does not wait; what was opened is asked afterwards.
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE handle =
        CreateFileA(path.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
            return ReadOutcome::Missing;
        }
        const DWORD attributes = GetFileAttributesA(path.c_str());
        // A folder cannot be opened without backup semantics.
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                   ? ReadOutcome::Folder
                   : ReadOutcome::Failed;
    }
    LARGE_INTEGER size{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) {
        CloseHandle(handle);
        return ReadOutcome::NotRegular;
    }
    const auto announced = static_cast<std::uint64_t>(size.QuadPart);
    if (announced > mostBytes) {
        CloseHandle(handle);
        return ReadOutcome::TooLarge;
    }
    // As large as the file says it is, plus the byte that shows a file that grew meanwhile.
    bytes.resize(static_cast<std::size_t>(announced) + 1);
    std::size_t have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (bytes.size() > mostBytes) {
                break;
            }
            bytes.resize(std::min(bytes.size() * 2, mostBytes + 1));
        }
        DWORD got = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - have, 1u << 30));
        if (!::ReadFile(handle, bytes.data() + have, chunk, &got, nullptr)) {
            CloseHandle(handle);
            bytes.clear();
            return ReadOutcome::Failed;
        }
        if (got == 0) {
            break;
        }
        have += got;
    }
    CloseHandle(handle);
    bytes.resize(have > mostBytes ? 0 : have);
    return have > mostBytes ? ReadOutcome::TooLarge : ReadOutcome::Read;
}

bool MakeWritable(const std::string& path, std::string& error) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        SetFileAttributesA(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))) {
        return true;
    }
    error = SystemErrorText(GetLastError());
    return false;
}

struct AppendFile {
    HANDLE handle;
};

namespace {

// A pipe or a device (a name such as NUL) can block a write or take it nowhere, and a link may
// lead to any file of the player's, which the log would empty and fill: only a file on a disk,
// reached by its own name, is kept open. A file with a second hard link is the content of another
// name too, which may lie anywhere: its name is taken by a new file, and the other name keeps
// what it had.
HANDLE OpenDiskFile(const std::string& path, DWORD access) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (IsLink(path)) {
            return INVALID_HANDLE_VALUE;
        }
        // Shared for deletion too, so that the player can remove or empty the log while the game runs.
        constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        // The link itself is opened, not followed, should one take the name after the check.
        const HANDLE handle =
            CreateFileA(path.c_str(), access | FILE_READ_ATTRIBUTES, kShare, nullptr, attempt == 0 ? OPEN_ALWAYS : CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            return handle;
        }
        FILE_ATTRIBUTE_TAG_INFO tag{};
        const bool link = !GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) ||
                          (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (link || GetFileType(handle) != FILE_TYPE_DISK) {
            CloseHandle(handle);
            return INVALID_HANDLE_VALUE;
        }
        FILE_STANDARD_INFO standard{};
        if (!GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)) {
            CloseHandle(handle);
            return INVALID_HANDLE_VALUE;
        }
        if (standard.NumberOfLinks <= 1) {
            return handle;
        }
        CloseHandle(handle);
        if (attempt != 0 || !DeleteFileA(path.c_str())) {
            return INVALID_HANDLE_VALUE;
        }
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

AppendFile* OpenAppendFile(const std::string& path, bool truncate) {
    if (truncate) {
        // Emptied only once it is known to be a file of one name: CREATE_ALWAYS would not ask.
        const HANDLE emptied = OpenDiskFile(path, GENERIC_WRITE);
        if (emptied == INVALID_HANDLE_VALUE) {
            return nullptr;
        }
        const bool empty = SetEndOfFile(emptied) != 0;
        CloseHandle(emptied);
        if (!empty) {
            return nullptr;
        }
    }
    // Append-only access makes every write land at the end, wherever others have written.
    const HANDLE handle = OpenDiskFile(path, FILE_APPEND_DATA);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    return new AppendFile{handle};
}

bool AppendToFile(AppendFile* file, const char* data, std::size_t size) {
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file->handle, data, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool AppendFileDeleted(AppendFile* file) {
    // Deleted under the older rules the name lingers, pending, until every handle is closed.
    FILE_STANDARD_INFO info{};
    return GetFileInformationByHandleEx(file->handle, FileStandardInfo, &info, sizeof info) &&
           (info.DeletePending || info.NumberOfLinks == 0);
}

bool CloseAppendFile(AppendFile* file) {
    const bool closed = CloseHandle(file->handle) != 0;
    delete file;
    return closed;
}

MoveOutcome MoveFileIntoPlace(const std::string& from, const std::string& to, ExistingFile existing,
                              const std::string& backup, std::string& error) {
    const std::wstring source = Wide(from);
    const std::wstring target = Wide(to);
    if (source.empty() || target.empty()) {
        error = "the file name cannot be converted";
        return MoveOutcome::Failed;
    }
    if (existing == ExistingFile::Keep) {
        // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing target.
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
            return MoveOutcome::Moved;
        }
        const DWORD code = GetLastError();
        error = SystemErrorText(code);
        return code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS ? MoveOutcome::TargetExists
                                                                         : MoveOutcome::Failed;
    }
    if (backup.empty() || !Exists(target)) {
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return MoveOutcome::Moved;
        }
        error = SystemErrorText(GetLastError());
        return MoveOutcome::Failed;
    }
    const std::wstring kept = Wide(backup);
    if (kept.empty() || Exists(kept)) {
        error = SystemErrorText(ERROR_ALREADY_EXISTS);
        return MoveOutcome::BackupFailed;
    }
    if (IsReparsePoint(target)) {
        // ReplaceFileW opens what the link leads to, and a move of the link may carry that off
        // with it (Wine moves a linked folder): a link is never kept as a backup.
        error = "'" + to + "' is a link, which is not kept as a backup";
        return MoveOutcome::BackupFailed;
    }
    // One call moves the old file to the backup name and the new one into its place.
    if (ReplaceFileW(target.c_str(), source.c_str(), kept.c_str(), REPLACEFILE_WRITE_THROUGH, nullptr, nullptr)) {
        return MoveOutcome::Moved;
    }
    const DWORD code = GetLastError();
    error = SystemErrorText(code);
    if (code == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        // The old file already carries the backup name: put it back.
        MoveFileExW(kept.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    }
    return code == ERROR_UNABLE_TO_REMOVE_REPLACED ? MoveOutcome::BackupFailed : MoveOutcome::Failed;
}

}  // namespace Platform

#endif
