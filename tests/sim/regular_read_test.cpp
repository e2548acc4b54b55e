// The simulated system's whole-file read, which the plug-in's readers of outside files use: what
// it gives for each kind of path, and the cap held even for a file that holds more than its size
// says.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "sim/host/install.h"
#include "sim/host/regular_read.h"
#include "tests/support/test_game.h"

namespace {

namespace fs = std::filesystem;
using Platform::ReadOutcome;

TEST(SimRegularRead, EachKindOfPathAndTheCap) {
    const fs::path folder = Sim::MakeTempFolder("varnwright-read");
    ::Test::WriteFile(folder / "ten.txt", "0123456789");
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    std::string bytes = "left over";
    EXPECT_EQ(Sim::ReadRegularFile((folder / "ten.txt").string(), 10, bytes), ReadOutcome::Read);
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_EQ(Sim::ReadRegularFile((folder / "ten.txt").string(), 9, bytes), ReadOutcome::TooLarge);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(Sim::ReadRegularFile((folder / "none.txt").string(), 10, bytes), ReadOutcome::Missing);
    EXPECT_EQ(Sim::ReadRegularFile((folder / "ten.txt" / "x").string(), 10, bytes), ReadOutcome::Missing);
    EXPECT_EQ(Sim::ReadRegularFile(folder.string(), 10, bytes), ReadOutcome::Folder);
    EXPECT_EQ(Sim::ReadRegularFile((folder / "pipe").string(), 10, bytes), ReadOutcome::NotRegular);
    // A path the system refuses for another reason than absence: two links leading to each other.
    fs::create_symlink(folder / "loop_b", folder / "loop_a");
    fs::create_symlink(folder / "loop_a", folder / "loop_b");
    EXPECT_EQ(Sim::ReadRegularFile((folder / "loop_a").string(), 10, bytes), ReadOutcome::Failed);
    fs::remove_all(folder);
}

// A file of the proc file system says it holds nothing and holds a few kilobytes: the read grows
// its buffer as the bytes come, and still refuses what passes the cap, as it would a file that
// grew while it was read.
TEST(SimRegularRead, AFileHoldingMoreThanItsSizeSaysIsReadWholeOrRefusedAtTheCap) {
    const std::string maps = "/proc/self/maps";
    struct stat status {};
    ASSERT_EQ(stat(maps.c_str(), &status), 0);
    ASSERT_EQ(status.st_size, 0);
    std::string bytes;
    ASSERT_EQ(Sim::ReadRegularFile(maps, 1 << 20, bytes), ReadOutcome::Read);
    ASSERT_GT(bytes.size(), 200u);
    EXPECT_NE(bytes.find('\n'), std::string::npos);
    // The buffer doubles from one byte: caps at and between its sizes.
    for (const std::size_t cap : {64u, 100u}) {
        EXPECT_EQ(Sim::ReadRegularFile(maps, cap, bytes), ReadOutcome::TooLarge) << cap;
        EXPECT_TRUE(bytes.empty());
    }
}

}  // namespace
