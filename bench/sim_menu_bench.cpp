// A whole frame of the simulated game with the plug-in's main menu (or edit menu) open: the plug-in's loop pass
// (key check, main menu, end of frame, reload cheat check) plus the simulated game's own work
// for it (native dispatch, text measuring with real font metrics, the frame's record). The
// first figure to look at when the simulated game feels slow.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <initializer_list>
#include <memory>

#include "bench/alloc_counter.h"
#include "plugin/entry.h"
#include "editor/menu_instance.h"
#include "script/version.h"
#include "sim/host/install.h"
#include "sim/host/session.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMenuKey = 219;
constexpr int kSelectKey = 13;

// Starts the game with the plug-in in a folder of its own, presses `keys` one after the other and,
// once the streaming of textures and the button movie and the kept frame records are past, times
// frame after frame while the menu `opened` looks for is on screen.
template <class Opened>
void TimeFramesAfterKeys(benchmark::State& state, std::initializer_list<int> keys, Opened opened) {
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
        session.RunFrames(static_cast<int>(session.Options().keptFrames) + 10);
        if (session.Failed() || !opened(session)) {
            state.SkipWithError("the menu did not open");
            return;
        }
        const std::uint64_t allocationsBefore = g_heapAllocations;
        for (auto _ : state) {
            session.RunFrame();
        }
        state.counters["allocs/frame"] = benchmark::Counter(
            static_cast<double>(g_heapAllocations - allocationsBefore) / static_cast<double>(state.iterations()));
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

}  // namespace

BENCHMARK_MAIN();
