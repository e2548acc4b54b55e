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
// Items holding only a name (2.3 MB), three and eight real-shaped packs of nearly 4 MiB, 5,000
// and 20,000 real-shaped files, and a folder of 50,000 other files beside one handling file; and
// over the three packs with one of them changed before each opening, which the opening's scan
// reads again on its worker.
//
// The opening's scan lists and reads on a worker; the frames after the opening, until the scan
// is installed, are the "after_max_ms" counter (the slowest of them, over all openings) and
// "after_median_ms" (the median over the openings of each one's slowest). Between frames the
// benchmark waits for the worker, as a game's frames give it time.
//
// Each opening's "log_bytes" counter is what the frame added to the log.
//
// Arguments: 0 runs with the log off, 1 with every line written to the log file, as the plug-in
// does by default (start-up sets DEBUG itself, so "off" lowers the level right after attach).
//
// BM_StartUpWithMarks: start-up as above with the log on, with an autoload.json of that many
// marks (33,000 in some 1 MB, the most the file's cap holds).
//
// BM_ClosedMenuFrameWithAMarkedPack: a frame with the menu closed, the player in a car whose model
// has a mark on a real-shaped pack of nearly 4 MiB (the pack's cap), the marked Item far from the
// first (argument 1), on a pack of 20 Items and a description that fills the rest (2), or nothing
// marked (0). The "median_us" counter is the median frame.
//
// BM_LoadMenuFrameWith33000Marks: frames of the open load menu with 33,000 marks, one of them
// the car's, the others on eight files of the library: steady on the row of one of those files
// (argument 0), or with the highlight moving to the next of them every frame (1). "max_ms" is
// the slowest frame.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <vector>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include <benchmark/benchmark.h>

#include "bench/library_fixture.h"
#include "bench/real_library.h"
#include "editor/menu_instance.h"
#include "files/autoload_marks.h"
#include "files/handling_library.h"
#include "files/handling_writer.h"
#include "info/remote.h"
#include "mainmenu/autoload_apply.h"
#include "plugin/entry.h"
#include "script/log.h"
#include "script/version.h"
#include "sim/network/http_server.h"
#include "sim/host/install.h"
#include "sim/host/session.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMenuKey = 219;

// The libraries a game folder may hold.
enum class Library {
    None, Modded, Real, NamesPack, ThreePacks, EightPacks, FiveThousandFiles, TwentyThousandFiles, FiftyThousandOthers
};

