// One frame of the menu library on its own: the key check, a menu of 60 float options with 10
// rows visible, and the end of the frame with its drawing, against a host whose natives return
// at once (instant_host.cpp). Reports the heap allocations per frame once the menu is warm; a
// steady frame should make none.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "menu/menu.h"

extern std::uint64_t g_instantHostNowMs;

namespace {

constexpr int kOptions = 60;

struct FloatMenu {
    FloatMenu() {
        menu.settings.LoadSettings(menu.input, menu);  // no file: the defaults
        menu.menuX += menu.menuWidth * 0.5f;
        menu.currentMenu = Tessel::kClosedMenuName;
        menu.menuHistory[0] = Tessel::kClosedMenuName;
        menu.OpenMenu();
        for (int i = 0; i < kOptions; ++i) {
            names.push_back("fFloatField" + std::to_string(i));
            values[static_cast<std::size_t>(i)] = static_cast<float>(i) * 0.5f;
        }
    }
    void Frame() {
        g_instantHostNowMs += 16;
        menu.ProcessInput();
        menu.Title("Edit handling");
        menu.Subtitle("60 float fields");
        for (int i = 0; i < kOptions; ++i) {
            menu.FloatOption(names[static_cast<std::size_t>(i)], values[static_cast<std::size_t>(i)], 0.0f, 100.0f,
                             0.01f);
        }
        menu.EndFrame();
    }

    Tessel::Menu menu;
    std::vector<std::string> names;
    std::array<float, kOptions> values{};
};

// Argument: the highlighted option (1: the first page, 30: a window in the middle).
void MenuFrame60FloatOptions(benchmark::State& state) {
    FloatMenu floats;
    floats.menu.currentOption = static_cast<std::int32_t>(state.range(0));
    for (int i = 0; i < 20; ++i) {
        floats.Frame();  // warm: layers and text buffers at their working size
    }
    const std::uint64_t allocationsBefore = g_heapAllocations;
    for (auto _ : state) {
        floats.Frame();
    }
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(g_heapAllocations - allocationsBefore) / static_cast<double>(state.iterations()));
    state.counters["rows"] = static_cast<double>(floats.menu.optionCount);
}
BENCHMARK(MenuFrame60FloatOptions)->Arg(1)->Arg(30)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
