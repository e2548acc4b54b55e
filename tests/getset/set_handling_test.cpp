// Applying items to vehicles: every stored value checked at its offset in the game's bytes,
// against records the simulated game built from the same definitions with its own code.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>

#include <fmt/format.h>

#include "memory/handling_access.h"
#include "sim/host/session.h"
#include "tests/getset/def_items.h"
#include "tests/getset/record_layouts.h"
#include "tests/support/handling_game.h"

namespace {

using namespace VARN;
using namespace GetSet;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each model's record is filled with marker bytes, written once by SetHandling, then compared with
// a second record built from the same definition. A byte in a written range must equal the built
// record's; a byte in a kept or unwritten range must equal the copy taken before the call. A field
// the editor misses therefore shows as 0xCD, and a write into padding shows as a lost 0xCD.
TEST(SetHandling, EveryFleetModelIsStoredAsTheWorldsOwnCodeStoresTheSameDefinition) {
    for (const Sim::FleetModel& model : Sim::Fleet()) {
        SCOPED_TRACE(model.name);
        ::Test::HandlingGame game;
        const std::int32_t vehicle = game.Vehicle(model.name);
        std::uint8_t* record = game.Record(vehicle);
        const std::vector<std::uint8_t*> subs = Sim::World::SubRecords(record);
        // An ASSERT, because the loops below index subs and the definition's list with the same i.
        ASSERT_EQ(subs.size(), model.handling.subs.size());

        // Marking has to come before the copy: MatchesWorld takes its expected padding bytes from
        // mainBefore, so the copy must already hold the markers.
        Mark(record, kMainLayout);
        const auto mainBefore = ::Test::Bytes(record, kMainLayout.size);
        std::vector<std::vector<std::uint8_t>> subsBefore;
        std::vector<std::vector<std::uint8_t>> advancedBefore;
        for (std::size_t i = 0; i < subs.size(); ++i) {
            const auto layout = kSubLayouts.find(model.handling.subs[i].kind);
            if (layout != kSubLayouts.end()) {
                // Kinds with a layout must have a record here, since Mark writes through the
                // pointer. Null is allowed just for the kinds without one.
                Mark(subs[i], layout->second);
            }
            const std::size_t size = layout != kSubLayouts.end() ? layout->second.size : kOtherRecordSize;
            // A null entry still pushes an empty vector, so subsBefore[i] stays in step with
            // subs[i].
            subsBefore.push_back(subs[i] != nullptr ? ::Test::Bytes(subs[i], size) : std::vector<std::uint8_t>{});
            if (model.handling.subs[i].kind == Sim::SubDef::Kind::Car) {
                std::uint8_t* entries = Sim::GetPointer(subs[i], Sim::Stored::CarAdvanced);
                // The entry count comes from the definition, not from the record. The copies go
                // into one flat list, in the order of the records and of the entries within them.
                for (std::size_t e = 0; e < model.handling.subs[i].car.advanced.size(); ++e) {
                    Mark(entries + e * Sim::Stored::AdvancedStride, kAdvancedLayout);
                    advancedBefore.push_back(::Test::Bytes(entries + e * Sim::Stored::AdvancedStride,
                                                           Sim::Stored::AdvancedStride));
                }
            }
        }

        // The item carries the definition's sub-handling data too, unlike CarItem() below, so a
        // single call covers the main record, the sub-records and the advanced entries.
        SetHandling(vehicle, GetSet::ItemFromDef(model.handling));

        // A separate record on the same heap; the vehicle keeps its own, so the two can be
        // compared side by side.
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
                // Kinds without a layout have no list of written bytes, so they are held to their
                // earlier bytes above and not compared with the built record.
                continue;
            }
            EXPECT_TRUE(MatchesWorld(subs[i], worldSubs[i], subsBefore[i], layout->second));
            if (model.handling.subs[i].kind == Sim::SubDef::Kind::Car) {
                const std::uint8_t* entries = Sim::GetPointer(subs[i], Sim::Stored::CarAdvanced);
                const std::uint8_t* worldEntries = Sim::GetPointer(worldSubs[i], Sim::Stored::CarAdvanced);
                for (std::size_t e = 0; e < model.handling.subs[i].car.advanced.size(); ++e) {
                    // advanced runs on across the car records and is not reset per record, which
                    // matches the flat order in which advancedBefore was filled.
                    EXPECT_TRUE(MatchesWorld(entries + e * Sim::Stored::AdvancedStride,
                                             worldEntries + e * Sim::Stored::AdvancedStride, advancedBefore[advanced++],
                                             kAdvancedLayout))
                        << "advanced data " << e;
                }
            }
        }
    }
}

