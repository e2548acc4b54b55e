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

// Lines written again are the bytes first written with the time they are written again at, in
// place of their own: the whole text at once when every stamp has the size the log gives it, line
// by line when one differs or is missing (then the line is stamped like the others). The sink
// sees each message again.
TEST_F(LogTest, LinesWrittenAgainAreTheFirstLinesStampedWithTheTimeOfNow) {
    std::string first;
    {
        Logger::Copy copy;
        Logger::Write(LogLevel::Debug, "one");
        Logger::Write(LogLevel::Warning, "two] [three");
        first = copy.Take();
    }
    ASSERT_EQ(first, "[12:00:00.000] [ DEBUG ] one\n[12:00:00.000] [WARNING] two] [three\n");
    game.Session().RunFrames(3);  // 48 ms later
    Logger::Clear();
    std::vector<std::string> seen;
    Logger::SetSink(&CollectMessages, &seen);
    Logger::WriteAgain(first);
    Logger::SetSink(nullptr, nullptr);
    const std::string again = "[12:00:00.048] [ DEBUG ] one\n[12:00:00.048] [WARNING] two] [three\n";
    EXPECT_EQ(::Test::ReadFile(game.GameFolder() / "test.log"), again);
    EXPECT_EQ(seen, (std::vector<std::string>{" DEBUG |one", "WARNING|two] [three"}));

    Logger::Clear();
    std::string pending = "before\n";
    Logger::AppendRestamped(pending, Logger::KeptLines("[1:2:3.4] [ INFO  ] short\nno stamp\n" + first));
    EXPECT_EQ(pending, "before\n[12:00:00.048] [ INFO  ] short\n[12:00:00.048] [no stamp\n" + again);
    pending = "before\n";
    Logger::AppendRestamped(pending, Logger::KeptLines(first + "[12:00:00.000] [ INFO  ] no newline"));
    EXPECT_EQ(pending, "before\n" + again + "[12:00:00.048] [ INFO  ] no newline");
    EXPECT_EQ(::Test::ReadFile(game.GameFolder() / "test.log"), "") << "appended only";

    // Stamped where they are kept, the lines become what a copy stamped anew is, either way.
    for (const std::string& kept : {first, "[1:2:3.4] [ INFO  ] short\nno stamp\n" + first}) {
        SCOPED_TRACE(kept);
        std::string copied;
        Logger::AppendRestamped(copied, Logger::KeptLines(kept));
        Logger::KeptLines inPlace(kept);
        seen.clear();
        Logger::SetSink(&CollectMessages, &seen);
        Logger::Restamp(inPlace);
        Logger::SetSink(nullptr, nullptr);
        EXPECT_EQ(inPlace.Text(), copied);
        EXPECT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), "WARNING|two] [three");
    }
}

