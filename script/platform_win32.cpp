// The platform operations on Windows, for the plug-in running inside the game.
#if defined(_WIN32)

#include "script/platform.h"

#include <algorithm>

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
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(static_cast<HMODULE>(module), path, MAX_PATH);
    // A path cut to fit the buffer is reported with the buffer's full length, its terminator included.
    return std::string(path, std::find(path, path + length, '\0'));
}

std::optional<std::string> LocalAppDataFolder() {
    PWSTR wide = nullptr;
    std::optional<std::string> result;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &wide)) && wide != nullptr) {
        // File names use the ANSI code page; characters it cannot represent make the path unusable.
        // A UTF-8 code page represents everything, and the conversion refuses the lossy-use checks for it.
        const bool utf8 = GetACP() == CP_UTF8;
        const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
        BOOL lossy = FALSE;
        BOOL* lossyOut = utf8 ? nullptr : &lossy;
        const int size = WideCharToMultiByte(CP_ACP, flags, wide, -1, nullptr, 0, nullptr, lossyOut);
        if (size > 0) {
            std::string narrow(static_cast<std::size_t>(size), '\0');
            if (WideCharToMultiByte(CP_ACP, flags, wide, -1, narrow.data(), size, nullptr, lossyOut) == size &&
                !lossy) {
                narrow.resize(static_cast<std::size_t>(size - 1));
                result = narrow;
            }
        }
    }
    CoTaskMemFree(wide);
    return result;
}

std::uint32_t TickCount() { return GetTickCount(); }

std::uint64_t TickCount64() { return GetTickCount64(); }

LocalTime CurrentLocalTime() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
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

void* FindExport(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

bool MakeWritable(const std::string& path, std::string& error) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        SetFileAttributesA(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))) {
        return true;
    }
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, GetLastError(), 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    error = text != nullptr ? text : "unknown error";
    while (!error.empty() && (error.back() == '\n' || error.back() == '\r' || error.back() == '.')) {
        error.pop_back();
    }
    LocalFree(text);
    return false;
}

struct AppendFile {
    HANDLE handle;
};

AppendFile* OpenAppendFile(const std::string& path, bool truncate) {
    // Shared for deletion too, so that the player can remove or empty the log while the game runs.
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    if (truncate) {
        const HANDLE emptied =
            CreateFileA(path.c_str(), GENERIC_WRITE, kShare, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (emptied == INVALID_HANDLE_VALUE) {
            return nullptr;
        }
        CloseHandle(emptied);
    }
    // Append-only access makes every write land at the end, wherever others have written.
    const HANDLE handle =
        CreateFileA(path.c_str(), FILE_APPEND_DATA, kShare, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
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

}  // namespace Platform

#endif
