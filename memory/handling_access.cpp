/*
 * Converts between the game's handling records and CHandlingDataItem in both directions, with the
 * field tables of HandlingSchema deciding which words are converted. Reading fills the main
 * fields, then appends one sub-item for each sub-record of a supported type. Writing walks the
 * vehicle's own sub-records and looks in the item for an entry that fits each, so it never adds a
 * record. An item that sets every field is written straight over; otherwise the missing main
 * fields are borrowed from the vehicle first and their exact bytes put back last. SetHandling
 * wraps the write in a fixed order: keep the original, open a history step, write, settle, commit,
 * then update the live vehicle.
 */
#include "memory/handling_access.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>
#include <string_view>

#include <fmt/format.h>

#include "files/handling_fields.h"
#include "handling/handling_schema.h"
#include "handling/handling_names.h"
#include "handling/handling_history.h"
#include "handling/original_handling.h"
#include "memory/vehicle_natives.h"
#include "memory/vehicle_offsets.h"
#include "script/log.h"

using namespace VARN;

namespace {

// ---- Reading ------------------------------------------------------------------------------

void ReadMainRecord(CHandlingDataItem& item, const CHandlingData& record, const std::string& tag) {
    HandlingSchema::ReadFields(HandlingSchema::kMain, &item, &record, tag);
}

// SubItem derives from Record, so one field table serves both sides of the copy. The cast of the
// sub-record is unchecked: the caller must already have matched its type number to Record, as the
// switch in ReadSubRecord does.
template <class Record, class SubItem>
void ReadSub(std::vector<SubItem>& items, const CBaseSubHandlingData& sub, const std::string& tag) {
    const auto& record = static_cast<const Record&>(sub);
    SubItem read;
    HandlingSchema::ReadFields(HandlingSchema::TableOf<Record>::fields, static_cast<Record*>(&read), &record, tag);
    // A car's advanced entries lie in an array of their own outside the record, which the field
    // table does not reach, so they are read one by one into the sub-item.
    if constexpr (std::is_same_v<Record, CCarHandlingData>) {
        for (std::size_t i = 0; i < record.AdvancedDataEntries(); ++i) {
            CAdvancedData data;
            HandlingSchema::ReadFields(HandlingSchema::kAdvanced, &data, record.GetAdvancedData(i), tag);
            read.AdvancedDataItems.push_back(data);
        }
    }
    items.push_back(std::move(read));
}

// Appends to the list that belongs to the record's type. A type without a list is logged and
// leaves nothing in the item, and the caller goes on with the next record.
void ReadSubRecord(CHandlingDataItem& item, const CBaseSubHandlingData& sub, const std::string& tag) {
    const std::int32_t type = GetHandlingType(&sub);
    switch (type) {
    case HANDLING_TYPE_BIKE: ReadSub<CBikeHandlingData>(item.BikeItems, sub, tag); break;
    // Both flying types land in the same list. WriteSubRecord later tells them apart by
    // handlingType alone, not by their place in the list.
    case HANDLING_TYPE_FLYING:
    case HANDLING_TYPE_VERTICAL_FLYING: ReadSub<CFlyingHandlingData>(item.FlyingItems, sub, tag); break;
    case HANDLING_TYPE_BOAT: ReadSub<CBoatHandlingData>(item.BoatItems, sub, tag); break;
    case HANDLING_TYPE_SEAPLANE: ReadSub<CSeaPlaneHandlingData>(item.SeaPlaneItems, sub, tag); break;
    case HANDLING_TYPE_SUBMARINE: ReadSub<CSubmarineHandlingData>(item.SubmarineItems, sub, tag); break;
    case HANDLING_TYPE_TRAILER: ReadSub<CTrailerHandlingData>(item.TrailerItems, sub, tag); break;
    case HANDLING_TYPE_CAR: ReadSub<CCarHandlingData>(item.CarItems, sub, tag); break;
    case HANDLING_TYPE_SPECIALFLIGHT: ReadSub<CSpecialFlightHandlingData>(item.SpecialFlightItems, sub, tag); break;
    case HANDLING_TYPE_TRAIN:
    case HANDLING_TYPE_WEAPON:
        Logger::Write(LogLevel::Warning, fmt::format("[Get handling] [{}] Unsupported subhandling type: {}", tag,
                                                     HandlingTypeName(type)));
        break;
    default:
        Logger::Write(LogLevel::Warning,
                      fmt::format("[Get handling] [{}] Unknown subhandling type: {}", tag, type));
        break;
    }
}

// ---- Writing ------------------------------------------------------------------------------

// Where a word derived from a file's value that gives no finite number is named: a zero divisor
// (a file that leaves the field out, say) writes 0 instead, and says so.
std::string SetContext(std::uint32_t tag) { return fmt::format("[Set handling] [{}]", tag); }

// The context carries the item's name hash as a plain decimal number, while the read side's lines
// use the name or hexadecimal form from HandlingLogTag.
void WriteMainRecord(CHandlingData& record, const CHandlingDataItem& item) {
    const std::string context = SetContext(item.handlingName);
    HandlingSchema::WriteFields(HandlingSchema::kMain, &record, &item, {context});
}

// With as many entries as the vehicle, the file's entries are the vehicle's by position: they
// replace them, slot and index too. With another count they cannot be: the game's array cannot
// grow from here, and a position would pair entries that tune different modifications. Each entry
// is then matched by slot and index, the two numbers that say which modification it tunes, and
// sets that entry's value; every entry that matches none is named.
void WriteAdvancedData(CCarHandlingData& record, const CCarHandlingDataItem& car, std::uint32_t tag,
                       std::vector<std::string>* skipped) {
    // Without an array the count means nothing: a count of 3 with a null pointer gives n = 0, and
    // every entry of the file is then reported as unmatched.
    const std::size_t n = record.AdvancedData != nullptr ? record.AdvancedDataCount : 0;
    const std::size_t m = car.AdvancedDataItems.size();
    if (n == m) {
        for (std::size_t i = 0; i < n; ++i) {
            CAdvancedData* entry = record.GetAdvancedData(i);
            if (entry == nullptr) {
                break;  // a count without an array: nothing to write into
            }
            entry->Index = car.AdvancedDataItems[i].Index;
            entry->Slot = car.AdvancedDataItems[i].Slot;
            entry->Value = car.AdvancedDataItems[i].Value;
        }
        return;
    }
    // Only the first four unmatched entries are spelled out. With six of them, the text lists four
    // and ends in " and 2 more".
    constexpr std::size_t kMostNamed = 4;
    std::size_t unmatched = 0;
    std::string named;
    // Each vehicle entry can be claimed once. If the vehicle holds slot 1, index 5 twice and the
    // file does too, the file's first sets the vehicle's first and its second the other; were the
    // vehicle to hold it once, the file's second would count as unmatched.
    std::vector<bool> taken(n, false);
    for (const CAdvancedData& wanted : car.AdvancedDataItems) {
        bool matched = false;
        for (std::size_t i = 0; i < n && !matched; ++i) {
            CAdvancedData* entry = record.GetAdvancedData(i);
            if (entry != nullptr && !taken[i] && entry->Slot == wanted.Slot && entry->Index == wanted.Index) {
                entry->Value = wanted.Value;
                taken[i] = true;
                matched = true;
            }
        }
        if (matched) {
            continue;
        }
        if (unmatched < kMostNamed) {
            fmt::format_to(std::back_inserter(named), "{}slot {}, index {}", unmatched == 0 ? "" : "; ", wanted.Slot,
                           wanted.Index);
        }
        ++unmatched;
    }
    // A file without advanced entries also leaves here: the loop had nothing to look for, so the
    // vehicle's entries stay as they are and no warning is logged.
    if (unmatched == 0) {
        return;
    }
    if (unmatched > kMostNamed) {
        fmt::format_to(std::back_inserter(named), " and {} more", unmatched - kMostNamed);
    }
    Logger::Write(LogLevel::Warning,
                  fmt::format("[Set handling] [{}] Skipped {} of {} AdvancedData entries: the vehicle has {} entr{}, none "
                              "of their Slot and Index ({})",
                              tag, unmatched, m, n, n == 1 ? "y" : "ies", named));
    // The log line above is written either way; the caller's list is optional. The first wording
    // is for a file of which no entry was applied, the second for one that was applied in part.
    if (skipped != nullptr) {
        skipped->push_back(unmatched == m
                               ? fmt::format("AdvancedData skipped: the vehicle has no entry of {}", named)
                               : fmt::format("AdvancedData of {} skipped: the vehicle has no such entry", named));
    }
}

// Runs `write` over the record, then puts back the words of the fields `from` does not hold:
// each sub-handling field is stored on its own, so its bytes before the write are its value.
template <class Record, class SubItem, class Write>
void WriteKeepingAbsent(Record& record, const SubItem& from, Write&& write) {
    if (from.Absent == 0) {
        write();
        return;
    }
    // The whole record is copied before the write, because the write covers absent fields too and
    // their old bytes could not be recovered afterwards.
    std::uint8_t before[sizeof(Record)];
    std::memcpy(before, &record, sizeof(Record));
    write();
    // Offsets are measured from the Record part of the item, not from the item itself, so the same
    // offset is valid in the game's record. A four-byte field 16 bytes past this base restores
    // bytes 16 to 19.
    const auto* base = reinterpret_cast<const std::uint8_t*>(static_cast<const Record*>(&from));
    HandlingFields::ForEachSubField(from, [&](std::size_t index, const char*, const auto* address, std::size_t size) {
        // Bit number index stands for the field that ForEachSubField visits under that index.
        // Absent = 5 (binary 101) puts back fields 0 and 2 and leaves the new value in field 1.
        if ((from.Absent >> index & 1) != 0) {
            const auto offset = static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(address) - base);
            std::memcpy(reinterpret_cast<std::uint8_t*>(&record) + offset, before + offset, size);
        }
    });
}

