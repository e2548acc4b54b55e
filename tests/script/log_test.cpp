#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "script/log.h"
#include "script/log_safe.h"
#include "tests/support/test_game.h"

namespace {

// The log needs a session only for its clock.
class LogTest : public testing::Test {
protected:
    void SetUp() override {
        Logger::SetFile((game.GameFolder() / "test.log").string());
        Logger::SetMinLevel(LogLevel::Debug);
        Logger::ClearError();
        Logger::Clear();
    }
    std::vector<std::string> Lines() { return ::Test::ReadLines(game.GameFolder() / "test.log"); }

    ::Test::TestGame game;
};

TEST_F(LogTest, LineFormatAndLevelNames) {
    game.Session().RunFrames(3);  // 48 ms past noon
    Logger::Write(LogLevel::Debug, "a");
    Logger::Write(LogLevel::Info, "b");
    Logger::Write(LogLevel::Warning, "c");
    Logger::Write(LogLevel::Error, "d");
    Logger::Write(LogLevel::Fatal, "e");
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 5u);
    const std::regex format(R"(\[\d\d:\d\d:\d\d\.\d\d\d\] \[(.{7})\] (.*))");
    const char* names[] = {" DEBUG ", " INFO  ", "WARNING", " ERROR ", " FATAL "};
    const char* messages[] = {"a", "b", "c", "d", "e"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, format)) << lines[i];
        EXPECT_EQ(m[1], names[i]);
        EXPECT_EQ(m[2], messages[i]);
    }
    EXPECT_EQ(lines[0].substr(0, 15), "[12:00:00.048] ");
}

TEST_F(LogTest, MessagesAreWrittenByteForByte) {
    const std::string message = "100% \"quoted\" \xC9\t{}";
    Logger::Write(LogLevel::Info, message);
    EXPECT_EQ(::Test::ReadFile(game.GameFolder() / "test.log"), "[12:00:00.000] [ INFO  ] " + message + "\n");
}

TEST_F(LogTest, WritefFormatsAndCutsAt1023Characters) {
    Logger::Writef(LogLevel::Info, "%s=%d %X", "n", -5, 255u);
    const std::string longText(3000, 'x');
    Logger::Writef(LogLevel::Info, "%s", longText.c_str());
    Logger::Writef(LogLevel::Info, "%s", longText.substr(0, 1023).c_str());
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(25), "n=-5 FF");
    EXPECT_EQ(lines[1].substr(25), std::string(1023, 'x'));
    EXPECT_EQ(lines[2].substr(25), std::string(1023, 'x'));
}

TEST_F(LogTest, MinimumLevelDropsLowerLines) {
    Logger::SetMinLevel(LogLevel::Warning);
    Logger::Write(LogLevel::Info, "dropped");
    Logger::Write(LogLevel::Warning, "kept");
    Logger::SetMinLevel(LogLevel::Debug);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("kept"), std::string::npos);
}

TEST_F(LogTest, FailureSetsTheErrorFlagAndClearEmpties) {
    Logger::Write(LogLevel::Info, "one");
    Logger::Clear();
    EXPECT_TRUE(Lines().empty());
    EXPECT_FALSE(Logger::HasError());

    // A folder where the file should be: nothing can be opened there.
    std::filesystem::create_directories(game.GameFolder() / "blocked.log");
    Logger::SetFile((game.GameFolder() / "blocked.log").string());
    Logger::Write(LogLevel::Info, "lost");
    EXPECT_TRUE(Logger::HasError());
    Logger::ClearError();
    Logger::Clear();
    EXPECT_TRUE(Logger::HasError());
    Logger::ClearError();
}

// Control characters become escapes; every other byte, UTF-8 and the backslash included, stays.
TEST(LogSafe, EscapesControlCharactersOnly) {
    const struct {
        std::string text;
        std::string safe;
    } cases[] = {
        {"plain [text] \\ \"quoted\"", "plain [text] \\ \"quoted\""},
        {"two\nlines\r\n", "two\\nlines\\r\\n"},
        {"tab\there", "tab\\there"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"\x1b[31mred\x7f", "\\x1B[31mred\\x7F"},
        {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LogSafe(c.text), c.safe) << c.text;
    }
}

}  // namespace
