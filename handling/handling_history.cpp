#include "handling/handling_history.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "handling/original_handling.h"

using namespace VARN;

namespace HandlingHistory {
namespace {

// The bytes of a main record the plug-in writes (from the name hash up to the sub-handling
// array, which the game owns), a sub-handling record's after its table pointer, and each
// advanced-data entry's slot, index and value, as the kept originals have them.
constexpr std::size_t kMainFrom = 0x08;
constexpr std::size_t kMainTo = 0x158;
constexpr std::size_t kSubFrom = sizeof(CBaseSubHandlingData);
constexpr std::size_t kEntryFrom = 0x08;
constexpr std::size_t kEntryTo = 0x14;

std::uint8_t* BytesOf(void* object) { return static_cast<std::uint8_t*>(object); }

// `count` runs of `size` bytes, `stride` apart from `address` on (the entries of an array),
// held one after another from `at` of the snapshot's bytes.
struct Part {
    std::uint8_t* address = nullptr;
    std::uint32_t size = 0;
    std::uint32_t count = 1;
    std::uint32_t stride = 0;
    std::uint32_t at = 0;
    bool operator==(const Part& other) const {
        return address == other.address && size == other.size && count == other.count && stride == other.stride;
    }
};

// One main record and what hangs off it: parts [partsFrom, partsTo) of the snapshot.
struct Group {
    const CHandlingData* record = nullptr;
    std::uint32_t handlingName = 0;
    std::uint32_t partsFrom = 0;
    std::uint32_t partsTo = 0;
};

class Snapshot {
public:
    void Take(Records records) {
        groups_.clear();
        parts_.clear();
        bytes_.clear();
        Add(records.first);
        if (records.second != records.first) {
            Add(records.second);
        }
    }

    // Copies `other` into this snapshot's storage, which keeps its capacity.
    void CopyBytes(const Snapshot& other) {
        groups_.assign(other.groups_.begin(), other.groups_.end());
        parts_.assign(other.parts_.begin(), other.parts_.end());
        bytes_.assign(other.bytes_.begin(), other.bytes_.end());
    }

    bool SameBytes(const Snapshot& other) const { return SameLayout(other) && bytes_ == other.bytes_; }

    bool SameLayout(const Snapshot& other) const {
        if (groups_.size() != other.groups_.size() || parts_ != other.parts_) {
            return false;
        }
        for (std::size_t g = 0; g < groups_.size(); ++g) {
            if (!SameGroup(groups_[g], other.groups_[g])) {
                return false;
            }
        }
        return true;
    }

    // Writes back each group whose record `now` still has as it was laid out; true when one
    // was written.
    bool WriteInto(const Snapshot& now) const {
        bool wrote = false;
        for (const Group& group : groups_) {
            const Group* there = now.Find(group, *this);
            if (there == nullptr) {
                continue;
            }
            for (std::uint32_t p = group.partsFrom; p < group.partsTo; ++p) {
                const Part& part = parts_[p];
                for (std::uint32_t i = 0; i < part.count; ++i) {
                    std::memcpy(part.address + std::size_t{i} * part.stride, bytes_.data() + part.at + std::size_t{i} * part.size,
                                part.size);
                }
            }
            wrote = true;
        }
        return wrote;
    }

    std::size_t Bytes() const {
        return bytes_.capacity() + parts_.capacity() * sizeof(Part) + groups_.capacity() * sizeof(Group);
    }
    bool Empty() const { return groups_.empty(); }

private:
    void Add(CHandlingData* record) {
        if (record == nullptr) {
            return;
        }
        Group group;
        group.record = record;
        group.handlingName = record->handlingName;
        group.partsFrom = static_cast<std::uint32_t>(parts_.size());
        AddPart(BytesOf(record) + kMainFrom, kMainTo - kMainFrom);
        for (std::size_t i = 0; i < record->SubHandlingEntries(); ++i) {
            CBaseSubHandlingData* sub = record->GetSubHandling(i);
            const std::int32_t type = sub != nullptr ? GetHandlingType(sub) : kNoHandlingType;
            const std::size_t end = SubHandlingValuesEnd(type);
            if (end == 0) {
                continue;
            }
            AddPart(BytesOf(sub) + kSubFrom, end - kSubFrom);
            if (type != HANDLING_TYPE_CAR) {
                continue;
            }
            auto& car = static_cast<CCarHandlingData&>(*sub);
            if (car.AdvancedData != nullptr && car.AdvancedDataEntries() != 0) {
                AddPart(BytesOf(car.AdvancedData) + kEntryFrom, kEntryTo - kEntryFrom, car.AdvancedDataEntries(),
                        sizeof(CAdvancedData));
            }
        }
        group.partsTo = static_cast<std::uint32_t>(parts_.size());
        groups_.push_back(group);
    }

