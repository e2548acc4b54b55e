// runs.csv as a modder charts it and as a careless or hostile setup leaves it: a header row and
// one line per result, names from outside kept on their line, moved aside at 1 MiB, and never
// written through a link or into a folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "perf/runs_csv.h"
#include "script/log.h"
#include "tests/support/test_game.h"

namespace {

namespace fs = std::filesystem;

// The log's lines about the runs file, as the log's sink hears them.
struct RunsLogLines {
    // The logger gets this object's address as its context, so the object must stay in place until
    // the destructor clears the sink.
    RunsLogLines() { Logger::SetSink(&Hear, this); }
    // Without this, the next log line after the test would call Hear with a pointer to a dead
    // object.
    ~RunsLogLines() { Logger::SetSink(nullptr, nullptr); }
    static void Hear(void* self, LogLevel level, std::string_view message) {
        // Lines from other parts of the program are dropped, so a test can count lines exactly.
        // The message is copied because the view belongs to the caller.
        if (message.find("[Runs]") != std::string_view::npos) {
            static_cast<RunsLogLines*>(self)->lines.push_back({level, std::string(message)});
        }
    }
    std::vector<std::pair<LogLevel, std::string>> lines;
};

const std::string kHeader = "date,model,handling,fingerprint,fields changed,run,value,unit";

class RunsCsv : public ::testing::Test {
protected:
    RunsCsv() : folder(fs::current_path() / "data") {
        fs::create_directories(folder);
        Perf::SetRunsFolder(folder.string());
    }
    ~RunsCsv() override { Perf::SetRunsFolder({}); }

