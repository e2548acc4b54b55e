#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "script/data_folder.h"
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

// The messages of the test log's lines, without their time.
std::vector<std::string> Messages(const std::vector<std::string>& lines) {
    std::vector<std::string> messages;
    for (const std::string& line : lines) {
        messages.push_back(line.substr(15));
    }
    return messages;
}

// Every way the file can fail sets the flag: a full disk (the open succeeds and the write
// fails), a path whose folder does not exist and a folder where the file should be (the open
// fails). A batch's write and Clear report the same way.
TEST_F(LogTest, EveryFailureSetsTheErrorFlag) {
    std::filesystem::create_directories(game.GameFolder() / "folder.log");
    std::filesystem::create_directories(game.GameFolder() / "full");
    game.Session().FillDisk(game.GameFolder() / "full");
    struct Case {
        const char* what;
        std::string path;
    };
    const std::vector<Case> cases = {{"missing folder", (game.GameFolder() / "missing" / "deeper" / "x.log").string()},
                                     {"folder in the way", (game.GameFolder() / "folder.log").string()},
                                     {"full disk", (game.GameFolder() / "full" / "x.log").string()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Logger::SetFile(c.path);
        Logger::ClearError();
        Logger::Write(LogLevel::Info, "lost");
        EXPECT_TRUE(Logger::HasError());

        Logger::ClearError();
        {
            Logger::Batch batch;
            Logger::Write(LogLevel::Info, "lost in a batch");
        }
        EXPECT_TRUE(Logger::HasError());

        Logger::ClearError();
        Logger::Clear();
        Logger::Write(LogLevel::Info, "lost after clearing");
        EXPECT_TRUE(Logger::HasError());
    }
    EXPECT_FALSE(std::filesystem::exists(game.GameFolder() / "missing"));
    EXPECT_EQ(std::filesystem::file_size(game.GameFolder() / "full" / "x.log"), 0u);

    // Back on a usable file, lines are written and nothing more is reported.
    Logger::SetFile((game.GameFolder() / "test.log").string());
    Logger::ClearError();
    Logger::Write(LogLevel::Info, "kept");
    EXPECT_FALSE(Logger::HasError());
    EXPECT_EQ(Messages(Lines()), std::vector<std::string>{"[ INFO  ] kept"});
}

// SetFile and Clear act at once, and each line is in the file as soon as Write returns: another
// program reading, emptying, appending to or deleting the file sees and keeps everything.
TEST_F(LogTest, FileChangesTakeEffectAtOnce) {
    const auto first = game.GameFolder() / "test.log";
    const auto second = game.GameFolder() / "second.log";
    Logger::Write(LogLevel::Info, "one");
    EXPECT_EQ(Messages(Lines()), std::vector<std::string>{"[ INFO  ] one"});

    Logger::SetFile(second.string());
    Logger::Write(LogLevel::Info, "two");
    EXPECT_EQ(Messages(::Test::ReadLines(second)), std::vector<std::string>{"[ INFO  ] two"});
    Logger::SetFile(first.string());
    Logger::Write(LogLevel::Info, "three");
    EXPECT_EQ(Messages(Lines()), (std::vector<std::string>{"[ INFO  ] one", "[ INFO  ] three"}));
    EXPECT_EQ(Messages(::Test::ReadLines(second)), std::vector<std::string>{"[ INFO  ] two"});

    Logger::Clear();
    EXPECT_EQ(std::filesystem::file_size(first), 0u);
    Logger::Write(LogLevel::Info, "four");
    {
        std::ofstream other(first, std::ios::binary | std::ios::app);
        other << "another program's line\n";
    }
    Logger::Write(LogLevel::Info, "five");
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(15), "[ INFO  ] four");
    EXPECT_EQ(lines[1], "another program's line");
    EXPECT_EQ(lines[2].substr(15), "[ INFO  ] five");

    // A file deleted by someone else is made afresh by the next line a millisecond on, and at
    // once by the next Clear.
    std::filesystem::remove(first);
    Logger::Write(LogLevel::Info, "six");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    Logger::Write(LogLevel::Info, "seven");
    ASSERT_TRUE(std::filesystem::exists(first));
    const auto renewed = Messages(Lines());
    // No line is lost: those written since the log last looked may have gone to the deleted file,
    // and are written again; they are lines of this log written after the Clear.
    ASSERT_GE(renewed.size(), 2u);
    EXPECT_EQ(renewed[renewed.size() - 2], "[ INFO  ] six");
    EXPECT_EQ(renewed.back(), "[ INFO  ] seven");
    for (std::size_t i = 0; i + 2 < renewed.size(); ++i) {
        EXPECT_TRUE(renewed[i] == "[ INFO  ] four" || renewed[i] == "[ INFO  ] five") << renewed[i];
    }
    std::filesystem::remove(first);
    Logger::Clear();
    Logger::Write(LogLevel::Info, "eight");
    EXPECT_EQ(Messages(Lines()), std::vector<std::string>{"[ INFO  ] eight"});
    EXPECT_FALSE(Logger::HasError());
}

