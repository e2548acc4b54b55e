// Snapshots of a vehicle's handling, checked against the definitions the simulated game built its
// records from with its own code.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "memory/handling_access.h"
#include "handling/handling_names.h"
#include "sim/host/session.h"
#include "tests/getset/def_items.h"
#include "tests/support/handling_game.h"

namespace {

using namespace VARN;
using GetSet::SameWords;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Only the game-layout part of each sub-item: what follows it is the item's own members.
template <typename Mirror, typename Item>
void ExpectSameItems(const std::vector<Item>& actual, const std::vector<Item>& expected, const GetSet::WordRule& rule,
                     const char* kind) {
    // The casts below are valid only if the item derives from the layout type. Checking that at
    // compile time stops a mismatched pair of template arguments from comparing unrelated memory.
    static_assert(std::is_base_of_v<Mirror, Item>);
    // Equal counts must be settled first because the loop indexes both vectors by the size of one.
    // A failed ASSERT returns only from this helper, so the caller carries on.
    ASSERT_EQ(actual.size(), expected.size()) << kind;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        // The length is that of the base part, so vectors or strings an item adds after it are
        // never compared as raw words.
        EXPECT_TRUE(SameWords(static_cast<const Mirror*>(&actual[i]), static_cast<const Mirror*>(&expected[i]),
                              sizeof(Mirror), rule))
            << kind << " " << i;
    }
}

// Bike and flying records hold values that are converted on reading, so their offsets go in as a
// rule. The other kinds get an empty rule. A car's advanced data lies outside the compared base
// part and is walked separately.
void ExpectSameSubItems(const CHandlingDataItem& actual, const CHandlingDataItem& expected) {
    ExpectSameItems<CBikeHandlingData>(actual.BikeItems, expected.BikeItems, {GetSet::kBikeConverted, {}}, "bike");
    ExpectSameItems<CFlyingHandlingData>(actual.FlyingItems, expected.FlyingItems, {GetSet::kFlyingConverted, {}}, "flying");
    ExpectSameItems<CSpecialFlightHandlingData>(actual.SpecialFlightItems, expected.SpecialFlightItems, {}, "special flight");
    ExpectSameItems<CBoatHandlingData>(actual.BoatItems, expected.BoatItems, {}, "boat");
    ExpectSameItems<CSeaPlaneHandlingData>(actual.SeaPlaneItems, expected.SeaPlaneItems, {}, "seaplane");
    ExpectSameItems<CSubmarineHandlingData>(actual.SubmarineItems, expected.SubmarineItems, {}, "submarine");
    ExpectSameItems<CTrailerHandlingData>(actual.TrailerItems, expected.TrailerItems, {}, "trailer");
    ExpectSameItems<CCarHandlingData>(actual.CarItems, expected.CarItems, {}, "car");
    // Both sizes bound the loop because a count mismatch found by the car comparison above does
    // not end this function.
    for (std::size_t i = 0; i < actual.CarItems.size() && i < expected.CarItems.size(); ++i) {
        const auto& got = actual.CarItems[i].AdvancedDataItems;
        const auto& want = expected.CarItems[i].AdvancedDataItems;
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t e = 0; e < got.size(); ++e) {
            EXPECT_TRUE(SameWords(&got[e], &want[e], sizeof(CAdvancedData))) << "advanced data " << e;
        }
    }
}

// Each model gets its own game, so a failure in one cannot leave changed records or log lines for
// the next.
TEST(GetHandling, EveryFleetModelReadsBackTheFileValuesTheWorldWasBuiltFrom) {
    for (const Sim::FleetModel& model : Sim::Fleet()) {
        SCOPED_TRACE(model.name);
        ::Test::HandlingGame game;
        const CHandlingDataItem item = GetHandling(game.Vehicle(model.name));

        CHandlingDataItem expected = GetSet::ItemFromDef(model.handling);
        // Covers only the leading game-layout part of the item; the sub-item vectors are compared
        // by the next call, and the strings are checked one by one below.
        EXPECT_TRUE(SameWords(&item, &expected, sizeof(CHandlingData), {GetSet::kMainConverted, {}}));
        ExpectSameSubItems(item, expected);
        // A snapshot carries neither the record's name hash nor any text, so these stay at zero
        // and empty even for a model whose record has a hash.
        EXPECT_EQ(item.handlingName, 0u);
        EXPECT_EQ(item.Name, "");
        EXPECT_EQ(item.FileName, "");
        EXPECT_EQ(item.Description, "");
    }
}

