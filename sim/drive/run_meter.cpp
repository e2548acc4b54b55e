/*
 * Folds a run's samples into totals and two threshold-to-threshold measurements, then prints them
 * as text. Each sample is compared with the one stored before it, so samples must arrive in time
 * order. After a break the next sample only seeds that comparison, while totals and completed
 * measurements carry on.
 */
#include "sim/drive/run_meter.h"

#include <cmath>
#include <cstdio>

namespace Sim::Drive {

namespace {

constexpr float kHundred = 100.0f / 3.6f;  // m/s

// Where between two values a threshold lies, 0 to 1.
double Between(float from, float to, float threshold) {
    // Equal ends would divide by zero, so they count as the later sample.
    return to == from ? 1.0 : (static_cast<double>(threshold) - from) / (static_cast<double>(to) - from);
}

}  // namespace

void RunMeter::Sample(const RunSample& s) {
    const float kmh = s.speed * 3.6f;
    if (kmh > topKmh_) {
        topKmh_ = kmh;
    }
    endKmh_ = kmh;
    const bool standstill = kmh <= kStandstillKmh;
    // No distance is added here, and a launch or stop in progress is dropped.
    if (!hasLast_) {
        last_ = s;
        hasLast_ = true;
        launchArmed_ = standstill;
        launchSeconds_ = s.seconds;
        launchFrame_ = s.frame;
        stopping_ = false;
        return;
    }
    const double before = distance_;
    const double step = std::hypot(static_cast<double>(s.x) - last_.x, static_cast<double>(s.y) - last_.y);
    distance_ += step;

    if (launchArmed_ && last_.forward < kHundred && s.forward >= kHundred) {
        // From 27 m/s at 5.0 s to 29 m/s at 5.1 s, the share is about 0.39 and the moment 5.039 s.
        const double at = last_.seconds + Between(last_.forward, s.forward, kHundred) * (s.seconds - last_.seconds);
        zeroToHundred_ = Launch{at - launchSeconds_, launchFrame_};
        // Dipping below 100 km/h and back cannot time a second launch without a new standstill.
        launchArmed_ = false;
    }
    if (standstill) {
        launchArmed_ = true;
        launchSeconds_ = s.seconds;
        launchFrame_ = s.frame;
    }

    if (stopping_ && !s.brakeHeld) {
        stopping_ = false;
    }
    if (!stopping_ && s.brakeHeld && last_.forward >= kHundred && s.forward < kHundred) {
        stopping_ = true;
        stopFrom_ = before + Between(last_.forward, s.forward, kHundred) * step;
    }
    // Tested after the start above, so one step from over 100 km/h to 0 still gives a distance.
    if (stopping_ && s.forward <= 0.0f) {
        const double end = before + Between(last_.forward, s.forward, 0.0f) * step;
        hundredToZero_ = end - stopFrom_;
        stopping_ = false;
    }
    last_ = s;
}

std::string DrivingReport(const RunMeter& run, bool parked) {
    if (parked) {
        return "Driving:       not simulated for this vehicle kind\n";
    }
    char line[160];
    std::snprintf(line, sizeof line, "Driving:       top speed %.1f km/h, distance %.1f m, speed at the end %.1f km/h\n",
                  run.TopSpeedKmh(), run.DistanceMetres(), run.EndSpeedKmh());
    std::string report = line;
    if (const auto& launch = run.ZeroToHundred()) {
        // The cast matches %llu where the 64-bit type is unsigned long.
        std::snprintf(line, sizeof line, "               0-100 km/h in %.2f s, from a standstill at frame %llu\n",
                      launch->seconds, static_cast<unsigned long long>(launch->standstillFrame));
        report += line;
    }
    if (const auto& stop = run.HundredToZeroMetres()) {
        std::snprintf(line, sizeof line, "               100-0 km/h in %.1f m\n", *stop);
        report += line;
    }
    return report;
}

}  // namespace Sim::Drive