// ---- The main record ----------------------------------------------------------------------

// The corsair's own item, with no sub-items, so that only the main record changes.
CHandlingDataItem CarItem() {
    // The first fleet model is the corsair. Clearing subs before the conversion leaves the item's
    // sub-item lists empty, and tests that need a sub-item add it themselves.
    Sim::HandlingDef def = Sim::Fleet().front().handling;
    def.subs.clear();
    return GetSet::ItemFromDef(def);
}

// The front share lies at 0x48 and the rear share at 0x4C. A bias of 0.25 gives 2 * 0.25 = 0.5 and
// 2 * 0.75 = 1.5, while 1.0 stays 1 and 0 instead of becoming 2 and 0.
TEST(SetHandling, DriveBiasKeepsPureFrontAndRearDriveAndDoublesEverythingElse) {
    const struct {
        float bias, front, rear;
    } cases[] = {
        {1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.5f, 1.0f, 1.0f}, {0.25f, 0.5f, 1.5f}, {0.9f, 1.8f, 0.2f},
    };
    ::Test::HandlingGame game;
    const std::int32_t car = game.Vehicle("corsair");
    // One vehicle serves all cases, because each call writes both words anew.
    for (const auto& c : cases) {
        CHandlingDataItem item = CarItem();
        item.fDriveBiasFront = c.bias;
        SetHandling(car, item);
        EXPECT_FLOAT_EQ(Sim::Get<float>(game.Record(car), 0x48), c.front) << c.bias;
        // Float tolerance is needed here: in float arithmetic 2 * (1 - 0.9f) is about 0.20000005,
        // a few units in the last place away from 0.2f.
        EXPECT_FLOAT_EQ(Sim::Get<float>(game.Record(car), 0x4C), c.rear) << c.bias;
    }
}

// The values are picked so the results can be worked out by hand. 180 / 3.6 = 50 at 0x68, and 50 *
// 1.2 = 60 at 0x64. 35 degrees is 0.6108652 radians at 0x80, with its inverse at 0x84. The drag 12
// / 10000 is 0.0012, and the damping 1.5 / 10 is 0.15. A brake bias of 0.3 is doubled to 0.6 in
// front and 1.4 behind.
TEST(SetHandling, StoresConvertedAndDerivedValuesAtTheirOffsets) {
    ::Test::HandlingGame game;
    const std::int32_t car = game.Vehicle("corsair");
    CHandlingDataItem item = CarItem();
    item.fInitialDriveMaxFlatVel = 180.0f;
    item.fSteeringLock = 35.0f;
    item.fInitialDragCoeff = 12.0f;
    item.fPercentSubmerged = 80.0f;
    item.fBrakeBiasFront = 0.3f;
    // With 2.5 and 2.0 the record holds 1 / 2.5 = 0.4 at 0x8C and 1 / (2.5 - 2.0) = 2 at 0x94. The
    // two must differ, or the second inverse has a zero divisor.
    item.fTractionCurveMax = 2.5f;
    item.fTractionCurveMin = 2.0f;
    item.fTractionSpringDeltaMax = 0.125f;
    item.fSuspensionCompDamp = 1.5f;
    SetHandling(car, item);

    const struct {
        std::size_t offset;
        float expected;
    } cases[] = {
        {0x68, 50.0f},       {0x64, 60.0f},  {0x80, 0.6108652f}, {0x84, 1.6370223f},
        {0x10, 0.0012f},     {0x40, 80.0f},  {0x44, 1.25f},      {0x74, 0.6f},
        {0x78, 1.4f},        {0x88, 2.5f},   {0x8C, 0.4f},       {0x90, 2.0f},
        {0x94, 2.0f},        {0xA0, 0.125f}, {0xA4, 8.0f},       {0xC0, 0.15f},
    };
    for (const auto& c : cases) {
        // The tolerance is absolute up to 1 and relative above it: 1e-6 for the drag of 0.0012,
        // but 6e-5 for the speed of 60.
        EXPECT_NEAR(Sim::Get<float>(game.Record(car), c.offset), c.expected, 1e-6f * std::max(1.0f, c.expected))
            << "offset " << c.offset;
    }
}