    void AddPart(std::uint8_t* address, std::size_t size, std::size_t count = 1, std::size_t stride = 0) {
        const auto at = static_cast<std::uint32_t>(bytes_.size());
        parts_.push_back({address, static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(count),
                          static_cast<std::uint32_t>(stride), at});
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* from = address + i * stride;
            bytes_.insert(bytes_.end(), from, from + size);
        }
    }

    // Whether group `a` of this snapshot and group `b` of `other` are one record laid out alike.
    bool SameGroup(const Group& a, const Group& b, const Snapshot* other = nullptr) const {
        const Snapshot& them = other != nullptr ? *other : *this;
        if (a.record != b.record || a.handlingName != b.handlingName ||
            a.partsTo - a.partsFrom != b.partsTo - b.partsFrom) {
            return false;
        }
        return std::equal(parts_.begin() + a.partsFrom, parts_.begin() + a.partsTo, them.parts_.begin() + b.partsFrom);
    }

    // This snapshot's group of the record `group` of `of` names, laid out as it was there.
    const Group* Find(const Group& group, const Snapshot& of) const {
        for (const Group& mine : groups_) {
            if (of.SameGroup(group, mine, this)) {
                return &mine;
            }
        }
        return nullptr;
    }

    std::vector<Group> groups_;
    std::vector<Part> parts_;
    std::vector<std::uint8_t> bytes_;
};

struct Step {
    std::string label;
    std::size_t keptLength = 0;  // the part of the label a merge keeps
    std::uint64_t mergeKey = 0;
    Snapshot before;
    Snapshot after;

    std::size_t Bytes() const { return before.Bytes() + after.Bytes(); }
};

struct History {
    std::uint32_t model = 0;
    std::vector<Step> steps;
    std::size_t done = 0;  // steps [0, done) are taken; [done, size) could be redone
    std::size_t bytes = 0;
};

struct State {
    std::vector<History> histories;
    std::vector<Step> spare;  // dropped steps, their storage kept for the next
    // The write Begin opened.
    std::uint32_t pendingModel = 0;
    Records pendingRecords;
    bool pending = false;
    Snapshot pendingBefore;
    Snapshot pendingAfter;
    // The step a write of the same field may merge into: the last of this model's history.
    bool open = false;
    std::uint32_t openModel = 0;
    Snapshot scratch;  // the records as they stand, for Undo and Redo
};

State& Current() {
    static State state;
    return state;
}

History* Find(std::uint32_t model) {
    for (History& history : Current().histories) {
        if (history.model == model) {
            return &history;
        }
    }
    return nullptr;
}

History& Of(std::uint32_t model) {
    if (History* history = Find(model)) {
        return *history;
    }
    Current().histories.push_back({model, {}, 0, 0});
    History& history = Current().histories.back();
    history.steps.reserve(kMostSteps);
    return history;
}

void Drop(History& history, std::size_t from, std::size_t to) {
    State& state = Current();
    for (std::size_t i = from; i < to; ++i) {
        history.bytes -= history.steps[i].Bytes();
        state.spare.push_back(std::move(history.steps[i]));
    }
    history.steps.erase(history.steps.begin() + static_cast<std::ptrdiff_t>(from),
                        history.steps.begin() + static_cast<std::ptrdiff_t>(to));
    // The spare list never holds more than the caps let a history hold.
    if (state.spare.size() > kMostSteps) {
        state.spare.erase(state.spare.begin(), state.spare.begin() + static_cast<std::ptrdiff_t>(state.spare.size() - kMostSteps));
    }
}

Step NewStep() {
    State& state = Current();
    if (state.spare.empty()) {
        return {};
    }
    Step step = std::move(state.spare.back());
    state.spare.pop_back();
    return step;
}

}  // namespace

