// A whole frame of the simulated game with the plug-in's main menu open: the plug-in's loop pass
// (key check, main menu, end of frame, reload cheat check) plus the simulated game's own work
// for it (native dispatch, text measuring with real font metrics, the frame's record). The
// first figure to look at when the simulated game feels slow.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench/alloc_counter.h"
#include "plugin/entry.h"
#include "editor/menu_instance.h"
#include "script/version.h"
#include "sim/install.h"
#include "sim/session.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMenuKey = 219;

void SimFrameMainMenuOpen(benchmark::State& state) {
    // Every run is a new start of the game, but the menu lives as long as the process: start it
    // afresh, or it would carry the last run's key timing into a clock that starts again.
    GetMenu() = Tessel::Menu();
    const fs::path root = Sim::MakeTempFolder("varnwright-bench");
    fs::create_directories(root / "Game");
    {
        Sim::SessionOptions options;
        options.gameFolder = root / "Game";
        Sim::Session session(options);
        session.Attach(session.LoadLinked(root / "Game" / "Varnwright.asi", &DllMain, &CacheGameVersion));
        session.RunFrames(20);
        session.PressKey(kMenuKey, true);
        session.RunFrames(16);
        session.PressKey(kMenuKey, false);
        // Past the streaming of textures and the button movie, and past the kept frame records.
        session.RunFrames(static_cast<int>(session.Options().keptFrames) + 10);
        if (session.Failed() || !session.LastRecord().DrewAnything()) {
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
    }
    std::error_code error;
    fs::remove_all(root, error);
}
BENCHMARK(SimFrameMainMenuOpen)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
