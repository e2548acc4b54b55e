#pragma once
// The file fields of every handling record, in file order, walked from the schema
// (handling/handling_schema.h) for the reader, the writer and the command-line tool: a field
// added there is read, written and shown.
//
// A visitor provides one member per field form:
//   Float(name, float&, required)            decimal number in attribute "value"
//   Vector(name, CVector3&, required)        attributes "x", "y", "z"
//   Int(name, int32_t&, required)            signed decimal in attribute "value"
//   Gears(name, uint8_t&, required)          unsigned decimal in "value", low eight bits kept
//   Flags(name, uint32_t&, required)         hexadecimal text content
//   ClassName(name, uint32_t&, required)     AI class name text, kept as its hash
//   TypeName(name, int32_t&)                 handling type name text, kept as its number
// Record is the mirror type, const or not, so the same walk serves reading and writing.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "handling/handling_data.h"
#include "handling/handling_item.h"
#include "handling/handling_schema.h"

namespace HandlingFields {

// These only name the bool passed as the last argument of a field call. The lists do nothing with
// it: what a missing field leads to is decided in the visitor that receives the flag.
inline constexpr bool kRequired = true;
inline constexpr bool kOptional = false;

// Const is stripped first because a const record makes Record deduce as a const type, which would
// otherwise match neither test. A type derived from Base is accepted too, but only the members
// listed for Base are visited. A type derived from two of the record types would fit two VisitSub
// overloads, and the call would not compile as neither constraint is stricter than the other.
template <class T, class Base>
concept RecordOf = std::is_same_v<std::remove_const_t<T>, Base> || std::is_base_of_v<Base, std::remove_const_t<T>>;

// The record kind a record or an item of it is walked as.
template <class T>
using KindOf = HandlingSchema::KindOf<T>;

// A field's word in the record, of the type its form gives, const as the record is.
template <class T, class Record>
auto& WordOf(Record& r, std::size_t offset) {
    using Bytes = std::conditional_t<std::is_const_v<Record>, const std::uint8_t, std::uint8_t>;
    using Word = std::conditional_t<std::is_const_v<Record>, const T, T>;
    auto* base = reinterpret_cast<Bytes*>(static_cast<std::conditional_t<std::is_const_v<Record>, const KindOf<Record>,
                                                                           KindOf<Record>>*>(&r));
    return *reinterpret_cast<Word*>(base + offset);
}

// One entry of the schema handed to the visitor's member for its form; unrolled at compile time,
// so a visitor needs only the members of the forms its record has.
template <const auto& Table, std::size_t I, class Record, class Visitor>
void VisitEntry(Record& r, Visitor& v) {
    using HandlingSchema::Form;
    constexpr HandlingSchema::Field f = Table[I];
    if constexpr (f.form == Form::Float) {
        v.Float(f.name, WordOf<float>(r, f.offset), f.required);
    } else if constexpr (f.form == Form::Vector) {
        v.Vector(f.name, WordOf<VARN::CVector3>(r, f.offset), f.required);
    } else if constexpr (f.form == Form::Int) {
        v.Int(f.name, WordOf<std::int32_t>(r, f.offset), f.required);
    } else if constexpr (f.form == Form::Gears) {
        v.Gears(f.name, WordOf<std::uint8_t>(r, f.offset), f.required);
    } else if constexpr (f.form == Form::Flags) {
        v.Flags(f.name, WordOf<std::uint32_t>(r, f.offset), f.required);
    } else if constexpr (f.form == Form::ClassName) {
        v.ClassName(f.name, WordOf<std::uint32_t>(r, f.offset), f.required);
    } else {
        v.TypeName(f.name, WordOf<std::int32_t>(r, f.offset));
    }
}

template <class Record, class Visitor>
void VisitTable(Record& r, Visitor& v) {
    constexpr const auto& table = HandlingSchema::TableOf<KindOf<Record>>::table;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (VisitEntry<table, I>(r, v), ...);
    }(std::make_index_sequence<std::size(table)>{});
}

// The main record's fields after handlingName; SubHandlingData is walked separately.
template <class Record, class Visitor>
    requires RecordOf<Record, VARN::CHandlingData>
void VisitMain(Record& r, Visitor& v) {
    VisitTable(r, v);
}

// A sub-handling record's fields; the car's AdvancedData list follows its fields.
template <class Record, class Visitor>
    requires(!RecordOf<Record, VARN::CHandlingData> && !RecordOf<Record, VARN::CAdvancedData>)
void VisitSub(Record& r, Visitor& v) {
    VisitTable(r, v);
}

// One advanced-data entry.
template <class Record, class Visitor>
    requires RecordOf<Record, VARN::CAdvancedData>
void VisitAdvanced(Record& r, Visitor& v) {
    VisitTable(r, v);
}

