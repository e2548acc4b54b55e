#pragma once
// The runs a player drives without pressing anything to start them, told from what the game
// reports each frame: launches from a standstill (0-100 km/h, 0-60 mph, 0-200 km/h, 402 m), a stop
// from 100 km/h with the brake held, and the highest speed held for a second. Pure: it is fed
// samples and calls nothing.
//
//   1. Runs and their results
//   2. One frame's sample
//   3. RunDetector

#include <array>
#include <cstddef>
#include <cstdint>

#include "handling/units.h"

namespace Perf {

// ---- 1. Runs and their results ------------------------------------------------------------

// Every run measured, in the order the menu lists them.
enum class Run : std::uint8_t { ZeroTo100, ZeroTo60Mph, ZeroTo200, QuarterMile, HundredToZero, TopSpeed };
inline constexpr std::size_t kRunCount = 6;

// The label players know a run by ("0-100 km/h").
const char* RunLabel(Run run);
// The unit of a run's value: "s" for the launches, "m" for the stop, "km/h" for top speed.
const char* RunUnit(Run run);
// Whether a lower value is the better one (every run but the top speed).
bool LowerIsBetter(Run run);

// One finished run.
struct RunResult {
    Run run = Run::ZeroTo100;
    // Seconds, metres or km/h, as RunUnit says.
    double value = 0.0;
    // For 402 m: the speed at the line, km/h; 0 for the other runs.
    double speedKmh = 0.0;
};

// ---- 2. One frame's sample ----------------------------------------------------------------

// What the game reports about the player's vehicle in one frame.
struct DriveSample {
    // The game's timer, milliseconds.
    double timeMs = 0.0;
    // The vehicle's speed, metres per second, in whatever direction it moves.
    float speed = 0.0f;
    // Its velocity along its own length, metres per second: negative while it reverses.
    float forward = 0.0f;
    // Its position in the world, metres.
    float x = 0.0f, y = 0.0f, z = 0.0f;
    // Whether the brake control is held.
    bool brake = false;
};

// ---- 3. RunDetector -------------------------------------------------------------------------

// Turns a vehicle's frames into finished runs. Each threshold is placed between the two frames
// around it by linear interpolation, so a result does not depend on the frame rate.
class RunDetector {
public:
    // At most this many runs can finish in one frame: the four launches, the stop and the drive.
    static constexpr std::size_t kMostPerFrame = 6;
    using Finished = std::array<RunResult, kMostPerFrame>;

    // Feeds the next frame; the runs it finished go into `out`, their count is returned.
    std::size_t Step(const DriveSample& sample, Finished& out);
    // Ends what is under way without a result, as for another vehicle or another handling: a
    // run driven on two handlings belongs to neither. The highest speed held so far in the drive
    // is finished into `out` (the count is returned), since that speed was reached on the
    // handling being left.
    std::size_t Reset(Finished& out);
    // The highest forward speed held for a second in the drive under way, km/h; 0 before that.
    double HeldTopSpeedKmh() const { return driveTop_ * Units::kKmhPerMetrePerSecondExact; }

private:
    std::size_t FinishDrive(Finished& out, std::size_t count);
    void StepTopSpeed(const DriveSample& sample);

    bool havePrevious_ = false;
    DriveSample previous_{};

    // The launch from the last frame at a standstill: the targets not yet reached or dropped.
    std::uint8_t pending_ = 0;
    double launchMs_ = 0.0;
    double launchDistance_ = 0.0;
    float launchHighest_ = 0.0f;

    // The stop from 100 km/h under way.
    bool stopping_ = false;
    double stopDistance_ = 0.0;

    // The drive since the last standstill, for the speed held a second: a window of the frames of
    // the last second whose speeds rise from its oldest to its newest, so that its front is the
    // lowest speed of the second.
    struct Held {
        double timeMs;
        float speed;
    };
    static constexpr std::size_t kHeldFrames = 1024;
    std::array<Held, kHeldFrames> held_{};
    std::size_t heldFront_ = 0;
    std::size_t heldCount_ = 0;
    bool driving_ = false;
    double driveStartMs_ = 0.0;
    float driveTop_ = 0.0f;
};

}  // namespace Perf