TEST(SetHandling, MovesTheLiveCentreOfMassToTheNewOffset) {
    ::Test::HandlingGame game;
    const std::int32_t car = game.Vehicle("corsair");
    CHandlingDataItem item = CarItem();
    // Binary fractions, which a float holds exactly, so the checks below can use plain equality.
    item.vecCentreOfMassOffset.x = 0.25f;
    item.vecCentreOfMassOffset.y = -0.5f;
    item.vecCentreOfMassOffset.z = 0.125f;
    SetHandling(car, item);

    const auto& calls = game.World().CentreOfMassCalls();
    // Exactly one push per call; the ASSERT also guards the indexing of calls[0].
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].vehicle, car);
    EXPECT_EQ(calls[0].x, Sim::Get<float>(game.Record(car), 0x20));
    EXPECT_EQ(calls[0].y, Sim::Get<float>(game.Record(car), 0x24));
    EXPECT_EQ(calls[0].z, Sim::Get<float>(game.Record(car), 0x28));
    // Agreement between the push and the record is not enough, as both could still hold the old
    // offset. These three lines tie them to the item's values.
    EXPECT_EQ(calls[0].x, 0.25f);
    EXPECT_EQ(calls[0].y, -0.5f);
    EXPECT_EQ(calls[0].z, 0.125f);
}

TEST(SetHandling, ChangesTheSharedRecordOfEveryVehicleOfTheModel) {
    ::Test::HandlingGame game;
    const std::int32_t parked = game.Vehicle("corsair");
    const std::int32_t spawned = game.World().Spawn("corsair");
    CHandlingDataItem item = CarItem();
    item.fMass = 999.0f;
    // The write goes through the spawned vehicle and the check reads through the parked one. The
    // new mass can appear there because both lead to the model's one record.
    SetHandling(spawned, item);
    EXPECT_EQ(Sim::Get<float>(game.Record(parked), Sim::Stored::Mass), 999.0f);
}

