// The run detector fed with motions whose results follow from the equations of motion, worked
// out here: a constant acceleration reaches v after v / a seconds and s after sqrt(2 s / a); a
// constant deceleration from v stops within v^2 / (2 d). Each is sampled at several frame rates
// and from several phases of the frame clock, so a result that leans on the frames shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "perf/run_detector.h"

namespace {

using Perf::DriveSample;
using Perf::RunDetector;
using Perf::RunResult;

constexpr double kKmh = 1.0 / 3.6;

// One moment of a motion along the x axis: speed (m/s, signed forward), position, brake.
struct Moment {
    double forward = 0.0;
    double x = 0.0;
    bool brake = false;
};
using Motion = std::function<Moment(double seconds)>;

// Samples the motion every `frameMs` from `startMs` for `seconds` and collects what finished.
std::vector<RunResult> Drive(const Motion& motion, double frameMs, double seconds, double startMs = 0.0) {
    RunDetector detector;
    RunDetector::Finished finished{};
    std::vector<RunResult> results;
    for (double t = startMs; t <= startMs + seconds * 1000.0; t += frameMs) {
        const Moment m = motion(t / 1000.0);
        DriveSample s;
        s.timeMs = t;
        s.forward = static_cast<float>(m.forward);
        s.speed = static_cast<float>(std::fabs(m.forward));
        s.x = static_cast<float>(m.x);
        s.brake = m.brake;
        const std::size_t count = detector.Step(s, finished);
        results.insert(results.end(), finished.begin(), finished.begin() + static_cast<std::ptrdiff_t>(count));
    }
    const std::size_t count = detector.Reset(finished);
    results.insert(results.end(), finished.begin(), finished.begin() + static_cast<std::ptrdiff_t>(count));
    return results;
}

std::optional<RunResult> Find(const std::vector<RunResult>& results, Perf::Run run) {
    for (const RunResult& r : results) {
        if (r.run == run) return r;
    }
    return std::nullopt;
}

// Parked until `launch` seconds, then a constant acceleration `a` (m/s^2).
Motion Launch(double launch, double a) {
    return [=](double t) {
        const double moving = std::max(0.0, t - launch);
        return Moment{a * moving, 0.5 * a * moving * moving, false};
    };
}

struct Rate {
    double fps;
    double phaseMs;
};
const Rate kRates[] = {{30, 0.0}, {30, 11.0}, {60, 0.0}, {60, 7.3}, {144, 0.0}, {144, 3.1}, {240, 1.7}};

TEST(RunDetector, LaunchesAreTimedFromTheLastStandstillAtEveryFrameRate) {
    const double a = 6.0;  // m/s^2
    for (const Rate& rate : kRates) {
        SCOPED_TRACE(rate.fps);
        const std::vector<RunResult> results = Drive(Launch(1.0, a), 1000.0 / rate.fps, 15.0, rate.phaseMs);
        // The launch moment lies between two frames: the last one at a standstill (0.1 km/h or
        // less) starts the clock, up to one frame before the car moved, or as late as the moment
        // it passed 0.1 km/h.
        const double frame = 1.0 / rate.fps;
        const double standstill = 0.1 * kKmh / a;
        const auto expectNear = [&](Perf::Run run, double exact) {
            const std::optional<RunResult> r = Find(results, run);
            ASSERT_TRUE(r) << Perf::RunLabel(run);
            EXPECT_GE(r->value, exact - standstill - 1e-4) << Perf::RunLabel(run);
            EXPECT_LE(r->value, exact + frame + 1e-4) << Perf::RunLabel(run);
        };
        expectNear(Perf::Run::ZeroTo100, 100 * kKmh / a);
        expectNear(Perf::Run::ZeroTo60Mph, 60 * 1.609344 * kKmh / a);
        expectNear(Perf::Run::ZeroTo200, 200 * kKmh / a);
        expectNear(Perf::Run::QuarterMile, std::sqrt(2 * 402 / a));
        const std::optional<RunResult> quarter = Find(results, Perf::Run::QuarterMile);
        ASSERT_TRUE(quarter);
        EXPECT_NEAR(quarter->speedKmh, std::sqrt(2 * 402 * a) * 3.6, a * frame * 3.6 + 0.01);
    }
}

TEST(RunDetector, ALaunchThatStartsOnAFrameIsExactWhateverTheRate) {
    for (const double fps : {30.0, 60.0, 144.0}) {
        // The car leaves the standstill exactly on frame 30: the clock starts there.
        const double frameMs = 1000.0 / fps;
        const std::vector<RunResult> results = Drive(Launch(30 * frameMs / 1000.0, 5.0), frameMs, 10.0);
        const std::optional<RunResult> r = Find(results, Perf::Run::ZeroTo100);
        ASSERT_TRUE(r);
        EXPECT_NEAR(r->value, 100 * kKmh / 5.0, 1e-4) << fps;
    }
}

TEST(RunDetector, AStopFromAHundredIsItsDistanceUnderTheBrake) {
    const double d = 9.0;  // m/s^2
    const double v0 = 130 * kKmh;
    // Cruising at 130 km/h for a second, then the brake held to a standstill and after it.
    const Motion stop = [=](double t) {
        if (t < 1.0) return Moment{v0, v0 * t, false};
        const double braking = std::min(t - 1.0, v0 / d);
        return Moment{v0 - d * braking, v0 + v0 * braking - 0.5 * d * braking * braking, true};
    };
    for (const Rate& rate : kRates) {
        const std::vector<RunResult> results = Drive(stop, 1000.0 / rate.fps, 8.0, rate.phaseMs);
        const std::optional<RunResult> r = Find(results, Perf::Run::HundredToZero);
        ASSERT_TRUE(r) << rate.fps;
        const double v = 100 * kKmh;
        EXPECT_NEAR(r->value, v * v / (2 * d), 0.05) << rate.fps;
    }
}

TEST(RunDetector, RunsThatAreNotWhatTheyMeasureLeaveNoResult) {
    struct Case {
        const char* name;
        Motion motion;
        Perf::Run run;
    };
    const double a = 6.0;
    const Case cases[] = {
        // The brake touched at 50 km/h, then full acceleration on.
        {"brake during a launch",
         [=](double t) {
             Moment m = Launch(0.5, a)(t);
             m.brake = m.forward > 50 * kKmh && m.forward < 52 * kKmh;
             return m;
         },
         Perf::Run::ZeroTo100},
        // A lift at 90 km/h: 3 km/h lost, then on again past 100.
        {"a fall of 3 km/h",
         [=](double t) {
             const double top = 90 * kKmh / a + 0.5;
             if (t < top) return Launch(0.5, a)(t);
             const double lift = std::min(t - top, 0.5);
             const double v = 90 * kKmh - 6 * kKmh * lift + a * std::max(0.0, t - top - 0.5);
             return Moment{v, 0.0 + v * 0.0 + 100.0 + v * (t - top), false};
         },
         Perf::Run::ZeroTo100},
        // A reverse launch to 110 km/h backwards: fast, but not forward.
        {"a reverse launch",
         [=](double t) {
             Moment m = Launch(0.5, a)(t);
             return Moment{-m.forward, -m.x, false};
         },
         Perf::Run::ZeroTo100},
        // Braking from 95 km/h, never through 100.
        {"a stop from below 100",
         [=](double t) {
             const double v0 = 95 * kKmh;
             const double b = std::min(t, v0 / 8.0);
             return Moment{v0 - 8.0 * b, v0 * b - 4.0 * b * b, true};
         },
         Perf::Run::HundredToZero},
        // Half a second of creeping forward at 5 km/h: no speed was held for a second.
        {"a creep",
         [=](double t) {
             const bool creeping = t > 1.0 && t < 1.5;
             return Moment{creeping ? 5 * kKmh : 0.0, 5 * kKmh * std::clamp(t - 1.0, 0.0, 0.5), false};
         },
         Perf::Run::TopSpeed},
        // The brake let go before the standstill.
        {"a stop let go",
         [=](double t) {
             const double v0 = 120 * kKmh;
             const double b = std::min(t, v0 / 8.0);
             return Moment{v0 - 8.0 * b, v0 * b - 4.0 * b * b, t < 3.0};
         },
         Perf::Run::HundredToZero},
    };
    for (const Case& c : cases) {
        for (const double fps : {30.0, 144.0}) {
            const std::vector<RunResult> results = Drive(c.motion, 1000.0 / fps, 20.0);
            EXPECT_FALSE(Find(results, c.run)) << c.name << " at " << fps << " fps";
        }
    }
}

TEST(RunDetector, AGearChangesDipOfLessThanTwoKmhIsNoFall) {
    const double a = 6.0;
    // At 60 km/h the drive is cut for a quarter second: 1.5 km/h lost, then on again.
    const double cut = 60 * kKmh / a + 0.5;
    const Motion shift = [=](double t) {
        if (t < cut) return Launch(0.5, a)(t);
        const double v = t < cut + 0.25 ? 60 * kKmh - 6 * kKmh * (t - cut) : 58.5 * kKmh + a * (t - cut - 0.25);
        return Moment{v, 30.0 + v * (t - cut), false};
    };
    const std::vector<RunResult> results = Drive(shift, 1000.0 / 60, 12.0);
    const std::optional<RunResult> r = Find(results, Perf::Run::ZeroTo100);
    ASSERT_TRUE(r);
    // The quarter second of the cut and the 1.5 km/h it lost, on top of the straight run.
    EXPECT_NEAR(r->value, 100 * kKmh / a + 0.25 + 1.5 * kKmh / a, 1.0 / 60 + 1e-6);
}

TEST(RunDetector, TopSpeedIsTheHighestHeldForASecond) {
    // 150 km/h for two seconds, a blip to 180 for half a second, 170 for a second and a half,
    // then to a standstill.
    const Motion drive = [](double t) {
        double v = 0.0;
        if (t < 1.0) v = 150 * kKmh * t;
        else if (t < 3.0) v = 150 * kKmh;
        else if (t < 3.5) v = 180 * kKmh;
        else if (t < 5.0) v = 170 * kKmh;
        else v = std::max(0.0, 170 * kKmh - 20.0 * (t - 5.0));
        return Moment{v, 0.0, false};
    };
    for (const Rate& rate : kRates) {
        const std::vector<RunResult> results = Drive(drive, 1000.0 / rate.fps, 10.0, rate.phaseMs);
        const std::optional<RunResult> r = Find(results, Perf::Run::TopSpeed);
        ASSERT_TRUE(r) << rate.fps;
        EXPECT_NEAR(r->value, 170.0, 0.01) << rate.fps;
    }
}

}  // namespace