// Calls f(className, vector) for the item's eight sub-item vectors, in the item's order, which
// is also the order the writer puts them in.
template <class Item, class F>
    requires RecordOf<Item, VARN::CHandlingDataItem>
void ForEachSubKind(Item& item, F&& f) {
    // The vectors have different element types, so f must be generic, such as a lambda with an
    // auto parameter. Empty vectors are handed over as well, so f has to cope with a size of zero.
    // It is called by name each time and not forwarded, because a callable given away as an rvalue
    // on the first call might not be fit for the next.
    f("CBikeHandlingData", item.BikeItems);
    f("CFlyingHandlingData", item.FlyingItems);
    f("CSpecialFlightHandlingData", item.SpecialFlightItems);
    f("CBoatHandlingData", item.BoatItems);
    f("CSeaPlaneHandlingData", item.SeaPlaneItems);
    f("CSubmarineHandlingData", item.SubmarineItems);
    f("CTrailerHandlingData", item.TrailerItems);
    // Because f is compiled once for each vector type, its step for AdvancedData must be selected
    // with if constexpr or an overload. Comparing the class name at run time would not stop that
    // step from being compiled for the other record types.
    f("CCarHandlingData", item.CarItems);
}

// ---- Fields one by one ----------------------------------------------------------------------

// Hands f(index, name, address, size) every field a list visits, in its order: the field's place
// in the list (its bit in the items' Absent words) and its bytes in the record (x, y and z of a
// vector). An item's field sits where the game's record keeps the field's stored form.
template <class F>
class FieldWalker {
public:
    explicit FieldWalker(F& f) : f_(f) {}
    template <class T> void Float(const char* name, T& value, bool) { Call(name, &value, sizeof(float)); }
    template <class T> void Vector(const char* name, T& value, bool) { Call(name, &value, 3 * sizeof(float)); }
    template <class T> void Int(const char* name, T& value, bool) { Call(name, &value, sizeof(std::int32_t)); }
    template <class T> void Gears(const char* name, T& value, bool) { Call(name, &value, 1); }
    template <class T> void Flags(const char* name, T& value, bool) { Call(name, &value, sizeof(std::uint32_t)); }
    template <class T> void ClassName(const char* name, T& value, bool) { Call(name, &value, sizeof(std::uint32_t)); }
    template <class T> void TypeName(const char* name, T& value) { Call(name, &value, sizeof(std::int32_t)); }

private:
    template <class T>
    void Call(const char* name, T* address, std::size_t size) {
        f_(index_++, name, address, size);
    }
    F& f_;
    std::size_t index_ = 0;
};

template <class Record, class F>
void ForEachMainField(Record& r, F&& f) {
    FieldWalker<std::remove_reference_t<F>> walker(f);
    VisitMain(r, walker);
}

template <class Record, class F>
void ForEachSubField(Record& r, F&& f) {
    FieldWalker<std::remove_reference_t<F>> walker(f);
    VisitSub(r, walker);
}

// How many fields the list of `Record` visits.
template <class Record>
std::size_t FieldCount() {
    Record record{};
    std::size_t count = 0;
    const auto tally = [&](std::size_t, const char*, auto*, std::size_t) { ++count; };
    if constexpr (std::is_base_of_v<VARN::CHandlingData, Record>) {
        ForEachMainField(record, tally);
    } else {
        ForEachSubField(record, tally);
    }
    return count;
}

// Whether the item holds every field its records have: a definition read from a complete file
// or taken from a vehicle.
inline bool SetsEveryField(const VARN::CHandlingDataItem& item) {
    bool every = item.Absent == 0;
    ForEachSubKind(item, [&](std::string_view, const auto& items) {
        for (const auto& sub : items) {
            every = every && sub.Absent == 0;
        }
    });
    return every;
}

// Whether the item holds the main field (every item holds one of a name it has not).
inline bool HoldsMainField(const VARN::CHandlingDataItem& item, const HandlingSchema::Field& field) {
    return (item.Absent >> HandlingSchema::IndexIn(HandlingSchema::kMain, field) & 1) == 0;
}
inline bool HoldsMainField(const VARN::CHandlingDataItem& item, std::string_view name) {
    for (const HandlingSchema::Field& field : HandlingSchema::kMain) {
        if (name == field.name) {
            return HoldsMainField(item, field);
        }
    }
    return true;
}

// Whether a flying record of a file names no handlingType: it then stands for the vehicle's first
// flying record, whose type stays.
inline bool HoldsNoType(const VARN::CFlyingHandlingDataItem& flying) {
    return (flying.Absent >> HandlingSchema::IndexIn(HandlingSchema::kFlying, HandlingSchema::kFlyingType) & 1) != 0;
}