// Three ways for the lookup to end without a record: the offset is not found, the vehicle is gone,
// or its pointer is null. Each must give one error line, leave the model's record bit for bit as
// it was, and push no centre of mass.
TEST(SetHandling, NoHandlingRecordWritesNothingAndLeavesTheCentreOfMass) {
    Sim::CodeImageOptions noHandlingOffset;
    noHandlingOffset.omitted = {Sim::ImageSite::Handling};
    const struct {
        const char* what;
        Sim::CodeImageOptions image;
        bool deleteVehicle;
        bool clearPointer;
    } cases[] = {
        {"offset not found", noHandlingOffset, false, false},
        {"no such vehicle", {}, true, false},
        {"null record pointer", {}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::Test::HandlingGame game(c.image);
        const std::int32_t car = game.Vehicle("corsair");
        // Reached through the model, since the steps below delete the vehicle or cut its link to
        // the record. The record itself stays in memory and can be compared afterwards.
        std::uint8_t* record = game.World().ModelHandling("corsair");
        const auto before = ::Test::Bytes(record, Sim::Stored::kHandlingSize);
        if (c.clearPointer) {
            // Clears the pointer inside the vehicle's object, at the offset this game's layout
            // uses; the vehicle still exists.
            Sim::PutPointer(game.World().EntityObject(car), static_cast<std::size_t>(game.World().Layout().handling),
                            nullptr);
        }
        if (c.deleteVehicle) {
            game.World().Delete(car);
        }
        CHandlingDataItem item = CarItem();
        item.fMass = 999.0f;
        SetHandling(car, item);

        EXPECT_THAT(game.NewLogLines(), ElementsAre("[ ERROR ] [Set handling] Couldn't find handling ptr?"));
        EXPECT_EQ(::Test::Bytes(record, Sim::Stored::kHandlingSize), before);
        EXPECT_THAT(game.World().CentreOfMassCalls(), IsEmpty());
    }
}

// A zero divisor comes from a file that leaves a field out; the game must not get inf or NaN.
TEST(SetHandling, InversesOfZeroAreWrittenAsZeroWithAWarning) {
    // Each row zeroes one divisor, and its text serves as both the trace and the expression
    // expected in the warning. The fourth row sets the minimum equal to the maximum instead of
    // zeroing both, so 1 / fTractionCurveMax stays finite and one warning appears, not two.
    const struct {
        const char* what;
        void (*change)(CHandlingDataItem&);
        std::size_t offset;
    } cases[] = {
        {"100 / fPercentSubmerged", [](CHandlingDataItem& i) { i.fPercentSubmerged = 0.0f; }, 0x44},
        {"1 / fSteeringLock", [](CHandlingDataItem& i) { i.fSteeringLock = 0.0f; }, 0x84},
        {"1 / fTractionCurveMax", [](CHandlingDataItem& i) { i.fTractionCurveMax = 0.0f; }, 0x8C},
        {"1 / (fTractionCurveMax - fTractionCurveMin)",
         [](CHandlingDataItem& i) { i.fTractionCurveMin = i.fTractionCurveMax; }, 0x94},
        {"1 / fTractionCurveLateral", [](CHandlingDataItem& i) { i.fTractionCurveLateral = 0.0f; }, 0x9C},
        {"1 / fTractionSpringDeltaMax", [](CHandlingDataItem& i) { i.fTractionSpringDeltaMax = 0.0f; }, 0xA4},
    };
    // A fresh game per case keeps an earlier case's zero and log lines out of the next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::Test::HandlingGame game;
        const std::int32_t car = game.Vehicle("corsair");
        CHandlingDataItem item = CarItem();
        c.change(item);
        SetHandling(car, item);

        EXPECT_EQ(Sim::Get<float>(game.Record(car), c.offset), 0.0f);
        // The number in brackets is the item's name hash, 0 for these items. ElementsAre also
        // fails on a second warning.
        EXPECT_THAT(game.NewLogLines(), ElementsAre(std::string("[WARNING] [Set handling] [0] ") + c.what +
                                                    " is not finite; 0 written instead"));
        // Goes through the record word by word, so an inf or NaN is caught in fields that depend
        // on the same divisor as well as in the one named by the case.
        for (std::size_t offset = 0x0C; offset < 0x108; offset += 4) {
            if (offset == 0x2C || offset == 0x3C || offset == 0x50) {
                continue;  // padding with the game's own word, and a byte field
            }
            EXPECT_TRUE(std::isfinite(Sim::Get<float>(game.Record(car), offset))) << "offset " << offset;
        }
    }
}

// ---- Sub-handling records -----------------------------------------------------------------

TEST(SetHandling, FlyingRecordTakesTheFirstEntryOfItsOwnTypeOnly) {
    ::Test::HandlingGame game;
    const std::int32_t vtol = game.Vehicle("heron");  // a flying record (type 1), then a vertical-flying one (type 2)
    const auto subs = Sim::World::SubRecords(game.Record(vtol));
    std::uint8_t* wing = subs[0];
    std::uint8_t* hover = subs[1];
    // The whole record is copied, so a stray write to any field shows, not just one to the thrust
    // at 0x08.
    const auto hoverBefore = ::Test::Bytes(hover, 0xD0);

    CHandlingDataItem item = CarItem();
    CFlyingHandlingDataItem plane;
    plane.handlingType = HANDLING_TYPE_FLYING;
    plane.fThrust = 5.0f;
    item.FlyingItems = {plane};
    SetHandling(vtol, item);
    EXPECT_EQ(Sim::Get<float>(wing, 0x08), 5.0f);
    EXPECT_EQ(::Test::Bytes(hover, 0xD0), hoverBefore) << "a flying item leaves the vertical-flying record";

    // Both entries are of the hover record's type and differ in thrust alone: 6 in the record
    // shows that the first was taken, 7 would mean the last one won.
    CFlyingHandlingDataItem first = plane;
    first.handlingType = HANDLING_TYPE_VERTICAL_FLYING;
    first.fThrust = 6.0f;
    first.fGearDoorRearOpen = 90.0f;
    CFlyingHandlingDataItem second = first;
    second.fThrust = 7.0f;
    item.FlyingItems = {first, second};
    SetHandling(vtol, item);
    EXPECT_EQ(Sim::Get<float>(hover, 0x08), 6.0f);
    // 90 degrees is stored in radians, pi / 2.
    EXPECT_NEAR(Sim::Get<float>(hover, 0x84), 1.5707964f, 1e-7f);
    // The type number is read to pick the item and is not written, so both records must still hold
    // their own.
    EXPECT_EQ(Sim::Get<std::int32_t>(hover, 0xC8), HANDLING_TYPE_VERTICAL_FLYING);
    EXPECT_EQ(Sim::Get<float>(wing, 0x08), 5.0f) << "no flying item: the flying record keeps what it had";
    EXPECT_EQ(Sim::Get<std::int32_t>(wing, 0xC8), HANDLING_TYPE_FLYING);
}