// Each row pairs a raw stored float with the value expected in the item. For example, 50 m/s times
// 3.6 gives 180 km/h, 0.6108652 radians is 35 degrees, a stored bias of 1.1 halves to 0.55, and a
// damping of 0.14 is multiplied by 10 to give 1.4.
TEST(GetHandling, ConvertsStoredValuesToFileUnits) {
    const struct {
        std::size_t offset;
        float stored;
        float CHandlingData::*field;
        float expected;
    } cases[] = {
        {0x10, 0.00085f, &CHandlingData::fInitialDragCoeff, 8.5f},
        {0x68, 50.0f, &CHandlingData::fInitialDriveMaxFlatVel, 180.0f},
        {0x74, 1.1f, &CHandlingData::fBrakeBiasFront, 0.55f},
        {0x80, 0.6108652f, &CHandlingData::fSteeringLock, 35.0f},
        {0x98, 0.3926991f, &CHandlingData::fTractionCurveLateral, 22.5f},
        {0xB0, 0.97f, &CHandlingData::fTractionBiasFront, 0.485f},
        {0xC0, 0.14f, &CHandlingData::fSuspensionCompDamp, 1.4f},
        {0xC4, 0.22f, &CHandlingData::fSuspensionReboundDamp, 2.2f},
        {0xD4, 1.2f, &CHandlingData::fSuspensionBiasFront, 0.6f},
        {0xE0, 0.8f, &CHandlingData::fAntiRollBarBiasFront, 0.4f},
    };
    ::Test::HandlingGame game;
    const std::int32_t car = game.Vehicle("corsair");
    // All values are stored before the single read, so a field taken from another row's offset
    // would show up as a wrong number.
    for (const auto& c : cases) {
        Sim::Put(game.Record(car), c.offset, c.stored);
    }
    const CHandlingDataItem item = GetHandling(car);
    for (const auto& c : cases) {
        // The tolerance is absolute and must suit the largest value: neighbouring floats near 180
        // are about 1.5e-5 apart, so 2e-5 allows roughly one step of rounding there.
        EXPECT_NEAR(item.*c.field, c.expected, 2e-5f) << "offset " << c.offset;
    }
}

// The two stored words disagree on purpose: 100 / 2.5 gives 40, while the percentage word says 50,
// so the result shows which one was used.
TEST(GetHandling, PercentSubmergedComesFromTheRatioNotTheStoredPercentage) {
    ::Test::HandlingGame game;
    const std::int32_t car = game.Vehicle("corsair");
    Sim::Put(game.Record(car), 0x40, 50.0f);
    Sim::Put(game.Record(car), 0x44, 2.5f);
    EXPECT_FLOAT_EQ(GetHandling(car).fPercentSubmerged, 40.0f);
}

