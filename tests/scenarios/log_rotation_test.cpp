// A long session's log reaching its cap while the game runs: the scan of the menu opening that
// reads three new packs takes it past the cap, and the new file still begins with what a bug report needs.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/menu_instance.h"
#include "script/log.h"
#include "sim/host/session.h"
#include "tests/support/pack_xml.h"
#include "tests/support/test_game.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMenuKey = 0xDB;  // the default menu key, VK_OEM_4
constexpr std::uintmax_t kCap = 32ull * 1024 * 1024;
// "[hh:mm:ss.mmm] [ INFO  ] " and the line feed.
constexpr std::size_t kLineOverhead = 26;

std::vector<std::string> Messages(const std::vector<std::string>& lines) {
    std::vector<std::string> messages;
    for (const std::string& line : lines) {
        messages.push_back(line.substr(15));
    }
    return messages;
}

TEST(LogInTheGame, AfterARotationTheLogStillBeginsWithTheVersionLines) {
    GetMenu() = Tessel::Menu();
    ::Test::TestGame game;
    game.Start(5);
    const fs::path log = Logger::File();
    const fs::path old = Logger::OldLogFile(log.string());
    const std::vector<std::string> startUp = Messages(::Test::ReadLines(log));
    ASSERT_GE(startUp.size(), 3u);
    ASSERT_TRUE(startUp[0].starts_with("[ INFO  ] Varnwright v")) << startUp[0];
    ASSERT_TRUE(startUp[1].starts_with("[ INFO  ] Game version ")) << startUp[1];
    ASSERT_EQ(startUp[2], "[ INFO  ] Data folder [" + game.ModuleDataFolder().string() + "]");

    for (const char* name : {"one.meta", "two.meta", "three.meta"}) {
        ::Test::WriteFile(game.ModuleDataFolder() / "HandlingFiles" / name, ::Test::ThreeVehiclePack());
    }
    // Full but for a few bytes: the packs' lines take it past the cap.
    const std::string filler(1024 * 1024, 'x');
    while (fs::file_size(log) + 2 * filler.size() < kCap) {
        Logger::Write(LogLevel::Info, filler);
    }
    Logger::Write(LogLevel::Info, std::string(kCap - fs::file_size(log) - kLineOverhead - 8, 'y'));
    ASSERT_EQ(fs::file_size(log), kCap - 8);

    game.Session().PressKey(kMenuKey, true);
    ASSERT_TRUE(game.Session().RunFrames(1));
    game.Session().PressKey(kMenuKey, false);
    for (int frame = 0; frame < 40 && GetMenu().menuLevel == 0; ++frame) {
        ASSERT_TRUE(game.Session().RunFrames(1)) << game.Session().Error();
    }
    ASSERT_NE(GetMenu().menuLevel, 0);
    // The opening reads the packs on a worker; the next frame writes their lines.
    ASSERT_TRUE(game.Session().RunFrames(1));
    ASSERT_GT(fs::file_size(old), kCap / 2) << "the opening's scan filled the log";

    const std::vector<std::string> lines = Messages(::Test::ReadLines(log));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
              std::vector<std::string>(startUp.begin(), startUp.begin() + 3));
    EXPECT_EQ(lines[3], "[ INFO  ] Log reached 32 MiB; the earlier lines are in [Varnwright.old.log]");
    EXPECT_EQ(lines.back(), "[ INFO  ] [Files] Configs loaded: 9 (3 read, 0 unchanged, 0 removed)");
    EXPECT_FALSE(game.Session().Failed()) << game.Session().Error();
}

}  // namespace