template <class Record, class SubItem>
void WriteSubFields(Record& record, const SubItem& from) {
    WriteKeepingAbsent(record, from, [&] {
        // Sub-handling fields derive no word, so nothing here is ever reported.
        HandlingSchema::WriteFields(HandlingSchema::TableOf<Record>::fields, &record, static_cast<const Record*>(&from),
                                    {"[Set handling]"});
    });
}

// Only the first entry of the list is used, and every record of that type on the vehicle receives
// it. An empty list leaves the record untouched.
template <class Record, class SubItem>
void WritePlainSub(CBaseSubHandlingData& sub, const std::vector<SubItem>& items) {
    if (!items.empty()) {
        WriteSubFields(static_cast<Record&>(sub), items.front());
    }
}

// `firstFlying`: the record is the vehicle's first flying record, which a file's flying entry
// that names no type is for.
void WriteSubRecord(CBaseSubHandlingData& sub, const CHandlingDataItem& item, bool firstFlying,
                    std::vector<std::string>* skipped) {
    const std::uint32_t tag = item.handlingName;
    const std::int32_t type = GetHandlingType(&sub);
    switch (type) {
    case HANDLING_TYPE_BIKE:
        WritePlainSub<CBikeHandlingData>(sub, item.BikeItems);
        break;
    case HANDLING_TYPE_FLYING:
    case HANDLING_TYPE_VERTICAL_FLYING: {
        // Both kinds share the layout, so only the record's own number tells which entry fits.
        auto& record = static_cast<CFlyingHandlingData&>(sub);
        for (const CFlyingHandlingDataItem& flying : item.FlyingItems) {
            // The first entry that fits wins, and the loop stops there. An entry with a type needs
            // an equal number in the record; one without goes to the first flying record only, so
            // on a vehicle with two flying records it sets the first and leaves the second alone.
            if (HandlingFields::HoldsNoType(flying) ? firstFlying : flying.handlingType == record.handlingType) {
                WriteSubFields(record, flying);
                break;
            }
        }
        break;
    }
    case HANDLING_TYPE_BOAT: WritePlainSub<CBoatHandlingData>(sub, item.BoatItems); break;
    case HANDLING_TYPE_SEAPLANE: WritePlainSub<CSeaPlaneHandlingData>(sub, item.SeaPlaneItems); break;
    case HANDLING_TYPE_SUBMARINE: WritePlainSub<CSubmarineHandlingData>(sub, item.SubmarineItems); break;
    case HANDLING_TYPE_TRAILER: WritePlainSub<CTrailerHandlingData>(sub, item.TrailerItems); break;
    case HANDLING_TYPE_CAR:
        // WriteSubFields covers the record's own fields; the advanced entries sit in a separate
        // array and need their own write.
        if (!item.CarItems.empty()) {
            auto& record = static_cast<CCarHandlingData&>(sub);
            const CCarHandlingDataItem& car = item.CarItems.front();
            WriteSubFields(record, car);
            // One rule whether or not the file is complete.
            WriteAdvancedData(record, car, tag, skipped);
        }
        break;
    case HANDLING_TYPE_SPECIALFLIGHT: WritePlainSub<CSpecialFlightHandlingData>(sub, item.SpecialFlightItems); break;
    case HANDLING_TYPE_TRAIN:
    case HANDLING_TYPE_WEAPON:
        Logger::Write(LogLevel::Warning, fmt::format("[Set handling] [{}] Unsupported subhandling type: {}", tag,
                                                     HandlingTypeName(type)));
        break;
    default:
        Logger::Write(LogLevel::Warning, fmt::format("[Set handling] [{}] Unknown subhandling type: {}", tag, type));
        break;
    }
}

}  // namespace