TEST(SetHandling, AHelicopterFileAppliesToTheHelicoptersFlyingRecord) {
    // The game's helicopter files carry one HANDLING_TYPE_FLYING record, as the game's helicopters do.
    ::Test::HandlingGame game;
    const std::int32_t heli = game.Vehicle("hornet");
    std::uint8_t* flying = Sim::World::SubRecords(game.Record(heli))[0];
    // Checked before the call: if the model's first record were of another type, the item would
    // not match it and the thrust check would fail for an unrelated reason.
    EXPECT_EQ(Sim::Get<std::int32_t>(flying, 0xC8), HANDLING_TYPE_FLYING);
    CHandlingDataItem item = CarItem();
    CFlyingHandlingDataItem rotor;
    rotor.handlingType = HANDLING_TYPE_FLYING;
    rotor.fThrust = 0.61f;
    item.FlyingItems = {rotor};
    SetHandling(heli, item);
    EXPECT_EQ(Sim::Get<float>(flying, 0x08), 0.61f);
}

// The item has two car entries and no special-flight entry. The first car entry is used, the
// second is dropped silently, and the special-flight record keeps all its bytes.
TEST(SetHandling, OnlyTheFirstItemOfAKindIsUsedAndAMissingKindLeavesTheRecord) {
    ::Test::HandlingGame game;
    const std::int32_t skylark = game.Vehicle("skylark");  // special-flight and car records
    const auto subs = Sim::World::SubRecords(game.Record(skylark));
    const auto specialBefore = ::Test::Bytes(subs[0], 0xC0);

    CHandlingDataItem item = CarItem();
    CCarHandlingDataItem first;
    first.fCastor = 3.0f;
    CCarHandlingDataItem second;
    second.fCastor = 9.0f;
    item.CarItems = {first, second};
    SetHandling(skylark, item);

    EXPECT_EQ(Sim::Get<float>(subs[1], 0x24), 3.0f);
    EXPECT_EQ(::Test::Bytes(subs[0], 0xC0), specialBefore);
    // Neither the surplus entry nor the missing kind is worth a warning.
    EXPECT_THAT(game.NewLogLines(), IsEmpty());
}

