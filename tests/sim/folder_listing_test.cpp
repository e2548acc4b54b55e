// The simulated system's folder listing, which stands in for the game's: every entry once, in
// the order the system lists them, each with what its inode says (folder, link, size, write
// time), however many entries and however the status calls are shared out.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "sim/host/folder_listing.h"
#include "sim/host/install.h"
#include "tests/support/test_game.h"

namespace {

namespace fs = std::filesystem;

struct Expected {
    bool folder = false;
    bool link = false;
    std::uint64_t size = 0;
};

TEST(SimFolderListing, EveryEntryOnceWithWhatItsInodeSays) {
    // Below and well above the count at which the status calls are shared among threads.
    for (const int count : {5, 130, 1000}) {
        SCOPED_TRACE(count);
        const fs::path folder = Sim::MakeTempFolder("varnwright-listing");
        std::map<std::string, Expected> expected;
        for (int i = 0; i < count; ++i) {
            const std::string name = "entry_with_a_long_name_" + std::to_string(i);
            switch (i % 5) {
                case 0:
                    fs::create_directory(folder / name);
                    expected[name] = {true, false, 0};
                    break;
                case 1:
                    fs::create_symlink(folder / ("entry_with_a_long_name_" + std::to_string(i + 1)), folder / name);
                    expected[name] = {false, true, static_cast<std::uint64_t>(i + 1)};  // the target's size
                    break;
                case 3:
                    fs::create_symlink(folder / "missing", folder / name);
                    expected[name] = {false, true, 0};
                    break;
                default:
                    ::Test::WriteFile(folder / name, std::string(static_cast<std::size_t>(i), 'x'));
                    expected[name] = {false, false, static_cast<std::uint64_t>(i)};
            }
        }

        std::string error;
        const std::vector<Platform::ListedEntry> entries = Sim::PortableListFolder(folder, error);
        EXPECT_TRUE(error.empty()) << error;
        ASSERT_EQ(entries.size(), expected.size());
        std::vector<std::string> order;
        for (const Platform::ListedEntry& entry : entries) {
            order.push_back(entry.name);
            const auto it = expected.find(entry.name);
            ASSERT_NE(it, expected.end()) << entry.name;
            EXPECT_EQ(entry.folder, it->second.folder) << entry.name;
            EXPECT_EQ(entry.link, it->second.link) << entry.name;
            EXPECT_EQ(entry.size, it->second.size) << entry.name;
            if (!it->second.folder && it->second.size > 0) {
                struct stat status {};
                ASSERT_EQ(stat((folder / entry.name).c_str(), &status), 0);
                EXPECT_EQ(entry.writeTime, Sim::WriteTicks(status.st_mtim)) << entry.name;
            }
            expected.erase(it);  // each name once
        }
        std::vector<std::string> listed;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            listed.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(order, listed) << "the system's own order";
        fs::remove_all(folder);
    }
}

TEST(SimFolderListing, AMissingFolderGivesTheSystemsText) {
    std::string error;
    EXPECT_TRUE(Sim::PortableListFolder("/nonexistent-folder-for-varnwright", error).empty());
    EXPECT_FALSE(error.empty());
}

}  // namespace
