#include "handling/original_handling.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace VARN;

namespace {

// Offsets as the mirrors pin them (handling_data.h).
// The bytes of a main record the plug-in may write: everything between the name hash and the
// sub-handling array, which the game owns.
constexpr std::size_t kMainFrom = 0x08;  // handlingName
constexpr std::size_t kMainTo = 0x158;   // SubHandlingData

// A car record's values end where its advanced-data array begins; each entry's values are its
// slot, index and value.
constexpr std::size_t kCarTo = 0x40;     // AdvancedData
constexpr std::size_t kEntryFrom = 0x08;  // Slot
constexpr std::size_t kEntryTo = 0x14;    // padding14

// The end of the values of a sub-handling record of `type`, after its table pointer; 0 for the
// types the plug-in never writes.
std::size_t SubValuesEnd(std::int32_t type) {
    switch (type) {
    case HANDLING_TYPE_BIKE: return sizeof(CBikeHandlingData);
    case HANDLING_TYPE_FLYING:
    case HANDLING_TYPE_VERTICAL_FLYING: return sizeof(CFlyingHandlingData);
    case HANDLING_TYPE_BOAT: return sizeof(CBoatHandlingData);
    case HANDLING_TYPE_SEAPLANE: return sizeof(CSeaPlaneHandlingData);
    case HANDLING_TYPE_SUBMARINE: return sizeof(CSubmarineHandlingData);
    case HANDLING_TYPE_TRAILER: return sizeof(CTrailerHandlingData);
    case HANDLING_TYPE_CAR: return kCarTo;
    case HANDLING_TYPE_SPECIALFLIGHT: return sizeof(CSpecialFlightHandlingData);
    default: return 0;
    }
}
constexpr std::size_t kSubFrom = sizeof(CBaseSubHandlingData);

// The whole size of a sub-handling record of `type`; 0 for the types the plug-in never writes.
std::size_t SubRecordSize(std::int32_t type) {
    switch (type) {
    case HANDLING_TYPE_CAR: return sizeof(CCarHandlingData);
    case HANDLING_TYPE_SPECIALFLIGHT: return sizeof(CSpecialFlightHandlingData);
    default: return SubValuesEnd(type);
    }
}

const std::uint8_t* BytesOf(const void* object) { return static_cast<const std::uint8_t*>(object); }
std::uint8_t* BytesOf(void* object) { return static_cast<std::uint8_t*>(object); }

struct KeptSub {
    const CBaseSubHandlingData* address = nullptr;
    std::int32_t type = kNoHandlingType;
    std::vector<std::uint8_t> values;  // bytes kSubFrom up to SubValuesEnd(type)
    // Car records: where the entries were and their values, kEntryTo - kEntryFrom bytes each.
    const CAdvancedData* entries = nullptr;
    std::vector<std::uint8_t> entryValues;
};

struct KeptRecord {
    const CHandlingData* address = nullptr;
    // The name hash tells a record apart from a later one at the same address.
    std::uint32_t handlingName = 0;
    std::vector<std::uint8_t> values;  // bytes kMainFrom up to kMainTo
};

// Few records are ever written in one run; lists cost nothing to search. Sub-handling records
// are kept on their own: two main records may share one (Rebinder's replacement shares its
// original's), and what the game had there is what came first, whichever record led to it.
struct Store {
    std::vector<KeptRecord> records;
    std::vector<KeptSub> subs;
};
Store& Kept() {
    static Store kept;
    return kept;
}

KeptRecord* Find(const CHandlingData& record) {
    for (KeptRecord& kept : Kept().records) {
        if (kept.address == &record) {
            return kept.handlingName == record.handlingName ? &kept : nullptr;
        }
    }
    return nullptr;
}

KeptSub Copy(const CBaseSubHandlingData& sub, std::int32_t type) {
    KeptSub kept;
    kept.address = &sub;
    kept.type = type;
    kept.values.assign(BytesOf(&sub) + kSubFrom, BytesOf(&sub) + SubValuesEnd(type));
    if (type == HANDLING_TYPE_CAR) {
        const auto& car = static_cast<const CCarHandlingData&>(sub);
        kept.entries = car.AdvancedData;
        for (std::size_t i = 0; i < car.AdvancedDataEntries(); ++i) {
            const std::uint8_t* entry = BytesOf(car.GetAdvancedData(i));
            kept.entryValues.insert(kept.entryValues.end(), entry + kEntryFrom, entry + kEntryTo);
        }
    }
    return kept;
}

// The kept copy of the sub-handling record at `sub`, if it is still the same kind of record.
const KeptSub* FindSub(const CBaseSubHandlingData* sub, std::int32_t type) {
    for (const KeptSub& s : Kept().subs) {
        if (s.address == sub && s.type == type) {
            return &s;
        }
    }
    return nullptr;
}

// How many advanced-data entries both the copy and the record have, while the record still
// has the array the copy was taken from.
std::size_t SharedEntries(const KeptSub& kept, const CCarHandlingData& car) {
    if (car.AdvancedData != kept.entries) {
        return 0;
    }
    const std::size_t keptCount = kept.entryValues.size() / (kEntryTo - kEntryFrom);
    return std::min(keptCount, car.AdvancedDataEntries());
}

// Writes back every kept value that differs, the main record's when `kept` is given; true when
// one did. A sub-handling record is kept by its own address, so a record never written itself
// (a respawned vehicle's, behind Rebinder) still gets back what another record's writes changed
// in the sub-handling records it shares.
bool WriteBack(const KeptRecord* kept, CHandlingData& record) {
    bool differs = false;
    if (kept != nullptr && std::memcmp(BytesOf(&record) + kMainFrom, kept->values.data(), kept->values.size()) != 0) {
        differs = true;
        std::memcpy(BytesOf(&record) + kMainFrom, kept->values.data(), kept->values.size());
    }
    for (std::size_t i = 0; i < record.SubHandlingEntries(); ++i) {
        CBaseSubHandlingData* sub = record.GetSubHandling(i);
        if (sub == nullptr) {
            continue;
        }
        const KeptSub* copy = FindSub(sub, GetHandlingType(sub));
        if (copy == nullptr) {
            continue;
        }
        std::uint8_t* values = BytesOf(sub) + kSubFrom;
        if (std::memcmp(values, copy->values.data(), copy->values.size()) != 0) {
            differs = true;
            std::memcpy(values, copy->values.data(), copy->values.size());
        }
        if (copy->type != HANDLING_TYPE_CAR) {
            continue;
        }
        auto& car = static_cast<CCarHandlingData&>(*sub);
        constexpr std::size_t kEntryBytes = kEntryTo - kEntryFrom;
        for (std::size_t e = 0; e < SharedEntries(*copy, car); ++e) {
            std::uint8_t* entry = BytesOf(car.GetAdvancedData(e)) + kEntryFrom;
            const std::uint8_t* was = copy->entryValues.data() + e * kEntryBytes;
            if (std::memcmp(entry, was, kEntryBytes) != 0) {
                differs = true;
                std::memcpy(entry, was, kEntryBytes);
            }
        }
    }
    return differs;
}

}  // namespace