    fs::path folder;
    // The fingerprint begins with a zero byte on purpose for the rows below: it must come out
    // padded to sixteen digits, as 00C0FFEE12345678.
    const Perf::DrivenOn corsair{"Corsair GT", "CORSAIR", 0x00C0FFEE12345678ull, 2};
};

TEST_F(RunsCsv, AHeaderRowThenOneLinePerResult) {
    const RunsLogLines log;
    ASSERT_TRUE(Perf::AppendRun(corsair, {Perf::Run::ZeroTo100, 4.8312, 0.0}));
    // One quarter-mile result gives two rows: 12.8412 becomes 12.841 s, and its second number,
    // 178.24, becomes 178.2 km/h on a row of its own.
    ASSERT_TRUE(Perf::AppendRun(corsair, {Perf::Run::QuarterMile, 12.8412, 178.24}));
    // A missing fingerprint or field count leaves its column empty, not zero, and the commas stay
    // so that the later columns keep their places.
    const Perf::DrivenOn enhanced{"Corsair GT", "", std::nullopt, std::nullopt};
    ASSERT_TRUE(Perf::AppendRun(enhanced, {Perf::Run::HundredToZero, 38.24, 0.0}));
    // The simulated clock of no session: noon of its first day.
    EXPECT_EQ(::Test::ReadLines(folder / "runs.csv"),
              (std::vector<std::string>{
                  kHeader,
                  "2027-01-05 12:00:00,Corsair GT,CORSAIR,00C0FFEE12345678,2,0-100 km/h,4.831,s",
                  "2027-01-05 12:00:00,Corsair GT,CORSAIR,00C0FFEE12345678,2,402 m,12.841,s",
                  "2027-01-05 12:00:00,Corsair GT,CORSAIR,00C0FFEE12345678,2,402 m speed,178.2,km/h",
                  "2027-01-05 12:00:00,Corsair GT,,,,100-0 km/h,38.24,m",
              }));
    EXPECT_TRUE(log.lines.empty()) << "nothing to say of lines written";
}

TEST_F(RunsCsv, NamesFromOutsideStayInTheirField) {
    // The comma and quotes force quoting with inner quotes doubled, and the line break becomes a
    // space, so one result stays one line. A count of 0 is written as 0, unlike a missing one.
    const Perf::DrivenOn odd{"Big, \"Fast\"\ncar", "A,B", 1, 0};
    ASSERT_TRUE(Perf::AppendRun(odd, {Perf::Run::TopSpeed, 238.44, 0.0}));
    EXPECT_EQ(::Test::ReadLines(folder / "runs.csv"),
              (std::vector<std::string>{
                  kHeader,
                  "2027-01-05 12:00:00,\"Big, \"\"Fast\"\" car\",\"A,B\",0000000000000001,0,Top speed,238.4,km/h",
              }));
}

TEST_F(RunsCsv, AtOneMebibyteTheLinesMoveAsideAndANewFileBegins) {
    // A file a line short of its cap, and an older copy that the move replaces.
    const std::string line(99, 'x');
    std::string full;
    // Stops at 1,048,500 bytes, 76 below 1 MiB. The row appended next has 76 characters before its
    // line end, so it no longer fits.
    while (full.size() + 100 <= 1024 * 1024 - 20) {
        full += line + "\n";
    }
    ::Test::WriteFile(folder / "runs.csv", full);
    ::Test::WriteFile(folder / "runs.old.csv", "older\n");
    ASSERT_TRUE(Perf::AppendRun(corsair, {Perf::Run::ZeroTo100, 4.8312, 0.0}));
    // The whole old file must arrive unchanged, with nothing left of the copy that was there
    // before.
    EXPECT_EQ(::Test::ReadFile(folder / "runs.old.csv"), full);
    EXPECT_EQ(::Test::ReadLines(folder / "runs.csv"),
              (std::vector<std::string>{
                  kHeader, "2027-01-05 12:00:00,Corsair GT,CORSAIR,00C0FFEE12345678,2,0-100 km/h,4.831,s"}));
}

TEST_F(RunsCsv, ALinkOrAFolderInItsPlaceIsNeverWritten) {
    struct Case {
        const char* name;
        void (*make)(const fs::path& folder);
    };
    const Case cases[] = {
        {"a link to a file elsewhere",
         [](const fs::path& folder) {
             ::Test::WriteFile(folder.parent_path() / "elsewhere.csv", "keep\n");
             fs::create_symlink(folder.parent_path() / "elsewhere.csv", folder / "runs.csv");
         }},
        {"a link to nothing",
         [](const fs::path& folder) { fs::create_symlink(folder.parent_path() / "nothing.csv", folder / "runs.csv"); }},
        {"a folder", [](const fs::path& folder) { fs::create_directory(folder / "runs.csv"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the folder deletes a link in it but not the link's target, so elsewhere.csv is
        // removed separately.
        fs::remove_all(fs::current_path() / "data");
        fs::remove(fs::current_path() / "elsewhere.csv");
        fs::create_directories(folder);
        c.make(folder);
        Perf::SetRunsFolder(folder.string());
        // Looks at the link itself. Following it would report the target's type, or nothing found
        // for the dangling link.
        const fs::file_status before = fs::symlink_status(folder / "runs.csv");
        // Starts listening only after the folder is set, so the count below covers just the two
        // appends.
        const RunsLogLines log;
        EXPECT_FALSE(Perf::AppendRun(corsair, {Perf::Run::ZeroTo100, 4.8, 0.0}));
        EXPECT_FALSE(Perf::AppendRun(corsair, {Perf::Run::ZeroTo100, 4.7, 0.0}));
        // Said once, not for every run.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].first, LogLevel::Warning);
        EXPECT_NE(log.lines[0].second.find((folder / "runs.csv").string()), std::string::npos) << log.lines[0].second;
        // A link swapped for a regular file would leave its target intact, and only this check
        // would notice.
        EXPECT_EQ(fs::symlink_status(folder / "runs.csv").type(), before.type());
        // Opening a dangling link for writing would create its target.
        EXPECT_FALSE(fs::exists(fs::current_path() / "nothing.csv"));
        if (fs::exists(fs::current_path() / "elsewhere.csv")) {
            EXPECT_EQ(::Test::ReadFile(fs::current_path() / "elsewhere.csv"), "keep\n");
        }
        if (before.type() == fs::file_type::directory) {
            EXPECT_TRUE(fs::is_empty(folder / "runs.csv"));
        }
        // What blocks the name must not be moved aside either, as a full file would be.
        EXPECT_FALSE(fs::exists(folder / "runs.old.csv"));
    }
}

}  // namespace
