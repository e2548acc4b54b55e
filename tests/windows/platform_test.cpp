// The Windows platform layer, run under Wine: every operation of script/platform.h against the
// system's own answers, obtained through other calls than the ones the layer makes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "script/data_folder.h"
#include "script/platform.h"
#include "win_test_paths.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shlobj.h>

// The linker's symbol at the first byte of the executable's image, its DOS header.
extern "C" const std::uint8_t __ImageBase[];

namespace {

using RebinderCall = int (*)();
using RebinderGetHandling = bool (*)(int, void**, void**);

std::string RebinderPath() { return WinTest::ExeFolder() + "\\standins\\Rebinder.asi"; }

TEST(WinModuleFiles, PathFolderAndNamesOfALoadedLibrary) {
    const std::string path = RebinderPath();
    HMODULE module = LoadLibraryA(path.c_str());
    ASSERT_NE(module, nullptr) << path;

    EXPECT_EQ(Platform::ModuleFileName(module), path);
    EXPECT_EQ(ModuleFolder(module), WinTest::ExeFolder() + "\\standins");
    EXPECT_EQ(ModuleFileName(module), "Rebinder.asi");
    EXPECT_EQ(ModuleBaseName(module), "Rebinder");
    // The null handle names the process's executable.
    EXPECT_EQ(ModuleFolder(nullptr), WinTest::ExeFolder());
    FreeLibrary(module);
}

// A plug-in path past MAX_PATH is taken whole: a folder cut from a part of it would land
// anywhere, even outside the game's folder.
TEST(WinModuleFiles, PathLongerThanMaxPathIsTakenWhole) {
    // Only the wide calls with the long-path prefix reach past MAX_PATH.
    std::string folder = WinTest::ExeFolder() + "\\standins\\long";
    while (folder.size() < 300) folder += "\\" + std::string(40, 'd');
    const std::wstring wide = L"\\\\?\\" + std::wstring(folder.begin(), folder.end());
    for (std::size_t cut = wide.find(L'\\', 4); cut != std::wstring::npos; cut = wide.find(L'\\', cut + 1)) {
        CreateDirectoryW(wide.substr(0, cut).c_str(), nullptr);
    }
    CreateDirectoryW(wide.c_str(), nullptr);
    const std::string rebinder = RebinderPath();
    const std::wstring source(rebinder.begin(), rebinder.end());
    const std::string path = folder + "\\Rebinder.asi";
    ASSERT_TRUE(CopyFileW(source.c_str(), (wide + L"\\Rebinder.asi").c_str(), FALSE)) << GetLastError();
    HMODULE module = LoadLibraryW((wide + L"\\Rebinder.asi").c_str());
    ASSERT_NE(module, nullptr) << "the system refuses to load from a path of " << path.size() << " characters";

    const std::string name = Platform::ModuleFileName(module);
    EXPECT_GT(name.size(), static_cast<std::size_t>(MAX_PATH));
    EXPECT_EQ(name.find('\0'), std::string::npos);
    // As loaded, with or without the long-path prefix.
    EXPECT_TRUE(name == path || name == "\\\\?\\" + path) << name;
    EXPECT_EQ(ModuleFileName(module), "Rebinder.asi");
    FreeLibrary(module);
}

TEST(WinFolders, LocalAppDataIsTheUsersLocalFolder) {
    char expected[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, expected), S_OK);
    const auto folder = Platform::LocalAppDataFolder();
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(*folder, expected);
    const DWORD attributes = GetFileAttributesA(folder->c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(WinClock, TickCountIsTheSystemsMillisecondCounter) {
    // The two counters may be refreshed at different moments: they agree within a few refreshes.
    const auto system = static_cast<std::uint32_t>(GetTickCount64());
    const std::uint32_t tick = Platform::TickCount();
    EXPECT_LT(static_cast<std::int32_t>(tick - system), 100);
    EXPECT_GT(static_cast<std::int32_t>(tick - system), -100);

    Sleep(200);
    const std::uint32_t later = Platform::TickCount();
    EXPECT_GE(later - tick, 150u);
    EXPECT_LT(later - tick, 10000u);
}

TEST(WinClock, LocalTimeIsTheSystemsTimeOfDay) {
    auto millisOfDay = [](int h, int m, int s, int ms) { return ((h * 60 + m) * 60 + s) * 1000 + ms; };
    SYSTEMTIME before;
    GetLocalTime(&before);
    const Platform::LocalTime now = Platform::CurrentLocalTime();
    SYSTEMTIME after;
    GetLocalTime(&after);

    EXPECT_TRUE(now.hour >= 0 && now.hour < 24 && now.minute >= 0 && now.minute < 60 && now.second >= 0 &&
                now.second < 60 && now.millisecond >= 0 && now.millisecond < 1000);
    const int t = millisOfDay(now.hour, now.minute, now.second, now.millisecond);
    const int b = millisOfDay(before.wHour, before.wMinute, before.wSecond, before.wMilliseconds);
    const int a = millisOfDay(after.wHour, after.wMinute, after.wSecond, after.wMilliseconds);
    if (b <= a) {  // not across midnight
        EXPECT_GE(t, b);
        EXPECT_LE(t, a);
        EXPECT_EQ(now.year, before.wYear);
        EXPECT_EQ(now.month, before.wMonth);
        EXPECT_EQ(now.day, before.wDay);
    }
}

// Key state is the system's, whichever window has the focus: the menu itself must ask for the
// focus before it acts on a key.
TEST(WinKeys, KeyStateIsReportedWhileAnotherProcessHasTheFocus) {
    DWORD owner = 0;
    GetWindowThreadProcessId(GetForegroundWindow(), &owner);
    ASSERT_NE(owner, GetCurrentProcessId()) << "this test expects a foreground window of another process";
    EXPECT_FALSE(Platform::GameWindowHasFocus());

    auto send = [](WORD key, bool up) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        return SendInput(1, &input, sizeof input);
    };
    ASSERT_FALSE(Platform::IsKeyDown('Q'));
    ASSERT_EQ(send('Q', false), 1u);
    EXPECT_TRUE(Platform::IsKeyDown('Q'));
    EXPECT_FALSE(Platform::IsKeyDown('W'));
    EXPECT_FALSE(Platform::GameWindowHasFocus());
    ASSERT_EQ(send('Q', true), 1u);
    EXPECT_FALSE(Platform::IsKeyDown('Q'));
}

TEST(WinMainModule, ImageRangeIsTheExecutablesOwnImage) {
    const std::uint8_t* base = __ImageBase;
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, base, sizeof dos);
    ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
    IMAGE_NT_HEADERS64 nt;
    std::memcpy(&nt, base + dos.e_lfanew, sizeof nt);
    ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);

    const Platform::ImageRange image = Platform::MainModuleImage();
    EXPECT_EQ(image.begin, base);
    EXPECT_EQ(image.size, nt.OptionalHeader.SizeOfImage);
    const auto* code = reinterpret_cast<const std::uint8_t*>(&Platform::MainModuleImage);
    EXPECT_TRUE(code >= image.begin && code < image.begin + image.size);
}

