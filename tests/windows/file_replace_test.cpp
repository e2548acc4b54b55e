// Files moved into place on Windows, run under Wine: MoveFileExW for a plain replacement and a
// new name, ReplaceFileW when the old file is kept as a backup, and the temporary files of a
// write, all through the calls the plug-in makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "script/platform.h"
#include "script/safe_file.h"
#include "win_test_paths.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace fs = std::filesystem;

namespace {

class WinFileReplace : public ::testing::Test {
protected:
    void SetUp() override {
        folder = WinTest::ExeFolder() + "\\replace-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::error_code ec;
        fs::remove_all(folder, ec);
        fs::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    std::string Path(const std::string& name) const { return folder + "\\" + name; }
    void Put(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    // The file's bytes, or "<none>" when it is missing.
    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        if (!in) return "<none>";
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string folder;
};

TEST_F(WinFileReplace, WriteReplacesCreatesAndKeepsABackupInOneStep) {
    Put("a.txt", "old");
    auto outcome = SafeFile::WriteFile(Path("a.txt"), "new", SafeFile::Mode::Binary, Path("a.txt.1.0.bak"));
    ASSERT_TRUE(outcome) << outcome.error;
    EXPECT_EQ(Read("a.txt"), "new");
    EXPECT_EQ(Read("a.txt.1.0.bak"), "old");

    // Text mode gives the platform's line ends; no backup asked, none made.
    outcome = SafeFile::WriteFile(Path("a.txt"), "one\ntwo\n", SafeFile::Mode::Text);
    ASSERT_TRUE(outcome) << outcome.error;
    EXPECT_EQ(Read("a.txt"), "one\r\ntwo\r\n");

    // A new file with a backup name: nothing to keep, so no backup.
    outcome = SafeFile::WriteFile(Path("fresh.txt"), "x", SafeFile::Mode::Binary, Path("fresh.txt.bak"));
    ASSERT_TRUE(outcome) << outcome.error;
    EXPECT_EQ(Read("fresh.txt"), "x");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "a.txt.1.0.bak", "fresh.txt"})) << "no temporary file left";
}

TEST_F(WinFileReplace, ATakenBackupNameOrAFailedMoveChangesNothing) {
    Put("a.txt", "current");
    Put("a.txt.1.0.bak", "older");
    auto outcome = SafeFile::WriteFile(Path("a.txt"), "newest", SafeFile::Mode::Binary, Path("a.txt.1.0.bak"));
    EXPECT_EQ(outcome.status, SafeFile::Status::BackupFailed);
    EXPECT_FALSE(outcome.error.empty());
    EXPECT_EQ(Read("a.txt"), "current");
    EXPECT_EQ(Read("a.txt.1.0.bak"), "older");

    // A target held open without sharing cannot be replaced: the old content stays whole.
    HANDLE held = CreateFileA(Path("a.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    outcome = SafeFile::WriteFile(Path("a.txt"), "newest", SafeFile::Mode::Binary);
    CloseHandle(held);
    EXPECT_EQ(outcome.status, SafeFile::Status::MoveFailed);
    EXPECT_FALSE(outcome.error.empty());
    EXPECT_EQ(Read("a.txt"), "current");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "a.txt.1.0.bak"})) << "no temporary file left";
}

TEST_F(WinFileReplace, KeepPlacesANewNameAndRefusesATakenOne) {
    Put("k.txt", "kept");
    auto temporary = SafeFile::TemporaryFile::Write(folder, "k", "other", SafeFile::Mode::Binary);
    ASSERT_TRUE(temporary.Ready()) << temporary.Result().error;
    auto placed = temporary.PlaceAs(Path("k.txt"), Platform::ExistingFile::Keep);
    EXPECT_EQ(placed.status, SafeFile::Status::TargetExists);
    EXPECT_EQ(Read("k.txt"), "kept");
    // A failed placement keeps the temporary file for another try.
    placed = temporary.PlaceAs(Path("k2.txt"), Platform::ExistingFile::Keep);
    ASSERT_TRUE(placed) << placed.error;
    EXPECT_EQ(Read("k2.txt"), "other");
    EXPECT_EQ(Names(), (std::vector<std::string>{"k.txt", "k2.txt"}));
}