// Short hashes are padded with zeros: 0xB779 without a known name becomes 0000B779.
std::string HandlingLogTag(std::uint32_t nameHash) {
    const HandlingNameMap& names = GetHandlingNameMap();
    const auto found = names.find(nameHash);
    return found != names.end() ? found->second : fmt::format("{:08X}", nameHash);
}

CHandlingDataItem ReadHandlingRecord(const CHandlingData& record, const std::string& tag) {
    CHandlingDataItem item;
    ReadMainRecord(item, record, tag);
    for (std::size_t i = 0; i < record.SubHandlingEntries(); ++i) {
        // A null slot is passed over without a trace, so a position in the item's lists is not a
        // slot number of the record.
        if (const CBaseSubHandlingData* sub = record.GetSubHandling(i)) {
            ReadSubRecord(item, *sub, tag);
        }
    }
    return item;
}

namespace {

bool IsFlyingType(std::int32_t type) {
    return type == HANDLING_TYPE_FLYING || type == HANDLING_TYPE_VERTICAL_FLYING;
}

// Writes every main field, whatever the item's own Absent bits say, so a caller with an incomplete
// item must fill the gaps first. Sub-items need no such filling, since WriteSubFields heeds the
// Absent bits of each.
void WriteWhole(CHandlingData& record, const CHandlingDataItem& item, std::vector<std::string>* skipped) {
    WriteMainRecord(record, item);
    bool flyingSeen = false;
    for (std::size_t i = 0; i < record.SubHandlingEntries(); ++i) {
        if (CBaseSubHandlingData* sub = record.GetSubHandling(i)) {
            const bool flying = IsFlyingType(GetHandlingType(sub));
            // The flag is raised only after the call, so exactly one record, the first of either
            // flying type, is offered to an entry without a type.
            WriteSubRecord(*sub, item, flying && !flyingSeen, skipped);
            flyingSeen = flyingSeen || flying;
        }
    }
}

void WriteKeepingVehicleValues(CHandlingData& record, const CHandlingDataItem& item, std::vector<std::string>* skipped);

}  // namespace

