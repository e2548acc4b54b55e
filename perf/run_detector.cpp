/*
 * Compares each sample with the one before it and writes a run into the caller's array in the
 * frame that completes it. Step takes the stop first, then the launches, then the held speed, and
 * stores the sample in previous_ last, since all three read the older one. A standing frame arms
 * the launches and closes the drive through FinishDrive; moving frames advance both. Samples must
 * come in time order, with a Reset between one vehicle and the next.
 */
#include "perf/run_detector.h"

#include <algorithm>
#include <cmath>

#include "handling/units.h"

namespace Perf {

namespace {

constexpr double kMsPerSecond = 1000.0;
using Units::kMetresPerSecondPerKmh;
// At or below this the vehicle stands: a launch passes it within its first frame.
constexpr float kStandstill = 0.1f * kMetresPerSecondPerKmh;
// A launch is over once the car falls this far below the best it reached: a gear change dips
// less.
constexpr float kMostFall = 2.0f * kMetresPerSecondPerKmh;
constexpr float kStopFrom = 100.0f * kMetresPerSecondPerKmh;
constexpr double kQuarterMile = 402.0;
constexpr double kHeldFor = 1000.0;

struct SpeedTarget {
    Run run;
    float speed;  // metres per second
};
constexpr SpeedTarget kSpeedTargets[] = {
    {Run::ZeroTo100, 100.0f * kMetresPerSecondPerKmh},
    {Run::ZeroTo60Mph, 60.0f * 1.609344f * kMetresPerSecondPerKmh},
    {Run::ZeroTo200, 200.0f * kMetresPerSecondPerKmh},
};

constexpr std::uint8_t Bit(Run run) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(run)); }
constexpr std::uint8_t kLaunchRuns = Bit(Run::ZeroTo100) | Bit(Run::ZeroTo60Mph) | Bit(Run::ZeroTo200) | Bit(Run::QuarterMile);

double Between(double from, double to, double fraction) { return from + (to - from) * fraction; }

}  // namespace

const char* RunLabel(Run run) {
    switch (run) {
    case Run::ZeroTo100: return "0-100 km/h";
    case Run::ZeroTo60Mph: return "0-60 mph";
    case Run::ZeroTo200: return "0-200 km/h";
    case Run::QuarterMile: return "402 m";
    case Run::HundredToZero: return "100-0 km/h";
    case Run::TopSpeed: return "Top speed";
    }
    return "";
}

const char* RunUnit(Run run) {
    switch (run) {
    case Run::HundredToZero: return "m";
    case Run::TopSpeed: return "km/h";
    default: return "s";
    }
}

bool LowerIsBetter(Run run) { return run != Run::TopSpeed; }