void Begin(std::uint32_t model, Records records) {
    State& state = Current();
    state.pendingModel = model;
    state.pendingRecords = records;
    state.pending = true;
    state.pendingBefore.Take(records);
}

bool Commit(std::string_view kept, std::string_view rest, std::uint64_t mergeKey) {
    State& state = Current();
    if (!state.pending) {
        return false;
    }
    state.pending = false;
    state.pendingAfter.Take(state.pendingRecords);
    if (state.pendingAfter.SameBytes(state.pendingBefore)) {
        return false;
    }
    History& history = Of(state.pendingModel);
    // A write of the same field right after the last step, which nothing has touched since.
    if (mergeKey != 0 && state.open && state.openModel == state.pendingModel && history.done == history.steps.size() &&
        !history.steps.empty()) {
        Step& last = history.steps.back();
        if (last.mergeKey == mergeKey && last.after.SameBytes(state.pendingBefore) &&
            last.after.SameLayout(state.pendingAfter)) {
            history.bytes -= last.Bytes();
            last.after.CopyBytes(state.pendingAfter);
            last.label.resize(last.keptLength);
            last.label.append(rest);
            history.bytes += last.Bytes();
            return true;
        }
    }
    Drop(history, history.done, history.steps.size());
    // The oldest makes room first: the steps never outgrow the storage reserved for them.
    if (history.steps.size() >= kMostSteps) {
        Drop(history, 0, history.steps.size() - kMostSteps + 1);
    }
    Step step = NewStep();
    // Room for the values a held key's merges write after the kept part.
    step.label.reserve(kept.size() + rest.size() + 32);
    step.label.assign(kept);
    step.label.append(rest);
    step.keptLength = kept.size();
    step.mergeKey = mergeKey;
    step.before.CopyBytes(state.pendingBefore);
    step.after.CopyBytes(state.pendingAfter);
    history.bytes += step.Bytes();
    history.steps.push_back(std::move(step));
    while (history.bytes > kMostBytes && history.steps.size() > 1) {
        Drop(history, 0, 1);
    }
    history.done = history.steps.size();
    state.open = true;
    state.openModel = state.pendingModel;
    return true;
}

void CloseStep() { Current().open = false; }

namespace {

Outcome Take(std::uint32_t model, Records current, std::string& label, bool undo) {
    State& state = Current();
    state.open = false;
    History* history = Find(model);
    if (history == nullptr || (undo ? history->done == 0 : history->done == history->steps.size())) {
        return Outcome::Nothing;
    }
    const Step& step = history->steps[undo ? history->done - 1 : history->done];
    state.scratch.Take(current);
    if (!(undo ? step.before : step.after).WriteInto(state.scratch)) {
        return Outcome::Gone;
    }
    label.assign(step.label);
    if (undo) {
        --history->done;
    } else {
        ++history->done;
    }
    return Outcome::Done;
}

const std::string* Next(std::uint32_t model, bool undo) {
    const History* history = Find(model);
    if (history == nullptr || (undo ? history->done == 0 : history->done == history->steps.size())) {
        return nullptr;
    }
    return &history->steps[undo ? history->done - 1 : history->done].label;
}

}  // namespace

Outcome Undo(std::uint32_t model, Records current, std::string& label) { return Take(model, current, label, true); }
Outcome Redo(std::uint32_t model, Records current, std::string& label) { return Take(model, current, label, false); }
const std::string* NextUndo(std::uint32_t model) { return Next(model, true); }
const std::string* NextRedo(std::uint32_t model) { return Next(model, false); }

std::size_t StepCount(std::uint32_t model) {
    const History* history = Find(model);
    return history != nullptr ? history->steps.size() : 0;
}

std::size_t ByteCount(std::uint32_t model) {
    const History* history = Find(model);
    return history != nullptr ? history->bytes : 0;
}

void Forget() {
    State& state = Current();
    state.histories.clear();
    state.spare.clear();
    state.pending = false;
    state.open = false;
}

}  // namespace HandlingHistory