TEST_F(WinFileReplace, MoveIntoPlaceReportsTheSystemsErrorText) {
    std::string error;
    EXPECT_EQ(Platform::MoveFileIntoPlace(Path("missing.tmp"), Path("b.txt"), Platform::ExistingFile::Replace, "", error),
              Platform::MoveOutcome::Failed);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Read("b.txt"), "<none>");
}

// Links, as the player's system has them: a symbolic link (a reparse point). The system's own
// call makes one where it may; Wine's is a stub, and Wine shows a Unix link to a folder as a
// reparse point (one to a file as the file itself), so there the Unix ln makes it.
class WinLinks : public WinFileReplace {
protected:
    static bool Shown(const std::string& path) {
        const DWORD attributes = GetFileAttributesA(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    }
    // Runs a Unix program with these paths' Unix names (Wine runs a Unix program as its own), and
    // waits until `done` holds; false outside Wine.
    template <typename Done>
    static bool RunUnix(const char* program, const std::wstring& options, const std::vector<std::string>& paths,
                        Done done) {
        using UnixName = char*(__cdecl*)(const wchar_t*);
        using DosName = wchar_t*(__cdecl*)(const char*);
        const HMODULE kernel = GetModuleHandleA("kernel32.dll");
        const auto unixName =
            reinterpret_cast<UnixName>(reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")));
        const auto dosName =
            reinterpret_cast<DosName>(reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name")));
        if (unixName == nullptr || dosName == nullptr) {
            return false;
        }
        std::wstring command = L"x " + options;
        for (const std::string& path : paths) {
            const std::wstring wide(path.begin(), path.end());
            char* name = unixName(wide.c_str());
            if (name == nullptr) {
                return false;
            }
            const std::string text = name;
            HeapFree(GetProcessHeap(), 0, name);
            command += L" \"" + std::wstring(text.begin(), text.end()) + L"\"";
        }
        wchar_t* file = dosName(program);
        if (file == nullptr) {
            return false;
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        const bool started = CreateProcessW(file, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                            &process) != 0;
        HeapFree(GetProcessHeap(), 0, file);
        if (!started) {
            return false;
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        // The handle of a Unix program cannot be waited for: what it does can.
        for (int tries = 0; tries < 1000 && !done(); ++tries) {
            Sleep(10);
        }
        return done();
    }
    // Makes `link` lead to `target`; false when this system cannot show such a link.
    static bool MakeLink(const std::string& link, const std::string& target, bool toFolder) {
        constexpr DWORD kUnprivileged = 0x2;
        if (CreateSymbolicLinkA(link.c_str(), target.c_str(), (toFolder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | kUnprivileged) &&
            Shown(link)) {
            return true;
        }
        // Wine shows a link to a file as the file itself: such a link would only be left behind.
        return toFolder && RunUnix("/bin/ln", L"-s", {target, link}, [&] { return Shown(link); });
    }
    // Removes the link itself: Wine removes neither kind of link through the system's calls.
    static void RemoveLink(const std::string& link) {
        if (!DeleteFileA(link.c_str()) && !RemoveDirectoryA(link.c_str())) {
            RunUnix("/bin/rm", L"-f", {link}, [&] { return GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES; });
        }
    }
    void TearDown() override {
        for (const std::string& name : made) {
            RemoveLink(Path(name));
        }
        WinFileReplace::TearDown();
    }
    // A folder with a file in it, and `name` leading to it.
    void LinkToAFolder(const std::string& name) {
        CreateDirectoryA(Path("elsewhere").c_str(), nullptr);
        Put("elsewhere\\own.txt", "mine");
        ASSERT_TRUE(MakeLink(Path(name), Path("elsewhere"), true));
        made.push_back(name);
    }
    std::vector<std::string> Elsewhere() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder + "\\elsewhere")) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
    std::vector<std::string> made;
};

TEST_F(WinLinks, AReparsePointIsALinkWhateverItLeadsTo) {
    LinkToAFolder("link");
    Put("file.txt", "x");
    EXPECT_TRUE(Platform::IsLink(Path("link")));
    EXPECT_FALSE(Platform::IsLink(Path("file.txt")));
    EXPECT_FALSE(Platform::IsLink(Path("elsewhere")));
    EXPECT_FALSE(Platform::IsLink(Path("missing.txt")));
}

// The safe write and the log never write through a link: what it leads to stays as it was.
TEST_F(WinLinks, NeitherTheSafeWriteNorTheLogGoesThroughALink) {
    LinkToAFolder("autoload.json");
    for (const std::string backup : {"", "autoload.json.bak"}) {
        SCOPED_TRACE(backup);
        const SafeFile::Outcome outcome =
            SafeFile::WriteFile(Path("autoload.json"), "{}", SafeFile::Mode::Binary, backup.empty() ? "" : Path(backup));
        EXPECT_EQ(outcome.status, SafeFile::Status::CreateFailed);
        EXPECT_NE(outcome.error.find("link"), std::string::npos) << outcome.error;
    }
    EXPECT_EQ(Platform::OpenAppendFile(Path("autoload.json"), true), nullptr);
    EXPECT_EQ(Platform::OpenAppendFile(Path("autoload.json"), false), nullptr);
    EXPECT_TRUE(Shown(Path("autoload.json")));
    EXPECT_EQ(Elsewhere(), (std::vector<std::string>{"own.txt"}));
    EXPECT_EQ(Read("elsewhere\\own.txt"), "mine");
    EXPECT_EQ(Names(), (std::vector<std::string>{"autoload.json", "elsewhere"})) << "no temporary file left";
}

// A move into place never opens what a link at the target leads to, nor carries it off: a link
// is not kept as a backup, and a link to a folder is not replaced by a file.
TEST_F(WinLinks, AMoveIntoPlaceNeverTakesWhatALinkLeadsTo) {
    LinkToAFolder("autoload.json");
    Put("new.tmp", "{\"marks\": []}");
    for (const std::string backup : {"autoload.json.bak", ""}) {
        SCOPED_TRACE(backup);
        std::string error;
        EXPECT_NE(Platform::MoveFileIntoPlace(Path("new.tmp"), Path("autoload.json"), Platform::ExistingFile::Replace,
                                              backup.empty() ? "" : Path(backup), error),
                  Platform::MoveOutcome::Moved);
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(Shown(Path("autoload.json")));
        EXPECT_EQ(Names(), (std::vector<std::string>{"autoload.json", "elsewhere", "new.tmp"}));
        EXPECT_EQ(Elsewhere(), (std::vector<std::string>{"own.txt"}));
        EXPECT_EQ(Read("elsewhere\\own.txt"), "mine");
    }
}

// Where the system shows a link to a file (not under Wine), the same holds for it.
TEST_F(WinLinks, ALinkToAFileIsNotWrittenThrough) {
    Put("own.txt", "mine");
    if (!MakeLink(Path("Varnwright.log"), Path("own.txt"), false)) {
        GTEST_SKIP() << "this system shows a link to a file as the file itself";
    }
    made.push_back("Varnwright.log");
    EXPECT_EQ(Platform::OpenAppendFile(Path("Varnwright.log"), true), nullptr);
    EXPECT_EQ(SafeFile::WriteFile(Path("Varnwright.log"), "lines").status, SafeFile::Status::CreateFailed);
    EXPECT_EQ(Read("own.txt"), "mine");
}

}  // namespace
