#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "script/data_folder.h"
#include "script/log.h"
#include "tests/support/test_game.h"

namespace {

namespace fs = std::filesystem;
using ::Test::ReadFile;
using ::Test::ReadLines;
using ::Test::WriteFile;

// A folder standing where the log file must be created makes the game folder unusable, as a
// read-only game folder does on the player's machine.
void BlockModuleLog(::Test::TestGame& game) { fs::create_directories(game.ModuleDataFolder() / "Varnwright.log"); }

TEST(DataFolder, WritableGameFolderKeepsDataBesideThePlugin) {
    ::Test::TestGame game;
    WriteFile(game.ModuleDataFolder() / "HandlingFiles" / "a.xml", "<x/>");
    game.Load();
    EXPECT_EQ(GetDataFolder(), game.ModuleDataFolder().string());
    EXPECT_EQ(Logger::File(), (game.ModuleDataFolder() / "Varnwright.log").string());
    EXPECT_FALSE(fs::exists(game.LocalDataFolder()));
    const auto lines = ReadLines(game.ModuleDataFolder() / "Varnwright.log");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("Varnwright v3.0.0 (built "), std::string::npos);
}

TEST(DataFolder, MissingModuleFolderIsCreated) {
    ::Test::TestGame game;
    game.Load();
    EXPECT_TRUE(fs::is_directory(game.ModuleDataFolder()));
    EXPECT_TRUE(fs::is_regular_file(game.ModuleDataFolder() / "Varnwright.log"));
}

TEST(DataFolder, UnwritableGameFolderFallsBackToALocalCopy) {
    ::Test::TestGame game;
    WriteFile(game.ModuleDataFolder() / "settings_menu.ini", "[MENU]\n");
    WriteFile(game.ModuleDataFolder() / "HandlingFiles" / "sub" / "car.xml", "<Item/>");
    fs::permissions(game.ModuleDataFolder() / "settings_menu.ini", fs::perms::owner_write, fs::perm_options::remove);
    BlockModuleLog(game);
    game.Load();

    const fs::path local = game.LocalDataFolder();
    EXPECT_EQ(GetDataFolder(), local.string());
    EXPECT_EQ(ReadFile(local / "HandlingFiles" / "sub" / "car.xml"), "<Item/>");
    EXPECT_EQ(ReadFile(local / "settings_menu.ini"), "[MENU]\n");
    // The copy is made writable, whatever the original was.
    const auto perms = fs::status(local / "settings_menu.ini").permissions();
    EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none);

    const auto lines = ReadLines(local / "Varnwright.log");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(15), "[WARNING] Copied to [" + local.string() + "] from [" +
                                       game.ModuleDataFolder().string() + "] due to read/write issues.");
    EXPECT_NE(lines[1].find("Varnwright v3.0.0"), std::string::npos);

    // The next start finds the local folder and uses it straight away.
    game.NewSession();
    game.Load();
    EXPECT_EQ(GetDataFolder(), local.string());
    const auto again = ReadLines(local / "Varnwright.log");
    ASSERT_FALSE(again.empty());
    EXPECT_TRUE(::Test::LinesWith(again, "Copied to").empty());
}

TEST(DataFolder, FallbackCopiesOnlyMissingOrOlderFiles) {
    ::Test::TestGame game;
    const fs::path module = game.ModuleDataFolder();
    const fs::path local = game.LocalDataFolder();
    WriteFile(module / "newer_here.txt", "module");
    WriteFile(module / "older_here.txt", "module");
    WriteFile(local / "newer_here.txt", "local");
    WriteFile(local / "older_here.txt", "local");
    WriteFile(local / "only_local.txt", "local");
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(module / "newer_here.txt", now);
    fs::last_write_time(local / "newer_here.txt", now - std::chrono::hours(1));
    fs::last_write_time(module / "older_here.txt", now - std::chrono::hours(1));
    fs::last_write_time(local / "older_here.txt", now);
    // The local folder exists, so it is chosen; a folder in the way of its log forces the
    // fallback all the same, and with it the copy.
    fs::create_directories(local / "Varnwright.log");
    game.Load();

    EXPECT_EQ(ReadFile(local / "newer_here.txt"), "module");
    EXPECT_EQ(ReadFile(local / "older_here.txt"), "local");
    EXPECT_EQ(ReadFile(local / "only_local.txt"), "local");
}