TEST(WinModules, LoadedModuleAndExportLookupNeverLoadsAModule) {
    ASSERT_EQ(GetModuleHandleA("Rebinder.asi"), nullptr);
    EXPECT_EQ(Platform::FindLoadedModule("Rebinder.asi"), nullptr);
    EXPECT_EQ(GetModuleHandleA("Rebinder.asi"), nullptr) << "the lookup loaded the module";

    HMODULE module = LoadLibraryA(RebinderPath().c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(Platform::FindLoadedModule("Rebinder.asi"), module);
    EXPECT_EQ(Platform::FindLoadedModule("rebinder.ASI"), module);

    auto enable = reinterpret_cast<RebinderCall>(Platform::FindExport(module, "RB_Enable"));
    auto disable = reinterpret_cast<RebinderCall>(Platform::FindExport(module, "RB_Disable"));
    auto getHandling = reinterpret_cast<RebinderGetHandling>(Platform::FindExport(module, "RB_GetHandlingData"));
    ASSERT_TRUE(enable && disable && getHandling);
    EXPECT_EQ(enable(), 11);
    EXPECT_EQ(disable(), 12);
    void* original = nullptr;
    void* replacement = nullptr;
    EXPECT_TRUE(getHandling(5, &original, &replacement));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(original), 0x1005u);
    EXPECT_EQ(Platform::FindExport(module, "RB_Missing"), nullptr);
    EXPECT_EQ(Platform::FindExport(module, "rb_enable"), nullptr) << "export names are case-sensitive";

    FreeLibrary(module);
    EXPECT_EQ(Platform::FindLoadedModule("Rebinder.asi"), nullptr);
}