// A count other than the vehicle's: entries are matched by slot and index; one of a slot and index
// the vehicle has none of is named and writes nothing, whether the file is complete or not.
TEST(SetHandling, AdvancedDataOfAnotherSizeIsMatchedBySlotAndIndexAndTheRestNamed) {
    const struct {
        // Written over the record's own count, while the three entries stay in memory behind it.
        std::uint16_t vehicleEntries;
        std::vector<std::array<int, 2>> fileEntries;  // slot, index
        const char* line;                             // "" for none
        const char* said;                             // what the notification adds, "" for nothing
        int writtenEntry = -1;                        // the vehicle's entry that takes the value 22, or -1
    } cases[] = {
        {2, {{20, 21}, {20, 21}, {20, 21}},
         "[WARNING] [Set handling] [0] Skipped 3 of 3 AdvancedData entries: the vehicle has 2 entries, none of their "
         "Slot and Index (slot 20, index 21; slot 20, index 21; slot 20, index 21)",
         "AdvancedData skipped: the vehicle has no entry of slot 20, index 21; slot 20, index 21; slot 20, index 21"},
        {3, {}, "", ""},
        {0, {{0, 0}},
         "[WARNING] [Set handling] [0] Skipped 1 of 1 AdvancedData entries: the vehicle has 0 entries, none of their "
         "Slot and Index (slot 0, index 0)",
         "AdvancedData skipped: the vehicle has no entry of slot 0, index 0"},
        // The corsair's entries are slot 0 index 0, slot 1 index 3, slot 4 index 2.
        {3, {{4, 2}, {9, 9}},
         "[WARNING] [Set handling] [0] Skipped 1 of 2 AdvancedData entries: the vehicle has 3 entries, none of their "
         "Slot and Index (slot 9, index 9)",
         "AdvancedData of slot 9, index 9 skipped: the vehicle has no such entry", 2},
        {3, {{1, 3}, {1, 3}, {1, 3}, {1, 3}, {1, 3}, {1, 3}},
         "[WARNING] [Set handling] [0] Skipped 5 of 6 AdvancedData entries: the vehicle has 3 entries, none of their "
         "Slot and Index (slot 1, index 3; slot 1, index 3; slot 1, index 3; slot 1, index 3 and 1 more)",
         "AdvancedData of slot 1, index 3; slot 1, index 3; slot 1, index 3; slot 1, index 3 and 1 more skipped: the "
         "vehicle has no such entry",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ::Test::HandlingGame game;
        const std::int32_t car = game.Vehicle("corsair");
        std::uint8_t* carRecord = Sim::World::SubRecords(game.Record(car))[0];
        // Has to be set before the call, which compares this count with the file's to choose how
        // entries are matched.
        Sim::Put<std::uint16_t>(carRecord, Sim::Stored::CarAdvancedCount, c.vehicleEntries);
        std::uint8_t* entries = Sim::GetPointer(carRecord, Sim::Stored::CarAdvanced);
        // Three entries are copied whatever the count says, so a write past a count of 0 or 2
        // shows as well.
        auto expected = ::Test::Bytes(entries, 3 * Sim::Stored::AdvancedStride);

        CHandlingDataItem item = CarItem();
        CCarHandlingDataItem carItem;
        carItem.fCastor = 2.5f;
        for (std::size_t i = 0; i < c.fileEntries.size(); ++i) {
            CAdvancedData entry;
            entry.Slot = c.fileEntries[i][0];
            entry.Index = c.fileEntries[i][1];
            // Values run 22, 23, 24 and so on, which tells the file's entries apart. In the last
            // case six entries name slot 1, index 3: the first takes the vehicle's one match, and
            // the other five are skipped, four of them listed and the fifth counted as "1 more".
            entry.Value = 22.0f + static_cast<float>(i);
            carItem.AdvancedDataItems.push_back(entry);
        }
        if (c.writtenEntry >= 0) {
            const float value = 22.0f;  // the first file entry's: the one that matched
            // 0x10 is the value's offset within an entry. Slot and index stay as copied, since a
            // matched entry already has the same ones.
            std::memcpy(expected.data() + static_cast<std::size_t>(c.writtenEntry) * Sim::Stored::AdvancedStride + 0x10,
                        &value, 4);
        }
        item.CarItems = {carItem};
        std::vector<std::string> said;
        SetHandling(car, item, &said);

        const std::vector<std::string> lines = game.NewLogLines();
        // An empty line stands for a case with nothing to report, where the log and the
        // notification must both stay empty.
        if (*c.line == '\0') {
            EXPECT_THAT(lines, IsEmpty());
            EXPECT_THAT(said, IsEmpty());
        } else {
            EXPECT_THAT(lines, ElementsAre(c.line));
            EXPECT_THAT(said, ElementsAre(c.said));
        }
        EXPECT_EQ(::Test::Bytes(entries, 3 * Sim::Stored::AdvancedStride), expected);
        // Skipped entries do not stop the rest of the car record from being written.
        EXPECT_EQ(Sim::Get<float>(carRecord, 0x24), 2.5f);
    }
}

// Here the file has as many entries as the vehicle, three, so the first goes to the first whatever
// their slots. Entry 0 changes from slot 0, index 0 to slot 4, index 2, and slot 7, index 7, which
// the vehicle lacks, is stored without a warning.
TEST(SetHandling, AdvancedDataIsMatchedByPositionNotBySlot) {
    ::Test::HandlingGame game;
    const std::int32_t car = game.Vehicle("corsair");  // entries (0,0), (1,3), (4,2)
    std::uint8_t* carRecord = Sim::World::SubRecords(game.Record(car))[0];
    std::uint8_t* entries = Sim::GetPointer(carRecord, Sim::Stored::CarAdvanced);

    CHandlingDataItem item = CarItem();
    CCarHandlingDataItem carItem;
    // The first tuple is spelled out to give the list its element type; the other two braces
    // convert to it.
    for (const auto& [slot, index, value] : {std::tuple{4, 2, 0.5f}, {0, 0, 0.75f}, {7, 7, 1.0f}}) {
        CAdvancedData entry;
        entry.Slot = slot;
        entry.Index = index;
        entry.Value = value;
        carItem.AdvancedDataItems.push_back(entry);
    }
    item.CarItems = {carItem};
    SetHandling(car, item);

    const struct {
        std::int32_t slot, index;
        float value;
    } expected[] = {{4, 2, 0.5f}, {0, 0, 0.75f}, {7, 7, 1.0f}};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::uint8_t* entry = entries + i * Sim::Stored::AdvancedStride;
        // Slot, index and value are all replaced, unlike in the matching by slot and index above,
        // where the value alone changes.
        EXPECT_EQ(Sim::Get<std::int32_t>(entry, 0x08), expected[i].slot) << i;
        EXPECT_EQ(Sim::Get<std::int32_t>(entry, 0x0C), expected[i].index) << i;
        EXPECT_EQ(Sim::Get<float>(entry, 0x10), expected[i].value) << i;
    }
    EXPECT_THAT(game.NewLogLines(), IsEmpty());
}

