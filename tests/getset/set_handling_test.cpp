// Applying items to vehicles: every stored value checked at its offset in the game's bytes,
// against records the simulated game built from the same definitions with its own code.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "handling/handling_access.h"
#include "sim/session.h"
#include "tests/getset/def_items.h"
#include "tests/support/handling_game.h"

namespace {

using namespace VARN;
using GetSet::SameWords;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---- Which bytes of each record kind the editor writes ----------------------------------------

struct Range {
    std::size_t begin, end;
};

struct RecordLayout {
    std::size_t size;
    std::vector<Range> kept;       // read by the walk itself (tables, arrays, counts, type numbers)
    std::vector<Range> unwritten;  // the game's own bytes: padding, working values, not-used room
    std::set<std::size_t> converted;
};

const RecordLayout kMainLayout{
    Sim::Stored::kHandlingSize,
    {{0x00, 0x08}, {0x158, 0x162}},
    {{0x08, 0x0C}, {0x1C, 0x20}, {0x2C, 0x30}, {0x3C, 0x40}, {0x51, 0x54}, {0x70, 0x74}, {0x108, 0x10C},
     {0x130, 0x13C}, {0x140, 0x158}, {0x162, 0x170}},
    GetSet::kMainConverted};

const std::map<Sim::SubDef::Kind, RecordLayout> kSubLayouts = {
    {Sim::SubDef::Kind::Bike, {0x60, {{0, 8}}, {{0x20, 0x24}, {0x5C, 0x60}}, GetSet::kBikeConverted}},
    {Sim::SubDef::Kind::Flying,
     {0xD0, {{0, 8}, {0xC8, 0xCC}}, {{0x6C, 0x70}, {0x7C, 0x80}, {0xCC, 0xD0}}, GetSet::kFlyingConverted}},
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
constexpr std::size_t kOtherRecordSize = 0x40;

const RecordLayout kAdvancedLayout{Sim::Stored::AdvancedStride, {{0, 8}}, {{0x14, 0x18}}, {}};

bool InRanges(const std::vector<Range>& ranges, std::size_t offset) {
    for (const Range& r : ranges) {
        if (offset >= r.begin && offset < r.end) {
            return true;
        }
    }
    return false;
}

// Overwrites everything the walk does not need with a marker, so that a byte the editor should
// write but does not, or writes but should not, shows.
constexpr std::uint8_t kMarker = 0xCD;
void Mark(std::uint8_t* record, const RecordLayout& layout) {
    for (std::size_t offset = 0; offset < layout.size; ++offset) {
        if (!InRanges(layout.kept, offset)) {
            record[offset] = kMarker;
        }
    }
}

// The world's record for the written bytes, the record as it was for all others.
std::vector<std::uint8_t> Expected(const std::uint8_t* worldBuilt, const std::vector<std::uint8_t>& before,
                                   const RecordLayout& layout) {
    std::vector<std::uint8_t> expected = ::Test::Bytes(worldBuilt, layout.size);
    for (std::size_t offset = 0; offset < layout.size; ++offset) {
        if (InRanges(layout.kept, offset) || InRanges(layout.unwritten, offset)) {
            expected[offset] = before[offset];
        }
    }
    return expected;
}

::testing::AssertionResult MatchesWorld(const std::uint8_t* record, const std::uint8_t* worldBuilt,
                                        const std::vector<std::uint8_t>& before, const RecordLayout& layout) {
    const std::vector<std::uint8_t> expected = Expected(worldBuilt, before, layout);
    return SameWords(record, expected.data(), layout.size, {layout.converted, {}});
}

TEST(SetHandling, EveryFleetModelIsStoredAsTheWorldsOwnCodeStoresTheSameDefinition) {
    for (const Sim::FleetModel& model : Sim::Fleet()) {
        SCOPED_TRACE(model.name);
        ::Test::HandlingGame game;
        const std::int32_t vehicle = game.Vehicle(model.name);
        std::uint8_t* record = game.Record(vehicle);
        const std::vector<std::uint8_t*> subs = Sim::World::SubRecords(record);
        ASSERT_EQ(subs.size(), model.handling.subs.size());

        Mark(record, kMainLayout);
        const auto mainBefore = ::Test::Bytes(record, kMainLayout.size);
        std::vector<std::vector<std::uint8_t>> subsBefore;
        std::vector<std::vector<std::uint8_t>> advancedBefore;
        for (std::size_t i = 0; i < subs.size(); ++i) {
            const auto layout = kSubLayouts.find(model.handling.subs[i].kind);
            if (layout != kSubLayouts.end()) {
                Mark(subs[i], layout->second);
            }
            const std::size_t size = layout != kSubLayouts.end() ? layout->second.size : kOtherRecordSize;
            subsBefore.push_back(subs[i] != nullptr ? ::Test::Bytes(subs[i], size) : std::vector<std::uint8_t>{});
            if (model.handling.subs[i].kind == Sim::SubDef::Kind::Car) {
                std::uint8_t* entries = Sim::GetPointer(subs[i], Sim::Stored::CarAdvanced);
                for (std::size_t e = 0; e < model.handling.subs[i].car.advanced.size(); ++e) {
                    Mark(entries + e * Sim::Stored::AdvancedStride, kAdvancedLayout);
                    advancedBefore.push_back(::Test::Bytes(entries + e * Sim::Stored::AdvancedStride,
                                                           Sim::Stored::AdvancedStride));
                }
            }
        }

        SetHandling(vehicle, GetSet::ItemFromDef(model.handling));

        const std::uint8_t* world = Sim::BuildHandlingRecord(game.World().Heap(), model.handling);
        EXPECT_TRUE(MatchesWorld(record, world, mainBefore, kMainLayout));
        const std::vector<std::uint8_t*> worldSubs = Sim::World::SubRecords(world);
        std::size_t advanced = 0;
        for (std::size_t i = 0; i < subs.size(); ++i) {
            SCOPED_TRACE(i);
            const auto layout = kSubLayouts.find(model.handling.subs[i].kind);
            if (layout == kSubLayouts.end()) {
                // Null entries stay null; records the editor does not know stay as they were.
                if (subs[i] != nullptr) {
                    EXPECT_EQ(::Test::Bytes(subs[i], kOtherRecordSize), subsBefore[i]);
                }
                continue;
            }
            EXPECT_TRUE(MatchesWorld(subs[i], worldSubs[i], subsBefore[i], layout->second));
            if (model.handling.subs[i].kind == Sim::SubDef::Kind::Car) {
                const std::uint8_t* entries = Sim::GetPointer(subs[i], Sim::Stored::CarAdvanced);
                const std::uint8_t* worldEntries = Sim::GetPointer(worldSubs[i], Sim::Stored::CarAdvanced);
                for (std::size_t e = 0; e < model.handling.subs[i].car.advanced.size(); ++e) {
                    EXPECT_TRUE(MatchesWorld(entries + e * Sim::Stored::AdvancedStride,
                                             worldEntries + e * Sim::Stored::AdvancedStride, advancedBefore[advanced++],
                                             kAdvancedLayout))
                        << "advanced data " << e;
                }
            }
        }
    }
}

}  // namespace
