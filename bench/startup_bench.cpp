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
// BM_FindOver700RealFiles: a whole `find` process listing the same folder with every file's size
// and time, the yardstick for the opening frame over files unchanged.
//
// BM_MenuOpeningFrameWithBigLibrary: the opening frame, files unchanged, over a pack of 32,000
// Items holding only a name (2.3 MB), three and eight real-shaped packs of nearly 4 MiB, and
// 5,000 real-shaped files of one definition.
//
// Each opening's "log_bytes" counter is what the frame added to the log.
//
// Arguments: 0 runs with the log off, 1 with every line written to the log file, as the plug-in
// does by default (start-up sets DEBUG itself, so "off" lowers the level right after attach).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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
// The libraries a game folder may hold.
enum class Library { Modded, Real, NamesPack, ThreePacks, EightPacks, FiveThousandFiles };

class GameWithLibrary {
public:
    explicit GameWithLibrary(Library kind = Library::Modded)
        : root_(Sim::MakeTempFolder("varnwright-startup")), game_(root_ / "Game") {
        const fs::path library = game_ / "Varnwright" / "HandlingFiles";
        fs::create_directories(library);
        // An empty application-data folder of its own: without one the plug-in would take a
        // "Varnwright" folder in the working directory for its local data folder.
        fs::create_directories(AppData());
        if (kind == Library::Real) {
            Bench::WriteRealShapeLibrary(library);
        } else if (kind == Library::NamesPack) {
            Bench::WriteNamesOnlyPack(library, 32000);
        } else if (kind == Library::ThreePacks || kind == Library::EightPacks) {
            Bench::WriteRealShapePacks(library, kind == Library::ThreePacks ? 3 : 8);
        } else if (kind == Library::FiveThousandFiles) {
            Bench::WriteRealShapeLibrary(library, 5000);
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
    fs::path LibraryFolder() const { return game_ / "Varnwright" / "HandlingFiles"; }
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

void MenuOpeningFrame(benchmark::State& state, Library kind) {
    // The menu lives as long as the process: start it afresh, or it would carry another run's
    // key timing into a clock that starts again.
    GetMenu() = Tessel::Menu();
    const GameWithLibrary library(kind);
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
    const bool libraryOf700 = kind == Library::Modded || kind == Library::Real;
    if (session.Failed() || HandlingLibrary().empty() ||
        (libraryOf700 && HandlingLibrary().size() != static_cast<std::size_t>(Bench::kLibraryFiles))) {
        state.SkipWithError("start-up did not read the library");
        return;
    }
    const std::size_t entries = HandlingLibrary().size();
    const fs::path log = Logger::File();
    std::uintmax_t logBytes = 0;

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
        std::error_code sizeError;
        const std::uintmax_t logBefore = fs::file_size(log, sizeError);
        const auto frameStart = std::chrono::steady_clock::now();
        session.RunFrame();
        const auto frameTime = std::chrono::steady_clock::now() - frameStart;
        const std::uintmax_t logAfter = fs::file_size(log, sizeError);
        logBytes += logAfter >= logBefore ? logAfter - logBefore : logAfter;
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
    const auto iterations = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["frame_ms"] = benchmark::Counter(frameSeconds * 1000.0 / iterations);
    state.counters["log_bytes"] = benchmark::Counter(static_cast<double>(logBytes) / iterations);
    state.counters["entries"] = benchmark::Counter(static_cast<double>(entries));
    Logger::SetMinLevel(LogLevel::Debug);
}

void BM_MenuOpeningFrameWith700Files(benchmark::State& state) { MenuOpeningFrame(state, Library::Modded); }
BENCHMARK(BM_MenuOpeningFrameWith700Files)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_MenuOpeningFrameWith700RealFiles(benchmark::State& state) { MenuOpeningFrame(state, Library::Real); }
BENCHMARK(BM_MenuOpeningFrameWith700RealFiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

// A whole process that lists the folder of 700 real-shaped files with each one's size and time.
void BM_FindOver700RealFiles(benchmark::State& state) {
    const GameWithLibrary library(Library::Real);
    const std::string folder = library.LibraryFolder().string();
    for (auto _ : state) {
        const pid_t child = fork();
        if (child == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            execlp("find", "find", folder.c_str(), "-printf", "%s %T@ %p\n", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("find did not run");
            break;
        }
    }
}
BENCHMARK(BM_FindOver700RealFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MenuOpeningFrameWithBigLibrary(benchmark::State& state) {
    constexpr Library kKinds[] = {Library::NamesPack, Library::ThreePacks, Library::EightPacks, Library::FiveThousandFiles};
    constexpr const char* kNames[] = {"32000 Items of a name", "3 packs of 4 MiB", "8 packs of 4 MiB", "5000 files"};
    state.SetLabel(kNames[state.range(1)]);
    MenuOpeningFrame(state, kKinds[state.range(1)]);
}
BENCHMARK(BM_MenuOpeningFrameWithBigLibrary)
    ->ArgsProduct({{1}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