// Exactly 1 and 0 reads as 1, and exactly 0 and 1 reads as 0; any other pair gives half the front
// value, so 1.2 / 0.8 becomes 0.6. Without the special case, pure front drive would read as 0.5,
// the same as the even 1 / 1 split.
TEST(GetHandling, DriveBiasKeepsPureFrontAndRearDriveAndHalvesEverythingElse) {
    const struct {
        float front, rear, expected;
    } cases[] = {
        {1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.5f, 0.5f}, {1.0f, 1.0f, 0.5f},
        {1.2f, 0.8f, 0.6f}, {0.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, {0.5f, 1.5f, 0.25f},
    };
    ::Test::HandlingGame game;
    const std::int32_t car = game.Vehicle("corsair");
    // Both words are rewritten on every pass, so one vehicle can serve all the rows without a
    // value carrying over.
    for (const auto& c : cases) {
        Sim::Put(game.Record(car), 0x48, c.front);
        Sim::Put(game.Record(car), 0x4C, c.rear);
        EXPECT_FLOAT_EQ(GetHandling(car).fDriveBiasFront, c.expected) << c.front << " / " << c.rear;
    }
}

TEST(GetHandling, ReadsWithoutChangingTheGamesRecords) {
    ::Test::HandlingGame game;
    const std::int32_t plane = game.Vehicle("pelican");
    std::uint8_t* record = game.Record(plane);
    // Copies are taken before the read, one for the main record and one for each of the plane's
    // two sub-records, at the full length of its kind.
    const auto mainBefore = ::Test::Bytes(record, Sim::Stored::kHandlingSize);
    const auto subs = Sim::World::SubRecords(record);
    const auto flyingBefore = ::Test::Bytes(subs[0], 0xD0);
    const auto seaPlaneBefore = ::Test::Bytes(subs[1], 0x38);

    (void)GetHandling(plane);
    EXPECT_EQ(::Test::Bytes(record, Sim::Stored::kHandlingSize), mainBefore);
    EXPECT_EQ(::Test::Bytes(subs[0], 0xD0), flyingBefore);
    EXPECT_EQ(::Test::Bytes(subs[1], 0x38), seaPlaneBefore);
}

TEST(GetHandling, SeveralRecordsOfOneKindStayInArrayOrderAndNullEntriesAreSkipped) {
    ::Test::HandlingGame game;
    Sim::SubDef second;
    second.kind = Sim::SubDef::Kind::Car;
    second.car.castor = 7.25f;
    second.car.advanced = {{9, 8, 0.5f}};
    game.World().AddSubRecord("corsair", second);  // after the car record and a null entry

    const CHandlingDataItem item = GetHandling(game.Vehicle("corsair"));
    ASSERT_EQ(item.CarItems.size(), 2u);
    // 4.5 belongs to the model's own car record and 7.25 to the one added above, so the pair
    // proves the order as well as the count.
    EXPECT_FLOAT_EQ(item.CarItems[0].fCastor, 4.5f);
    EXPECT_EQ(item.CarItems[0].AdvancedDataItems.size(), 3u);
    EXPECT_FLOAT_EQ(item.CarItems[1].fCastor, 7.25f);
    ASSERT_EQ(item.CarItems[1].AdvancedDataItems.size(), 1u);
    EXPECT_EQ(item.CarItems[1].AdvancedDataItems[0].Slot, 9);
    EXPECT_EQ(item.CarItems[1].AdvancedDataItems[0].Index, 8);
    // Counts the two car records only; the null entry and the four advanced entries inside them
    // add nothing.
    EXPECT_EQ(item.SubItemCount(), 2u);
    // A null entry is passed over silently, unlike a record of an unsupported type, which is
    // logged.
    EXPECT_THAT(game.NewLogLines(), IsEmpty());
}

TEST(GetHandling, UnsupportedAndUnknownTypesAreLoggedWithTheTagAndSkipped) {
    const struct {
        int type;
        const char* message;
    } cases[] = {
        {Sim::HandlingType::Train, "Unsupported subhandling type: HANDLING_TYPE_TRAIN"},
        {Sim::HandlingType::Weapon, "Unsupported subhandling type: HANDLING_TYPE_WEAPON"},
        {11, "Unknown subhandling type: 11"},
        {-3, "Unknown subhandling type: -3"},
    };
    // The negative row checks that the type number is treated as signed: it must be logged as -3,
    // not as a huge positive number.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ::Test::HandlingGame game;
        Sim::SubDef other;
        other.kind = Sim::SubDef::Kind::Other;
        other.other.type = c.type;
        game.World().AddSubRecord("kestrel", other);
        // Fixes the hash so that the tag in the expected message is known in advance.
        Sim::Put<std::uint32_t>(game.Record(game.Vehicle("kestrel")), Sim::Stored::NameHash, 0xBE32B83Au);

        const CHandlingDataItem item = GetHandling(game.Vehicle("kestrel"));
        // ElementsAre demands exactly this one line, so a repeated or additional warning also
        // fails.
        EXPECT_THAT(game.NewLogLines(),
                    ElementsAre(std::string("[WARNING] [Get handling] [BE32B83A] ") + c.message));
        // The model's own bike record must still be read, which shows that the odd record is
        // skipped without ending the walk.
        EXPECT_EQ(item.BikeItems.size(), 1u);
        EXPECT_EQ(item.SubItemCount(), 1u);
    }
}

