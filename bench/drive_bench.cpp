// One step of the simulated game's vehicle model for the fleet's car, full throttle and a little
// steering, as the session runs it every frame; and the heap allocations it makes (none).
#include <benchmark/benchmark.h>

#include "bench/alloc_counter.h"
#include "sim/drive/vehicle_model.h"
#include "sim/host/session.h"

namespace {

void BM_DriveStep(benchmark::State& state) {
    Sim::Session session{Sim::SessionOptions{}};
    Sim::World& world = session.GameWorld();
    const std::int32_t car = world.PlayerVehicle();
    Sim::VehicleState& motion = *world.StateOf(car);
    Sim::World::Placement at = world.PlacementOf(car);
    const std::uint8_t* record = world.VehicleHandling(car);
    const Sim::Drive::Body body{world.EntityObject(car), &world.Layout(), 2.6f};
    const Sim::Drive::Input input{1.0f, 0.0f, 0.3f, 0.0f};
    const std::uint64_t before = g_heapAllocations;
    std::uint64_t steps = 0;
    for (auto _ : state) {
        Sim::Drive::Step(record, Sim::Drive::KindOf(record), body, input, 0.016, at, motion);
        benchmark::DoNotOptimize(at);
        if (++steps % 4096 == 0) {
            at = world.PlacementOf(car);  // back at the start now and then, so the car stays in its speed range
            motion.velocity = {};
        }
    }
    state.counters["allocs/step"] =
        benchmark::Counter(static_cast<double>(g_heapAllocations - before) / static_cast<double>(steps));
}
BENCHMARK(BM_DriveStep);

}  // namespace

BENCHMARK_MAIN();
