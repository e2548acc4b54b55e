#pragma once
// The best result of every run on each handling a player drove: kept by a fingerprint of the
// record's values, so that coming back to values driven before shows what they did, and the
// last earlier handling's best stands beside the current one's.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "perf/run_detector.h"

namespace Perf {

// A run's best on one handling.
struct Best {
    double value = 0.0;
    // For 402 m: the speed at the line of the best time.
    double speedKmh = 0.0;
};

class RunResults {
public:
    // Sets kept per model: the least recently driven one makes room for a new one.
    static constexpr std::size_t kMostSetsPerModel = 64;
    // Models kept: the least recently driven one makes room for a new one.
    static constexpr std::size_t kMostModels = 128;

    // The handling of `model` with these values is the one driven from now on. A set that got no
    // result before it was left is forgotten: the steps of a held arrow key are one change, and
    // only the values driven on have results to show again.
    void SetCurrent(std::uint32_t model, std::uint64_t fingerprint);
    // No vehicle: nothing is current.
    void ClearCurrent();
    // Whether a set is current, and its model and fingerprint.
    bool HasCurrent() const { return current_ != nullptr; }
    std::uint64_t CurrentFingerprint() const;
    // Adds a finished run to the current set; false when it is no better than its best.
    bool Add(const RunResult& result);
    // The current set's best of the run.
    std::optional<Best> Current(Run run) const;
    // The best of the run on the handling of this model driven last before the current one that
    // has a result for it.
    std::optional<Best> Was(Run run) const;
    // Forgets the current set's results; the set stays current. The run under way goes too: its
    // owner sees the count move.
    void ForgetCurrentResults();
    std::uint64_t ForgottenCount() const { return forgotten_; }
    // Forgets everything, as a fresh start of the game.
    void Clear();

private:
    struct Set {
        std::uint64_t fingerprint = 0;
        // When it was last left or made current: the higher, the more recent.
        std::uint64_t lastDriven = 0;
        std::array<std::optional<Best>, kRunCount> best{};
        bool HasResults() const;
    };
    struct Model {
        std::uint32_t model = 0;
        std::uint64_t lastDriven = 0;
        std::size_t setCount = 0;
        std::array<Set, kMostSetsPerModel> sets{};
    };

    Model* currentModel_ = nullptr;
    Set* current_ = nullptr;
    std::uint64_t clock_ = 0;
    std::uint64_t forgotten_ = 0;
    std::vector<Model> models_;
};

// The one store of the run, fed by the frame loop and shown by the Performance menu.
RunResults& Results();

}  // namespace Perf
