/*
 * Renders one handling item in two forms: an ordered JSON object and an indented text listing.
 * Both walk the item through the HandlingFields visitors, which call one method per field by kind;
 * JsonFields collects those calls into an object, ListingFields appends them as lines. VisitSet
 * puts an OnlySet filter between the two, so that fields marked absent in a record's mask never
 * reach the output. The main record comes first, then the sub-records, with the advanced entries
 * under the car ones.
 */
#include "tools/handling/item_json.h"

#include <charconv>
#include <type_traits>

#include <fmt/format.h>

#include "files/field_values.h"
#include "files/handling_fields.h"

using nlohmann::ordered_json;

namespace HandlingTool {

namespace {

// Visitor that keeps numbers as numbers: flags, class and type values go out raw, where
// ListingFields puts them into words.
class JsonFields {
public:
    // Made an object at once, so a record with no set field gives {} and not null. Keys keep the
    // order of the visit.
    ordered_json fields = ordered_json::object();

    void Float(const char* name, float value, bool) { fields[name] = JsonFloat(value); }
    void Vector(const char* name, const VARN::CVector3& value, bool) {
        fields[name] = ordered_json::array({JsonFloat(value.x), JsonFloat(value.y), JsonFloat(value.z)});
    }
    void Int(const char* name, std::int32_t value, bool) { fields[name] = value; }
    void Gears(const char* name, std::uint8_t value, bool) { fields[name] = static_cast<unsigned>(value); }
    void Flags(const char* name, std::uint32_t value, bool) { fields[name] = value; }
    void ClassName(const char* name, std::uint32_t value, bool) { fields[name] = value; }
    void TypeName(const char* name, std::int32_t value) { fields[name] = value; }
};

// Visitor that writes straight into the caller's string, so its lines fall between whatever the
// caller appends before and after the visit. It keeps a reference, a pointer and a view, all of
// which must outlive it.
class ListingFields {
public:
    ListingFields(std::string& out, const char* indent, std::string_view classText = {})
        : out_(out), indent_(indent), classText_(classText) {}

    void Float(const char* name, float value, bool) { Line(name, fmt::format("{}", value)); }
    void Vector(const char* name, const VARN::CVector3& value, bool) {
        Line(name, fmt::format("{}, {}, {}", value.x, value.y, value.z));
    }
    void Int(const char* name, std::int32_t value, bool) { Line(name, fmt::format("{}", value)); }
    void Gears(const char* name, std::uint8_t value, bool) { Line(name, fmt::format("{}", static_cast<unsigned>(value))); }
    void Flags(const char* name, std::uint32_t value, bool) { Line(name, FieldValues::FormatFlags(value)); }
    void ClassName(const char* name, std::uint32_t value, bool) {
        Line(name, FieldValues::AIHandlingShown(value, classText_));
    }
    // A value without a known name still shows its number, as "unknown (n)".
    void TypeName(const char* name, std::int32_t value) {
        const std::string_view type = VARN::HandlingTypeName(value);
        Line(name, fmt::format("{} ({})", type.empty() ? "unknown" : type, value));
    }

private:
    // Pads the name to 36 columns so that values line up; a longer name is not cut but pushes its
    // value right.
    void Line(const char* name, const std::string& value) { out_ += fmt::format("{}{:<36} {}\n", indent_, name, value); }