void KeepOriginalHandling(const CHandlingData& record) {
    if (Find(record) != nullptr) {
        return;
    }
    Store& store = Kept();
    // A record at an address seen before, under another name, is a new record there.
    std::erase_if(store.records, [&](const KeptRecord& kept) { return kept.address == &record; });
    KeptRecord kept;
    kept.address = &record;
    kept.handlingName = record.handlingName;
    kept.values.assign(BytesOf(&record) + kMainFrom, BytesOf(&record) + kMainTo);
    store.records.push_back(std::move(kept));
    for (std::size_t i = 0; i < record.SubHandlingEntries(); ++i) {
        const CBaseSubHandlingData* sub = record.GetSubHandling(i);
        const std::int32_t type = sub != nullptr ? GetHandlingType(sub) : kNoHandlingType;
        if (SubValuesEnd(type) != 0 && FindSub(sub, type) == nullptr) {
            store.subs.push_back(Copy(*sub, type));
        }
    }
}

bool RestoreOriginalHandling(CHandlingData& record) { return WriteBack(Find(record), record); }

void ForgetOriginalHandling() {
    Kept().records.clear();
    Kept().subs.clear();
}

bool OriginalHandlingCopy::Take(const CHandlingData& record) {
    const KeptRecord* kept = Find(record);
    if (kept == nullptr) {
        return false;
    }
    std::memcpy(static_cast<void*>(&main_), &record, sizeof(CHandlingData));
    std::memcpy(BytesOf(&main_) + kMainFrom, kept->values.data(), kept->values.size());
    const std::size_t count = record.SubHandlingEntries();
    subPointers_.assign(count, nullptr);
    liveSubs_.assign(count, nullptr);
    if (subBytes_.size() < count) {
        subBytes_.resize(count);
        entryBytes_.resize(count);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const CBaseSubHandlingData* sub = record.GetSubHandling(i);
        const std::int32_t type = sub != nullptr ? GetHandlingType(sub) : kNoHandlingType;
        const std::size_t size = SubRecordSize(type);
        liveSubs_[i] = sub;
        if (size == 0) {
            // Never written: the record itself is what it was.
            subPointers_[i] = const_cast<CBaseSubHandlingData*>(sub);
            continue;
        }
        std::vector<std::uint64_t>& bytes = subBytes_[i];
        bytes.assign((size + 7) / 8, 0);
        std::memcpy(bytes.data(), sub, size);
        auto* copy = reinterpret_cast<CBaseSubHandlingData*>(bytes.data());
        subPointers_[i] = copy;
        const KeptSub* keptSub = FindSub(sub, type);
        if (keptSub == nullptr) {
            continue;
        }
        std::memcpy(BytesOf(copy) + kSubFrom, keptSub->values.data(), keptSub->values.size());
        if (type != HANDLING_TYPE_CAR) {
            continue;
        }
        const auto& car = static_cast<const CCarHandlingData&>(*sub);
        auto& carCopy = static_cast<CCarHandlingData&>(*copy);
        const std::size_t entries = car.AdvancedData != nullptr ? car.AdvancedDataEntries() : 0;
        std::vector<std::uint64_t>& entryBytes = entryBytes_[i];
        entryBytes.assign((entries * sizeof(CAdvancedData) + 7) / 8, 0);
        if (entries != 0) {
            std::memcpy(entryBytes.data(), car.AdvancedData, entries * sizeof(CAdvancedData));
        }
        carCopy.AdvancedData = entries != 0 ? reinterpret_cast<CAdvancedData*>(entryBytes.data()) : car.AdvancedData;
        constexpr std::size_t kEntryBytes = kEntryTo - kEntryFrom;
        for (std::size_t e = 0; e < SharedEntries(*keptSub, car); ++e) {
            std::memcpy(BytesOf(carCopy.AdvancedData + e) + kEntryFrom, keptSub->entryValues.data() + e * kEntryBytes,
                        kEntryBytes);
        }
    }
    main_.SubHandlingData = subPointers_.data();
    return true;
}

const CBaseSubHandlingData* OriginalHandlingCopy::SubOf(const CBaseSubHandlingData* live) const {
    for (std::size_t i = 0; i < liveSubs_.size(); ++i) {
        if (liveSubs_[i] == live && live != nullptr) {
            return subPointers_[i];
        }
    }
    return nullptr;
}
