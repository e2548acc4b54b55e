#pragma once
// A simulated game whose script has started, so that the plug-in has scanned the vehicle
// offsets and a test can read and write the world's handling records from its own thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/world/code_image.h"
#include "tests/support/test_game.h"

namespace Test {

class HandlingGame {
public:
    // `image` changes the game's code before the script's start-up scan reads it.
    explicit HandlingGame(const Sim::CodeImageOptions& image = {});
    ~HandlingGame();
    HandlingGame(const HandlingGame&) = delete;
    HandlingGame& operator=(const HandlingGame&) = delete;

    Sim::World& World() { return game_.Session().GameWorld(); }
    // The parked vehicle of a fleet model.
    std::int32_t Vehicle(const std::string& model) { return World().VehicleOfModel(model); }
    // The record the vehicle points to, in the game's bytes.
    std::uint8_t* Record(std::int32_t vehicle) { return World().VehicleHandling(vehicle); }

    // Log lines written since the previous call (or since start-up), each without its time stamp:
    // "[WARNING] [Set handling] ...".
    std::vector<std::string> NewLogLines();

private:
    TestGame game_;
    std::size_t logLinesSeen_ = 0;
};

// A copy of `size` bytes of game memory.
std::vector<std::uint8_t> Bytes(const std::uint8_t* at, std::size_t size);

}  // namespace Test