std::size_t RunDetector::Step(const DriveSample& sample, Finished& out) {
    std::size_t count = 0;
    // Taken from the speed in any direction, so a car sliding sideways with no forward speed does
    // not count as standing.
    const bool standstill = sample.speed <= kStandstill;
    double moved = 0.0;
    if (havePrevious_) {
        const double dx = sample.x - previous_.x, dy = sample.y - previous_.y, dz = sample.z - previous_.z;
        moved = std::sqrt(dx * dx + dy * dy + dz * dz);
    }

    // The stop: from the moment the speed falls through 100 km/h with the brake held, to the
    // standstill, or to the moment it passes through nought into reverse, which a held brake does.
    double stopFrom = 0.0;
    if (stopping_ && !sample.brake) {
        stopping_ = false;
    } else if (!stopping_ && havePrevious_ && sample.brake && previous_.speed >= kStopFrom && sample.speed < kStopFrom) {
        stopping_ = true;
        stopDistance_ = 0.0;
        // The part of this frame that passed before the threshold: from 102 to 98 km/h it is 0.5,
        // so half the frame's distance counts.
        stopFrom = (previous_.speed - kStopFrom) / (previous_.speed - sample.speed);
    }
    if (stopping_) {
        if (standstill || (sample.forward < 0.0f && previous_.forward > 0.0f)) {
            // Forward speed going from 1 to -1 crosses nought at 0.5 of the frame. The clamp below
            // adds nothing when that point lies before stopFrom.
            const double stopAt = standstill ? 1.0 : previous_.forward / (previous_.forward - sample.forward);
            stopDistance_ += moved * std::max(0.0, stopAt - stopFrom);
            stopping_ = false;
            out[count++] = {Run::HundredToZero, stopDistance_, 0.0};
        } else {
            stopDistance_ += moved * (1.0 - stopFrom);
        }
    }

    if (standstill) {
        // Repeated on every standing frame, so time and distance run from the last one. Until a
        // first standstill pending_ is 0 and no launch is measured.
        pending_ = kLaunchRuns;
        launchMs_ = sample.timeMs;
        launchDistance_ = 0.0;
        launchHighest_ = 0.0f;
        if (driving_) {
            count = FinishDrive(out, count);
        }
    } else if (pending_ != 0 && havePrevious_) {
        const double distanceBefore = launchDistance_;
        launchDistance_ += moved;
        // Braking, or losing more than kMostFall, drops every target still open until the next
        // standstill; those already reached have been reported.
        if (sample.brake || sample.forward < launchHighest_ - kMostFall) {
            pending_ = 0;
        } else {
            const double frameMs = sample.timeMs - previous_.timeMs;
            for (const SpeedTarget& target : kSpeedTargets) {
                if ((pending_ & Bit(target.run)) != 0 && previous_.forward < target.speed && sample.forward >= target.speed) {
                    // The old speed is below the target and the new one is not, so the divisor is
                    // positive. From 98 to 102 km/h in a 20 ms frame, 100 is reached 10 ms in.
                    const double through = (target.speed - previous_.forward) / (sample.forward - previous_.forward);
                    const double atMs = previous_.timeMs + frameMs * through;
                    out[count++] = {target.run, (atMs - launchMs_) / kMsPerSecond, 0.0};
                    pending_ &= static_cast<std::uint8_t>(~Bit(target.run));
                }
            }
            if ((pending_ & Bit(Run::QuarterMile)) != 0 && launchDistance_ >= kQuarterMile) {
                // distanceBefore is still short of the line while the bit is set: going from 400 m
                // to 404 m gives 0.5.
                const double through = (kQuarterMile - distanceBefore) / (launchDistance_ - distanceBefore);
                const double atMs = previous_.timeMs + frameMs * through;
                const double speed = Between(previous_.forward, sample.forward, through);
                out[count++] = {Run::QuarterMile, (atMs - launchMs_) / kMsPerSecond, speed * Units::kKmhPerMetrePerSecondExact};
                pending_ &= static_cast<std::uint8_t>(~Bit(Run::QuarterMile));
            }
            launchHighest_ = std::max(launchHighest_, sample.forward);
        }
    }

    if (!standstill) {
        StepTopSpeed(sample);
    }
    previous_ = sample;
    havePrevious_ = true;
    return count;
}

void RunDetector::StepTopSpeed(const DriveSample& sample) {
    if (!driving_) {
        driving_ = true;
        driveStartMs_ = havePrevious_ ? previous_.timeMs : sample.timeMs;
        driveTop_ = 0.0f;
        heldFront_ = 0;
        heldCount_ = 0;
    }
    const float speed = std::max(sample.forward, 0.0f);
    // The new, lower speed outlasts these entries, so they can never be the minimum again: 30, 32
    // followed by 31 leaves 30, 31.
    while (heldCount_ > 0 && held_[(heldFront_ + heldCount_ - 1) % kHeldFrames].speed >= speed) {
        --heldCount_;
    }
    if (heldCount_ == kHeldFrames) {
        heldFront_ = (heldFront_ + 1) % kHeldFrames;
        --heldCount_;
    }
    held_[(heldFront_ + heldCount_) % kHeldFrames] = {sample.timeMs, speed};
    ++heldCount_;
    // The entry just added is never too old, so the loop stops with at least one left.
    while (held_[heldFront_].timeMs < sample.timeMs - kHeldFor) {
        heldFront_ = (heldFront_ + 1) % kHeldFrames;
        --heldCount_;
    }
    if (sample.timeMs - driveStartMs_ >= kHeldFor) {
        driveTop_ = std::max(driveTop_, held_[heldFront_].speed);
    }
}

std::size_t RunDetector::FinishDrive(Finished& out, std::size_t count) {
    // A drive shorter than kHeldFor, or one that only reversed, has driveTop_ at 0 and yields no
    // result.
    if (driving_ && driveTop_ > 0.0f) {
        out[count++] = {Run::TopSpeed, driveTop_ * Units::kKmhPerMetrePerSecondExact, 0.0};
    }
    driving_ = false;
    driveTop_ = 0.0f;
    heldCount_ = 0;
    return count;
}

std::size_t RunDetector::Reset(Finished& out) {
    // Must come before the state is replaced, which also forgets previous_, so the next sample is
    // not measured against the old position.
    const std::size_t count = FinishDrive(out, 0);
    *this = RunDetector();
    return count;
}

}  // namespace Perf
