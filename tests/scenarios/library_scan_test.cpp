// The menu opening's scan of the handling library runs on a worker: the frames go on with the
// library as last read while a changed file is read, and the frame after the read installs the
// new library, with the lines the scan would have written on the script thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "editor/menu_instance.h"
#include "files/handling_library.h"
#include "script/data_folder.h"
#include "tests/editor/editor_game.h"
#include "tests/support/handling_xml.h"
#include "tests/support/pack_xml.h"

namespace {

namespace fs = std::filesystem;
using EditorTest::EditorGame;
using EditorTest::kMenuKey;

// Holds the reading of one file until released, as a slow disk or a large pack would.
class HeldFile {
public:
    explicit HeldFile(fs::path path) : path_(std::move(path)) {}
    void operator()(const std::string& opened) {
        if (fs::path(opened) != path_) {
            return;
        }
        std::unique_lock lock(mutex_);
        reached_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
    }
    void WaitUntilReached() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return reached_; });
    }
    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    fs::path path_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool released_ = false;
};

// The library's names, sorted: the listing's order is the file system's.
std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& item : HandlingLibrary()) names.push_back(item.Name);
    std::sort(names.begin(), names.end());
    return names;
}

std::size_t LinesWith(const fs::path& log, const std::string& part) {
    return ::Test::LinesWith(::Test::ReadLines(log), part).size();
}

TEST(LibraryScan, TheOpeningShowsTheLibraryAsLastReadUntilTheChangedFilesAreRead) {
    EditorGame g;
    const fs::path library = fs::path(GetDataFolder()) / "HandlingFiles";
    const fs::path log = fs::path(GetDataFolder()) / "Varnwright.log";
    ::Test::WriteFile(library / "a.xml", ::Test::HandlingXml("TUNE_A", "", "fMass", "  <fMass value=\"1111.0\" />"));
    g.Tap(kMenuKey);  // opened and closed: a.xml is read
    g.Frames(3);
    ASSERT_EQ(Names(), std::vector<std::string>{"TUNE_A"});
    if (GetMenu().menuLevel != 0) g.Tap(kMenuKey);

    ::Test::WriteFile(library / "b.xml", ::Test::HandlingXml("TUNE_B", "", "fMass", "  <fMass value=\"2222.0\" />"));
    HeldFile held(library / "b.xml");
    g.Session().OnFileOpen([&](const std::string& path) { held(path); });
    // The test steps the frames itself while the read is held.
    g.Session().BetweenFrames({});
    const std::size_t loadedBefore = LinesWith(log, "[Files] Configs loaded");
    g.Tap(kMenuKey);
    held.WaitUntilReached();
    ASSERT_NE(GetMenu().menuLevel, 0);
    const std::uint64_t generation = HandlingLibraryGeneration();
    for (int frame = 0; frame < 20; ++frame) {
        ASSERT_TRUE(g.Session().RunFrames(1));
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"TUNE_A"}) << "the library as last read";
    EXPECT_EQ(HandlingLibraryGeneration(), generation);
    EXPECT_TRUE(HandlingScanRunning());
    EXPECT_EQ(LinesWith(log, "b.xml"), 0u) << "the worker writes no line";
    EXPECT_EQ(LinesWith(log, "[Files] Configs loaded"), loadedBefore);

    // A file added while the scan runs, and the menu opened again: a second scan follows the first.
    ::Test::WriteFile(library / "c.xml", ::Test::HandlingXml("TUNE_C", "", "fMass", "  <fMass value=\"3333.0\" />"));
    g.Tap(kMenuKey);
    g.Tap(kMenuKey);
    held.Release();
    while (!HandlingScanDone()) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(g.Session().RunFrames(1));
    EXPECT_EQ(Names(), (std::vector<std::string>{"TUNE_A", "TUNE_B"}));
    EXPECT_GT(HandlingLibraryGeneration(), generation);
    EXPECT_EQ(LinesWith(log, "[Files] Added handling [TUNE_B]"), 1u);
    EXPECT_EQ(LinesWith(log, "[Files] Configs loaded: 2 ("), 1u);
    while (!HandlingScanDone()) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(g.Session().RunFrames(1));
    EXPECT_EQ(Names(), (std::vector<std::string>{"TUNE_A", "TUNE_B", "TUNE_C"}));
    EXPECT_EQ(LinesWith(log, "[Files] Configs loaded: 3 ("), 1u);
    EXPECT_FALSE(HandlingScanRunning());
}

