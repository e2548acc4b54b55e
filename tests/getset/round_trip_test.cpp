// A snapshot applied back to the vehicle it was taken from rewrites every record with the values
// it already held.

#include <gtest/gtest.h>

#include "handling/handling_access.h"
#include "sim/session.h"
#include "tests/getset/def_items.h"
#include "tests/support/handling_game.h"

namespace {

using GetSet::SameWords;

// Record sizes in the world, by kind; records of kinds the editor does not know are 0x40 long.
std::size_t RecordSize(Sim::SubDef::Kind kind) {
    using Kind = Sim::SubDef::Kind;
    switch (kind) {
    case Kind::Bike: return 0x60;
    case Kind::Flying: return 0xD0;
    case Kind::Boat: return 0xA8;
    case Kind::SeaPlane: return 0x38;
    case Kind::Submarine: return 0x40;
    case Kind::Trailer: return 0x30;
    case Kind::Car: return 0x50;
    case Kind::SpecialFlight: return 0xC0;
    case Kind::Other: return 0x40;
    case Kind::Null: return 0;
    }
    return 0;
}

std::set<std::size_t> Converted(Sim::SubDef::Kind kind) {
    if (kind == Sim::SubDef::Kind::Bike) {
        return GetSet::kBikeConverted;
    }
    if (kind == Sim::SubDef::Kind::Flying) {
        return GetSet::kFlyingConverted;
    }
    return {};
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
