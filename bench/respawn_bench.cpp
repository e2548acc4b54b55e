// The look a respawn carries over: the 131 properties read from the old vehicle and applied to
// the new one, each a call into the simulated game through the native-call convention. What the
// respawn adds to the frame it runs in, besides the model's loading.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "memory/respawn.h"
#include "plugin/entry.h"
#include "script/version.h"
#include "sim/host/install.h"
#include "sim/host/session.h"

namespace {

namespace fs = std::filesystem;

// A started game with the player in the fleet's car, which wears a full look.
class Game {
public:
    Game() : root_(Sim::MakeTempFolder("varnwright-bench")) {
        fs::create_directories(root_ / "Game");
        Sim::SessionOptions options;
        options.gameFolder = root_ / "Game";
        session_ = std::make_unique<Sim::Session>(options);
        session_->Attach(session_->LoadLinked(root_ / "Game" / "Varnwright.asi", &DllMain, &CacheGameVersion));
        session_->RunFrames(2);
        car_ = session_->GameWorld().VehicleOfModel("corsair");
        session_->GameWorld().PutPlayerIn(car_);
    }
    ~Game() {
        session_.reset();
        std::error_code error;
        fs::remove_all(root_, error);
    }
    bool Failed() const { return session_->Failed(); }
    std::int32_t Car() const { return car_; }

private:
    fs::path root_;
    std::unique_ptr<Sim::Session> session_;
    std::int32_t car_ = 0;
};

void CaptureLook(benchmark::State& state) {
    Game game;
    VehicleSnapshot snapshot;
    for (auto _ : state) {
        snapshot.Capture(game.Car());
        benchmark::DoNotOptimize(snapshot.properties.data());
    }
    if (game.Failed()) state.SkipWithError("the session failed");
    state.counters["properties"] = static_cast<double>(snapshot.properties.size());
}
BENCHMARK(CaptureLook)->Unit(benchmark::kMicrosecond);

void ApplyLook(benchmark::State& state) {
    Game game;
    VehicleSnapshot snapshot;
    snapshot.Capture(game.Car());
    for (auto _ : state) {
        for (const VehicleProperty& property : snapshot.properties) {
            property.Apply();
        }
    }
    if (game.Failed()) state.SkipWithError("the session failed");
}
BENCHMARK(ApplyLook)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