TEST(WinModules, TheModuleOfAnAddressIsTheOneWhoseImageHoldsIt) {
    HMODULE module = LoadLibraryA(RebinderPath().c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(Platform::ModuleOfAddress(Platform::FindExport(module, "RB_Enable")), module);
    EXPECT_EQ(Platform::ModuleOfAddress(reinterpret_cast<const void*>(&Platform::TickCount)), GetModuleHandleA(nullptr));
    FreeLibrary(module);
    EXPECT_EQ(Platform::FindLoadedModule("Rebinder.asi"), nullptr) << "the lookup kept a reference";
    EXPECT_EQ(Platform::ModuleOfAddress(reinterpret_cast<const void*>(0x10)), nullptr);
}

TEST(WinFileAttributes, MakeWritableClearsReadOnlyOnFilesAndFolders) {
    const std::string folder = WinTest::ExeFolder() + "\\attributes";
    const std::string file = folder + "\\locked.txt";
    CreateDirectoryA(folder.c_str(), nullptr);
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);

    // Wine keeps the attributes of files only; a folder's are accepted and forgotten.
    struct Case {
        std::string path;
        bool keepsAttributes;
    };
    for (const Case& c : {Case{file, true}, Case{folder, false}}) {
        const std::string& path = c.path;
        SCOPED_TRACE(path);
        const DWORD original = GetFileAttributesA(path.c_str());
        ASSERT_TRUE(SetFileAttributesA(path.c_str(), original | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
        if (c.keepsAttributes) {
            ASSERT_TRUE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY);
        }
        std::string error;
        EXPECT_TRUE(Platform::MakeWritable(path, error));
        const DWORD now = GetFileAttributesA(path.c_str());
        EXPECT_FALSE(now & FILE_ATTRIBUTE_READONLY);
        if (c.keepsAttributes) {
            EXPECT_TRUE(now & FILE_ATTRIBUTE_ARCHIVE) << "other attributes stay";
        }
    }
}

TEST(WinFileAttributes, MakeWritableOnAMissingPathGivesTheSystemsErrorText) {
    std::string error;
    EXPECT_FALSE(Platform::MakeWritable(WinTest::ExeFolder() + "\\no such file.txt", error));
    ASSERT_FALSE(error.empty());
    EXPECT_NE(error.back(), '\n');
    EXPECT_NE(error.back(), '.');
    EXPECT_NE(error, "unknown error");
}

// The library's rescan trusts what the listing says of each file; it must say what the file
// system holds, a sub-folder included, and never open a file to say it.
TEST(WinFolderListing, GivesEachEntrysSizeAndWriteTimeAsTheSystemHasThem) {
    const std::string folder = WinTest::ExeFolder() + "\\listing";
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA((folder + "\\sub.xml").c_str(), nullptr);
    const std::string file = folder + "\\a.xml";
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, "12345", 5, &written, nullptr));
    FILETIME stamped{};
    stamped.dwHighDateTime = 0x01D00000;  // some time in 2014
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &stamped));
    CloseHandle(h);
    // Held open without sharing: a listing that opened the file would fail on it.
    HANDLE held = CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    std::string error;
    const std::vector<Platform::ListedEntry> entries = Platform::ListFolder(Platform::PathFromNarrow(folder), error);
    CloseHandle(held);
    EXPECT_TRUE(error.empty()) << error;
    ASSERT_EQ(entries.size(), 2u);
    for (const Platform::ListedEntry& entry : entries) {
        const std::string name = std::filesystem::path(entry.name).string();
        SCOPED_TRACE(name);
        EXPECT_FALSE(entry.link);
        if (name == "a.xml") {
            EXPECT_FALSE(entry.folder);
            EXPECT_EQ(entry.size, 5u);
            EXPECT_EQ(entry.writeTime, static_cast<std::int64_t>(std::uint64_t{0x01D00000} << 32));
        } else {
            EXPECT_EQ(name, "sub.xml");
            EXPECT_TRUE(entry.folder);
        }
    }
    // The file system's clock: now is long after 2014, and stamps are in its units.
    EXPECT_GT(Platform::FileSystemNow(), static_cast<std::int64_t>(std::uint64_t{0x01D00000} << 32));

    Platform::ListFolder(Platform::PathFromNarrow(folder + "\\missing"), error);
    EXPECT_FALSE(error.empty());
}