void WriteHandlingRecord(CHandlingData& record, const CHandlingDataItem& item, std::vector<std::string>* skipped) {
    // Both tests must pass for the direct write: a single name in UnreadFields is enough to send
    // the item down the path that keeps the vehicle's values.
    if (item.UnreadFields.empty() && HandlingFields::SetsEveryField(item)) {
        WriteWhole(record, item, skipped);
    } else {
        WriteKeepingVehicleValues(record, item, skipped);
    }
}

CHandlingDataItem GetHandling(std::int32_t vehicle) {
    const CHandlingData* record = GetHandlingPtr(vehicle);
    if (record == nullptr) {
        Logger::Write(LogLevel::Error, "[Get handling] Couldn't find handling ptr?");
        return {};
    }
    return ReadHandlingRecord(*record, HandlingLogTag(record->handlingName));
}

namespace {

std::uint8_t* BytesOf(CHandlingData& record) { return reinterpret_cast<std::uint8_t*>(&record); }

// Writes the item with the fields it does not hold or could not read kept as the vehicle has
// them: those take the vehicle's own values in the item, so the derived words that depend on
// several fields (the traction curve's span) come out of what the record will hold, and their
// own words and companions are then put back exactly, without a conversion's rounding.
void WriteKeepingVehicleValues(CHandlingData& record, const CHandlingDataItem& item, std::vector<std::string>* skipped) {
    // The vehicle's main values in the item's units, as a source for the missing fields.
    // Sub-records are not read here, because WriteKeepingAbsent looks after theirs.
    CHandlingDataItem current;
    ReadMainRecord(current, record, HandlingLogTag(record.handlingName));
    CHandlingDataItem effective = item;
    // One run of bytes to restore. Its size must not exceed the 12 bytes held here, room for three
    // floats, since keep copies without checking.
    struct Kept {
        std::size_t offset;
        std::size_t size;
        std::uint8_t bytes[12];
    };
    std::vector<Kept> kept;
    // Copies from the record as it stands at the call, so every call has to come before WriteWhole
    // overwrites those bytes.
    const auto keep = [&](std::size_t offset, std::size_t size) {
        Kept k{offset, size, {}};
        std::memcpy(k.bytes, BytesOf(record) + offset, size);
        kept.push_back(k);
    };
    std::size_t spanEndsKept = 0;
    for (std::size_t index = 0; index < std::size(HandlingSchema::kMain); ++index) {
        const HandlingSchema::Field& field = HandlingSchema::kMain[index];
        const bool unread =
            std::find(item.UnreadFields.begin(), item.UnreadFields.end(), field.name) != item.UnreadFields.end();
        // A field counts as missing when its Absent bit is set or its name is among the unread
        // ones; either alone is enough. The bit number is the field's position in kMain, so
        // reordering that table changes what existing bits mean.
        if ((item.Absent >> index & 1) == 0 && !unread) {
            continue;
        }
        // The converted value goes into the item for the calculation, while the raw bytes are
        // saved for the final restore.
        HandlingSchema::CopyWords(field, &effective, &current);
        HandlingSchema::ForEachWord(field, keep);
        spanEndsKept += field.span != HandlingSchema::SpanEnd::None ? 1 : 0;
    }
    // The span word depends on two fields. When both are kept, its old bytes are still right and
    // are restored exactly. When the file sets one of them, the count is 1 and the word WriteWhole
    // derived from the mixed pair must stand.
    if (spanEndsKept == 2) {
        keep(HandlingSchema::kSpanOffset, sizeof(float));
    }
    WriteWhole(record, effective, skipped);
    // This has to come last, since WriteWhole has just written converted values over these same
    // words.
    for (const Kept& k : kept) {
        std::memcpy(BytesOf(record) + k.offset, k.bytes, k.size);
    }
}

// Names each sub-handling Item of the file that found no record of its type on the vehicle: the
// write goes record by record, so such an Item is passed over.
void NoteItemsWithoutRecord(const CHandlingData& record, const CHandlingDataItem& item,
                            std::vector<std::string>& skipped) {
    // Indexed by type number. The number comes from the game's record and may be one this code
    // does not know, hence the range check before it is used as an index.
    bool has[HANDLING_TYPE_MAX] = {};
    for (std::size_t i = 0; i < record.SubHandlingEntries(); ++i) {
        const CBaseSubHandlingData* sub = record.GetSubHandling(i);
        const std::int32_t type = sub != nullptr ? GetHandlingType(sub) : kNoHandlingType;
        if (type >= 0 && type < HANDLING_TYPE_MAX) {
            has[type] = true;
        }
    }
    // Keeps one message per type: two flying entries of the same missing type are reported once.
    bool named[HANDLING_TYPE_MAX] = {};
    const auto note = [&](bool held, std::int32_t type) {
        if (held && !has[type] && !named[type]) {
            named[type] = true;
            skipped.push_back(fmt::format("{} skipped: the vehicle has none", SubHandlingClassName(type)));
        }
    };
    note(!item.BikeItems.empty(), HANDLING_TYPE_BIKE);
    for (const CFlyingHandlingDataItem& flying : item.FlyingItems) {
        if (HandlingFields::HoldsNoType(flying)) {
            // An entry without a type would fit either kind of flying record, so it is reported
            // only when the vehicle has neither, and then under the plain flying type.
            note(!has[HANDLING_TYPE_FLYING] && !has[HANDLING_TYPE_VERTICAL_FLYING], HANDLING_TYPE_FLYING);
        } else if (IsFlyingType(flying.handlingType)) {
            note(true, flying.handlingType);
        }
    }
    note(!item.BoatItems.empty(), HANDLING_TYPE_BOAT);
    note(!item.SeaPlaneItems.empty(), HANDLING_TYPE_SEAPLANE);
    note(!item.SubmarineItems.empty(), HANDLING_TYPE_SUBMARINE);
    note(!item.TrailerItems.empty(), HANDLING_TYPE_TRAILER);
    note(!item.CarItems.empty(), HANDLING_TYPE_CAR);
    note(!item.SpecialFlightItems.empty(), HANDLING_TYPE_SPECIALFLIGHT);
}

}  // namespace

