// The results kept by handling: which set's best a row shows, which one "was" names, and what a
// player's way of changing values (a held arrow key, coming back to earlier values, many tries)
// does to them.
#include <gtest/gtest.h>

#include <optional>

#include "perf/run_results.h"

namespace {

using Perf::RunResults;

constexpr std::uint32_t kCorsair = 0x1001, kVandal = 0x1002;

std::optional<double> Now(const RunResults& r, Perf::Run run = Perf::Run::ZeroTo100) {
    const auto best = r.Current(run);
    return best ? std::optional<double>(best->value) : std::nullopt;
}
std::optional<double> Was(const RunResults& r, Perf::Run run = Perf::Run::ZeroTo100) {
    const auto best = r.Was(run);
    return best ? std::optional<double>(best->value) : std::nullopt;
}

TEST(RunResults, EachHandlingKeepsItsBestAndTheLastEarlierOneIsWhatItWas) {
    RunResults r;
    r.SetCurrent(kCorsair, 0xA);
    r.Add({Perf::Run::ZeroTo100, 5.61});
    r.Add({Perf::Run::ZeroTo100, 5.70});  // slower: not the best
    r.Add({Perf::Run::TopSpeed, 230.0});
    r.Add({Perf::Run::TopSpeed, 238.4});  // faster: the best
    EXPECT_EQ(Now(r), 5.61);
    EXPECT_EQ(Now(r, Perf::Run::TopSpeed), 238.4);
    EXPECT_FALSE(Was(r));

    r.SetCurrent(kCorsair, 0xB);
    EXPECT_FALSE(Now(r)) << "a new handling starts without results";
    EXPECT_EQ(Was(r), 5.61);
    r.Add({Perf::Run::ZeroTo100, 4.83});
    EXPECT_EQ(Now(r), 4.83);
    EXPECT_EQ(Was(r), 5.61);

    // Back to the first values: their results again, and "was" is the handling just left.
    r.SetCurrent(kCorsair, 0xA);
    EXPECT_EQ(Now(r), 5.61);
    EXPECT_EQ(Was(r), 4.83);
    // A run the handling left had no result for: "was" looks further back for it.
    r.SetCurrent(kCorsair, 0xC);
    r.Add({Perf::Run::TopSpeed, 250.0});
    r.SetCurrent(kCorsair, 0xD);
    EXPECT_EQ(Was(r, Perf::Run::TopSpeed), 250.0);
    EXPECT_EQ(Was(r), 5.61) << "0xC has no 0-100 km/h; 0xA was driven after 0xB";
}

TEST(RunResults, ModelsKeepTheirOwnSets) {
    RunResults r;
    r.SetCurrent(kCorsair, 0xA);
    r.Add({Perf::Run::ZeroTo100, 5.0});
    r.SetCurrent(kVandal, 0xA);
    EXPECT_FALSE(Now(r)) << "the same values on another model are another handling";
    EXPECT_FALSE(Was(r));
    r.ClearCurrent();
    EXPECT_FALSE(r.HasCurrent());
    EXPECT_FALSE(Now(r));
    r.SetCurrent(kCorsair, 0xA);
    EXPECT_EQ(Now(r), 5.0);
}

TEST(RunResults, ValuesLeftWithoutAResultTakeNoRoom) {
    RunResults r;
    r.SetCurrent(kCorsair, 1);
    r.Add({Perf::Run::ZeroTo100, 5.0});
    // A held arrow key: a hundred steps, none driven.
    for (std::uint64_t step = 2; step < 102; ++step) {
        r.SetCurrent(kCorsair, step);
    }
    r.Add({Perf::Run::ZeroTo100, 4.0});
    EXPECT_EQ(Was(r), 5.0);
    r.SetCurrent(kCorsair, 1);
    EXPECT_EQ(Now(r), 5.0) << "the first set outlived the steps";
    EXPECT_EQ(Was(r), 4.0);
}

TEST(RunResults, ASetForgottenLeavesNothingOfItBehind) {
    RunResults r;
    r.SetCurrent(kCorsair, 0xA);
    r.Add({Perf::Run::ZeroTo100, 5.0});
    r.SetCurrent(kCorsair, 0xB);
    r.Add({Perf::Run::ZeroTo100, 4.0});
    // Back to the first, its results cleared, and on to the second: the first is forgotten, and
    // nothing is left to stand for "was" but the second itself, which is current.
    r.SetCurrent(kCorsair, 0xA);
    r.ForgetCurrentResults();
    r.SetCurrent(kCorsair, 0xB);
    EXPECT_EQ(Now(r), 4.0);
    EXPECT_FALSE(Was(r));
}

TEST(RunResults, SixtyFourSetsPerModelTheLeastRecentlyDrivenMakesRoom) {
    RunResults r;
    for (std::uint64_t set = 1; set <= RunResults::kMostSetsPerModel; ++set) {
        r.SetCurrent(kCorsair, set);
        r.Add({Perf::Run::ZeroTo100, static_cast<double>(set)});
    }
    // Set 1 driven again, so set 2 is the least recent when the 65th comes.
    r.SetCurrent(kCorsair, 1);
    r.SetCurrent(kCorsair, 65);
    r.Add({Perf::Run::ZeroTo100, 65.0});
    r.SetCurrent(kCorsair, 1);
    EXPECT_EQ(Now(r), 1.0);
    r.SetCurrent(kCorsair, 3);
    EXPECT_EQ(Now(r), 3.0);
    r.SetCurrent(kCorsair, 2);
    EXPECT_FALSE(Now(r)) << "the 65th set took its place";
}

TEST(RunResults, ForgettingTheCurrentResultsLeavesTheOthers) {
    RunResults r;
    r.SetCurrent(kCorsair, 0xA);
    r.Add({Perf::Run::ZeroTo100, 5.0});
    r.SetCurrent(kCorsair, 0xB);
    r.Add({Perf::Run::ZeroTo100, 4.0});
    const std::uint64_t before = r.ForgottenCount();
    r.ForgetCurrentResults();
    EXPECT_NE(r.ForgottenCount(), before);
    EXPECT_FALSE(Now(r));
    EXPECT_EQ(Was(r), 5.0);
    EXPECT_TRUE(r.Add({Perf::Run::ZeroTo100, 6.0})) << "any result is the best of an empty set";
}

}  // namespace