// Lines too many to keep until the log next looks whether its file was deleted make it look at
// once: a large batch written after a deletion is in the new file as soon as the batch ends.
TEST_F(LogTest, ALargeBatchAfterADeletionIsInTheNewFileAtOnce) {
    const auto file = game.GameFolder() / "test.log";
    Logger::Write(LogLevel::Info, "before");
    std::filesystem::remove(file);
    std::vector<std::string> expected;
    {
        Logger::Batch batch;
        for (int i = 0; i < 1000; ++i) {
            expected.push_back("[ DEBUG ] line " + std::to_string(i) + std::string(80, '.'));
            Logger::Write(LogLevel::Debug, expected.back().substr(10));
        }
    }
    ASSERT_TRUE(std::filesystem::exists(file));
    auto lines = Messages(Lines());
    // "before" went to the file before it was deleted, and may be written again.
    if (!lines.empty() && lines.front() == "[ INFO  ] before") {
        lines.erase(lines.begin());
    }
    EXPECT_EQ(lines, expected);
    EXPECT_FALSE(Logger::HasError());
}

// A batch's lines reach the file together when it ends, in their place among the others; an
// inner batch leaves them to the outer one; taken lines are written only when handed over.
TEST_F(LogTest, BatchesWriteTheirLinesTogetherInOrder) {
    Logger::Write(LogLevel::Info, "before");
    {
        Logger::Batch batch;
        Logger::Write(LogLevel::Debug, "first");
        {
            Logger::Batch inner;
            Logger::Writef(LogLevel::Warning, "second %d", 2);
        }
        EXPECT_EQ(Lines().size(), 1u);
        Logger::Write(LogLevel::Error, "third");
    }
    Logger::Write(LogLevel::Info, "after");
    EXPECT_EQ(Messages(Lines()), (std::vector<std::string>{"[ INFO  ] before", "[ DEBUG ] first", "[WARNING] second 2",
                                                          "[ ERROR ] third", "[ INFO  ] after"}));

    Logger::Clear();
    std::string taken;
    {
        Logger::Batch batch;
        Logger::Write(LogLevel::Info, "held");
        taken = batch.Take();
        Logger::Write(LogLevel::Info, "not held");
    }
    EXPECT_EQ(Messages(Lines()), std::vector<std::string>{"[ INFO  ] not held"});
    Logger::WriteLines(taken);
    EXPECT_EQ(Messages(Lines()), (std::vector<std::string>{"[ INFO  ] not held", "[ INFO  ] held"}));
}

void CollectMessages(void* context, LogLevel level, std::string_view message) {
    static_cast<std::vector<std::string>*>(context)->push_back(std::string(Logger::LevelName(level)) + "|" +
                                                               std::string(message));
}

