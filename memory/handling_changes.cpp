#include "memory/handling_changes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <utility>
#include <string_view>
#include <type_traits>
#include <vector>

#include "files/handling_fields.h"
#include "handling/handling_schema.h"
#include "handling/original_handling.h"
#include "memory/handling_access.h"

using namespace VARN;

namespace {

// Marks in `now` every field whose bytes are those of `was` (or of `alsoWas`, when given); true
// when one differs. All are items of one type, so a field lies at the same place in each.
template <class Item, class Walk>
bool MarkUnchanged(Item& now, const Item& was, std::uint64_t& absent, Walk&& walk, const Item* alsoWas = nullptr) {
    bool changed = false;
    const auto* nowBase = reinterpret_cast<const std::uint8_t*>(&now);
    const auto* wasBase = reinterpret_cast<const std::uint8_t*>(&was);
    const auto* alsoBase = reinterpret_cast<const std::uint8_t*>(alsoWas);
    walk(std::as_const(now), [&](std::size_t index, const char* name, const auto* address, std::size_t size) {
        const auto offset = static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(address) - nowBase);
        // The type names the record; it is no tuning of it.
        if (name == std::string_view(HandlingSchema::kFlyingType.name)) {
            return;
        }
        if (std::memcmp(nowBase + offset, wasBase + offset, size) == 0 ||
            (alsoBase != nullptr && std::memcmp(nowBase + offset, alsoBase + offset, size) == 0)) {
            absent |= std::uint64_t{1} << index;
        } else {
            changed = true;
        }
    });
    return changed;
}

bool SameEntry(const CAdvancedData& a, const CAdvancedData& b) {
    return a.Slot == b.Slot && a.Index == b.Index && std::memcmp(&a.Value, &b.Value, sizeof a.Value) == 0;
}

// Keeps of the car's entries those that changed; true when one did.
bool KeepChangedEntries(CCarHandlingDataItem& now, const CCarHandlingDataItem& was) {
    if (now.AdvancedDataItems.size() != was.AdvancedDataItems.size()) {
        return !now.AdvancedDataItems.empty();  // not the array the copy was taken from: all of it
    }
    std::vector<CAdvancedData> changed;
    bool renamed = false;
    for (std::size_t i = 0; i < now.AdvancedDataItems.size(); ++i) {
        const CAdvancedData& n = now.AdvancedDataItems[i];
        const CAdvancedData& w = was.AdvancedDataItems[i];
        if (!SameEntry(n, w)) {
            changed.push_back(n);
            renamed = renamed || n.Slot != w.Slot || n.Index != w.Index;
        }
    }
    if (changed.empty()) {
        now.AdvancedDataItems.clear();
        return false;
    }
    if (!renamed) {
        now.AdvancedDataItems = std::move(changed);
    }
    return true;
}

template <class SubItem>
bool KeepChangedSubs(std::vector<SubItem>& now, const std::vector<SubItem>& was) {
    bool any = false;
    std::vector<SubItem> kept;
    for (std::size_t i = 0; i < now.size(); ++i) {
        SubItem& item = now[i];
        if (i >= was.size()) {
            kept.push_back(std::move(item));
            any = true;
            continue;
        }
        bool changed = MarkUnchanged(item, was[i], item.Absent, [](const auto& record, auto&& f) {
            HandlingFields::ForEachSubField(record, f);
        });
        if constexpr (std::is_same_v<SubItem, CCarHandlingDataItem>) {
            const bool entries = KeepChangedEntries(item, was[i]);
            changed = changed || entries;
        }
        if (changed) {
            kept.push_back(std::move(item));
            any = true;
        }
    }
    now = std::move(kept);
    return any;
}

// Eight bytes at a time, since the fingerprint is taken every frame; each word's high bits are
// folded down, so that they reach every bit of the fingerprint.
std::uint64_t Mix(std::uint64_t hash, const void* bytes, std::size_t size) {
    const auto* at = static_cast<const std::uint8_t*>(bytes);
    std::size_t i = 0;
    for (; i + sizeof(std::uint64_t) <= size; i += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, at + i, sizeof word);
        hash = (hash ^ word) * 1099511628211ull;
        hash ^= hash >> 29;
    }
    for (; i < size; ++i) {
        hash = (hash ^ at[i]) * 1099511628211ull;
    }
    return hash;
}

// The words a table's fields decide in a record, their own and the ones derived from them, as
// runs of adjacent bytes: the fingerprint is taken every frame, and a run mixes eight bytes at
// a time.
struct ByteRun {
    std::size_t offset;
    std::size_t size;
};

