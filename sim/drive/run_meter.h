#pragma once
// What a run of the player's vehicle measured, frame by frame: the simulated game's own truth
// for the run's report. One definition of each measurement, here:
//   - a standstill is a speed of at most 0.1 km/h;
//   - 0-100 km/h is timed from the last frame at a standstill to the moment the forward speed
//     rises through 100 km/h (reverse never counts);
//   - 100-0 km/h is measured from the moment the forward speed falls through 100 km/h with the
//     brake held to the moment it reaches 0, over the distance driven between; letting the
//     brake go before the car stands drops it;
//   - each moment is interpolated linearly between the two frames around it, and so is the
//     position at it.

#include <cstdint>
#include <optional>
#include <string>

namespace Sim::Drive {

inline constexpr float kStandstillKmh = 0.1f;

// One frame of the run, as it ended.
struct RunSample {
    std::uint64_t frame = 0;
    double seconds = 0.0;  // game time
    float forward = 0.0f;  // m/s along the heading, negative in reverse
    float speed = 0.0f;    // m/s, whatever the direction
    float x = 0.0f, y = 0.0f;  // m
    bool brakeHeld = false;
};

class RunMeter {
public:
    // The next sample starts afresh (another vehicle): nothing is interpolated across.
    void Break() { hasLast_ = false; }
    void Sample(const RunSample& sample);

    float TopSpeedKmh() const { return topKmh_; }
    double DistanceMetres() const { return distance_; }
    float EndSpeedKmh() const { return endKmh_; }

    struct Launch {
        double seconds = 0.0;
        std::uint64_t standstillFrame = 0;
    };
    // The last 0-100 km/h and the last 100-0 km/h the run completed.
    const std::optional<Launch>& ZeroToHundred() const { return zeroToHundred_; }
    const std::optional<double>& HundredToZeroMetres() const { return hundredToZero_; }

private:
    RunSample last_;
    bool hasLast_ = false;
    float topKmh_ = 0.0f, endKmh_ = 0.0f;
    double distance_ = 0.0;
    // The launch being timed: the last frame at a standstill.
    bool launchArmed_ = false;
    double launchSeconds_ = 0.0;
    std::uint64_t launchFrame_ = 0;
    // The stop being measured: the distance at the moment it fell through 100 km/h.
    bool stopping_ = false;
    double stopFrom_ = 0.0;
    std::optional<Launch> zeroToHundred_;
    std::optional<double> hundredToZero_;
};

// The run's report: "Driving:" and the top speed, distance and speed at the end, then the last
// 0-100 km/h and the last 100-0 km/h when the run had them, each line ending in a newline; or
// the one line of a vehicle the model leaves parked.
std::string DrivingReport(const RunMeter& run, bool parked);

}  // namespace Sim::Drive