// The log's file while the game runs: others read it, write to it and delete it, and every line
// the plug-in hands over lands at the end.
TEST(WinAppendFile, OthersReadWriteAndDeleteTheFileWhileItIsOpen) {
    const std::string path = WinTest::ExeFolder() + "\\append.log";
    const auto readAll = [&] {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            return std::string("<cannot open: ") + std::to_string(GetLastError()) + ">";
        }
        char buffer[256];
        DWORD read = 0;
        ReadFile(h, buffer, sizeof buffer, &read, nullptr);
        CloseHandle(h);
        return std::string(buffer, read);
    };
    {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(h, "last session\n", 13, &written, nullptr);
        CloseHandle(h);
    }

    Platform::AppendFile* file = Platform::OpenAppendFile(path, true);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(readAll(), "") << "emptied";
    ASSERT_TRUE(Platform::AppendToFile(file, "one\n", 4));
    EXPECT_EQ(readAll(), "one\n") << "readable while open, with nothing held back";

    // Another writer at the start of the file: the next line still goes to the end.
    HANDLE other = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(other, "ONE\nextra\n", 10, &written, nullptr));
    CloseHandle(other);
    ASSERT_TRUE(Platform::AppendToFile(file, "two\n", 4));
    EXPECT_EQ(readAll(), "ONE\nextra\ntwo\n");
    EXPECT_FALSE(Platform::AppendFileDeleted(file));

    // Wine carries a deletion out when the last handle closes and reports none pending before
    // that, so whether the plug-in notices it at once is not asked here.
    ASSERT_TRUE(DeleteFileA(path.c_str())) << GetLastError();
    EXPECT_TRUE(Platform::CloseAppendFile(file));
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << "gone once the plug-in lets go";

    // Opened again without emptying: made afresh when missing, kept when there.
    file = Platform::OpenAppendFile(path, false);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(Platform::AppendToFile(file, "three\n", 6));
    EXPECT_TRUE(Platform::CloseAppendFile(file));
    file = Platform::OpenAppendFile(path, false);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(Platform::AppendToFile(file, "four\n", 5));
    EXPECT_TRUE(Platform::CloseAppendFile(file));
    EXPECT_EQ(readAll(), "three\nfour\n");
    DeleteFileA(path.c_str());
}

// A log with a second name elsewhere: that name keeps its content, the log's name gets a new file,
// whether the log starts afresh or appends.
TEST(WinAppendFile, AFileWithASecondHardLinkIsNeverEmptiedNorFilled) {
    const std::string path = WinTest::ExeFolder() + "\\linked.log";
    const std::string other = WinTest::ExeFolder() + "\\players_own.txt";
    const auto contentOf = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const bool truncate : {true, false}) {
        SCOPED_TRACE(truncate ? "emptying" : "appending");
        DeleteFileA(path.c_str());
        DeleteFileA(other.c_str());
        std::ofstream(other, std::ios::binary) << "mine\n";
        ASSERT_TRUE(CreateHardLinkA(path.c_str(), other.c_str(), nullptr)) << GetLastError();
        Platform::AppendFile* file = Platform::OpenAppendFile(path, truncate);
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(Platform::AppendToFile(file, "log\n", 4));
        EXPECT_TRUE(Platform::CloseAppendFile(file));
        EXPECT_EQ(contentOf(other), "mine\n");
        EXPECT_EQ(contentOf(path), "log\n");
    }
    DeleteFileA(path.c_str());
    DeleteFileA(other.c_str());
}

// A pipe (what a swapped file could be) is opened without waiting for its other end and refused.
TEST(WinReadFile, ReadsOnlyRegularFilesWithinTheCap) {
    const std::string folder = WinTest::ExeFolder();
    const std::string file = folder + "\\read_me.txt";
    std::ofstream(file, std::ios::binary) << "0123456789";
    std::string bytes;
    EXPECT_EQ(Platform::ReadRegularFile(file, 10, bytes), Platform::ReadOutcome::Read);
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_EQ(Platform::ReadRegularFile(file, 9, bytes), Platform::ReadOutcome::TooLarge);
    EXPECT_EQ(Platform::ReadRegularFile(folder + "\\no such file.txt", 10, bytes), Platform::ReadOutcome::Missing);
    EXPECT_EQ(Platform::ReadRegularFile(folder, 10, bytes), Platform::ReadOutcome::Folder);
    const std::string pipeName = "\\\\.\\pipe\\varnwright-read-test";
    HANDLE pipe = CreateNamedPipeA(pipeName.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 64, 64, 0,
                                   nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_EQ(Platform::ReadRegularFile(pipeName, 10, bytes), Platform::ReadOutcome::NotRegular);
    CloseHandle(pipe);
    DeleteFileA(file.c_str());
}

TEST(WinAppendFile, APathThatCannotBeCreatedGivesNoFile) {
    EXPECT_EQ(Platform::OpenAppendFile(WinTest::ExeFolder() + "\\no such folder\\x.log", false), nullptr);
    EXPECT_EQ(Platform::OpenAppendFile(WinTest::ExeFolder() + "\\no such folder\\x.log", true), nullptr);
}

}  // namespace