// A scan asked for on the script thread (as start-up asks) while a background scan runs ends that
// one unused, and compares with what the last installed scan knew: a file it kept stays unread.
TEST(LibraryScan, AScanAskedForWhileOneRunsEndsItAndKeepsWhatTheLastScanKnew) {
    EditorGame g;
    const fs::path library = fs::path(GetDataFolder()) / "HandlingFiles";
    const fs::path log = fs::path(GetDataFolder()) / "Varnwright.log";
    const auto writeOld = [&](const std::string& file, const std::string& name) {
        ::Test::WriteFile(library / file, ::Test::HandlingXml(name, "", "fMass", "  <fMass value=\"1111.0\" />"));
        fs::last_write_time(library / file, fs::file_time_type::clock::now() - std::chrono::hours(1));
    };
    writeOld("a.xml", "TUNE_A");
    g.Tap(kMenuKey);
    g.Frames(3);
    ASSERT_EQ(Names(), std::vector<std::string>{"TUNE_A"});
    if (GetMenu().menuLevel != 0) g.Tap(kMenuKey);

    writeOld("b.xml", "TUNE_B");
    HeldFile held(library / "b.xml");
    g.Session().OnFileOpen([&](const std::string& path) { held(path); });
    g.Session().BetweenFrames({});
    g.Tap(kMenuKey);
    held.WaitUntilReached();
    ASSERT_TRUE(HandlingScanRunning());
    held.Release();
    ScanHandlingFiles();
    EXPECT_FALSE(HandlingScanRunning());
    EXPECT_EQ(Names(), (std::vector<std::string>{"TUNE_A", "TUNE_B"}));
    EXPECT_EQ(LinesWith(log, "[Files] Configs loaded: 2 (1 read, 1 unchanged, 0 removed)"), 1u);
    EXPECT_FALSE(FinishHandlingScan()) << "the ended scan is never installed";
    ASSERT_TRUE(g.Session().RunFrames(2));
    EXPECT_EQ(LinesWith(log, "[Files] Configs loaded: 2 ("), 1u);
}

// A changed pack's lines are megabytes: the frames after its read write them a share at a time,
// whole lines, and only the call that wrote the last of them installs the library.
TEST(LibraryScan, APacksLinesAreWrittenAShareAtATimeAndTheLastShareInstallsIt) {
    EditorGame g;
    const fs::path library = fs::path(GetDataFolder()) / "HandlingFiles";
    const fs::path log = fs::path(GetDataFolder()) / "Varnwright.log";
    std::vector<std::string> entries;
    for (int i = 0; i < 300; ++i) {
        entries.push_back(::Test::PackEntry("PACKED" + std::to_string(i)));
    }
    ::Test::WriteFile(library / "big.meta", ::Test::PackXml(entries));
    // Held until the opening's frames are over: from then on the test makes the calls itself.
    HeldFile held(library / "big.meta");
    g.Session().OnFileOpen([&](const std::string& path) { held(path); });
    g.Session().BetweenFrames({});
    const std::size_t before = HandlingLibrary().size();
    g.Tap(kMenuKey);
    held.WaitUntilReached();
    held.Release();
    while (!HandlingScanDone()) {
        std::this_thread::yield();
    }
    std::uintmax_t size = fs::file_size(log);
    int calls = 1;
    for (; !FinishHandlingScan(); ++calls) {
        ASSERT_LT(calls, 1000);
        const std::uintmax_t now = fs::file_size(log);
        EXPECT_LE(now - size, 300u * 1024) << "a share is 256 KiB and the rest of a line";
        EXPECT_EQ(::Test::ReadFile(log).back(), '\n') << "whole lines";
        EXPECT_EQ(HandlingLibrary().size(), before);
        size = now;
    }
    EXPECT_GT(calls, 3);
    EXPECT_EQ(HandlingLibrary().size(), before + 300);
    // In the order the scan on the script thread writes them: its first line, the files' lines,
    // its summary.
    const std::vector<std::string> lines = ::Test::ReadLines(log);
    const auto at = [&](const std::string& part) {
        return std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
                   return line.find(part) != std::string::npos;
               }) - lines.begin();
    };
    const auto clearing = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& line) {
                              return line.find("[Files] Clearing and handling items...") != std::string::npos;
                          }).base() - lines.begin() - 1;
    EXPECT_LT(clearing, at("[Files] Added handling [PACKED0]"));
    EXPECT_LT(at("[Files] Added handling [PACKED299]"), at("[Files] Configs loaded: " + std::to_string(before + 300) + " ("));
    EXPECT_EQ(LinesWith(log, "[Files] Added handling [PACKED"), 300u);
    EXPECT_EQ(LinesWith(log, "[Files] Configs loaded: " + std::to_string(before + 300) + " ("), 1u);
}

}  // namespace