// A file full of faults shows the first few and one line for the rest, at the worst level held
// back; lines below WARNING pass, the sink hears every line, an inner limit leaves the counting to
// the outer one, and the thread's count of problems has every one of them.
TEST_F(LogTest, AProblemLimitHoldsBackAllButTheFirstProblems) {
    std::vector<std::string> seen;
    const std::size_t problemsBefore = Logger::ProblemCount();
    Logger::SetSink(&CollectMessages, &seen);
    {
        Logger::Batch batch;
        const Logger::ProblemLimit limit(2, "[Parse] [big.meta] ");
        Logger::Write(LogLevel::Error, "first");
        Logger::Write(LogLevel::Debug, "a value");
        {
            const Logger::ProblemLimit inner(100, "[inner] ");
            Logger::Write(LogLevel::Warning, "second");
            Logger::Write(LogLevel::Warning, "third");
        }
        Logger::Write(LogLevel::Fatal, "fourth");
        Logger::Write(LogLevel::Debug, "another value");
        Logger::Write(LogLevel::Warning, "fifth");
    }
    Logger::SetSink(nullptr, nullptr);
    Logger::Write(LogLevel::Warning, "after");
    EXPECT_EQ(Messages(Lines()), (std::vector<std::string>{"[ ERROR ] first", "[ DEBUG ] a value", "[WARNING] second",
                                                          "[ DEBUG ] another value",
                                                          "[ FATAL ] [Parse] [big.meta] \xE2\x80\xA6 and 3 more",
                                                          "[WARNING] after"}));
    EXPECT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[3], "WARNING|third");
    EXPECT_EQ(Logger::ProblemCount() - problemsBefore, 6u);

    // Nothing held back, nothing added.
    Logger::Clear();
    {
        const Logger::ProblemLimit limit(2, "[x] ");
        Logger::Write(LogLevel::Error, "only");
    }
    EXPECT_EQ(Messages(Lines()), std::vector<std::string>{"[ ERROR ] only"});
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// A pipe at the log's path, with or without a reader: the log never waits on it (an open
// without a reader would block for good, a write with one fills its buffer), writes nothing into
// it and says so by its error flag, and the game goes on.
TEST_F(LogTest, APipeAtTheLogsPathIsNeverWritten) {
    const fs::path pipe = game.GameFolder() / "pipe.log";
    struct Case {
        const char* what;
        bool reader;
        bool whileRunning;
    };
    const Case cases[] = {
        {"before the first line", false, false},
        {"before the first line, with a reader", true, false},
        {"replacing the file while lines are written", false, true},
        {"replacing the file while lines are written, with a reader", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(pipe);
        Logger::SetFile(pipe.string());
        if (c.whileRunning) {
            Logger::Write(LogLevel::Info, "to the file");
            fs::remove(pipe);
        }
        ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
        const int reader = c.reader ? open(pipe.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        // The log asks at most once a millisecond whether its file went away.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        Logger::ClearError();
        Logger::Write(LogLevel::Info, "lost");
        {
            Logger::Batch batch;
            Logger::Write(LogLevel::Info, "lost in a batch");
        }
        EXPECT_TRUE(Logger::HasError());
        Logger::ClearError();
        Logger::Clear();
        EXPECT_TRUE(Logger::HasError());
        EXPECT_EQ(fs::symlink_status(pipe).type(), fs::file_type::fifo);
        if (reader >= 0) {
            char byte = 0;
            EXPECT_LE(read(reader, &byte, 1), 0) << "nothing reached the pipe";
            close(reader);
        }
    }
    fs::remove(pipe);
}

// Started with a pipe where the log belongs, the plug-in neither hangs nor gives up: the game
// folder's log cannot be made, so the data folder moves to the local copy, as for a read-only
// game folder, and the pipe stays.
TEST(LogAtStart, APipeInPlaceOfTheLogMovesTheDataFolderToTheLocalCopy) {
    ::Test::TestGame game;
    fs::create_directories(game.ModuleDataFolder());
    ASSERT_EQ(mkfifo((game.ModuleDataFolder() / "Varnwright.log").c_str(), 0644), 0);
    game.Start(3);
    EXPECT_EQ(GetDataFolder(), game.LocalDataFolder().string());
    EXPECT_EQ(fs::symlink_status(game.ModuleDataFolder() / "Varnwright.log").type(), fs::file_type::fifo);
    const auto lines = ::Test::ReadLines(game.LocalDataFolder() / "Varnwright.log");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("due to read/write issues."), std::string::npos);
}

// A link where the log belongs may lead to any file of the player's: the log would empty it and
// fill it with lines. It is refused as a pipe is, at the start and when the log makes its file
// afresh, and a link that leads nowhere creates nothing.
TEST(LogAtStart, ALinkInPlaceOfTheLogMovesTheDataFolderToTheLocalCopy) {
    const std::string own = "a player's own text\n";
    for (const bool leadsToAFile : {true, false}) {
        SCOPED_TRACE(leadsToAFile ? "to a file" : "to nothing");
        ::Test::TestGame game;
        const fs::path outside = game.GameFolder() / "players_own.txt";
        if (leadsToAFile) {
            ::Test::WriteFile(outside, own);
        }
        fs::create_directories(game.ModuleDataFolder());
        fs::create_symlink(outside, game.ModuleDataFolder() / "Varnwright.log");
        game.Start(3);
        EXPECT_EQ(GetDataFolder(), game.LocalDataFolder().string());
        EXPECT_TRUE(fs::is_symlink(game.ModuleDataFolder() / "Varnwright.log"));
        EXPECT_EQ(fs::exists(outside), leadsToAFile);
        if (leadsToAFile) {
            EXPECT_EQ(::Test::ReadFile(outside), own);
        }
        const auto lines = ::Test::ReadLines(game.LocalDataFolder() / "Varnwright.log");
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines[0].find("due to read/write issues."), std::string::npos);
    }
}

