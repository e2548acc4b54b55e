/*
 * Flattens a handling definition into one list of name and number pairs. AllValues hands a
 * collecting visitor to the HandlingFields walks: main fields first, then sub-records, then the
 * advanced data of the car records, so two lists are equal only when names, values and order all
 * agree.
 */
#pragma once
// Every file value of a handling definition, by field name in visiting order, so that two
// definitions can be compared field by field and a difference names its field.

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "files/handling_fields.h"
#include "handling/handling_item.h"

namespace Test {

struct HandlingValues {
    std::vector<std::pair<std::string, double>> list;
    void Float(const char* n, float& v, bool) { list.emplace_back(n, v); }
    void Vector(const char* n, VARN::CVector3& v, bool) {
        list.emplace_back(std::string(n) + ".x", v.x);
        list.emplace_back(std::string(n) + ".y", v.y);
        list.emplace_back(std::string(n) + ".z", v.z);
    }
    void Int(const char* n, std::int32_t& v, bool) { list.emplace_back(n, v); }
    void Gears(const char* n, std::uint8_t& v, bool) { list.emplace_back(n, v); }
    void Flags(const char* n, std::uint32_t& v, bool) { list.emplace_back(n, v); }
    void ClassName(const char* n, std::uint32_t& v, bool) { list.emplace_back(n, v); }
    void TypeName(const char* n, std::int32_t& v) { list.emplace_back(n, v); }
};

// Works on its own copy, because the visitor methods take non-const references.
inline HandlingValues AllValues(VARN::CHandlingDataItem item) {
    HandlingValues v;
    HandlingFields::VisitMain(static_cast<VARN::CHandlingData&>(item), v);
    HandlingFields::ForEachSubKind(item, [&](std::string_view kind, auto& items) {
        for (auto& sub : items) {
            // Marks the start of a sub-record, so its presence shows even if no field follows.
            v.list.emplace_back(std::string(kind), 0.0);
            HandlingFields::VisitSub(sub, v);
        }
    });
    for (const auto& car : item.CarItems) {
        for (const auto& a : car.AdvancedDataItems) {
            // Slot 2, index 1 and value 0.75 become the single number 2001.75.
            v.list.emplace_back("AdvancedData", a.Slot * 1000.0 + a.Index + a.Value);
        }
    }
    return v;
}

}  // namespace Test
