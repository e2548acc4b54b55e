#pragma once
// Which bytes of each record kind the editor writes, and a comparison of a written record with
// the record the simulated game's own code builds from the same definition.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "sim/world/handling_records.h"
#include "tests/getset/def_items.h"
#include "tests/support/handling_game.h"

namespace GetSet {

struct Range {
    std::size_t begin, end;
};

struct RecordLayout {
    std::size_t size;
    std::vector<Range> kept;       // read by the walk itself (tables, arrays, counts, type numbers)
    std::vector<Range> unwritten;  // the game's own bytes: padding, working values, not-used room
    std::set<std::size_t> converted;
};

inline const RecordLayout kMainLayout{
    Sim::Stored::kHandlingSize,
    {{0x00, 0x08}, {0x158, 0x162}},
    {{0x08, 0x0C}, {0x1C, 0x20}, {0x2C, 0x30}, {0x3C, 0x40}, {0x51, 0x54}, {0x70, 0x74}, {0x108, 0x10C},
     {0x130, 0x13C}, {0x140, 0x158}, {0x162, 0x170}},
    kMainConverted};

inline const std::map<Sim::SubDef::Kind, RecordLayout> kSubLayouts = {
    {Sim::SubDef::Kind::Bike, {0x60, {{0, 8}}, {{0x20, 0x24}, {0x5C, 0x60}}, kBikeConverted}},
    {Sim::SubDef::Kind::Flying,
     {0xD0, {{0, 8}, {0xC8, 0xCC}}, {{0x6C, 0x70}, {0x7C, 0x80}, {0xCC, 0xD0}}, kFlyingConverted}},
    {Sim::SubDef::Kind::Boat, {0xA8, {{0, 8}}, {{0x44, 0x50}, {0x5C, 0x60}, {0x6C, 0x70}, {0xA4, 0xA8}}, {}}},
    {Sim::SubDef::Kind::SeaPlane, {0x38, {{0, 8}}, {{0x34, 0x38}}, {}}},
    {Sim::SubDef::Kind::Submarine, {0x40, {{0, 8}}, {{0x08, 0x10}, {0x1C, 0x20}}, {}}},
    {Sim::SubDef::Kind::Trailer, {0x30, {{0, 8}}, {{0x2C, 0x30}}, {}}},
    {Sim::SubDef::Kind::Car, {0x50, {{0, 8}, {0x40, 0x50}}, {{0x38, 0x3C}}, {}}},
    {Sim::SubDef::Kind::SpecialFlight,
     {0xC0, {{0, 8}}, {{0x08, 0x10}, {0x1C, 0x20}, {0x2C, 0x30}, {0x3C, 0x40}, {0x4C, 0x50}, {0xB4, 0xB8}, {0xBC, 0xC0}},
      {}}},
};

// Records of kinds the editor does not know (train, weapon) are this long in the world.
inline constexpr std::size_t kOtherRecordSize = 0x40;

inline const RecordLayout kAdvancedLayout{Sim::Stored::AdvancedStride, {{0, 8}}, {{0x14, 0x18}}, {}};

inline bool InRanges(const std::vector<Range>& ranges, std::size_t offset) {
    for (const Range& r : ranges) {
        if (offset >= r.begin && offset < r.end) {
            return true;
        }
    }
    return false;
}

// Overwrites everything the walk does not need with a marker, so that a byte the editor should
// write but does not, or writes but should not, shows.
inline constexpr std::uint8_t kMarker = 0xCD;
inline void Mark(std::uint8_t* record, const RecordLayout& layout) {
    for (std::size_t offset = 0; offset < layout.size; ++offset) {
        if (!InRanges(layout.kept, offset)) {
            record[offset] = kMarker;
        }
    }
}

// The world's record for the written bytes, the record as it was for all others.
inline std::vector<std::uint8_t> Expected(const std::uint8_t* worldBuilt, const std::vector<std::uint8_t>& before,
                                   const RecordLayout& layout) {
    std::vector<std::uint8_t> expected = ::Test::Bytes(worldBuilt, layout.size);
    for (std::size_t offset = 0; offset < layout.size; ++offset) {
        if (InRanges(layout.kept, offset) || InRanges(layout.unwritten, offset)) {
            expected[offset] = before[offset];
        }
    }
    return expected;
}

inline ::testing::AssertionResult MatchesWorld(const std::uint8_t* record, const std::uint8_t* worldBuilt,
                                        const std::vector<std::uint8_t>& before, const RecordLayout& layout) {
    const std::vector<std::uint8_t> expected = Expected(worldBuilt, before, layout);
    return SameWords(record, expected.data(), layout.size, {layout.converted, {}});
}

}  // namespace GetSet