// A link in the local copy may lead to any file of the player's: the copy writes nothing through
// it, nor makes what it leads to writable.
TEST(DataFolder, FallbackNeverCopiesThroughALink) {
    ::Test::TestGame game;
    const fs::path module = game.ModuleDataFolder();
    const fs::path local = game.LocalDataFolder();
    const fs::path outside = game.GameFolder() / "players_own.json";
    WriteFile(module / "flags.json", "module");
    WriteFile(outside, "mine");
    fs::create_directories(local);
    fs::create_symlink(outside, local / "flags.json");
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(outside, now - std::chrono::hours(1));
    fs::last_write_time(module / "flags.json", now);
    fs::permissions(outside, fs::perms::owner_write, fs::perm_options::remove);
    fs::create_directories(local / "Varnwright.log");
    game.Load();

    EXPECT_EQ(ReadFile(outside), "mine");
    EXPECT_TRUE(fs::is_symlink(local / "flags.json"));
    EXPECT_EQ(fs::status(outside).permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST(DataFolder, FailedPermissionChangeIsLoggedAndSkipped) {
    ::Test::TestGame game;
    WriteFile(game.ModuleDataFolder() / "a.txt", "a");
    WriteFile(game.ModuleDataFolder() / "b.txt", "b");
    BlockModuleLog(game);
    game.Session().DenyPermissionChange(game.LocalDataFolder() / "a.txt");
    game.Load();

    const auto lines = ReadLines(game.LocalDataFolder() / "Varnwright.log");
    const auto errors = ::Test::LinesWith(lines, "Failed to set permissions");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].substr(15), "[ ERROR ] Failed to set permissions on [" +
                                        (game.LocalDataFolder() / "a.txt").string() + "]: Access is denied.");
    EXPECT_EQ(ReadFile(game.LocalDataFolder() / "b.txt"), "b");
    EXPECT_EQ(::Test::LinesWith(lines, "Copied to").size(), 1u);
}

TEST(DataFolder, ExistingEmptyLocalFolderIsChosen) {
    ::Test::TestGame game;
    WriteFile(game.ModuleDataFolder() / "settings_menu.ini", "[MENU]\n");
    fs::create_directories(game.LocalDataFolder());
    game.Load();
    EXPECT_EQ(GetDataFolder(), game.LocalDataFolder().string());
    EXPECT_FALSE(fs::exists(game.LocalDataFolder() / "settings_menu.ini"));
    EXPECT_TRUE(fs::exists(game.LocalDataFolder() / "Varnwright.log"));
}

TEST(DataFolder, NoUsableFolderAtAllRunsWithoutALog) {
    ::Test::TestGame game;
    BlockModuleLog(game);
    // A file where the local folder should be: it exists, so it is chosen, and nothing works.
    WriteFile(game.LocalDataFolder(), "not a folder");
    game.Start(3);
    EXPECT_FALSE(game.Session().Failed());
    EXPECT_EQ(ReadFile(game.LocalDataFolder()), "not a folder");
}

// The plug-in loaded again after a run that had no usable folder: that run's trouble is not this
// one's, and the data stays beside the plug-in.
TEST(DataFolder, ALoadAfterARunWithNoUsableFolderKeepsTheDataBesideThePlugin) {
    {
        ::Test::TestGame game;
        BlockModuleLog(game);
        WriteFile(game.LocalDataFolder(), "not a folder");
        game.Start(3);
        ASSERT_TRUE(Logger::HasError());
    }
    ::Test::TestGame game;
    game.Load();
    EXPECT_EQ(GetDataFolder(), game.ModuleDataFolder().string());
    EXPECT_TRUE(fs::is_regular_file(game.ModuleDataFolder() / "Varnwright.log"));
    EXPECT_FALSE(fs::exists(game.LocalDataFolder()));
}

struct ModuleNameCase {
    const char* fileName;
    const char* logName;
};