// Lines held in several texts reach the file as one text would, in order, however many texts
// (more than the system takes in one call) and wherever lines are being collected.
TEST_F(LogTest, LinesInManyTextsAreWrittenAsOneText) {
    const auto file = game.GameFolder() / "test.log";
    std::vector<std::string> texts;
    std::string whole;
    for (int i = 0; i < 3000; ++i) {
        texts.push_back("[12:00:00.000] [ DEBUG ] text " + std::to_string(i) + "\n");
        whole += texts.back();
        if (i % 7 == 0) {
            texts.emplace_back();  // an empty text among them
        }
    }
    const std::vector<std::string_view> pieces(texts.begin(), texts.end());
    Logger::WritePieces(pieces);
    EXPECT_EQ(::Test::ReadFile(file), whole);

    Logger::Clear();
    std::string batched;
    std::string copied;
    {
        Logger::Copy copy;
        {
            Logger::Batch batch;
            Logger::WritePieces(pieces);
            batched = batch.Take();
        }
        Logger::WritePieces(std::span(pieces).first(2));
        copied = copy.Take();
    }
    EXPECT_EQ(batched, whole);
    EXPECT_EQ(copied, texts[0] + texts[1]) << "a copy sees what is written, a batch's lines when handed over";
    EXPECT_EQ(::Test::ReadFile(file), texts[0] + texts[1]);

    // Deleted meanwhile, the file is made again with the texts in it, after the lines written
    // since the log last looked, which may come again.
    Logger::Write(LogLevel::Info, "before");
    std::filesystem::remove(file);
    Logger::WritePieces(pieces);
    const std::string after = ::Test::ReadFile(file);
    EXPECT_TRUE(after.ends_with(whole)) << after.size() << " bytes";
    EXPECT_LE(after.size(), whole.size() + texts[0].size() + texts[1].size() + 40);
    EXPECT_FALSE(Logger::HasError());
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

// A long session logs every menu opening's parse of the library. When a line would take the
// file past 32 MiB, the file moves to "<name>.old.log" (an older one there is replaced) and a new
// file begins with a line that says so; no line is lost or split. The older one waits under
// "<name>.old.log.removing" for the next frame's tidying, which removes it.
TEST_F(LogTest, AtThirtyTwoMebibytesTheLogMovesToTheOldLogAndStartsAgain) {
    constexpr std::uintmax_t kCap = kLogCap;
    const std::string& filler = kFillerLine;
    const fs::path log = game.GameFolder() / "Varnwright.log";
    const fs::path old = game.GameFolder() / "Varnwright.old.log";
    const fs::path retired = game.GameFolder() / "Varnwright.old.log.removing";
    EXPECT_EQ(Logger::OldLogFile(log.string()), old.string());
    EXPECT_EQ(Logger::RetiredLogFile(log.string()), retired.string());
    ::Test::WriteFile(old, "an older session\n");
    Logger::SetFile(log.string());
    Logger::Clear();
    const int written = FillLogToItsCap(log);
    EXPECT_FALSE(Logger::HasError());
    const std::uintmax_t full = fs::file_size(log);
    ASSERT_GT(full + filler.size(), kCap);
    Logger::Write(LogLevel::Info, "the line past the cap " + filler);
    Logger::Write(LogLevel::Info, "and the next");

    EXPECT_EQ(fs::file_size(old), full) << "the whole file moved, the older one replaced";
    EXPECT_EQ(::Test::ReadFile(retired), "an older session\n");
    Logger::Tidy();
    EXPECT_FALSE(fs::exists(retired));
    EXPECT_LE(full, kCap);
    const auto lines = ::Test::ReadLines(log);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(15), "[ INFO  ] Log reached 32 MiB; the earlier lines are in [Varnwright.old.log]");
    EXPECT_EQ(lines[1].substr(15), "[ INFO  ] the line past the cap " + filler);
    EXPECT_EQ(lines[2].substr(15), "[ INFO  ] and the next");
    const auto oldLines = ::Test::ReadLines(old);
    ASSERT_EQ(oldLines.size(), static_cast<std::size_t>(written));
    EXPECT_TRUE(oldLines.back().ends_with(filler + std::to_string(written - 1)));
    EXPECT_FALSE(Logger::HasError());
    fs::remove(old);
}

// The name the older log waits under may be taken: by one a run left behind, which the next run's
// tidying removes, or by something not a file, which is left alone while the older log is removed
// at once. Either way the rotation itself goes as always.
TEST_F(LogTest, TheOlderLogIsRemovedWhateverHoldsTheNameItWaitsUnder) {
    const fs::path log = game.GameFolder() / "Varnwright.log";
    const fs::path old = game.GameFolder() / "Varnwright.old.log";
    const fs::path retired = game.GameFolder() / "Varnwright.old.log.removing";

    ::Test::WriteFile(retired, "left by a run that ended at once\n");
    Logger::SetFile(log.string());
    Logger::Tidy();
    EXPECT_FALSE(fs::exists(retired));

    fs::create_directory(retired);
    ::Test::WriteFile(old, "an older session\n");
    Logger::SetFile(log.string());
    Logger::Clear();
    Logger::Tidy();
    EXPECT_TRUE(fs::is_directory(retired)) << "not a file: never the log's to remove";
    FillLogToItsCap(log);
    Logger::Write(LogLevel::Info, "the line past the cap " + kFillerLine);
    EXPECT_TRUE(fs::is_directory(retired));
    EXPECT_GT(fs::file_size(old), kLogCap - kFillerLine.size() - 40) << "the full log, not the older one";
    const auto lines = ::Test::ReadLines(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(15), "[ INFO  ] Log reached 32 MiB; the earlier lines are in [Varnwright.old.log]");
    EXPECT_FALSE(Logger::HasError());
    fs::remove(old);
    fs::remove(retired);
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
        Logger::Tidy();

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
        EXPECT_FALSE(fs::exists(Logger::RetiredLogFile(log.string())));
    }
}

}  // namespace