TEST_F(LogTest, ALinkInPlaceOfADeletedLogIsNotWrittenThrough) {
    const fs::path log = game.GameFolder() / "link.log";
    const fs::path outside = game.GameFolder() / "players_own.txt";
    ::Test::WriteFile(outside, "mine\n");
    Logger::SetFile(log.string());
    Logger::Clear();
    Logger::Write(LogLevel::Info, "to the file");
    fs::remove(log);
    fs::create_symlink(outside, log);
    // The log asks at most once a millisecond whether its file went away.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    Logger::ClearError();
    Logger::Write(LogLevel::Info, "lost");
    EXPECT_TRUE(Logger::HasError());
    Logger::ClearError();
    Logger::Clear();
    EXPECT_TRUE(Logger::HasError());
    EXPECT_EQ(::Test::ReadFile(outside), "mine\n");
    EXPECT_TRUE(fs::is_symlink(log));
}

constexpr std::uintmax_t kLogCap = 32ull * 1024 * 1024;
const std::string kFillerLine(1024 * 1024 - 40, 'x');

// Writes lines of a mebibyte into the log until one more would take it past its cap; gives how
// many it wrote.
int FillLogToItsCap(const fs::path& log) {
    int written = 0;
    while (fs::exists(log) && fs::file_size(log) + kFillerLine.size() + 40 <= kLogCap) {
        Logger::Write(LogLevel::Info, kFillerLine + std::to_string(written++));
    }
    return written;
}

