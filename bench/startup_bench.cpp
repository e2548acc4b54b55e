// Start-up and the opening of the menu in the simulated game, with the modder's library of 700
// handling files installed. The flag and note update is served from a loopback server, so no
// network is involved.
//
// BM_StartUpWith700Files: from the plug-in's attach to the first frame of its loop. Each run is a
// new game process as the plug-in sees it: a new session, the plug-in loaded and attached, one
// frame run.
//
// BM_MenuOpeningFrameWith700Files: the frame in which the menu opens and reads the library again.
// The time is the plug-in's own in that frame (the turn its script held, natives included); the
// "frame_ms" counter is the whole frame, the simulated game's work included.
//
// BM_MenuOpeningFrameWith700RealFiles: the same frame over 700 files of the shape real ones have
// (bench/real_library.h): tab-indented, six decimals on every value, four Items a file.
//
// Arguments: 0 runs with the log off, 1 with every line written to the log file, as the plug-in
// does by default (start-up sets DEBUG itself, so "off" lowers the level right after attach).
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <benchmark/benchmark.h>

#include "bench/library_fixture.h"
#include "bench/real_library.h"
#include "editor/menu_instance.h"
#include "files/handling_library.h"
#include "files/handling_writer.h"
#include "info/remote.h"
#include "plugin/entry.h"
#include "script/log.h"
#include "script/version.h"
#include "sim/network/http_server.h"
#include "sim/host/install.h"
#include "sim/host/session.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMenuKey = 219;

// A game folder with the plug-in's data folder holding the library; removed at the end.
class GameWithLibrary {
public:
    explicit GameWithLibrary(bool realShape = false)
        : root_(Sim::MakeTempFolder("varnwright-startup")), game_(root_ / "Game") {
        const fs::path library = game_ / "Varnwright" / "HandlingFiles";
        fs::create_directories(library);
        // An empty application-data folder of its own: without one the plug-in would take a
        // "Varnwright" folder in the working directory for its local data folder.
        fs::create_directories(AppData());
        if (realShape) {
            Bench::WriteRealShapeLibrary(library);
        } else {
            for (int i = 0; i < Bench::kLibraryFiles; ++i) {
                WriteHandlingFile(Bench::LibraryFixture(i),
                                  (library / ("handling" + std::to_string(i) + ".meta")).string());
            }
        }
        // A modder's files were written long before the game starts, not moments before it.
        const fs::file_time_type written = fs::file_time_type::clock::now() - std::chrono::hours(1);
        for (const fs::directory_entry& file : fs::directory_iterator(library)) {
            fs::last_write_time(file.path(), written);
        }
        Info::SetRemoteBase(server_.BaseUrl());
    }
    ~GameWithLibrary() {
        Info::SetRemoteBase("");
        std::error_code error;
        fs::remove_all(root_, error);
    }
    GameWithLibrary(const GameWithLibrary&) = delete;
    GameWithLibrary& operator=(const GameWithLibrary&) = delete;

    const fs::path& Folder() const { return game_; }
    fs::path AppData() const { return root_ / "AppData" / "Local"; }
    Sim::SessionOptions Options() const {
        Sim::SessionOptions options;
        options.gameFolder = game_;
        options.appData = AppData();
        return options;
    }

private:
    fs::path root_;
    fs::path game_;
    Sim::LoopbackHttpServer server_;
};

void BM_StartUpWith700Files(benchmark::State& state) {
    const GameWithLibrary library;
    const fs::path& game = library.Folder();
    const bool logOn = state.range(0) != 0;

    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<Sim::Session>(library.Options());
        Sim::Module* plugin = session->LoadLinked(game / "Varnwright.asi", &DllMain, &CacheGameVersion);
        state.ResumeTiming();

        session->Attach(plugin);
        if (!logOn) {
            Logger::SetMinLevel(LogLevel::Fatal);
        }
        session->RunFrames(1);

        state.PauseTiming();
        if (session->Failed() || HandlingLibrary().size() != static_cast<std::size_t>(Bench::kLibraryFiles)) {
            state.SkipWithError("start-up did not read the library");
        }
        session.reset();
        Logger::SetMinLevel(LogLevel::Debug);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpWith700Files)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void MenuOpeningFrame(benchmark::State& state, bool realShape) {
    // The menu lives as long as the process: start it afresh, or it would carry another run's
    // key timing into a clock that starts again.
    GetMenu() = Tessel::Menu();
    const GameWithLibrary library(realShape);
    // A run before this one removed its log with its folder; the failure it left would make the
    // plug-in take its local fallback folder, a fresh copy of the library.
    Logger::ClearError();
    Sim::SessionOptions options = library.Options();
    options.keptFrames = 4;
    Sim::Session session(options);
    session.Attach(session.LoadLinked(library.Folder() / "Varnwright.asi", &DllMain, &CacheGameVersion));
    if (state.range(0) == 0) {
        Logger::SetMinLevel(LogLevel::Fatal);
    }
    session.RunFrames(100);
    if (session.Failed() || HandlingLibrary().size() != static_cast<std::size_t>(Bench::kLibraryFiles)) {
        state.SkipWithError("start-up did not read the library");
        return;
    }

    // The menu acts on the key's release, once the repeat delay since its last action has
    // passed; the frames around the opening are not measured.
    const auto tap = [&] {
        session.PressKey(kMenuKey, true);
        session.RunFrames(16);
        session.PressKey(kMenuKey, false);
    };
    double frameSeconds = 0;
    for (auto _ : state) {
        tap();
        const auto frameStart = std::chrono::steady_clock::now();
        session.RunFrame();
        const auto frameTime = std::chrono::steady_clock::now() - frameStart;
        if (GetMenu().menuLevel == 0 || session.Failed()) {
            state.SkipWithError("the menu did not open");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(session.LastRecord().scriptTime).count());
        frameSeconds += std::chrono::duration<double>(frameTime).count();

        tap();
        session.RunFrame();
        if (GetMenu().menuLevel != 0) {
            state.SkipWithError("the menu did not close");
            break;
        }
    }
    state.counters["frame_ms"] =
        benchmark::Counter(frameSeconds * 1000.0 / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations())));
    Logger::SetMinLevel(LogLevel::Debug);
}

void BM_MenuOpeningFrameWith700Files(benchmark::State& state) { MenuOpeningFrame(state, false); }
BENCHMARK(BM_MenuOpeningFrameWith700Files)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_MenuOpeningFrameWith700RealFiles(benchmark::State& state) { MenuOpeningFrame(state, true); }
BENCHMARK(BM_MenuOpeningFrameWith700RealFiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
