// Local info files far larger than any published one (50 MB flags.json, 35 MB notes.json): they
// are refused unread at the size cap, so reading both costs a few milliseconds, and the log gets
// a line each instead of the whole text. The "log_bytes" counter is what one reading added to
// the log.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "info/flags.h"
#include "info/notes.h"
#include "plugin/entry.h"
#include "script/log.h"
#include "script/version.h"
#include "sim/host/install.h"
#include "sim/host/session.h"

namespace {

namespace fs = std::filesystem;

void BM_ReadHugeLocalInfoFiles(benchmark::State& state) {
    const fs::path root = Sim::MakeTempFolder("varnwright-bench-info");
    fs::create_directories(root / "Game");
    Sim::SessionOptions options;
    options.gameFolder = root / "Game";
    auto session = std::make_unique<Sim::Session>(options);
    session->Attach(session->LoadLinked(root / "Game" / "Varnwright.asi", &DllMain, &CacheGameVersion));
    const fs::path flags = root / "flags.json";
    const fs::path notes = root / "notes.json";
    {
        std::ofstream(flags, std::ios::binary) << "{\"version\":\"1.0\",\"flags\":\"" << std::string(50u << 20, 'f') << "\"}";
        std::ofstream(notes, std::ios::binary) << "{\"version\":\"1.0\",\"notes\":\"" << std::string(35u << 20, 'n') << "\"}";
    }
    Logger::SetMinLevel(LogLevel::Debug);
    std::uintmax_t logBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Logger::Clear();
        state.ResumeTiming();
        benchmark::DoNotOptimize(Flags::Parse(Flags::ReadFile(flags.string())).Major);
        benchmark::DoNotOptimize(Notes::Parse(Notes::ReadFile(notes.string())).Major);
        state.PauseTiming();
        logBytes = fs::file_size(Logger::File());
        state.ResumeTiming();
    }
    state.counters["log_bytes"] = static_cast<double>(logBytes);
    session.reset();
    std::error_code error;
    fs::remove_all(root, error);
}
BENCHMARK(BM_ReadHugeLocalInfoFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