// When a line would take the file past 32 MiB, the file moves to "<name>.old.log" (an older one
// there is replaced) and a new file begins with the header (the version lines, stamped anew) and
// a line that says so; no line is lost or split.
TEST_F(LogTest, AtThirtyTwoMebibytesTheLogMovesToTheOldLogAndStartsAgainWithItsHeader) {
    constexpr std::uintmax_t kCap = kLogCap;
    const std::string& filler = kFillerLine;
    const fs::path log = game.GameFolder() / "Varnwright.log";
    const fs::path old = game.GameFolder() / "Varnwright.old.log";
    EXPECT_EQ(Logger::OldLogFile(log.string()), old.string());
    ::Test::WriteFile(old, "an older session\n");
    Logger::SetFile(log.string());
    Logger::Clear();
    Logger::WriteHeader(LogLevel::Info, "Varnwright v9");
    Logger::WriteHeader(LogLevel::Info, "Game version G");
    const int written = FillLogToItsCap(log);
    EXPECT_FALSE(Logger::HasError());
    const std::uintmax_t full = fs::file_size(log);
    ASSERT_GT(full + filler.size(), kCap);
    game.Session().RunFrames(3);  // 48 ms later
    Logger::Write(LogLevel::Info, "the line past the cap " + filler);
    Logger::Write(LogLevel::Info, "and the next");

    EXPECT_EQ(fs::file_size(old), full) << "the whole file moved, the older one replaced";
    EXPECT_LE(full, kCap);
    const auto lines = ::Test::ReadLines(log);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "[12:00:00.048] [ INFO  ] Varnwright v9");
    EXPECT_EQ(lines[1], "[12:00:00.048] [ INFO  ] Game version G");
    EXPECT_EQ(lines[2].substr(15), "[ INFO  ] Log reached 32 MiB; the earlier lines are in [Varnwright.old.log]");
    EXPECT_EQ(lines[3].substr(15), "[ INFO  ] the line past the cap " + filler);
    EXPECT_EQ(lines[4].substr(15), "[ INFO  ] and the next");
    const auto oldLines = ::Test::ReadLines(old);
    ASSERT_EQ(oldLines.size(), static_cast<std::size_t>(written) + 2);
    EXPECT_EQ(oldLines[0].substr(15), "[ INFO  ] Varnwright v9");
    EXPECT_TRUE(oldLines.back().ends_with(filler + std::to_string(written - 1)));
    EXPECT_FALSE(Logger::HasError());

    // A file someone deleted is made again with the header at its top, then the lines the log
    // wrote since it last looked; SetFile forgets the header.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    Logger::Write(LogLevel::Info, "looked");
    fs::remove(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    Logger::Write(LogLevel::Info, "into a new file");
    EXPECT_EQ(Messages(::Test::ReadLines(log)), (std::vector<std::string>{"[ INFO  ] Varnwright v9", "[ INFO  ] Game version G",
                                                                         "[ INFO  ] looked", "[ INFO  ] into a new file"}));
    Logger::SetFile(log.string());
    Logger::Clear();
    EXPECT_EQ(::Test::ReadFile(log), "");
    fs::remove(old);
}

