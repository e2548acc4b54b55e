// Start-up in the simulated game: from the plug-in's attach to the first frame of its loop, with
// the modder's library of 700 handling files installed. Each run is a new game process as the
// plug-in sees it: a new session, the plug-in loaded and attached, one frame run. The flag and
// note update is served from a loopback server, so no network is involved.
//
// Arguments: 0 runs with the log off, 1 with every line written to the log file, as the plug-in
// does by default (start-up sets DEBUG itself, so "off" lowers the level right after attach).
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <benchmark/benchmark.h>

#include "bench/library_fixture.h"
#include "files/handling_library.h"
#include "files/handling_writer.h"
#include "info/remote.h"
#include "plugin/entry.h"
#include "script/log.h"
#include "script/version.h"
#include "sim/http_server.h"
#include "sim/install.h"
#include "sim/session.h"

namespace {

namespace fs = std::filesystem;

void BM_StartUpWith700Files(benchmark::State& state) {
    const fs::path root = Sim::MakeTempFolder("varnwright-startup");
    const fs::path game = root / "Game";
    const fs::path library = game / "Varnwright" / "HandlingFiles";
    fs::create_directories(library);
    for (int i = 0; i < Bench::kLibraryFiles; ++i) {
        WriteHandlingFile(Bench::LibraryFixture(i), (library / ("handling" + std::to_string(i) + ".meta")).string());
    }
    Sim::LoopbackHttpServer server;
    Info::SetRemoteBase(server.BaseUrl());
    const bool logOn = state.range(0) != 0;

    for (auto _ : state) {
        state.PauseTiming();
        Sim::SessionOptions options;
        options.gameFolder = game;
        auto session = std::make_unique<Sim::Session>(options);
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
    Info::SetRemoteBase("");
    std::error_code error;
    fs::remove_all(root, error);
}
BENCHMARK(BM_StartUpWith700Files)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