// Whether two sub-items of a kind stand for the same record of a vehicle, which has one of each
// kind; flying records, one of each type (a VTOL plane has a flying and a vertical-flying one).
template <class Sub>
bool SameRecord(const Sub&, const Sub&) {
    return true;
}
inline bool SameRecord(const VARN::CFlyingHandlingDataItem& a, const VARN::CFlyingHandlingDataItem& b) {
    const bool aTyped = !HoldsNoType(a);
    const bool bTyped = !HoldsNoType(b);
    return aTyped == bTyped && (!aTyped || a.handlingType == b.handlingType);
}

// Whether items[i] stands for a record an earlier sub-item already stands for: applying takes the
// first, so it sets nothing.
template <class Sub>
bool RepeatsEarlier(const std::vector<Sub>& items, std::size_t i) {
    for (std::size_t j = 0; j < i; ++j) {
        if (SameRecord(items[j], items[i])) {
            return true;
        }
    }
    return false;
}

// The fields an item sets and those its records have: the main record's, each sub-item's and
// three per advanced-data entry held. A sub-item that repeats an earlier one's record counts for
// neither.
struct FieldTally {
    std::size_t set = 0;
    std::size_t total = 0;
};
inline FieldTally TallyFields(const VARN::CHandlingDataItem& item) {
    FieldTally tally;
    tally.total = FieldCount<VARN::CHandlingData>();
    tally.set = tally.total - static_cast<std::size_t>(std::popcount(item.Absent));
    // A main field there but unreadable is named, not set; the names of sub-handling fields and
    // advanced-data entries are qualified, and those are counted where they belong.
    for (const std::string& unread : item.UnreadFields) {
        if (unread.find('.') == std::string::npos && HoldsMainField(item, unread) && tally.set > 0) {
            --tally.set;
        }
    }
    ForEachSubKind(item, [&](std::string_view, const auto& items) {
        using Sub = typename std::decay_t<decltype(items)>::value_type;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Sub& sub = items[i];
            if (RepeatsEarlier(items, i)) {
                continue;
            }
            std::size_t fields = FieldCount<Sub>();
            std::size_t absent = static_cast<std::size_t>(std::popcount(sub.Absent));
            if constexpr (std::is_same_v<Sub, VARN::CCarHandlingDataItem>) {
                fields += 3 * sub.AdvancedDataItems.size();
            }
            tally.total += fields;
            tally.set += fields - absent;
        }
    });
    return tally;
}

// The tally of what `item` sets on one vehicle: of the vehicle's main record and of each of its
// sub-handling records (`types`, in the record's order; a car record with `advancedEntries`
// entries of advanced data), the fields the file's first item of that record's own type holds.
// The total is the vehicle's, the same for every file applied to it.
inline FieldTally TallyFieldsFor(const VARN::CHandlingDataItem& item, std::span<const std::int32_t> types,
                                 std::size_t advancedEntries) {
    FieldTally tally;
    tally.total = FieldCount<VARN::CHandlingData>();
    tally.set = tally.total - static_cast<std::size_t>(std::popcount(item.Absent));
    const auto add = [&](const auto& items, auto matches) {
        using Sub = typename std::decay_t<decltype(items)>::value_type;
        std::size_t fields = FieldCount<Sub>();
        const Sub* first = nullptr;
        for (const Sub& sub : items) {
            if (matches(sub)) {
                first = &sub;
                break;
            }
        }
        std::size_t set = first != nullptr ? fields - static_cast<std::size_t>(std::popcount(first->Absent)) : 0;
        if constexpr (std::is_same_v<Sub, VARN::CCarHandlingDataItem>) {
            fields += 3 * advancedEntries;
            if (first != nullptr) {
                set += 3 * std::min(advancedEntries, first->AdvancedDataItems.size());
            }
        }
        tally.total += fields;
        tally.set += set;
    };
    const auto any = [](const auto&) { return true; };
    for (const std::int32_t type : types) {
        switch (type) {
        case VARN::HANDLING_TYPE_BIKE: add(item.BikeItems, any); break;
        case VARN::HANDLING_TYPE_FLYING:
        case VARN::HANDLING_TYPE_VERTICAL_FLYING:
            add(item.FlyingItems, [type](const VARN::CFlyingHandlingDataItem& f) { return f.handlingType == type; });
            break;
        case VARN::HANDLING_TYPE_BOAT: add(item.BoatItems, any); break;
        case VARN::HANDLING_TYPE_SEAPLANE: add(item.SeaPlaneItems, any); break;
        case VARN::HANDLING_TYPE_SUBMARINE: add(item.SubmarineItems, any); break;
        case VARN::HANDLING_TYPE_TRAILER: add(item.TrailerItems, any); break;
        case VARN::HANDLING_TYPE_CAR: add(item.CarItems, any); break;
        case VARN::HANDLING_TYPE_SPECIALFLIGHT: add(item.SpecialFlightItems, any); break;
        default: break;  // a record the plug-in never writes
        }
    }
    return tally;
}

}  // namespace HandlingFields