// One write of more than the cap, as the lines of a huge file's read are: the file moves aside
// between two lines as often as it takes, so neither file passes the cap, the current one begins
// with the header and ends with the text's last line, and no line is split. A single line longer
// than a whole file is cut to what fits.
TEST_F(LogTest, TheCapHoldsForAWriteOfAnySize) {
    const fs::path log = game.GameFolder() / "Varnwright.log";
    const fs::path old = game.GameFolder() / "Varnwright.old.log";
    Logger::SetFile(log.string());
    Logger::Clear();
    Logger::WriteHeader(LogLevel::Info, "Varnwright v9");
    std::string text;
    const std::string line = "[12:00:00.000] [ DEBUG ] " + std::string(200, 'v');
    for (int i = 0; text.size() < 3 * kLogCap; ++i) {
        text += line + std::to_string(i) + "\n";
    }
    Logger::WriteLines(text);
    EXPECT_FALSE(Logger::HasError());
    EXPECT_LE(fs::file_size(log), kLogCap);
    EXPECT_LE(fs::file_size(old), kLogCap);
    EXPECT_GT(fs::file_size(old), kLogCap - line.size() - 16);
    const auto lines = ::Test::ReadLines(log);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(15), "[ INFO  ] Varnwright v9");
    EXPECT_EQ(lines[1].substr(15), "[ INFO  ] Log reached 32 MiB; the earlier lines are in [Varnwright.old.log]");
    const std::string last = text.substr(text.rfind('\n', text.size() - 2) + 1);
    EXPECT_EQ(lines.back() + "\n", last);
    for (const auto& file : {log, old}) {
        for (const std::string& l : ::Test::ReadLines(file)) {
            ASSERT_TRUE(l.starts_with("[")) << "a split line in " << file;
        }
    }

    const std::string huge(kLogCap + 10, 'h');
    Logger::Write(LogLevel::Info, huge);
    EXPECT_FALSE(Logger::HasError());
    EXPECT_EQ(fs::file_size(log), kLogCap);
    const auto hugeLines = ::Test::ReadLines(log);
    ASSERT_EQ(hugeLines.size(), 3u);
    EXPECT_EQ(hugeLines[0].substr(15), "[ INFO  ] Varnwright v9");
    EXPECT_TRUE(hugeLines[2].substr(15).starts_with("[ INFO  ] hhh"));
    Logger::Write(LogLevel::Info, "after");
    EXPECT_EQ(Messages(::Test::ReadLines(log)).back(), "[ INFO  ] after") << "the next file has room for the next line";
    // A line longer than a whole file among others in one text: cut, and the lines after it kept.
    Logger::WriteLines("[12:00:00.000] [ INFO  ] " + huge + "\n[12:00:00.000] [ INFO  ] behind the huge one\n");
    EXPECT_FALSE(Logger::HasError());
    EXPECT_LE(fs::file_size(log), kLogCap);
    EXPECT_EQ(Messages(::Test::ReadLines(log)).back(), "[ INFO  ] behind the huge one");
    EXPECT_EQ(fs::file_size(old), kLogCap);
    fs::remove(old);
}

// The cap is 32 MiB to the byte: a line that fills the file exactly goes into it, and the file
// moves aside whole at the next line; a line that would end one byte past the cap starts the next
// file, however the text's lines fall.
TEST_F(LogTest, TheFileReachesItsCapExactlyAndNeverPassesIt) {
    const fs::path log = game.GameFolder() / "Varnwright.log";
    const fs::path old = game.GameFolder() / "Varnwright.old.log";
    for (const std::uintmax_t past : {0u, 1u}) {
        SCOPED_TRACE(past);
        fs::remove(old);
        Logger::SetFile(log.string());
        Logger::Clear();
        FillLogToItsCap(log);
        const std::uintmax_t room = kLogCap - fs::file_size(log);
        ASSERT_GT(room, 100u);
        // The text's first line, its line end included, `past` bytes longer than the room left.
        const std::string first = "[12:00:00.000] [ INFO  ] " + std::string(room + past - 26, 'f') + "\n";
        ASSERT_EQ(first.size(), room + past);
        Logger::WriteLines(first + "[12:00:00.000] [ INFO  ] short\n");
        EXPECT_FALSE(Logger::HasError());
        EXPECT_EQ(fs::file_size(old), past == 0 ? kLogCap : kLogCap - room) << "moved aside whole, never past the cap";
        const auto lines = ::Test::ReadLines(log);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.back(), "[12:00:00.000] [ INFO  ] short");
        EXPECT_EQ(lines[lines.size() - 2] + "\n" == first, past != 0) << "the line past the cap begins the new file";
        EXPECT_LE(fs::file_size(log), kLogCap);
    }
    fs::remove(old);
}

