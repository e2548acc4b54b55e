#include "sim/drive/run_meter.h"

#include <cmath>

namespace Sim::Drive {

namespace {

constexpr float kHundred = 100.0f / 3.6f;  // m/s

// Where between two values a threshold lies, 0 to 1.
double Between(float from, float to, float threshold) {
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
        const double at = last_.seconds + Between(last_.forward, s.forward, kHundred) * (s.seconds - last_.seconds);
        zeroToHundred_ = Launch{at - launchSeconds_, launchFrame_};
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
    if (stopping_ && s.forward <= 0.0f) {
        const double end = before + Between(last_.forward, s.forward, 0.0f) * step;
        hundredToZero_ = end - stopFrom_;
        stopping_ = false;
    }
    last_ = s;
}

}  // namespace Sim::Drive
