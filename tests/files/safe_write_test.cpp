// Writing a handling file over an existing one when the write cannot complete: the old file must
// stay exactly as it was, with no temporary file beside it, and the log must say why.
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "files/handling_reader.h"
#include "files/handling_writer.h"
#include "script/safe_file.h"
#include "sim/host/session.h"
#include "tests/files/file_fixture.h"
#include "tests/support/failing_writes.h"

namespace FilesTest {
namespace {

using VARN::CHandlingDataItem;

// An item whose file is several kilobytes: many sub-items.
CHandlingDataItem BigItem(const std::string& name) {
    CHandlingDataItem item;
    item.Name = name;
    item.fMass = 1500.0f;
    item.CarItems.resize(40);
    return item;
}

class FailedWrite : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        UseFolder(Folder() / "HandlingFiles");
    }
    // The folder the victim lives in, with its old content written there.
    void UseFolder(const fs::path& folder) {
        folder_ = folder;
        fs::create_directories(folder_);
        victim_ = (folder_ / "victim.xml").string();
        ::Test::WriteFile(victim_, oldText_);
    }
    // What a failed write must leave: the old bytes, nothing else in the folder, the two ERROR
    // lines with the reason, no success line.
    void ExpectOldFileKept(bool written, const std::string& reason) {
        EXPECT_FALSE(written);
        EXPECT_EQ(::Test::ReadFile(victim_), oldText_);
        EXPECT_EQ(::Test::FilesIn(folder_), (std::set<std::string>{"victim.xml"}));
        EXPECT_EQ(LogLines(LogLevel::Error, "[Write] Can't load file [" + victim_ + "]").size(), 1u);
        const std::string log = ::Test::ReadFile(Folder() / "test.log");
        EXPECT_NE(log.find("[ ERROR ] [Write] Error details: "), std::string::npos) << log;
        EXPECT_NE(log.find(reason), std::string::npos) << log;
        EXPECT_TRUE(LogLines(LogLevel::Debug, "[Write] Finished writing [victim.xml]").empty());
    }

    fs::path folder_;
    std::string victim_;
    const std::string oldText_ = "<Item type=\"CHandlingData\"><handlingName>OLD</handlingName></Item>\n";
};

// A file-size limit cuts the write short (ulimit -f): the temporary file is cut, not the victim.
TEST_F(FailedWrite, FileSizeLimitKeepsTheOldFile) {
    const std::string victim = victim_;
    const int result = ::Test::RunUnderFileSizeLimit(4096, [&] { return WriteHandlingFile(BigItem("NEW"), victim) ? 1 : 0; });
    ExpectOldFileKept(result != 0, "File too large");
}

TEST_F(FailedWrite, FullFileSystemKeepsTheOldFile) {
    ::Test::SmallFileSystem small(16);
    if (!small.Mounted()) {
        GTEST_SKIP() << small.Why();
    }
    UseFolder(small.Folder());
    ExpectOldFileKept(WriteHandlingFile(BigItem("NEW"), victim_), "No space left on device");
}

// Even root cannot create a file in an immutable folder; the library's own error names it.
TEST_F(FailedWrite, ReadOnlyFolderKeepsTheOldFile) {
    ::Test::ImmutableFolder readOnly(folder_);
    if (!readOnly.Ready()) {
        GTEST_SKIP() << readOnly.Why();
    }
    ExpectOldFileKept(WriteHandlingFile(BigItem("NEW"), victim_), "Error name: XML_ERROR_FILE_COULD_NOT_BE_OPENED");
}

// The last step fails after the whole new content was written beside the victim.
TEST_F(FailedWrite, RefusedMoveIntoPlaceKeepsTheOldFile) {
    Sim::Session session({Folder(), std::nullopt});
    session.DenyFileMoves(folder_);
    ExpectOldFileKept(WriteHandlingFile(BigItem("NEW"), victim_), "Permission denied");
}

// A save meant for a new file finds the name taken after all (a listing that missed it): the file
// there is kept and the write fails; a free name is written as usual.
TEST_F(FailedWrite, WriteOfANewFileNeverReplacesOne) {
    ExpectOldFileKept(WriteHandlingFile(BigItem("NEW"), victim_, true), "exists");
    const std::string fresh = (folder_ / "fresh.xml").string();
    ASSERT_TRUE(WriteHandlingFile(BigItem("FRESH"), fresh, true));
    EXPECT_EQ(ReadHandlingFile(fresh).Name, "FRESH");
    EXPECT_EQ(::Test::FilesIn(folder_), (std::set<std::string>{"victim.xml", "fresh.xml"}));
}