class LogFileName : public testing::TestWithParam<ModuleNameCase> {};

TEST_P(LogFileName, IsThePluginFileNameWithLogInPlaceOfItsLastExtension) {
    ::Test::GameSetup setup;
    setup.pluginFileName = GetParam().fileName;
    ::Test::TestGame game(setup);
    game.Load();
    EXPECT_EQ(Logger::File(), (game.ModuleDataFolder() / GetParam().logName).string());
    EXPECT_TRUE(fs::is_regular_file(game.ModuleDataFolder() / GetParam().logName));
}

INSTANTIATE_TEST_SUITE_P(Names, LogFileName,
                         testing::Values(ModuleNameCase{"Varnwright.asi", "Varnwright.log"},
                                         ModuleNameCase{"Varnwright", "Varnwright.log"},
                                         ModuleNameCase{"my.editor.asi", "my.editor.log"}),
                         [](const auto& info) {
                             std::string name = info.param.fileName;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

TEST(ModulePath, FolderAndNamesAreCutAtTheLastSeparator) {
    ::Test::TestGame game;
    game.Load();
    void* module = game.Plugin();
    EXPECT_EQ(ModuleFolder(module), game.GameFolder().string());
    EXPECT_EQ(ModuleFileName(module), "Varnwright.asi");
    EXPECT_EQ(ModuleBaseName(module), "Varnwright");
}

}  // namespace

namespace {

// The plug-in's path of 258, 259 and 300 characters: the system's name is taken whole, however
// long, so the data folder is always beside the plug-in and never in a folder cut from a part
// of its path.
TEST(DataFolder, ALongModulePathKeepsTheDataBesideThePlugin) {
    for (const std::size_t length : {258u, 259u, 300u}) {
        SCOPED_TRACE(length);
        // Every game's temporary folder has a name of the same length.
        std::size_t folder = 0;
        {
            ::Test::TestGame probe;
            folder = probe.GameFolder().string().size() + 1;
        }
        const std::string file = "Varnwright.asi";
        ASSERT_LT(folder + file.size() + 2, length);
        // Folder names of at most 100 characters, to the length asked for.
        std::size_t padding = length - folder - file.size();
        std::string relative;
        while (padding > 0) {
            // Each folder takes its name and a separator; a last one of 1 character would not fit.
            const std::size_t part = padding > 101 ? (padding - 101 == 1 ? 99 : 100) : padding - 1;
            ASSERT_GT(part, 0u);
            relative += std::string(part, 'p') + "/";
            padding -= part + 1;
        }
        ::Test::TestGame game({.hasAppData = false, .pluginFileName = relative + file});
        const fs::path plugin = game.GameFolder() / (relative + file);
        ASSERT_EQ(plugin.string().size(), length);
        game.Load();
        EXPECT_EQ(GetDataFolder(), (plugin.parent_path() / "Varnwright").string());
        EXPECT_TRUE(fs::is_regular_file(plugin.parent_path() / "Varnwright" / "Varnwright.log"));
        // Nothing was made anywhere else in the game's folder or above it.
        std::size_t folders = 0;
        for (const auto& entry : fs::recursive_directory_iterator(game.GameFolder().parent_path())) {
            folders += entry.path().filename() == "Varnwright" ? 1 : 0;
        }
        EXPECT_EQ(folders, 1u);
    }
}

// When the system cannot tell the plug-in's path at all, the plug-in stays off: it registers no
// script and writes one line, to the log in the local folder.
TEST(DataFolder, WithoutItsOwnPathThePluginStaysOffWithOneLine) {
    ::Test::TestGame game;
    game.Session().DenyModuleFileNames();
    game.Load();
    EXPECT_TRUE(game.Session().KeyboardHandlers().empty()) << "nothing registered";
    EXPECT_FALSE(fs::exists(game.ModuleDataFolder()));
    const auto lines = ReadLines(game.LocalDataFolder() / "Varnwright.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(15), "[ FATAL ] Cannot get the plug-in's file name from the system; Varnwright stays off");
    game.Session().RunFrames(3);
    EXPECT_FALSE(game.Session().Failed());
}

}  // namespace
