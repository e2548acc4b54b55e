// A snapshot applied back to the vehicle it was taken from rewrites every record with the values
// it already held.

#include <gtest/gtest.h>

#include "memory/handling_access.h"
#include "sim/host/session.h"
#include "tests/getset/def_items.h"
#include "tests/getset/record_layouts.h"
#include "tests/support/handling_game.h"

namespace {

using namespace GetSet;

// A record kind's length and the offsets where conversions may round; records of kinds the
// editor does not know are compared whole, bit for bit.
const RecordLayout* LayoutOf(Sim::SubDef::Kind kind) {
    const auto it = kSubLayouts.find(kind);
    return it != kSubLayouts.end() ? &it->second : nullptr;
}
std::size_t RecordSize(Sim::SubDef::Kind kind) { return LayoutOf(kind) ? LayoutOf(kind)->size : kOtherRecordSize; }
std::set<std::size_t> Converted(Sim::SubDef::Kind kind) {
    return LayoutOf(kind) ? LayoutOf(kind)->converted : std::set<std::size_t>{};
}

TEST(SnapshotRoundTrip, ApplyingASnapshotToItsOwnVehicleRewritesEqualValues) {
    for (const Sim::FleetModel& model : Sim::Fleet()) {
        SCOPED_TRACE(model.name);
        ::Test::HandlingGame game;
        const std::int32_t vehicle = game.Vehicle(model.name);
        std::uint8_t* record = game.Record(vehicle);
        const std::vector<std::uint8_t*> subs = Sim::World::SubRecords(record);
        const auto mainBefore = ::Test::Bytes(record, Sim::Stored::kHandlingSize);
        std::vector<std::vector<std::uint8_t>> subsBefore;
        for (std::size_t i = 0; i < subs.size(); ++i) {
            subsBefore.push_back(subs[i] ? ::Test::Bytes(subs[i], RecordSize(model.handling.subs[i].kind))
                                         : std::vector<std::uint8_t>{});
        }
        std::vector<std::uint8_t> advancedBefore;
        std::uint8_t* advanced = nullptr;
        for (std::size_t i = 0; i < subs.size(); ++i) {
            if (model.handling.subs[i].kind == Sim::SubDef::Kind::Car) {
                advanced = Sim::GetPointer(subs[i], Sim::Stored::CarAdvanced);
                if (advanced != nullptr) {
                    advancedBefore = ::Test::Bytes(advanced, model.handling.subs[i].car.advanced.size() *
                                                                 Sim::Stored::AdvancedStride);
                }
            }
        }

        SetHandling(vehicle, GetHandling(vehicle));

        EXPECT_TRUE(SameWords(record, mainBefore.data(), mainBefore.size(), {GetSet::kMainConverted, {}}));
        for (std::size_t i = 0; i < subs.size(); ++i) {
            if (subs[i] != nullptr) {
                EXPECT_TRUE(SameWords(subs[i], subsBefore[i].data(), subsBefore[i].size(),
                                      {Converted(model.handling.subs[i].kind), {}}))
                    << "sub-handling entry " << i;
            }
        }
        if (advanced != nullptr) {
            EXPECT_EQ(::Test::Bytes(advanced, advancedBefore.size()), advancedBefore);
        }
        // The live vehicle's centre of mass is pushed even though nothing moved.
        ASSERT_EQ(game.World().CentreOfMassCalls().size(), 1u);
        EXPECT_EQ(game.World().CentreOfMassCalls()[0].z, model.handling.centreOfMassOffset.z);
    }
}

}  // namespace