// Without a fault the file is replaced in one step; writing a file over itself is safe.
TEST_F(FailedWrite, RewritingAFileOverItselfReplacesItWhole) {
    ASSERT_TRUE(WriteHandlingFile(BigItem("FIRST"), victim_));
    const CHandlingDataItem first = ReadHandlingFile(victim_);
    ASSERT_EQ(first.Name, "FIRST");
    ASSERT_TRUE(WriteHandlingFile(first, victim_));
    const CHandlingDataItem again = ReadHandlingFile(victim_);
    EXPECT_EQ(again.Name, "FIRST");
    EXPECT_EQ(again.CarItems.size(), 40u);
    EXPECT_EQ(::Test::FilesIn(folder_), (std::set<std::string>{"victim.xml"}));
}

// A link may lead to any file of the player's, outside the data folder too: the write never goes
// through it, with or without a backup, and neither the link nor what it leads to changes. A
// link that leads nowhere creates nothing.
TEST_F(FailedWrite, ALinkIsNeverWrittenThrough) {
    const fs::path outside = Folder() / "players_own.xml";
    ::Test::WriteFile(outside, oldText_);
    const fs::path nowhere = Folder() / "not_there.xml";
    for (const fs::path& leadsTo : {outside, nowhere}) {
        for (const bool withBackup : {false, true}) {
            SCOPED_TRACE(leadsTo.filename().string() + (withBackup ? " with a backup" : ""));
            fs::remove(victim_);
            fs::create_symlink(leadsTo, victim_);
            const std::string backup = withBackup ? victim_ + ".bak" : "";
            const SafeFile::Outcome outcome = SafeFile::WriteFile(victim_, "new content", SafeFile::Mode::Binary, backup);
            EXPECT_EQ(outcome.status, SafeFile::Status::CreateFailed);
            EXPECT_NE(outcome.error.find("link"), std::string::npos) << outcome.error;
            EXPECT_TRUE(fs::is_symlink(victim_));
            EXPECT_EQ(fs::read_symlink(victim_), leadsTo);
            EXPECT_EQ(::Test::FilesIn(folder_), (std::set<std::string>{"victim.xml"}));
        }
    }
    EXPECT_EQ(::Test::ReadFile(outside), oldText_);
    EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
    // The handling writer says why it did not save.
    EXPECT_FALSE(WriteHandlingFile(BigItem("LINKED"), victim_));
    EXPECT_EQ(LogLines(LogLevel::Error, "[Write] Can't load file [" + victim_ + "]").size(), 1u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
}

}  // namespace
// A target that exists and is not a regular file, reached directly or through a link, is never
// opened: opening a pipe for writing waits for a reader that may never come. The write is
// refused and the thing stays as it was, with no temporary file left beside it.
TEST_F(FailedWrite, ATargetThatIsNotARegularFileIsRefusedUntouched) {
    const fs::path pipe = fs::path(folder_) / "pipe.xml";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    const fs::path pipeLink = fs::path(folder_) / "pipe_link.xml";
    fs::create_symlink(pipe, pipeLink);
    const fs::path folder = fs::path(folder_) / "folder.xml";
    fs::create_directory(folder);
    // A socket stands for a device: another kind of file that is not regular, made here.
    const fs::path socket = fs::path(folder_) / "socket.xml";
    ASSERT_TRUE(::Test::MakeSocketFile(socket));
    const fs::path socketLink = fs::path(folder_) / "socket_link.xml";
    fs::create_symlink(socket, socketLink);
    for (const fs::path& target : {pipe, pipeLink, folder, socket, socketLink}) {
        SCOPED_TRACE(target.filename().string());
        const fs::file_type before = fs::symlink_status(target).type();
        const SafeFile::Outcome outcome = SafeFile::WriteFile(target.string(), "new content");
        EXPECT_EQ(outcome.status, SafeFile::Status::CreateFailed);
        EXPECT_NE(outcome.error.find("is not a regular file"), std::string::npos) << outcome.error;
        EXPECT_EQ(fs::symlink_status(target).type(), before);
    }
    EXPECT_EQ(::Test::FilesIn(folder_), (std::set<std::string>{"victim.xml", "pipe.xml", "pipe_link.xml", "folder.xml",
                                                               "socket.xml", "socket_link.xml"}));
}

}  // namespace FilesTest
