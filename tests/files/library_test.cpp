#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/handling_library.h"
#include "script/data_folder.h"
#include "tests/files/file_fixture.h"
#include "tests/support/test_game.h"

namespace FilesTest {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& item : HandlingLibrary()) {
        names.push_back(item.Name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class LibraryTest : public ::testing::Test {
protected:
    fs::path Files() const { return game_.ModuleDataFolder() / "HandlingFiles"; }
    fs::path LogFile() const { return game_.ModuleDataFolder() / "Varnwright.log"; }
    std::vector<std::string> LogWith(const std::string& text) const {
        return ::Test::LinesWith(::Test::ReadLines(LogFile()), text);
    }

    ::Test::TestGame game_{::Test::GameSetup{.hasAppData = false}};
};

// Start-up ends with the scan, so the library is there before the first menu frame.
TEST_F(LibraryTest, StartUpScansTheFolderByExtension) {
    ::Test::WriteFile(Files() / "a.xml", HandlingXml("ALPHA"));
    ::Test::WriteFile(Files() / "b.META", HandlingXml("BETA"));
    ::Test::WriteFile(Files() / "c.txt", HandlingXml("GAMMA"));
    ::Test::WriteFile(Files() / "handling.xml.bak", HandlingXml("BACKUP"));
    ::Test::WriteFile(Files() / "noext", HandlingXml("NOEXT"));
    ::Test::WriteFile(Files() / ".xml", HandlingXml("DOTONLY"));
    ::Test::WriteFile(Files() / "broken.xml", "<Item>");
    ::Test::WriteFile(Files() / "d.xml" / "inner.xml", HandlingXml("INNER"));
    ::Test::WriteFile(Files() / "twin.xml", HandlingXml("ALPHA"));
    game_.Start(1);

    EXPECT_EQ(Names(), (std::vector<std::string>{"ALPHA", "ALPHA", "BETA", "DOTONLY"}));
    for (const auto& item : HandlingLibrary()) {
        EXPECT_FALSE(item.FileName.empty());
        EXPECT_FLOAT_EQ(item.fMass, 1500.0f);
    }
    const std::string folder = (game_.ModuleDataFolder() / "HandlingFiles").string();
    EXPECT_EQ(LogWith("[ DEBUG ] [Files] Clearing and handling items...").size(), 1u);
    EXPECT_EQ(LogWith("[WARNING] [Files] Handling file [" + (Files() / "d.xml").string() + "] failed to parse, skipping...").size(), 1u);
    EXPECT_EQ(LogWith("[WARNING] [Files] Handling file [" + (Files() / "broken.xml").string() + "] failed to parse, skipping...").size(), 1u);
    EXPECT_EQ(LogWith("failed to parse").size(), 2u);
    EXPECT_EQ(LogWith("[ DEBUG ] [Files] Added handling [ALPHA]").size(), 2u);
    EXPECT_EQ(LogWith("[ INFO  ] [Files] Configs loaded: 4").size(), 1u);
    EXPECT_TRUE(LogWith("INNER").empty());
}

TEST_F(LibraryTest, RescanReplacesTheLibrary) {
    ::Test::WriteFile(Files() / "a.xml", HandlingXml("ALPHA"));
    game_.Start(1);
    EXPECT_EQ(Names(), std::vector<std::string>{"ALPHA"});

    ::Test::WriteFile(Files() / "b.xml", HandlingXml("BETA"));
    ScanHandlingFiles();
    EXPECT_EQ(Names(), (std::vector<std::string>{"ALPHA", "BETA"}));
    fs::remove(Files() / "a.xml");
    fs::remove(Files() / "b.xml");
    ScanHandlingFiles();
    EXPECT_TRUE(HandlingLibrary().empty());
    EXPECT_EQ(LogWith("[Files] Configs loaded: 0").size(), 1u);
}

// A pipe or a link to one in the folder would block start-up forever if it were opened.
TEST_F(LibraryTest, PipesAreReportedNotOpened) {
    ::Test::WriteFile(Files() / "a.xml", HandlingXml("ALPHA"));
    ASSERT_EQ(mkfifo((Files() / "pipe.xml").c_str(), 0600), 0) << std::strerror(errno);
    fs::create_symlink(Files() / "pipe.xml", Files() / "link.meta");
    fs::create_symlink(Files() / "a.xml", Files() / "alias.xml");
    game_.Start(1);

    EXPECT_EQ(Names(), (std::vector<std::string>{"ALPHA", "ALPHA"}));
    for (const char* name : {"pipe.xml", "link.meta"}) {
        const std::string path = (Files() / name).string();
        EXPECT_EQ(LogWith("[ ERROR ] [Parse] Can't load file [" + path + "]").size(), 1u) << name;
        EXPECT_EQ(LogWith("[WARNING] [Files] Handling file [" + path + "] failed to parse, skipping...").size(), 1u) << name;
    }
    EXPECT_EQ(LogWith("[ INFO  ] [Files] Configs loaded: 2").size(), 1u);
}

TEST_F(LibraryTest, MissingFolderLeavesTheLibraryEmpty) {
    game_.Start(1);
    ASSERT_FALSE(fs::exists(Files()));
    EXPECT_TRUE(HandlingLibrary().empty());
    EXPECT_EQ(LogWith("[WARNING] [Files] Directory [" + Files().string() + "] not found!").size(), 1u);
    EXPECT_TRUE(LogWith("Configs loaded").empty());
    EXPECT_FALSE(fs::exists(Files()));

    // A file where the folder should be is no folder either.
    ::Test::WriteFile(Files(), "not a folder");
    ScanHandlingFiles();
    EXPECT_EQ(LogWith("[Files] Directory [" + Files().string() + "] not found!").size(), 2u);
}

}  // namespace
}  // namespace FilesTest
