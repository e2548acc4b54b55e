// Pictures of frames: painting the demo tour's About frame (main menu, details, Info panel,
// button legend) and writing it as a PNG, which is what every `shot` of a run costs; and painting
// it at 1280x720, which is what every frame shown by `varnwright-sim --window` costs (it must
// stay under 8 ms, half of a frame at 60 frames per second), also with the car driving.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "editor/menu_instance.h"
#include "plugin/entry.h"
#include "script/version.h"
#include "sim/programs/input_script.h"
#include "sim/host/install.h"
#include "sim/screen/renderer.h"
#include "sim/host/session.h"

namespace {

namespace fs = std::filesystem;

// The tour's About frame, recorded once per process.
const std::optional<Sim::FrameRecord>& AboutFrame() {
    static const std::optional<Sim::FrameRecord> frame = []() -> std::optional<Sim::FrameRecord> {
        std::ifstream in(std::string(VARN_SOURCE_DIR) + "/scripts/tour.txt");
        std::ostringstream text;
        text << in.rdbuf();
        const Sim::InputScript tour = Sim::ParseInputScript(text.str());
        const std::uint64_t about = tour.ShotFrames().at(2);
        GetMenu() = Tessel::Menu();
        const fs::path root = Sim::MakeTempFolder("varnwright-bench");
        fs::create_directories(root / "Game");
        std::optional<Sim::FrameRecord> record;
        {
            Sim::SessionOptions options;
            options.gameFolder = root / "Game";
            options.appData = root / "AppData";
            fs::create_directories(*options.appData);
            Sim::Session session(options);
            Sim::ApplyInputScript(session, tour);
            session.Attach(session.LoadLinked(root / "Game" / "Varnwright.asi", &DllMain, &CacheGameVersion));
            session.RunFrames(static_cast<int>(about));
            if (const Sim::FrameRecord* r = session.RecordOf(about); r != nullptr && r->DrewAnything()) {
                record = *r;
            }
        }
        std::error_code error;
        fs::remove_all(root, error);
        return record;
    }();
    return frame;
}

void RenderAboutFrame(benchmark::State& state) {
    const auto& frame = AboutFrame();
    if (!frame) {
        state.SkipWithError("the tour's About frame drew nothing");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(Sim::RenderFrame(*frame));
    }
    state.counters["draws"] = static_cast<double>(frame->draws.size());
}
BENCHMARK(RenderAboutFrame)->Unit(benchmark::kMillisecond);

// The window's default size for the 16:9 screen: the same frame, painted smaller into the
// picture of the frame before, as the window paints each frame it shows.
void RenderAboutFrameInWindow(benchmark::State& state) {
    const auto& frame = AboutFrame();
    if (!frame) {
        state.SkipWithError("the tour's About frame drew nothing");
        return;
    }
    Sim::RenderOptions options;
    options.width = 1280;
    options.height = 720;
    Sim::Picture picture;
    for (auto _ : state) {
        Sim::RenderFrameInto(*frame, options, picture);
        benchmark::DoNotOptimize(picture.pixels.data());
    }
    state.counters["draws"] = static_cast<double>(frame->draws.size());
}
BENCHMARK(RenderAboutFrameInWindow)->Unit(benchmark::kMillisecond);

// The same frame in the window with the car driving at 100 km/h: the ground's marks smeared
// by its motion are painted six times over.
void RenderDrivingFrameInWindow(benchmark::State& state) {
    const auto& about = AboutFrame();
    if (!about || !about->camera) {
        state.SkipWithError("the tour's About frame drew nothing");
        return;
    }
    Sim::FrameRecord frame = *about;
    frame.camera->vy = 100.0f / 3.6f;
    Sim::RenderOptions options;
    options.width = 1280;
    options.height = 720;
    Sim::Picture picture;
    for (auto _ : state) {
        Sim::RenderFrameInto(frame, options, picture);
        benchmark::DoNotOptimize(picture.pixels.data());
    }
}
BENCHMARK(RenderDrivingFrameInWindow)->Unit(benchmark::kMillisecond);

void RenderAndWriteAboutFrame(benchmark::State& state) {
    const auto& frame = AboutFrame();
    if (!frame) {
        state.SkipWithError("the tour's About frame drew nothing");
        return;
    }
    const fs::path folder = Sim::MakeTempFolder("varnwright-bench-png");
    for (auto _ : state) {
        Sim::WritePng(Sim::RenderFrame(*frame), folder / Sim::PictureFileName(frame->frame));
    }
    state.counters["png_bytes"] = static_cast<double>(fs::file_size(folder / Sim::PictureFileName(frame->frame)));
    std::error_code error;
    fs::remove_all(folder, error);
}
BENCHMARK(RenderAndWriteAboutFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
