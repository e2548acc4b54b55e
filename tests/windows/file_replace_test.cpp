// Files moved into place on Windows, run under Wine: MoveFileExW for a plain replacement and a
// new name, ReplaceFileW when the old file is kept as a backup, and the temporary files of a
// write, all through the calls the plug-in makes.
#include <gtest/gtest.h>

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

}  // namespace
