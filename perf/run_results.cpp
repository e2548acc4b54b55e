/*
 * Keeps the best result of each run per model and fingerprint, in tables of limited size where the
 * entry with the oldest stamp gives way when there is no room. SetCurrent picks the set that Add,
 * Current and Was work from; without one, Add returns false and the other two return nothing. The
 * two current pointers point into models_ and are set and cleared together. Stamps come from a
 * counter, so they give an order, not a time.
 */
#include "perf/run_results.h"

#include <algorithm>

namespace Perf {

bool RunResults::Set::HasResults() const {
    return std::any_of(best.begin(), best.end(), [](const std::optional<Best>& b) { return b.has_value(); });
}

void RunResults::SetCurrent(std::uint32_t model, std::uint64_t fingerprint) {
    if (current_ != nullptr && currentModel_->model == model && current_->fingerprint == fingerprint) {
        return;
    }
    const std::uint64_t now = ++clock_;
    if (current_ != nullptr) {
        current_->lastDriven = now;
        if (!current_->HasResults()) {
            // Swapped with the last set, so that the kept ones stay together.
            Model& owner = *currentModel_;
            *current_ = owner.sets[owner.setCount - 1];
            // The slot current_ points to may now hold another set or lie past the count, so it
            // must not be read again before it is reassigned below.
            --owner.setCount;
        }
    }
    auto modelAt = std::find_if(models_.begin(), models_.end(), [&](const Model& m) { return m.model == model; });
    if (modelAt == models_.end()) {
        // Growing the vector can move every model, which leaves both current pointers stale until
        // the end of this method sets them again.
        if (models_.size() < kMostModels) {
            models_.emplace_back();
            modelAt = models_.end() - 1;
        } else {
            modelAt = std::min_element(models_.begin(), models_.end(),
                                       [](const Model& a, const Model& b) { return a.lastDriven < b.lastDriven; });
        }
        *modelAt = Model();
        modelAt->model = model;
    }
    Model& owner = *modelAt;
    owner.lastDriven = now;
    Set* set = std::find_if(owner.sets.begin(), owner.sets.begin() + owner.setCount,
                            [&](const Set& s) { return s.fingerprint == fingerprint; });
    // Not found leaves set just past the sets in use, which is the free slot that the raised count
    // takes in. With all 64 in use there is none, and the set with the oldest stamp is
    // overwritten.
    if (set == owner.sets.begin() + owner.setCount) {
        if (owner.setCount < kMostSetsPerModel) {
            ++owner.setCount;
        } else {
            set = std::min_element(owner.sets.begin(), owner.sets.end(),
                                   [](const Set& a, const Set& b) { return a.lastDriven < b.lastDriven; });
        }
        *set = Set();
        set->fingerprint = fingerprint;
    }
    set->lastDriven = now;
    currentModel_ = &owner;
    current_ = set;
}

void RunResults::ClearCurrent() {
    if (current_ != nullptr) {
        // Left as for another handling: an empty set is forgotten.
        const std::uint64_t now = ++clock_;
        current_->lastDriven = now;
        if (!current_->HasResults()) {
            *current_ = currentModel_->sets[currentModel_->setCount - 1];
            --currentModel_->setCount;
        }
    }
    current_ = nullptr;
    currentModel_ = nullptr;
}

// 0 can also be the fingerprint a caller passed in, so only HasCurrent tells whether a set is
// current.
std::uint64_t RunResults::CurrentFingerprint() const { return current_ != nullptr ? current_->fingerprint : 0; }

bool RunResults::Add(const RunResult& result) {
    if (current_ == nullptr) {
        return false;
    }
    std::optional<Best>& best = current_->best[static_cast<std::size_t>(result.run)];
    // A tie is not better: with 12.5 stored, another 12.5 returns false and the stored speed
    // stays.
    const bool better = !best || (LowerIsBetter(result.run) ? result.value < best->value : result.value > best->value);
    if (better) {
        best = Best{result.value, result.speedKmh};
    }
    return better;
}

std::optional<Best> RunResults::Current(Run run) const {
    return current_ != nullptr ? current_->best[static_cast<std::size_t>(run)] : std::nullopt;
}

std::optional<Best> RunResults::Was(Run run) const {
    if (current_ == nullptr) {
        return std::nullopt;
    }
    const Set* last = nullptr;
    for (std::size_t i = 0; i < currentModel_->setCount; ++i) {
        const Set& set = currentModel_->sets[i];
        // Sets left at ticks 2 and 3 give the one left at 3, or the one left at 2 if the later has
        // no result for this run.
        if (&set != current_ && set.best[static_cast<std::size_t>(run)] &&
            (last == nullptr || set.lastDriven > last->lastDriven)) {
            last = &set;
        }
    }
    return last != nullptr ? last->best[static_cast<std::size_t>(run)] : std::nullopt;
}

void RunResults::ForgetCurrentResults() {
    if (current_ != nullptr) {
        current_->best = {};
    }
    ++forgotten_;
}

void RunResults::Clear() {
    // The pointers go before the models they point into. forgotten_ keeps its value, so the count
    // never runs backwards for a caller comparing it with an earlier one.
    current_ = nullptr;
    currentModel_ = nullptr;
    models_.clear();
    clock_ = 0;
}

RunResults& Results() {
    static RunResults results;
    return results;
}

}  // namespace Perf