    std::string& out_;
    const char* indent_;
    std::string_view classText_;
};

// Passes on to `V` only the fields a record holds (bit i of `absent` clear for the i-th).
template <class V>
class OnlySet {
public:
    OnlySet(V& v, std::uint64_t absent) : v_(v), absent_(absent) {}
    template <class T> void Float(const char* n, T x, bool r) { if (Held()) v_.Float(n, x, r); }
    template <class T> void Vector(const char* n, const T& x, bool r) { if (Held()) v_.Vector(n, x, r); }
    template <class T> void Int(const char* n, T x, bool r) { if (Held()) v_.Int(n, x, r); }
    template <class T> void Gears(const char* n, T x, bool r) { if (Held()) v_.Gears(n, x, r); }
    template <class T> void Flags(const char* n, T x, bool r) { if (Held()) v_.Flags(n, x, r); }
    template <class T> void ClassName(const char* n, T x, bool r) { if (Held()) v_.ClassName(n, x, r); }
    template <class T> void TypeName(const char* n, T x) { if (Held()) v_.TypeName(n, x); }

private:
    // Uses up one bit per call, so each forwarding method must call it exactly once, even for a
    // field it drops. With absent 0b101 the first and third fields are dropped and the second
    // passes. The visit order must match the mask's bit order, and a record can have at most 64
    // fields, since a wider shift is undefined.
    bool Held() { return (absent_ >> index_++ & 1) == 0; }
    V& v_;
    std::uint64_t absent_;
    std::size_t index_ = 0;
};

// Builds a new filter for each record, because the bit index has to start again at 0.
template <class Visit, class V>
void VisitSet(Visit&& visit, V& v, std::uint64_t absent) {
    OnlySet<V> only(v, absent);
    visit(only);
}

}  // namespace

// Returns empty text when every field is set, which both callers take as "leave the line out".
std::string SetsText(const VARN::CHandlingDataItem& item) {
    // A file that holds every field but cannot read one sets fewer than all.
    const HandlingFields::FieldTally tally = HandlingFields::TallyFields(item);
    if (tally.set == tally.total) {
        return {};
    }
    return fmt::format("sets {} of {} fields", tally.set, tally.total);
}

double JsonFloat(float value) {
    // fmt prints the shortest text that reads back as this float; reading that text as a double
    // keeps the JSON short ("0.1" rather than 0.10000000149011612).
    const std::string shortest = fmt::format("{}", value);
    double widened = 0.0;
    const auto [end, error] = std::from_chars(shortest.data(), shortest.data() + shortest.size(), widened);
    // The short form is used only if the whole text was read and narrows back to the same float.
    // NaN equals nothing, itself included, so it falls through to the plain widening.
    if (error == std::errc() && end == shortest.data() + shortest.size() && static_cast<float>(widened) == value) {
        return widened;
    }
    return static_cast<double>(value);
}

ordered_json ItemToJson(const VARN::CHandlingDataItem& item) {
    ordered_json json = ordered_json::object();
    json["Name"] = item.Name;
    json["FileName"] = item.FileName;
    json["Description"] = item.Description.str();
    if (const std::string sets = SetsText(item); !sets.empty()) {
        json["Sets"] = sets;
    }
    JsonFields main;
    VisitSet([&](auto& v) { HandlingFields::VisitMain(static_cast<const VARN::CHandlingData&>(item), v); }, main,
             item.Absent);
    json["fields"] = std::move(main.fields);
    // Starts as an array so that an item without sub-records gives [] and not null.
    ordered_json subs = ordered_json::array();
    HandlingFields::ForEachSubKind(item, [&](std::string_view className, const auto& items) {
        for (const auto& sub : items) {
            JsonFields fields;
            VisitSet([&](auto& v) { HandlingFields::VisitSub(sub, v); }, fields, sub.Absent);
            ordered_json entry = {{"type", className}, {"fields", std::move(fields.fields)}};
            // The branch is compiled for the car type alone, so other sub-record types need no
            // AdvancedDataItems. decay_t strips the const reference that would make the comparison
            // fail.
            if constexpr (std::is_same_v<std::decay_t<decltype(sub)>, VARN::CCarHandlingDataItem>) {
                ordered_json advanced = ordered_json::array();
                for (const VARN::CAdvancedData& data : sub.AdvancedDataItems) {
                    advanced.push_back({{"Slot", data.Slot}, {"Index", data.Index}, {"Value", JsonFloat(data.Value)}});
                }
                entry["AdvancedData"] = std::move(advanced);
            }
            subs.push_back(std::move(entry));
        }
    });
    json["SubHandlingData"] = std::move(subs);
    return json;
}

std::string ItemListing(const VARN::CHandlingDataItem& item) {
    std::string out;
    out += fmt::format("Name         {}\nFile         {}\n", item.Name, item.FileName);
    if (!item.Description.empty()) {
        out += fmt::format("Description  {}\n", item.Description.str());
    }
    // Drops the five characters of "sets ", as the label already says it: "sets 3 of 60 fields"
    // becomes "3 of 60 fields". A change to the wording in SetsText must be matched here.
    if (const std::string sets = SetsText(item); !sets.empty()) {
        out += fmt::format("Sets         {}\n", sets.substr(5));
    }
    out += "Fields\n";
    ListingFields main(out, "  ", item.AIHandlingText);
    VisitSet([&](auto& v) { HandlingFields::VisitMain(static_cast<const VARN::CHandlingData&>(item), v); }, main,
             item.Absent);
    out += fmt::format("SubHandlingData ({} entries)\n", item.SubItemCount());
    HandlingFields::ForEachSubKind(item, [&](std::string_view className, const auto& items) {
        for (const auto& sub : items) {
            out += fmt::format("  {}\n", className);
            // No class text is passed for sub-records; only the main record hands over the item's
            // own.
            ListingFields fields(out, "    ");
            VisitSet([&](auto& v) { HandlingFields::VisitSub(sub, v); }, fields, sub.Absent);
            if constexpr (std::is_same_v<std::decay_t<decltype(sub)>, VARN::CCarHandlingDataItem>) {
                out += fmt::format("    AdvancedData ({} entries)\n", sub.AdvancedDataItems.size());
                for (const VARN::CAdvancedData& data : sub.AdvancedDataItems) {
                    out += fmt::format("      Slot {} Index {} Value {}\n", data.Slot, data.Index, data.Value);
                }
            }
        }
    });
    return out;
}

}  // namespace HandlingTool
