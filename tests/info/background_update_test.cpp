// The info update in the background, from the outside: the lines its downloads log once they are
// installed, and a reload asked for while a stopped update ran.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "info/flags.h"
#include "info/info_update.h"
#include "info/notes.h"
#include "tests/info/info_fixtures.h"

namespace {

using InfoTest::FlagsDocument;
using InfoTest::NotesDocument;
using Sim::HttpAnswer;

class BackgroundUpdate : public InfoTest::AttachedGame {
protected:
    void TearDown() override {
        Info::StopUpdate();
        Flags::SetActiveInfo({});
        Notes::SetActiveInfo({});
    }
    // Waits in real time until `requests` of `path` reached the server.
    bool WaitForRequests(const std::string& path, int requests) {
        for (int waited = 0; waited < 10000; ++waited) {
            if (game.InfoServer().Requests(path) >= requests) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    bool WaitForDownloads() {
        for (int waited = 0; waited < 60000; ++waited) {
            if (Info::DownloadsDone()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // The update's own messages (the download's, the comparison's, the install's), without their
    // time; what reading a file logs is left out.
    std::vector<std::string> InfoLines() {
        std::vector<std::string> lines;
        for (const std::string& line : Log()) {
            for (const char* part : {" got json file", " get json file", " Remote '", " Downloaded new ", " rename old "}) {
                if (line.find(part) != std::string::npos) {
                    lines.push_back(line.substr(15));
                    break;
                }
            }
        }
        return lines;
    }
};

// Each download's lines come out when the update is installed, the notes' first, each with its
// own tag: a good answer and its version, a failed one and its status code.
TEST_F(BackgroundUpdate, TheDownloadsLinesComeOutWithTheirOwnTagsNotesFirst) {
    ::Test::WriteFile(NotesFile(), NotesDocument("1.0").dump());
    ::Test::WriteFile(FlagsFile(), FlagsDocument("1.0").dump());
    ServeNotes(NotesDocument("2.5").dump());
    game.InfoServer().Serve("/flags.json", HttpAnswer::Status(503, "busy"));
    ASSERT_TRUE(Info::StartUpdate());
    ASSERT_TRUE(WaitForDownloads());
    const std::vector<std::string> before = InfoLines();
    ASSERT_TRUE(Info::FinishUpdate());
    std::vector<std::string> lines = InfoLines();
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(before.size()));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "[ INFO  ] [Notes] Successfully got json file",
                         "[ INFO  ] [Notes] Remote '2.5' was newer than local '1.0', using remote",
                         "[ INFO  ] [Notes] Downloaded new notes file",
                         "[ ERROR ] [Flags] Failed to get json file, status code: 503",
                         "[ INFO  ] [Flags] Remote '0.0' was older than or same as local '1.0', ignoring remote",
                     }));
    EXPECT_EQ(Notes::GetVersionString(), "2.5");
    EXPECT_EQ(Flags::GetVersionString(), "1.0");
    EXPECT_FALSE(Info::UpdateRunning());
}

// A reload asked for while the downloads ran belongs to that run: when the update is stopped (the
// host restarting its scripts) it goes with it, and the next update is followed by none.
TEST_F(BackgroundUpdate, AReloadQueuedBeforeAStopDoesNotFollowTheNextUpdate) {
    game.InfoServer().Serve("/notes.json", HttpAnswer::Hang());
    ServeFlags(FlagsDocument("2.0").dump());
    ASSERT_TRUE(Info::StartUpdate());
    ASSERT_TRUE(WaitForRequests("/notes.json", 1));
    EXPECT_FALSE(Info::StartUpdate()) << "queued behind the running one";
    Info::StopUpdate();
    EXPECT_FALSE(Info::UpdateRunning());

    ServeNotes(NotesDocument("2.0").dump());
    const int notesBefore = game.InfoServer().Requests("/notes.json");
    const int flagsBefore = game.InfoServer().Requests("/flags.json");
    ASSERT_TRUE(Info::StartUpdate());
    ASSERT_TRUE(WaitForDownloads());
    ASSERT_TRUE(Info::FinishUpdate());
    EXPECT_FALSE(Info::UpdateRunning()) << "no reload follows";
    EXPECT_EQ(game.InfoServer().Requests("/notes.json"), notesBefore + 1);
    EXPECT_EQ(game.InfoServer().Requests("/flags.json"), flagsBefore + 1);
    EXPECT_EQ(Notes::GetVersionString(), "2.0");
}

// Without a stop, the reload asked for meanwhile follows once, with fresh downloads.
TEST_F(BackgroundUpdate, AReloadQueuedWhileTheDownloadsRunFollowsOnce) {
    ServeNotes(NotesDocument("2.0").dump());
    ServeFlags(FlagsDocument("2.0").dump());
    ASSERT_TRUE(Info::StartUpdate());
    EXPECT_FALSE(Info::StartUpdate());
    EXPECT_FALSE(Info::StartUpdate()) << "a second ask is the same reload";
    ASSERT_TRUE(WaitForDownloads());
    ASSERT_TRUE(Info::FinishUpdate());
    EXPECT_TRUE(Info::UpdateRunning()) << "the reload started";
    ASSERT_TRUE(WaitForDownloads());
    ASSERT_TRUE(Info::FinishUpdate());
    EXPECT_FALSE(Info::UpdateRunning());
    EXPECT_EQ(game.InfoServer().Requests("/notes.json"), 2);
    EXPECT_EQ(game.InfoServer().Requests("/flags.json"), 2);
}

}  // namespace
