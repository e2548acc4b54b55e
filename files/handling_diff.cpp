/*
 * Compares two handling definitions by collecting each record's fields into a list of plain values
 * and walking the two lists side by side. Compare drives this for the main record, the
 * sub-handling records and the cars' advanced data, and hands each difference to a callback.
 * Differences turns those callbacks into text, while CountDifferences only counts them and leaves
 * out fields that one side does not set. Two lists can be matched by index because both are filled
 * from the same schema table.
 */
#include "files/handling_diff.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include "files/field_values.h"
#include "files/handling_fields.h"

namespace HandlingDiff {

namespace {

using HandlingSchema::Form;

// One field's value as read from a record.
struct Value {
    // Null only in the placeholder for a field that is not set, which is how Differences
    // recognises it.
    const char* name = nullptr;
    Form form = Form::Float;
    float f[3] = {};
    // Holds every form that is not a float. It is 64 bits wide so that signed numbers and unsigned
    // hashes or flags both fit unchanged.
    std::int64_t n = 0;
    const HandlingSchema::Field* field = nullptr;
};

// Collects a record's fields in visiting order, which is its table's; a field the record does not
// hold (bit i of `absent` for the i-th) is collected unnamed in value, as not set.
struct Collector {
    explicit Collector(std::span<const HandlingSchema::Field> fields) : table(fields) {}
    std::span<const HandlingSchema::Field> table;
    std::vector<Value> values;
    std::vector<bool> notSet;
    // Has to be filled in before the record is visited, since Add reads it for each field as it
    // arrives.
    std::uint64_t absent = 0;

