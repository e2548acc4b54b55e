/*
 * Runs the plug-in in a simulated session on a temporary game folder, with its info downloads
 * pointed at a local HTTP server. The constructor prepares folders, server and session; Start
 * loads the plug-in if needed and runs frames. NewSession replaces the session but keeps the
 * folders, so a test can play a restart on the files the last run left. Scans and downloads take
 * real time, so the waits here hold the frames back until they finish. The functions at the end
 * read, write and search text files.
 */
#include "tests/support/test_game.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <sstream>

#include "files/handling_library.h"
#include "info/info_update.h"
#include "info/remote.h"
#include "plugin/entry.h"
#include "script/version.h"
#include "sim/host/install.h"
#include "sim/host/native_declarations.h"

namespace Test {

namespace {

// Waits in real time for a background scan of the handling library to finish.
bool WaitForLibraryScan() {
    // A steady clock keeps the limit right when the system time is changed during a run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!HandlingScanDone()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

const char* const kLibraryScanHung = "the background scan of the handling library did not finish within a minute";

}  // namespace

TestGame::TestGame(GameSetup setup) : setup_(std::move(setup)) {
    root_ = Sim::MakeTempFolder("varnwright-test");
    gameFolder_ = root_ / "Game";
    appData_ = root_ / "AppData" / "Local";
    fs::create_directories(gameFolder_);
    fs::create_directories(appData_);
    infoServer_ = std::make_unique<Sim::LoopbackHttpServer>();
    Info::SetRemoteBase(infoServer_->BaseUrl());
    NewSession();
}

TestGame::~TestGame() {
    // Has to run while the session exists, as it reads the session's record of native calls. The
    // session then goes before the server its plug-in may be talking to.
    CheckArgumentCounts();
    session_.reset();
    Info::SetRemoteBase("");
    infoServer_.reset();
    std::error_code ec;
    // A test may have taken away rights on the root folder, which would stop the removal. Only the
    // root is changed, not the folders below it.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
}

void TestGame::NewSession() {
    CheckArgumentCounts();
    session_.reset();
    // The handle belonged to the session just destroyed. Null makes the next Start load the
    // plug-in again.
    plugin_ = nullptr;
    Sim::SessionOptions options;
    options.gameFolder = gameFolder_;
    if (setup_.hasAppData) {
        options.appData = appData_;
    }
    options.gameVersion = setup_.gameVersion;
    options.gameBuild = setup_.gameBuild;
    options.frameMs = setup_.frameMs;
    session_ = std::make_unique<Sim::Session>(options);
    // A menu opening reads the library's changed files on a worker; the next frame installs
    // them, whatever the machine's speed.
    session_->BetweenFrames([] {
        if (!WaitForLibraryScan()) {
            ADD_FAILURE() << kLibraryScanHung;
        }
    });
}

void TestGame::Load() {
    // The plug-in is linked into the test program, so its entry points are passed directly.
    plugin_ = session_->LoadLinked(gameFolder_ / setup_.pluginFileName, &DllMain, &CacheGameVersion);
    session_->Attach(plugin_);
}

namespace {

// Once downloads failed to finish in a test program, every later game would wait the whole
// minute for the same fault: they give up at once instead.
bool downloadsHung = false;

// Waits in real time, as the downloads take it, never in frames.
bool WaitForDownloads() {
    if (downloadsHung) {
        // Looks once without waiting: downloads that are already done still count as success.
        return Info::DownloadsDone();
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!Info::DownloadsDone()) {
        if (std::chrono::steady_clock::now() > deadline) {
            downloadsHung = true;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

const char* const kDownloadsHung =
    "the info downloads did not finish within a minute of real time, though the loopback server "
    "answers at once and a download gives up within seconds: no later frame would install them";

}  // namespace

void TestGame::Start(int frames) {
    if (plugin_ == nullptr) {
        Load();
    }
    // The first frame runs alone, before the wait, so that the remaining frames find the downloads
    // finished. Start(1) stops after the wait, and Start(0) still runs one frame.
    session_->RunFrames(1);
    if (setup_.waitForDownloads && !WaitForDownloads()) {
        // FAIL returns from Start only; the calling test goes on unless it checks for a fatal
        // failure.
        FAIL() << kDownloadsHung;
    }
    if (frames > 1) {
        session_->RunFrames(frames - 1);
    }
}

// Alternates between waiting for downloads and running one frame, because the update may need
// frames to go on after a download. It returns true at once when no update is running, and gives
// up after 101 frames or when a frame fails.
bool TestGame::FinishInfoUpdate() {
    for (int frame = 0; Info::UpdateRunning(); ++frame) {
        if (!WaitForDownloads()) {
            ADD_FAILURE() << kDownloadsHung;
            return false;
        }
        if (frame > 100 || !session_->RunFrames(1)) {
            return false;
        }
    }
    return true;
}

void TestGame::Detach() { session_->Detach(plugin_); }

void TestGame::CheckArgumentCounts() const {
    // The constructor's call to NewSession comes here before there is a session.
    if (session_ == nullptr) {
        return;
    }
    for (const std::string& line : Sim::ArgumentCountMismatches(session_->Natives())) {
        ADD_FAILURE() << line;
    }
}

std::vector<std::string> ReadLines(const fs::path& file) {
    std::vector<std::string> lines;
    // A file that cannot be opened gives no lines, the same as an empty one. Binary mode keeps a
    // CR at the end of a line.
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const fs::path& file, const std::string& text) {
    // Creates missing parent folders, so tests can name a deep path directly; an existing file is
    // replaced.
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

std::vector<std::string> LinesWith(const std::vector<std::string>& lines, const std::string& text) {
    std::vector<std::string> found;
    for (const auto& line : lines) {
        if (line.find(text) != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

}  // namespace Test
