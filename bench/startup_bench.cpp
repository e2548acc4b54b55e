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
#include <algorithm>
#include <chrono>
#include <fstream>
#include <vector>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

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

// A game folder with the plug-in's data folder holding the library; removed at the end.
class GameWithLibrary {
public:
    explicit GameWithLibrary(bool realShape = false, bool files = true)
        : root_(Sim::MakeTempFolder("varnwright-startup")), game_(root_ / "Game") {
        const fs::path library = game_ / "Varnwright" / "HandlingFiles";
        fs::create_directories(library);
        // An empty application-data folder of its own: without one the plug-in would take a
        // "Varnwright" folder in the working directory for its local data folder.
        fs::create_directories(AppData());
        if (!files) {
        } else if (realShape) {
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
    const GameWithLibrary library(false, false);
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
