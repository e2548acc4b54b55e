// A whole frame of the simulated game with the plug-in's main menu (or edit menu) open: the plug-in's loop pass
// (key check, main menu, end of frame, reload cheat check) plus the simulated game's own work
// for it (native dispatch, text measuring with real font metrics, the frame's record). The
// first figure to look at when the simulated game feels slow.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <thread>

#include "bench/alloc_counter.h"
#include "plugin/entry.h"
#include "editor/menu_instance.h"
#include "info/flags.h"
#include "info/info_update.h"
#include "info/notes.h"
#include "script/version.h"
#include "sim/host/install.h"
#include "sim/host/session.h"
#include "tests/support/filler_words.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMenuKey = 219;
constexpr int kSelectKey = 13;

// Starts the game with the plug-in in a folder of its own, presses `keys` one after the other and,
// once the streaming of textures and the button movie and the kept frame records are past, times
// frame after frame while the menu `opened` looks for is on screen.
template <class Opened, class Prepare = void (*)(Sim::Session&)>
void TimeFramesAfterKeys(benchmark::State& state, std::initializer_list<int> keys, Opened opened,
                         Prepare prepare = [](Sim::Session&) {}) {
    // Every run is a new start of the game, but the menu lives as long as the process: start it
    // afresh, or it would carry the last run's key timing into a clock that starts again.
    GetMenu() = Tessel::Menu();
    const fs::path root = Sim::MakeTempFolder("varnwright-bench");
    fs::create_directories(root / "Game");
    {
        Sim::SessionOptions options;
        options.gameFolder = root / "Game";
        options.appData = root / "AppData";
        fs::create_directories(*options.appData);
        Sim::Session session(options);
        session.Attach(session.LoadLinked(root / "Game" / "Varnwright.asi", &DllMain, &CacheGameVersion));
        session.RunFrames(20);
        for (const int key : keys) {
            session.PressKey(key, true);
            session.RunFrames(16);
            session.PressKey(key, false);
            session.RunFrames(5);
        }
        prepare(session);
        session.RunFrames(static_cast<int>(session.Options().keptFrames) + 10);
        if (session.Failed() || !opened(session)) {
            state.SkipWithError("the menu did not open");
            return;
        }
        const std::uint64_t allocationsBefore = g_heapAllocations;
        std::chrono::nanoseconds pluginTime{0};
        for (auto _ : state) {
            session.RunFrame();
            pluginTime += session.LastRecord().scriptTime;
        }
        state.counters["allocs/frame"] = benchmark::Counter(
            static_cast<double>(g_heapAllocations - allocationsBefore) / static_cast<double>(state.iterations()));
        // The plug-in's turn of the frame with the natives it called, the simulated game's
        // measuring of texts included.
        state.counters["plugin us/frame"] =
            static_cast<double>(pluginTime.count()) / 1000.0 / static_cast<double>(state.iterations());
        state.counters["draws"] = static_cast<double>(session.LastRecord().draws.size());
        state.counters["world lines"] = static_cast<double>(session.LastRecord().worldLines.size());
    }
    std::error_code error;
    fs::remove_all(root, error);
}

void SimFrameMainMenuOpen(benchmark::State& state) {
    TimeFramesAfterKeys(state, {kMenuKey}, [](Sim::Session& session) { return session.LastRecord().DrewAnything(); });
}
BENCHMARK(SimFrameMainMenuOpen)->Unit(benchmark::kMicrosecond);

// The same with the edit handling menu open on the car: 58 options, the flags rows and the
// overlay's forty natives with the simulated world's geometry.
void SimFrameEditMenuOpen(benchmark::State& state) {
    TimeFramesAfterKeys(state, {kMenuKey, kSelectKey},
                        [](Sim::Session&) { return GetMenu().currentMenu == "EditMenu"; });
}
BENCHMARK(SimFrameEditMenuOpen)->Unit(benchmark::kMicrosecond);

// The worst texts the info files' cap (2 MiB each) lets through to one row: the 32 model flags'
// names and descriptions fill the whole flags file, and fMass's note the whole notes file, half
// of it a description and half 400 extras.
void UseTheWorstTexts() {
    Flags::SFlagsInfo flags;
    const std::size_t perFlag = (2 * 1024 * 1024 - 64 * 1024) / 32 / 2;
    for (auto* word : {&flags.ModelFlags, &flags.HandlingFlags, &flags.DamageFlags, &flags.AdvancedFlags}) {
        word->resize(32, {"MF_SHORT", "short"});
    }
    for (Flags::SFlag& flag : flags.ModelFlags) {
        flag.Name = "MF_" + std::string(perFlag, 'W');
        flag.Description = Test::FillerWords(perFlag);
    }
    Flags::SetActiveInfo(std::move(flags));
    Notes::SNotesInfo notes;
    notes.Notes["fMass"] = {Test::FillerWords(1024 * 1024), std::vector<std::string>(400, Test::FillerWords(2500))};
    Notes::SetActiveInfo(std::move(notes));
}

// The edit menu with the worst texts on the highlighted row. Argument: the row (1: fMass with
// its note; 55: strModelFlags with its table).
void SimFrameEditMenuWorstTexts(benchmark::State& state) {
    const auto option = static_cast<std::int32_t>(state.range(0));
    TimeFramesAfterKeys(
        state, {kMenuKey, kSelectKey}, [](Sim::Session&) { return GetMenu().currentMenu == "EditMenu"; },
        [option](Sim::Session& session) {
            // The start-up's info update, once it gives up on the unreachable server, would put
            // the local files (none here) in use over these texts.
            while (Info::UpdateRunning()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                session.RunFrame();
            }
            UseTheWorstTexts();
            GetMenu().currentOption = option;
        });
    Flags::SetActiveInfo({});
    Notes::SetActiveInfo({});
}
BENCHMARK(SimFrameEditMenuWorstTexts)->Arg(1)->Arg(55)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