// A path that leads to something other than a regular file by the time the log is full (its file
// renamed under it, a pipe made in its place) is never moved aside: the pipe stays where it is.
TEST_F(LogTest, AtItsCapTheLogMovesAsideNothingButARegularFile) {
    const fs::path log = game.GameFolder() / "Varnwright.log";
    const fs::path old = game.GameFolder() / "Varnwright.old.log";
    Logger::SetFile(log.string());
    Logger::Clear();
    FillLogToItsCap(log);
    // Renamed, not deleted: the open file is still there, so the log does not make a new one.
    fs::rename(log, game.GameFolder() / "renamed.log");
    ASSERT_EQ(mkfifo(log.c_str(), 0644), 0);
    Logger::Write(LogLevel::Info, "the line past the cap " + kFillerLine);
    Logger::Write(LogLevel::Info, "and the next");
    EXPECT_EQ(fs::symlink_status(log).type(), fs::file_type::fifo);
    EXPECT_FALSE(fs::exists(fs::symlink_status(old))) << "nothing moved aside";
    Logger::SetFile((game.GameFolder() / "test.log").string());
    fs::remove(log);
}

// Sink alone: the fuzz targets read every line and keep no log; no file is opened, made or
// moved aside, whatever its path was before (the null device among them).
TEST_F(LogTest, WithTheSinkAloneNoFileIsOpenedAndEveryLineReachesTheSink) {
    const fs::path log = game.GameFolder() / "sink-only.log";
    Logger::SetFile(log.string());
    Logger::SetSinkOnly();
    std::vector<std::string> seen;
    Logger::SetSink([](void* context, LogLevel, std::string_view message) {
        static_cast<std::vector<std::string>*>(context)->emplace_back(message);
    }, &seen);
    Logger::Clear();
    Logger::Write(LogLevel::Info, "one");
    Logger::Writef(LogLevel::Warning, "two %d", 2);
    Logger::SetSink(nullptr, nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "two 2"}));
    EXPECT_FALSE(fs::exists(log));
    EXPECT_FALSE(Logger::HasError());
    Logger::SetFile(log.string());
}

}  // namespace

namespace {

// A log at its cap whose older log's name is blocked (a folder of the player's own there, with a
// file in it, or moves refused by the system) cannot move aside: it starts again, so the file on
// disk never grows past 32 MiB, says so in its first line, and leaves what blocked it untouched.
TEST_F(LogTest, ALogAtItsCapThatCannotMoveAsideStartsAgainAndTouchesNothingElse) {
    const fs::path log = game.GameFolder() / "Varnwright.log";
    const fs::path old = game.GameFolder() / "Varnwright.old.log";
    struct Block {
        const char* what;
        std::function<void()> make;
    };
    const Block blocks[] = {
        {"a folder with a file in it", [&] { ::Test::WriteFile(old / "keep.txt", "the player's\n"); }},
        {"moves refused", [&] { game.Session().DenyFileMoves(game.GameFolder()); }},
    };
    for (const Block& block : blocks) {
        SCOPED_TRACE(block.what);
        block.make();
        Logger::SetFile(log.string());
        Logger::Clear();
        FillLogToItsCap(log);
        ASSERT_GT(fs::file_size(log) + kFillerLine.size() + 40, kLogCap);
        Logger::Write(LogLevel::Info, "the line past the cap " + kFillerLine);
        Logger::Write(LogLevel::Info, "and the next");

        EXPECT_LE(fs::file_size(log), 2 * kFillerLine.size()) << "started again, not grown past the cap";
        const auto lines = ::Test::ReadLines(log);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_TRUE(lines[0].substr(15).starts_with(
            "[WARNING] Log reached 32 MiB and could not be moved to [Varnwright.old.log] ("))
            << lines[0];
        EXPECT_TRUE(lines[0].ends_with("); the earlier lines are gone")) << lines[0];
        EXPECT_EQ(lines[1].substr(15), "[ INFO  ] the line past the cap " + kFillerLine);
        EXPECT_EQ(lines[2].substr(15), "[ INFO  ] and the next");
        EXPECT_FALSE(Logger::HasError());
        if (fs::is_directory(old)) {
            EXPECT_EQ(::Test::ReadFile(old / "keep.txt"), "the player's\n");
            fs::remove_all(old);
        }
    }
}

}  // namespace