// A game folder with the plug-in's data folder holding the library; removed at the end.
class GameWithLibrary {
public:
    explicit GameWithLibrary(Library kind = Library::Modded)
        : root_(Sim::MakeTempFolder("varnwright-startup")), game_(root_ / "Game") {
        const fs::path library = game_ / "Varnwright" / "HandlingFiles";
        fs::create_directories(library);
        // An empty application-data folder of its own: without one the plug-in would take a
        // "Varnwright" folder in the working directory for its local data folder.
        fs::create_directories(AppData());
        if (kind == Library::None) {
        } else if (kind == Library::Real) {
            Bench::WriteRealShapeLibrary(library);
        } else if (kind == Library::NamesPack) {
            Bench::WriteNamesOnlyPack(library, 32000);
        } else if (kind == Library::ThreePacks || kind == Library::EightPacks) {
            Bench::WriteRealShapePacks(library, kind == Library::ThreePacks ? 3 : 8);
        } else if (kind == Library::FiveThousandFiles) {
            Bench::WriteRealShapeLibrary(library, 5000);
        } else if (kind == Library::TwentyThousandFiles) {
            Bench::WriteRealShapeLibrary(library, 20000);
        } else if (kind == Library::FiftyThousandOthers) {
            // A folder a player filled with everything else a mod came with, and one handling file.
            for (int i = 0; i < 50000; ++i) {
                std::ofstream(library / ("texture" + std::to_string(i) + ".dds"));
            }
            WriteHandlingFile(Bench::LibraryFixture(0), (library / "handling.meta").string());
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
    fs::path DataFolder() const { return game_ / "Varnwright"; }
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

// `changeOne`: before each opening, one file of the library gets a new write time, so that the
// opening's scan reads it again.
void MenuOpeningFrame(benchmark::State& state, Library kind, bool changeOne = false) {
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
    // The worker reading the changed files gets the time it takes between frames, as a game's
    // frames leave it, so that its result is installed within the frames counted below.
    session.BetweenFrames([] {
        while (!HandlingScanDone()) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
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
    double afterSeconds = 0;
    std::vector<double> afterEach;
    int changes = 0;
    for (auto _ : state) {
        if (changeOne) {
            const fs::file_time_type written = fs::file_time_type::clock::now() - std::chrono::hours(1) +
                                               std::chrono::seconds(++changes);
            fs::last_write_time(fs::directory_iterator(library.LibraryFolder())->path(), written);
        }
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
        // The frames after it, until its scan is in the library: the slowest of them.
        std::chrono::nanoseconds slowestAfter{0};
        for (int frame = 0; frame < 400 && (frame < 2 || HandlingScanRunning()); ++frame) {
            session.RunFrame();
            slowestAfter = std::max(slowestAfter, session.LastRecord().scriptTime);
        }
        afterSeconds = std::max(afterSeconds, std::chrono::duration<double>(slowestAfter).count());
        afterEach.push_back(std::chrono::duration<double>(slowestAfter).count());

        tap();
        session.RunFrame();
        if (GetMenu().menuLevel != 0) {
            state.SkipWithError("the menu did not close");
            break;
        }
    }
    const auto iterations = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["frame_ms"] = benchmark::Counter(frameSeconds * 1000.0 / iterations);
    state.counters["after_max_ms"] = benchmark::Counter(afterSeconds * 1000.0);
    if (!afterEach.empty()) {
        // The median opening's slowest frame: a shared machine's stray pause lands in the max.
        std::nth_element(afterEach.begin(), afterEach.begin() + afterEach.size() / 2, afterEach.end());
        state.counters["after_median_ms"] = benchmark::Counter(afterEach[afterEach.size() / 2] * 1000.0);
    }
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
    constexpr Library kKinds[] = {Library::NamesPack,          Library::ThreePacks,          Library::EightPacks,
                                  Library::FiveThousandFiles,  Library::TwentyThousandFiles, Library::FiftyThousandOthers,
                                  Library::ThreePacks};
    constexpr const char* kNames[] = {"32000 Items of a name", "3 packs of 4 MiB",    "8 packs of 4 MiB",
                                      "5000 files",            "20000 files",         "50000 other files",
                                      "3 packs of 4 MiB, one changed"};
    state.SetLabel(kNames[state.range(1)]);
    MenuOpeningFrame(state, kKinds[state.range(1)], state.range(1) == 6);
}
BENCHMARK(BM_MenuOpeningFrameWithBigLibrary)
    ->ArgsProduct({{1}, {0, 1, 2, 3, 4, 5, 6}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

// The player's car in a fresh world: the model the marks are made for.
std::uint32_t PlayersModel(const GameWithLibrary& library) {
    Sim::Session session(library.Options());
    const Sim::World& world = session.GameWorld();
    return world.ModelHash(world.PlayerVehicle());
}

// The short-named files the many marks are on: "1.xml" to "8.xml".
constexpr int kMarkedFiles = 8;

// autoload.json with `count` marks, the first for `model` on `file`/`item`, the others for other
// models on the files "1.xml" to "8.xml" in turn, as compact as marks come: 33,000 fill the
// file's 1 MiB.
void WriteMarks(const GameWithLibrary& library, std::size_t count, std::uint32_t model, const std::string& file,
                const std::string& item) {
    std::string text = fmt::format("{{\"marks\":[{{\"model\":{},\"file\":\"{}\",\"item\":\"{}\"}}", model, file, item);
    for (std::uint32_t other = 1; count > 1; ++other) {
        if (other != model) {
            text += fmt::format(",{{\"model\":{},\"file\":\"{}.xml\"}}", other, other % kMarkedFiles + 1);
            --count;
        }
    }
    text += "]}";
    std::ofstream(library.DataFolder() / "autoload.json", std::ios::binary) << text;
}

// The files the many marks are on, in the library.
void WriteMarkedFiles(const GameWithLibrary& library) {
    for (int i = 1; i <= kMarkedFiles; ++i) {
        WriteHandlingFile(Bench::LibraryFixture(1000 + i),
                          (library.DataFolder() / "HandlingFiles" / (std::to_string(i) + ".xml")).string());
    }
}

void BM_StartUpWithMarks(benchmark::State& state) {
    const GameWithLibrary library;
    WriteMarks(library, static_cast<std::size_t>(state.range(0)), PlayersModel(library), "handling5.meta", "CAR5");
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<Sim::Session>(library.Options());
        Sim::Module* plugin = session->LoadLinked(library.Folder() / "Varnwright.asi", &DllMain, &CacheGameVersion);
        state.ResumeTiming();
        session->Attach(plugin);
        session->RunFrames(1);
        state.PauseTiming();
        if (session->Failed() || HandlingLibrary().size() != static_cast<std::size_t>(Bench::kLibraryFiles)) {
            state.SkipWithError("start-up did not read the library");
        }
        session.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpWithMarks)->Arg(1)->Arg(33000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A session of the plug-in started in `library`'s game, its start-up frames run.
std::unique_ptr<Sim::Session> Started(const GameWithLibrary& library, benchmark::State& state) {
    GetMenu() = Tessel::Menu();
    Logger::ClearError();
    Sim::SessionOptions options = library.Options();
    options.keptFrames = 4;
    auto session = std::make_unique<Sim::Session>(options);
    session->Attach(session->LoadLinked(library.Folder() / "Varnwright.asi", &DllMain, &CacheGameVersion));
    session->RunFrames(100);
    if (session->Failed()) {
        state.SkipWithError(session->Error().c_str());
        return nullptr;
    }
    return session;
}

// Times frames as `step` drives them, by the turn the plug-in's script held; the median and the
// slowest go in counters.
template <typename Step>
void MeasureFrames(benchmark::State& state, Sim::Session& session, Step step) {
    std::vector<double> times;
    for (auto _ : state) {
        step();
        session.RunFrame();
        const double seconds = std::chrono::duration<double>(session.LastRecord().scriptTime).count();
        state.SetIterationTime(seconds);
        times.push_back(seconds);
    }
    if (times.empty()) {
        return;
    }
    std::sort(times.begin(), times.end());
    state.counters["median_us"] = times[times.size() / 2] * 1e6;
    state.counters["max_ms"] = times.back() * 1e3;
}

void BM_ClosedMenuFrameWithAMarkedPack(benchmark::State& state) {
    const GameWithLibrary library(Library::None);
    // Real-shaped definitions in one file, up to the pack's cap.
    std::string pack = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CHandlingDataMgr>\n<HandlingData>\n";
    const bool described = state.range(0) == 2;
    int items = 0;
    for (;; ++items) {
        std::string item = Bench::RealShapeFile(items);
        item.erase(0, item.find("<Item"));
        if (pack.size() + item.size() + 64 > (std::size_t{4} << 20) || (described && items == 20)) {
            break;
        }
        pack += item;
    }
    pack += "</HandlingData>\n</CHandlingDataMgr>\n";
    if (described) {
        std::string words;
        while (pack.size() + words.size() + 64 < (std::size_t{4} << 20)) {
            words += "a long description ";
        }
        pack += "<VARN>\n  <description>" + words + "</description>\n</VARN>\n";
    }
    std::ofstream(library.DataFolder() / "HandlingFiles" / "pack.meta", std::ios::binary) << pack;
    const std::string marked = fmt::format("REAL{:04d}", items - 10);
    const std::uint32_t model = PlayersModel(library);
    if (state.range(0) != 0) {
        WriteMarks(library, 1, model, "pack.meta", marked);
    }
    const std::unique_ptr<Sim::Session> session = Started(library, state);
    if (!session) {
        return;
    }
    if (HandlingLibrary().size() != static_cast<std::size_t>(items)) {
        state.SkipWithError("the pack was not read whole");
        return;
    }
    const Autoload::Mark* mark = Autoload::MarkOf(model);
    if (state.range(0) != 0 && (mark == nullptr || MarkedEntry(*mark) == nullptr || MarkedEntry(*mark)->Name != marked)) {
        state.SkipWithError("the mark names no Item of the pack");
        return;
    }
    state.counters["pack_bytes"] = static_cast<double>(pack.size());
    MeasureFrames(state, *session, [] {});
}
BENCHMARK(BM_ClosedMenuFrameWithAMarkedPack)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_LoadMenuFrameWith33000Marks(benchmark::State& state) {
    const GameWithLibrary library;
    WriteMarkedFiles(library);
    WriteMarks(library, 33000, PlayersModel(library), "handling5.meta", "CAR5");
    const std::unique_ptr<Sim::Session> session = Started(library, state);
    if (!session) {
        return;
    }
    const auto tap = [&](int key) {
        session->PressKey(key, true);
        session->RunFrames(16);
        session->PressKey(key, false);
        session->RunFrames(2);
    };
    tap(kMenuKey);
    GetMenu().currentOption = 3;  // "Load handling"
    tap(13);
    if (GetMenu().currentMenu != "LoadMenu") {
        state.SkipWithError("the load menu did not open");
        return;
    }
    // The rows of the files the marks are on: none of the library is the car's own, so entry i is
    // row i + 2, below "Search".
    std::vector<int> rows;
    const auto& entries = HandlingLibrary();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].FileName.size() == 5 && entries[i].FileName.ends_with(".xml")) {
            rows.push_back(static_cast<int>(i) + 2);
        }
    }
    if (rows.size() != kMarkedFiles || Autoload::Marks().size() != 33000) {
        state.SkipWithError("the marks or their files were not read");
        return;
    }
    GetMenu().currentOption = rows[0];
    session->RunFrames(2);
    std::size_t frame = 0;
    const bool moving = state.range(0) != 0;
    MeasureFrames(state, *session, [&] {
        if (moving) {
            GetMenu().currentOption = rows[frame++ % rows.size()];
        }
    });
}
BENCHMARK(BM_LoadMenuFrameWith33000Marks)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
