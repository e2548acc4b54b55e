// A long session's log reaching its cap while the game runs: the frame that fills it moves it
// aside, and the older old log it replaces is removed in the frame after, never in the one that
// filled the log (a menu opening's, the plug-in's costliest).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "editor/menu_instance.h"
#include "script/log.h"
#include "sim/host/session.h"
#include "tests/support/test_game.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMenuKey = 0xDB;  // the default menu key, VK_OEM_4
constexpr std::uintmax_t kCap = 32ull * 1024 * 1024;
// "[hh:mm:ss.mmm] [ INFO  ] " and the line feed.
constexpr std::size_t kLineOverhead = 26;

TEST(LogInTheGame, TheOlderLogIsRemovedInTheFrameAfterTheOneThatFilledTheLog) {
    GetMenu() = Tessel::Menu();
    ::Test::TestGame game;
    game.Start(5);
    const fs::path log = Logger::File();
    const fs::path old = Logger::OldLogFile(log.string());
    const fs::path retired = Logger::RetiredLogFile(log.string());
    ::Test::WriteFile(old, "an older session\n");

    // Full but for a few bytes: the menu opening's first line takes it past the cap.
    const std::string filler(1024 * 1024, 'x');
    while (fs::file_size(log) + 2 * filler.size() < kCap) {
        Logger::Write(LogLevel::Info, filler);
    }
    Logger::Write(LogLevel::Info, std::string(kCap - fs::file_size(log) - kLineOverhead - 8, 'y'));
    ASSERT_EQ(fs::file_size(log), kCap - 8);

    game.Session().PressKey(kMenuKey, true);
    ASSERT_TRUE(game.Session().RunFrames(1));
    game.Session().PressKey(kMenuKey, false);
    bool rotated = false;
    for (int frame = 0; frame < 40 && !rotated; ++frame) {
        ASSERT_TRUE(game.Session().RunFrames(1)) << game.Session().Error();
        rotated = fs::file_size(old) > kCap / 2;
    }
    ASSERT_TRUE(rotated);
    EXPECT_NE(GetMenu().menuLevel, 0) << "the opening filled the log";
    EXPECT_EQ(::Test::ReadFile(retired), "an older session\n") << "still there after the frame that rotated";
    ASSERT_TRUE(game.Session().RunFrames(1));
    EXPECT_FALSE(fs::exists(retired));
    const auto lines = ::Test::ReadLines(log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].substr(15), "[ INFO  ] Log reached 32 MiB; the earlier lines are in [Varnwright.old.log]");
    EXPECT_FALSE(game.Session().Failed()) << game.Session().Error();
}

}  // namespace