std::vector<ByteRun> RunsOf(std::span<const HandlingSchema::Field> table, std::vector<ByteRun> words = {}) {
    for (const HandlingSchema::Field& field : table) {
        HandlingSchema::ForEachWord(field, [&](std::size_t offset, std::size_t size) { words.push_back({offset, size}); });
    }
    std::sort(words.begin(), words.end(), [](const ByteRun& a, const ByteRun& b) { return a.offset < b.offset; });
    std::vector<ByteRun> runs;
    for (const ByteRun& word : words) {
        if (!runs.empty() && runs.back().offset + runs.back().size == word.offset) {
            runs.back().size += word.size;
        } else {
            runs.push_back(word);
        }
    }
    return runs;
}

std::uint64_t MixRuns(std::uint64_t hash, const std::vector<ByteRun>& runs, const void* record) {
    for (const ByteRun& run : runs) {
        hash = Mix(hash, static_cast<const std::uint8_t*>(record) + run.offset, run.size);
    }
    return hash;
}

}  // namespace

std::optional<CHandlingDataItem> ChangedHandling(const CHandlingData& record) {
    static OriginalHandlingCopy copy;
    if (!copy.Take(record)) {
        return std::nullopt;
    }
    const std::string tag = HandlingLogTag(record.handlingName);
    CHandlingDataItem now = ReadHandlingRecord(record, tag);
    const CHandlingDataItem was = ReadHandlingRecord(copy.Record(), tag);
    // The original's values applied again, as a saved file of them is: a converted word may come
    // back a last bit away from the game's own (180 km/h is not 50 m/s), and that is no change
    // the player made. Only the main record is written: the copy leads to no sub-handling record.
    CHandlingData rewritten = copy.Record();
    rewritten.SubHandlingData = nullptr;
    rewritten.SubHandlingCount = 0;
    WriteHandlingRecord(rewritten, was);
    const CHandlingDataItem again = ReadHandlingRecord(rewritten, tag);
    bool changed = MarkUnchanged(
        now, was, now.Absent,
        [](const auto& r, auto&& f) { HandlingFields::ForEachMainField(static_cast<const CHandlingData&>(r), f); },
        &again);
    HandlingFields::ForEachSubKind(now, [&](std::string_view className, auto& items) {
        HandlingFields::ForEachSubKind(was, [&](std::string_view other, const auto& wasItems) {
            if constexpr (std::is_same_v<std::decay_t<decltype(items)>, std::decay_t<decltype(wasItems)>>) {
                if (other == className) {
                    changed = KeepChangedSubs(items, wasItems) || changed;
                }
            }
        });
    });
    if (!changed) {
        return std::nullopt;
    }
    return now;
}

std::uint64_t HandlingValuesFingerprint(const CHandlingData& record) {
    // Values alone, the fields' words as the schema has them, and the name: the game's tables and
    // the records' addresses differ from one run of the game to the next, a replacement record of
    // the same values is the same handling, and the game's own working bytes are no handling.
    static const std::vector<ByteRun> mainRuns =
        RunsOf(HandlingSchema::kMain, {{HandlingSchema::kSpanOffset, sizeof(float)}});
    static const std::vector<ByteRun> entryRuns = RunsOf(HandlingSchema::kAdvanced);
    static const std::array<std::vector<ByteRun>, HANDLING_TYPE_MAX> subRuns = [] {
        std::array<std::vector<ByteRun>, HANDLING_TYPE_MAX> all;
        for (std::int32_t type = 0; type < HANDLING_TYPE_MAX; ++type) {
            all[static_cast<std::size_t>(type)] = RunsOf(HandlingSchema::TableOfType(type));
        }
        return all;
    }();
    std::uint64_t hash = Mix(14695981039346656037ull, &record.handlingName, sizeof record.handlingName);
    hash = MixRuns(hash, mainRuns, &record);
    for (std::size_t i = 0; i < record.SubHandlingEntries(); ++i) {
        const CBaseSubHandlingData* sub = record.GetSubHandling(i);
        const std::int32_t type = GetHandlingType(sub);
        hash = Mix(hash, &type, sizeof type);
        if (type < 0 || type >= HANDLING_TYPE_MAX) {
            continue;
        }
        hash = MixRuns(hash, subRuns[static_cast<std::size_t>(type)], sub);
        if (type == HANDLING_TYPE_CAR) {
            const auto& car = static_cast<const CCarHandlingData&>(*sub);
            for (std::size_t e = 0; e < car.AdvancedDataEntries(); ++e) {
                hash = MixRuns(hash, entryRuns, car.GetAdvancedData(e));
            }
        }
    }
    return hash;
}