    void Add(const char* name, Form form, float x, float y, float z, std::int64_t n) {
        // The size before the push is the index of this field, so 0b101 marks the first and third
        // fields as not set. The shift needs an index below 64.
        notSet.push_back((absent >> notSet.size() & 1) != 0);
        // The schema entry is found by counting calls, so a visitor walk that skipped or reordered
        // a field would pair values with the wrong conversions.
        values.push_back({name, form, {x, y, z}, n, &table[values.size()]});
    }
    void Float(const char* name, float value, bool) { Add(name, Form::Float, value, 0, 0, 0); }
    void Vector(const char* name, const VARN::CVector3& v, bool) { Add(name, Form::Vector, v.x, v.y, v.z, 0); }
    void Int(const char* name, std::int32_t value, bool) { Add(name, Form::Int, 0, 0, 0, value); }
    void Gears(const char* name, std::uint8_t value, bool) { Add(name, Form::Gears, 0, 0, 0, value); }
    void Flags(const char* name, std::uint32_t value, bool) { Add(name, Form::Flags, 0, 0, 0, value); }
    void ClassName(const char* name, std::uint32_t value, bool) { Add(name, Form::ClassName, 0, 0, 0, value); }
    void TypeName(const char* name, std::int32_t value) { Add(name, Form::TypeName, 0, 0, 0, value); }
};

template <class Record>
Collector CollectorOf() {
    // The table comes from the type alone, so a collector can be made even for a record that one
    // side lacks.
    return Collector(HandlingSchema::TableOf<HandlingFields::KindOf<Record>>::fields);
}

// Whether the game keeps the same words for two values of a field given in file units, as the
// schema converts them (the companions, such as inverses and doubled shares, follow from the word
// kept, so they differ exactly when it does).
bool SameFloat(const HandlingSchema::Field& field, float a, float b, Sameness sameness) {
    // NaN equals nothing, itself included, so without this a field that is NaN on both sides would
    // be reported as different.
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    if (sameness == Sameness::Stored) {
        return HandlingSchema::SameStored(field, a, b);
    }
    // The tolerance grows with the larger value: 1500 and 1500.001 are the same, 1500 and 1500.002
    // are not. Near zero it shrinks too, so 0 and 1e-9 differ.
    return a == b || std::fabs(a - b) <= 1e-6f * std::max(std::fabs(a), std::fabs(b));
}

// Both values must come from the same place in the same table: the form and the schema entry are
// taken from the first only. Forms other than floats and vectors must match exactly, whatever the
// sameness.
bool Same(const Value& a, const Value& b, Sameness sameness) {
    const auto same = [&](float x, float y) { return SameFloat(*a.field, x, y, sameness); };
    switch (a.form) {
        case Form::Float: return same(a.f[0], b.f[0]);
        case Form::Vector: return same(a.f[0], b.f[0]) && same(a.f[1], b.f[1]) && same(a.f[2], b.f[2]);
        default: return a.n == b.n;
    }
}

std::string Text(const Value& v, Sameness sameness, const std::string& classText) {
    const auto number = [&](float f) {
        return sameness == Sameness::Stored ? FieldValues::FormatExact(f) : FieldValues::FormatFloat(f);
    };
    switch (v.form) {
        case Form::Float: return number(v.f[0]);
        case Form::Vector: return fmt::format("{}, {}, {}", number(v.f[0]), number(v.f[1]), number(v.f[2]));
        case Form::Int:
        case Form::Gears: return fmt::format("{}", v.n);
        case Form::Flags: return FieldValues::FormatFlags(static_cast<std::uint32_t>(v.n));
        case Form::ClassName: return FieldValues::AIHandlingShown(static_cast<std::uint32_t>(v.n), classText);
        case Form::TypeName: {
            // A type number without a name is shown as the number itself.
            const std::string_view name = VARN::HandlingTypeName(static_cast<std::int32_t>(v.n));
            return name.empty() ? fmt::format("{}", v.n) : std::string(name);
        }
    }
    return {};
}

// Walks both definitions; `report(prefix, left, right)` for every field that differs, with null
// for the side that lacks the record.
// A field one side does not set is reported with `notSet` for that side, unless `setOnly`: then
// only the fields both set are compared, and a record the left does not have counts nothing
// when the left sets only some fields (the vehicle keeps its own there).
template <class Report>
void Compare(const VARN::CHandlingDataItem& left, const VARN::CHandlingDataItem& right, bool setOnly, Sameness sameness,
             Report&& report) {
    // Static, so the pointer handed to the callback stays valid, and without a name, so it can be
    // told from a real value.
    static const Value notSet{};
    const bool leftPartial = !HandlingFields::SetsEveryField(left);
    // At least one of the two collectors must be given, as the field names and their number are
    // taken from whichever is there.
    const auto records = [&](const std::string& prefix, const Collector* a, const Collector* b) {
        const Collector& shape = a != nullptr ? *a : *b;
        if (a == nullptr && setOnly && leftPartial) {
            return;
        }
        for (std::size_t i = 0; i < shape.values.size(); ++i) {
            const Value* l = a != nullptr ? &a->values[i] : nullptr;
            const Value* r = b != nullptr ? &b->values[i] : nullptr;
            // A missing record counts as set here, so that its fields pass the check below and are
            // reported with a null side instead of as not set.
            const bool leftSet = a == nullptr || !a->notSet[i];
            const bool rightSet = b == nullptr || !b->notSet[i];
            if (!leftSet || !rightSet) {
                // A field that neither side sets is no difference in either mode.
                if (!setOnly && (leftSet || rightSet)) {
                    report(prefix, shape.values[i].name, leftSet ? l : &notSet, rightSet ? r : &notSet);
                }
                continue;
            }
            // The null tests come first because Same reads both values.
            if (l == nullptr || r == nullptr || !Same(*l, *r, sameness)) {
                report(prefix, shape.values[i].name, l, r);
            }
        }
    };
    Collector mainLeft(HandlingSchema::kMain);
    Collector mainRight(HandlingSchema::kMain);
    mainLeft.absent = left.Absent;
    mainRight.absent = right.Absent;
    HandlingFields::VisitMain(static_cast<const VARN::CHandlingData&>(left), mainLeft);
    HandlingFields::VisitMain(static_cast<const VARN::CHandlingData&>(right), mainRight);
    records(std::string(), &mainLeft, &mainRight);

    HandlingFields::ForEachSubKind(left, [&](std::string_view className, const auto& leftItems) {
        using Items = std::decay_t<decltype(leftItems)>;
        // Never null after the inner walk: both items are walked through the same list of kinds,
        // so the one with this name and type is always met.
        const Items* rightItems = nullptr;
        HandlingFields::ForEachSubKind(right, [&](std::string_view other, const auto& items) {
            // The other kinds' vectors have types that could not be assigned to this pointer, so
            // the assignment must be compiled only for the matching one.
            if constexpr (std::is_same_v<std::decay_t<decltype(items)>, Items>) {
                if (other == className) {
                    rightItems = &items;
                }
            }
        });
        // Records are paired by position, and the longer list decides how many. With two on the
        // left and one on the right, the second is compared with nothing.
        const std::size_t count = std::max(leftItems.size(), rightItems->size());
        for (std::size_t i = 0; i < count; ++i) {
            const auto* l = i < leftItems.size() ? &leftItems[i] : nullptr;
            const auto* r = i < rightItems->size() ? &(*rightItems)[i] : nullptr;
            Collector a = CollectorOf<typename Items::value_type>();
            Collector b = CollectorOf<typename Items::value_type>();
            a.absent = l != nullptr ? l->Absent : 0;
            b.absent = r != nullptr ? r->Absent : 0;
            // A side without the record leaves its collector empty, so null is passed for it below
            // and its values are never indexed.
            if (l != nullptr) HandlingFields::VisitSub(*l, a);
            if (r != nullptr) HandlingFields::VisitSub(*r, b);
            const std::string prefix = fmt::format("{}[{}].", className, i);
            records(prefix, l != nullptr ? &a : nullptr, r != nullptr ? &b : nullptr);
            if constexpr (std::is_same_v<typename Items::value_type, VARN::CCarHandlingDataItem>) {
                const std::size_t none = 0;
                const std::size_t leftCount = l != nullptr ? l->AdvancedDataItems.size() : none;
                const std::size_t rightCount = r != nullptr ? r->AdvancedDataItems.size() : none;
                // The entries are walked even if one side has no car record at all: its count is
                // then 0, and the other side's entries are reported as present on one side only.
                for (std::size_t k = 0; k < std::max(leftCount, rightCount); ++k) {
                    // The absent bits stay 0 here, so an advanced entry that exists is compared in
                    // all its fields.
                    Collector x(HandlingSchema::kAdvanced);
                    Collector y(HandlingSchema::kAdvanced);
                    if (k < leftCount) HandlingFields::VisitAdvanced(l->AdvancedDataItems[k], x);
                    if (k < rightCount) HandlingFields::VisitAdvanced(r->AdvancedDataItems[k], y);
                    records(fmt::format("{}AdvancedData[{}].", prefix, k), k < leftCount ? &x : nullptr,
                            k < rightCount ? &y : nullptr);
                }
            }
        }
    });
}

}  // namespace

std::vector<Difference> Differences(const VARN::CHandlingDataItem& left, const VARN::CHandlingDataItem& right,
                                    Sameness sameness) {
    std::vector<Difference> found;
    // With setOnly false, a field that only one side sets is listed too, and so is a record that
    // only one side has.
    Compare(left, right, false, sameness, [&](const std::string& prefix, const char* name, const Value* l, const Value* r) {
        // Only the main record has a class name.
        const auto text = [&](const Value* v, const std::string& classText) {
            // The null test has to come before the look at the name: null means the record is
            // missing, a null name means the field is not set.
            return v == nullptr ? std::string("-") : v->name == nullptr ? std::string("(not set)") : Text(*v, sameness, classText);
        };
        found.push_back({prefix + name, text(l, left.AIHandlingText), text(r, right.AIHandlingText)});
    });
    return found;
}

std::size_t CountDifferences(const VARN::CHandlingDataItem& left, const VARN::CHandlingDataItem& right,
                             Sameness sameness) {
    std::size_t count = 0;
    // A file that sets five fields, two of them different from the vehicle's, counts 2, though
    // Differences would also list the fields it leaves out. A vector counts once, however many of
    // its components differ.
    Compare(left, right, true, sameness, [&](const std::string&, const char*, const Value*, const Value*) { ++count; });
    return count;
}

}  // namespace HandlingDiff