TEST(GetHandling, TagIsTheMappedNameOrEightUpperCaseHexDigits) {
    const struct {
        std::uint32_t hash;
        const char* tag;
    } cases[] = {
        {0xBE32B83Au, "BE32B83A"},
        {0x00ABCDEFu, "00ABCDEF"},
        {Sim::GameHash("HORNET"), "HORNET"},
    };
    for (const auto& c : cases) {
        ::Test::HandlingGame game;
        // The entry is added on every pass, so the two hexadecimal rows also show that a mapping
        // for some other hash is not picked up. Of those, 0x00ABCDEF checks that leading zeros are
        // kept.
        GetHandlingNameMap()[Sim::GameHash("HORNET")] = "HORNET";
        const std::int32_t heli = game.Vehicle("hornet");  // carries a weapon record
        Sim::Put<std::uint32_t>(game.Record(heli), Sim::Stored::NameHash, c.hash);

        const CHandlingDataItem item = GetHandling(heli);
        EXPECT_THAT(game.NewLogLines(),
                    ElementsAre(std::string("[WARNING] [Get handling] [") + c.tag +
                                "] Unsupported subhandling type: HANDLING_TYPE_WEAPON"));
        // The mapped name appears only in the log tag; the item's own name and hash stay blank
        // even when a mapping exists.
        EXPECT_EQ(item.Name, "");
        EXPECT_EQ(item.handlingName, 0u);
        EXPECT_EQ(item.FlyingItems.size(), 1u);
    }
}

// Three different causes must end alike: one error line and an item equal to a default-constructed
// one.
TEST(GetHandling, NoHandlingRecordGivesTheDefaultItemAndAnError) {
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
        // Clears only the entity's pointer to its record, so the vehicle itself still exists,
        // unlike in the deletion case.
        if (c.clearPointer) {
            Sim::PutPointer(game.World().EntityObject(car), static_cast<std::size_t>(game.World().Layout().handling),
                            nullptr);
        }
        // The handle was obtained beforehand, so the read below is given one whose vehicle is
        // gone.
        if (c.deleteVehicle) {
            game.World().Delete(car);
        }
        // Drops whatever was logged during setup, so the exact match below sees only lines from
        // the read.
        game.NewLogLines();

        const CHandlingDataItem item = GetHandling(car);
        EXPECT_THAT(game.NewLogLines(), ElementsAre("[ ERROR ] [Get handling] Couldn't find handling ptr?"));
        const CHandlingDataItem empty;
        EXPECT_TRUE(SameWords(&item, &empty, sizeof(CHandlingData)));
        EXPECT_EQ(item.SubItemCount(), 0u);
    }
}

// Dividing 100 by a ratio of 0 would give infinity, so the field must be exactly 0 and a warning
// must say so.
TEST(GetHandling, ZeroSubmergedRatioReadsAsZeroPercentInsteadOfInfinity) {
    ::Test::HandlingGame game;
    const std::int32_t car = game.Vehicle("corsair");
    Sim::Put(game.Record(car), 0x44, 0.0f);
    // A small hash makes the tag predictable and again needs padding to eight digits.
    Sim::Put<std::uint32_t>(game.Record(car), Sim::Stored::NameHash, 0x0000CAFEu);
    EXPECT_EQ(GetHandling(car).fPercentSubmerged, 0.0f);
    EXPECT_THAT(game.NewLogLines(),
                ElementsAre("[WARNING] [Get handling] [0000CAFE] Submerged ratio 0 gives no percentage; "
                            "fPercentSubmerged read as 0"));
}

}  // namespace
