// The kept copy of the game's own handling and its restore, against the simulated game's record
// bytes: every fleet kind with every value it stores changed (AIHandling among them), a
// sub-handling record changed alone, a record rebuilt at the same address under another name, a
// sub-handling record's address taken by a record of another type, and advanced data moved to
// another array or cut shorter.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "handling/handling_data.h"
#include "handling/original_handling.h"
#include "sim/host/session.h"
#include "tests/getset/record_layouts.h"
#include "tests/support/handling_game.h"

namespace {

using GetSet::InRanges;
using GetSet::RecordLayout;

// A byte pattern unlike any value the fleet holds, put into every byte the game keeps a value in
// (neither table, array, count or type number, nor padding or the game's working values).
void ChangeValues(std::uint8_t* record, const RecordLayout& layout, std::uint8_t pattern) {
    for (std::size_t offset = 0; offset < layout.size; ++offset) {
        if (!InRanges(layout.kept, offset) && !InRanges(layout.unwritten, offset)) {
            record[offset] = static_cast<std::uint8_t>(pattern + offset);
        }
    }
}

VARN::CHandlingData& Mirror(std::uint8_t* record) { return *reinterpret_cast<VARN::CHandlingData*>(record); }

// One record with its sub-handling records and a car record's advanced data, as bytes.
struct Piece {
    std::uint8_t* at;
    const RecordLayout* layout;
};

std::vector<Piece> PiecesOf(std::uint8_t* record, const Sim::HandlingDef& def) {
    std::vector<Piece> pieces{{record, &GetSet::kMainLayout}};
    const std::vector<std::uint8_t*> subs = Sim::World::SubRecords(record);
    for (std::size_t i = 0; i < subs.size(); ++i) {
        const auto layout = GetSet::kSubLayouts.find(def.subs[i].kind);
        if (subs[i] == nullptr || layout == GetSet::kSubLayouts.end()) {
            continue;
        }
        pieces.push_back({subs[i], &layout->second});
        if (def.subs[i].kind == Sim::SubDef::Kind::Car) {
            std::uint8_t* entries = Sim::GetPointer(subs[i], Sim::Stored::CarAdvanced);
            for (std::size_t e = 0; e < def.subs[i].car.advanced.size(); ++e) {
                pieces.push_back({entries + e * Sim::Stored::AdvancedStride, &GetSet::kAdvancedLayout});
            }
        }
    }
    return pieces;
}

std::vector<std::vector<std::uint8_t>> BytesOf(const std::vector<Piece>& pieces) {
    std::vector<std::vector<std::uint8_t>> bytes;
    for (const Piece& piece : pieces) {
        bytes.push_back(::Test::Bytes(piece.at, piece.layout->size));
    }
    return bytes;
}

// Every value of the main record, then of each sub-handling record alone: the restore puts back
// the bytes the game built, says it did, and then finds nothing more to do.
TEST(OriginalHandling, EveryFleetKindIsPutBackByteForByte) {
    for (const Sim::FleetModel& model : Sim::Fleet()) {
        SCOPED_TRACE(model.name);
        ::Test::HandlingGame game;
        std::uint8_t* record = game.Record(game.Vehicle(model.name));
        const std::vector<Piece> pieces = PiecesOf(record, model.handling);
        const auto original = BytesOf(pieces);
        KeepOriginalHandling(Mirror(record));
        EXPECT_FALSE(RestoreOriginalHandling(Mirror(record))) << "nothing changed yet";

        ChangeValues(record, GetSet::kMainLayout, 0x51);
        // The game stores AIHandling's hash at 0x13C, the last word before the working values.
        ASSERT_EQ(Sim::Get<std::uint32_t>(original[0].data(), 0x13C), Sim::GameHash(model.handling.aiHandling));
        ASSERT_NE(Sim::Get<std::uint32_t>(record, 0x13C), Sim::GameHash(model.handling.aiHandling));
        EXPECT_TRUE(RestoreOriginalHandling(Mirror(record)));
        EXPECT_EQ(BytesOf(pieces), original);
        EXPECT_FALSE(RestoreOriginalHandling(Mirror(record)));

        for (std::size_t i = 1; i < pieces.size(); ++i) {
            SCOPED_TRACE(i);
            ChangeValues(pieces[i].at, *pieces[i].layout, static_cast<std::uint8_t>(0x20 + i));
            ASSERT_NE(::Test::Bytes(pieces[i].at, pieces[i].layout->size), original[i]);
            EXPECT_TRUE(RestoreOriginalHandling(Mirror(record))) << "a sub-handling record alone changed";
            EXPECT_EQ(BytesOf(pieces), original);
            EXPECT_FALSE(RestoreOriginalHandling(Mirror(record)));
        }
    }
}

// The game frees a record and builds another at the same address under another name: what is
// kept for it is the new record as it came, never the old one's values.
TEST(OriginalHandling, ARecordRebuiltAtTheSameAddressUnderAnotherNameIsKeptAfresh) {
    ::Test::HandlingGame game;
    std::uint8_t* record = game.Record(game.Vehicle("corsair"));
    KeepOriginalHandling(Mirror(record));
    ChangeValues(record, GetSet::kMainLayout, 0x33);
    Sim::Put<std::uint32_t>(record, Sim::Stored::NameHash, 0x12345678u);
    const std::vector<std::uint8_t> rebuilt = ::Test::Bytes(record, GetSet::kMainLayout.size);

    EXPECT_FALSE(RestoreOriginalHandling(Mirror(record))) << "nothing is kept for the new record yet";
    EXPECT_EQ(::Test::Bytes(record, GetSet::kMainLayout.size), rebuilt);
    KeepOriginalHandling(Mirror(record));
    ChangeValues(record, GetSet::kMainLayout, 0x77);
    Sim::Put<std::uint32_t>(record, Sim::Stored::NameHash, 0x12345678u);
    EXPECT_TRUE(RestoreOriginalHandling(Mirror(record)));
    EXPECT_EQ(::Test::Bytes(record, GetSet::kMainLayout.size), rebuilt);
}

// A sub-handling record freed and its address taken by a record of another type (a trailer's in
// the car record's place): the new one is kept and put back as itself, and not one byte of the
// car record's copy lands on it or past its end.
TEST(OriginalHandling, ASubRecordAddressTakenByAnotherTypeIsKeptAsThatType) {
    ::Test::HandlingGame game;
    std::uint8_t* car = game.Record(game.Vehicle("corsair"));
    std::uint8_t* trailer = game.Record(game.Vehicle("hauler"));
    std::uint8_t* carSub = Sim::World::SubRecords(car).at(0);
    const std::uint8_t* trailerSub = Sim::World::SubRecords(trailer).at(0);
    KeepOriginalHandling(Mirror(car));

    const RecordLayout& carLayout = GetSet::kSubLayouts.at(Sim::SubDef::Kind::Car);
    const RecordLayout& trailerLayout = GetSet::kSubLayouts.at(Sim::SubDef::Kind::Trailer);
    ASSERT_LT(trailerLayout.size, carLayout.size);
    std::memcpy(carSub, trailerSub, trailerLayout.size);
    const std::vector<std::uint8_t> retyped = ::Test::Bytes(carSub, carLayout.size);
    // A record of the trailer's model leads to it now.
    Sim::Put<std::uint32_t>(car, Sim::Stored::NameHash, Sim::Get<std::uint32_t>(trailer, Sim::Stored::NameHash));
    const std::vector<std::uint8_t> main = ::Test::Bytes(car, GetSet::kMainLayout.size);

    KeepOriginalHandling(Mirror(car));
    EXPECT_FALSE(RestoreOriginalHandling(Mirror(car)));
    EXPECT_EQ(::Test::Bytes(carSub, carLayout.size), retyped);
    ChangeValues(carSub, trailerLayout, 0x44);
    EXPECT_TRUE(RestoreOriginalHandling(Mirror(car)));
    EXPECT_EQ(::Test::Bytes(carSub, carLayout.size), retyped);
    EXPECT_EQ(::Test::Bytes(car, GetSet::kMainLayout.size), main);
}

// The kept values of the car's advanced data go back into the array they were kept from, and to
// as many entries as it holds now: an array the record was given since is not the kept one, and
// entries past a count that shrank are not the record's any more.
TEST(OriginalHandling, KeptEntriesGoBackIntoTheirOwnArrayAndNoFurther) {
    constexpr std::size_t kStride = Sim::Stored::AdvancedStride;
    for (const bool moved : {true, false}) {
        SCOPED_TRACE(moved ? "a new array" : "the same array, one entry fewer");
        ::Test::HandlingGame game;
        std::uint8_t* car = game.Record(game.Vehicle("corsair"));
        std::uint8_t* carSub = Sim::World::SubRecords(car).at(0);
        std::uint8_t* entries = Sim::GetPointer(carSub, Sim::Stored::CarAdvanced);
        ASSERT_EQ(Sim::Get<std::uint16_t>(carSub, Sim::Stored::CarAdvancedCount), 3u);
        const std::vector<std::uint8_t> own = ::Test::Bytes(entries, 3 * kStride);
        KeepOriginalHandling(Mirror(car));

        std::uint8_t* now = entries;
        if (moved) {
            now = game.World().Heap().Allocate(3 * kStride);
            std::memcpy(now, entries, 3 * kStride);
            Sim::PutPointer(carSub, Sim::Stored::CarAdvanced, now);
        } else {
            Sim::Put<std::uint16_t>(carSub, Sim::Stored::CarAdvancedCount, 2);
        }
        for (std::size_t e = 0; e < 3; ++e) {
            Sim::Put<float>(now + e * kStride, 0x10, 7.0f + static_cast<float>(e));
        }
        const std::vector<std::uint8_t> changed = ::Test::Bytes(now, 3 * kStride);
        const float mass = Sim::Get<float>(car, Sim::Stored::Mass);
        Sim::Put<float>(car, Sim::Stored::Mass, mass + 1.0f);

        EXPECT_TRUE(RestoreOriginalHandling(Mirror(car)));
        EXPECT_EQ(Sim::Get<float>(car, Sim::Stored::Mass), mass);
        if (moved) {
            EXPECT_EQ(::Test::Bytes(now, 3 * kStride), changed) << "not the kept array";
            EXPECT_EQ(::Test::Bytes(entries, 3 * kStride), own) << "nor the one the record left";
        } else {
            EXPECT_EQ(::Test::Bytes(now, 2 * kStride), std::vector<std::uint8_t>(own.begin(), own.begin() + 2 * kStride));
            EXPECT_EQ(::Test::Bytes(now + 2 * kStride, kStride),
                      std::vector<std::uint8_t>(changed.begin() + 2 * kStride, changed.end()))
                << "past the count";
        }
    }
}

}  // namespace