// A record the editor cannot write must cost one warning and nothing more: the mass is still
// stored and the centre of mass still pushed. Known types without a writer are named, others are
// given by number, and -7 shows that the number is printed signed.
TEST(SetHandling, UnsupportedAndUnknownTypesAreLoggedWithTheItemsNameHash) {
    const struct {
        const char* model;
        int extraType;  // added to the model's record; -1 for none
        std::uint32_t nameHash;
        const char* line;
    } cases[] = {
        {"freight", -1, 0, "[WARNING] [Set handling] [0] Unsupported subhandling type: HANDLING_TYPE_TRAIN"},
        {"hornet", -1, 0, "[WARNING] [Set handling] [0] Unsupported subhandling type: HANDLING_TYPE_WEAPON"},
        {"corsair", 42, 0xBE32B83Au, "[WARNING] [Set handling] [3190995002] Unknown subhandling type: 42"},
        {"corsair", -7, 0, "[WARNING] [Set handling] [0] Unknown subhandling type: -7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ::Test::HandlingGame game;
        // -1 marks a case that uses the model's records as they are, so it cannot serve as a type
        // to test.
        if (c.extraType != -1) {
            Sim::SubDef other;
            other.kind = Sim::SubDef::Kind::Other;
            other.other.type = c.extraType;
            // Added before the vehicle is looked up and written, so the call meets the extra
            // record.
            game.World().AddSubRecord(c.model, other);
        }
        CHandlingDataItem item = CarItem();
        // Printed in decimal in the log: 0xBE32B83A is 3190995002.
        item.handlingName = c.nameHash;
        item.fMass = 1234.0f;
        SetHandling(game.Vehicle(c.model), item);

        EXPECT_THAT(game.NewLogLines(), ElementsAre(c.line));
        EXPECT_EQ(Sim::Get<float>(game.Record(game.Vehicle(c.model)), Sim::Stored::Mass), 1234.0f);
        EXPECT_EQ(game.World().CentreOfMassCalls().size(), 1u);
    }
}

}  // namespace