bool SetHandling(std::int32_t vehicle, const CHandlingDataItem& item, std::vector<std::string>* skipped,
                 std::string_view stepLabel, void (*settle)(CHandlingData&)) {
    CHandlingData* record = GetHandlingPtr(vehicle);
    if (record == nullptr) {
        Logger::Write(LogLevel::Error, "[Set handling] Couldn't find handling ptr?");
        return false;
    }
    // This must precede the write, or the copy kept as the original would already hold the applied
    // values.
    KeepOriginalHandling(*record);
    // The history step is opened on the unchanged record and closed by one of the commits below;
    // the write and settle both belong between them.
    HandlingHistory::Begin(Natives::EntityModel(vehicle), {record, nullptr});
    WriteHandlingRecord(*record, item, skipped);
    if (settle != nullptr) {
        settle(*record);
    }
    if (stepLabel.empty()) {
        HandlingHistory::Commit("Applied ", item.Name);
    } else {
        HandlingHistory::Commit(stepLabel);
    }
    // Adds whole sub-items to the list, which so far holds only remarks about advanced data. It
    // looks at the record types alone, so it can run after the step is committed.
    if (skipped != nullptr) {
        NoteItemsWithoutRecord(*record, item, *skipped);
    }
    // The centre is read back from the record, not from the item, so a value kept from the vehicle
    // or changed by settle is the one the live vehicle gets.
    const CVector3& centre = HandlingSchema::CentreOfMassOf(*record);
    Natives::SetCentreOfMassOffset(vehicle, centre.x, centre.y, centre.z);
    return true;
}

// Each part brings its own separator in front, so an empty list returns the text unchanged and
// nothing trails after the last part.
std::string WithSkippedParts(std::string text, const std::vector<std::string>& skipped) {
    for (const std::string& part : skipped) {
        text += "; ";
        text += part;
    }
    return text;
}
