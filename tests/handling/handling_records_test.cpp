// Game records as the game lays them out: the handling-type call through the game's own table
// and the walks over arrays whose counts come from game memory.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "handling/handling_data.h"

namespace {

using namespace VARN;

// Game-side functions, compiled with the game's convention. They read the record through the
// object pointer they are handed, so a call in the wrong convention reads the wrong register.
std::int32_t VARN_GAMECALL FlyingRecordType(const void* self) {
    std::int32_t type = 0;
    std::memcpy(&type, static_cast<const std::uint8_t*>(self) + 0xC8, sizeof type);
    return type;
}
std::int32_t VARN_GAMECALL CarRecordType(const void*) { return HANDLING_TYPE_CAR; }
std::int32_t VARN_GAMECALL TrainRecordType(const void*) { return HANDLING_TYPE_TRAIN; }
void VARN_GAMECALL NeverCalled() { ADD_FAILURE() << "only slot 2 may be called"; }

// A four-slot game table whose slot 2 is the given getter.
struct GameTable {
    explicit GameTable(GameHandlingTypeGetter getter)
        : slots{&NeverCalled, &NeverCalled, reinterpret_cast<GameVirtualSlot>(getter), &NeverCalled} {}
    GameVirtualSlot slots[4];
};

// A record in raw game bytes: the table pointer in the first eight bytes, nothing else typed.
struct GameBytes {
    explicit GameBytes(std::size_t size, const GameTable* table) : bytes(size, 0xCD) {
        const GameVirtualSlot* slots = table ? table->slots : nullptr;
        std::memcpy(bytes.data(), &slots, sizeof slots);
    }
    template <typename T>
    void Put(std::size_t offset, T value) { std::memcpy(bytes.data() + offset, &value, sizeof value); }
    const CBaseSubHandlingData* Record() const {
        return reinterpret_cast<const CBaseSubHandlingData*>(bytes.data());
    }
    std::vector<std::uint8_t> bytes;
};

TEST(GameHandlingType, AsksSlotTwoOfTheRecordsOwnTable) {
    const GameTable car(&CarRecordType);
    const GameTable train(&TrainRecordType);
    EXPECT_EQ(GetHandlingType(GameBytes(sizeof(CCarHandlingData), &car).Record()), HANDLING_TYPE_CAR);
    EXPECT_EQ(GetHandlingType(GameBytes(sizeof(CCarHandlingData), &train).Record()), HANDLING_TYPE_TRAIN);
}

TEST(GameHandlingType, GetterReceivesTheRecordItself) {
    // Both flying numbers share one layout; only the record's own field tells them apart.
    const GameTable flying(&FlyingRecordType);
    for (const std::int32_t type : {HANDLING_TYPE_FLYING, HANDLING_TYPE_VERTICAL_FLYING}) {
        GameBytes record(sizeof(CFlyingHandlingData), &flying);
        record.Put<std::int32_t>(0xC8, type);
        EXPECT_EQ(GetHandlingType(record.Record()), type);
        EXPECT_EQ(reinterpret_cast<const CFlyingHandlingData*>(record.Record())->handlingType, type);
    }
}

TEST(GameHandlingType, NoRecordNoTableOrEmptySlotAnswersNoType) {
    EXPECT_EQ(GetHandlingType(nullptr), kNoHandlingType);
    EXPECT_EQ(GetHandlingType(GameBytes(sizeof(CCarHandlingData), nullptr).Record()), kNoHandlingType);
    GameTable empty(&CarRecordType);
    empty.slots[kHandlingTypeSlot] = nullptr;
    EXPECT_EQ(GetHandlingType(GameBytes(sizeof(CCarHandlingData), &empty).Record()), kNoHandlingType);
}

TEST(HandlingTypeNames, NumbersAndNamesMatchBothWays) {
    const struct {
        std::int32_t type;
        std::string_view name;
        std::string_view className;
    } cases[] = {
        {0, "HANDLING_TYPE_BIKE", "CBikeHandlingData"},
        {1, "HANDLING_TYPE_FLYING", "CFlyingHandlingData"},
        {2, "HANDLING_TYPE_VERTICAL_FLYING", "CFlyingHandlingData"},
        {3, "HANDLING_TYPE_BOAT", "CBoatHandlingData"},
        {4, "HANDLING_TYPE_SEAPLANE", "CSeaPlaneHandlingData"},
        {5, "HANDLING_TYPE_SUBMARINE", "CSubmarineHandlingData"},
        {6, "HANDLING_TYPE_TRAIN", ""},
        {7, "HANDLING_TYPE_TRAILER", "CTrailerHandlingData"},
        {8, "HANDLING_TYPE_CAR", "CCarHandlingData"},
        {9, "HANDLING_TYPE_WEAPON", ""},
        {10, "HANDLING_TYPE_SPECIALFLIGHT", "CSpecialFlightHandlingData"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HandlingTypeName(c.type), c.name);
        EXPECT_EQ(HandlingTypeFromName(c.name), c.type);
        EXPECT_EQ(SubHandlingClassName(c.type), c.className);
    }
    for (const std::int32_t unknown : {-1, 11, 0x7FFFFFFF}) {
        EXPECT_EQ(HandlingTypeName(unknown), "");
        EXPECT_EQ(SubHandlingClassName(unknown), "");
    }
    for (const std::string_view unknown : {"", "handling_type_car", "HANDLING_TYPE_CAR ", "HANDLING_TYPE"}) {
        EXPECT_FALSE(HandlingTypeFromName(unknown).has_value()) << unknown;
    }
}

// ---- Arrays steered by counts in game memory ------------------------------------------------

TEST(SubHandlingArray, CountZeroMeansNoRecordsWhateverThePointer) {
    CBaseSubHandlingData record;
    CBaseSubHandlingData* entries[] = {&record};
    CHandlingData handling;
    handling.SubHandlingData = entries;
    handling.SubHandlingCount = 0;
    EXPECT_EQ(handling.SubHandlingEntries(), 0u);
    EXPECT_EQ(handling.GetSubHandling(0), nullptr);
}

TEST(SubHandlingArray, NullEntriesAndIndexesPastTheCountGiveNoRecord) {
    CBaseSubHandlingData first;
    CBaseSubHandlingData third;
    // One entry more than the count, which a walk must never reach.
    CBaseSubHandlingData beyond;
    CBaseSubHandlingData* entries[] = {&first, nullptr, &third, &beyond};
    CHandlingData handling;
    handling.SubHandlingData = entries;
    handling.SubHandlingCount = 3;

    ASSERT_EQ(handling.SubHandlingEntries(), 3u);
    EXPECT_EQ(handling.GetSubHandling(0), &first);
    EXPECT_EQ(handling.GetSubHandling(1), nullptr);
    EXPECT_EQ(handling.GetSubHandling(2), &third);
    EXPECT_EQ(handling.GetSubHandling(3), nullptr);
    EXPECT_EQ(handling.GetSubHandling(0xFFFF), nullptr);
}

TEST(SubHandlingArray, MissingArrayWithACountIsEmpty) {
    CHandlingData handling;
    handling.SubHandlingCount = 5;
    EXPECT_EQ(handling.SubHandlingEntries(), 0u);
    EXPECT_EQ(handling.GetSubHandling(0), nullptr);
}

TEST(AdvancedDataArray, EntriesAreReadEvery0x18BytesUpToTheCount) {
    // Packed as the game packs them, built byte by byte rather than through the mirror.
    alignas(8) std::uint8_t packed[4 * 0x18] = {};
    for (int i = 0; i < 4; ++i) {
        const std::int32_t slot = 10 + i;
        const std::int32_t index = -i;
        const float value = 0.5f * static_cast<float>(i);
        std::memcpy(packed + i * 0x18 + 0x08, &slot, 4);
        std::memcpy(packed + i * 0x18 + 0x0C, &index, 4);
        std::memcpy(packed + i * 0x18 + 0x10, &value, 4);
    }
    CCarHandlingData car;
    car.AdvancedData = reinterpret_cast<CAdvancedData*>(packed);
    car.AdvancedDataCount = 3;

    ASSERT_EQ(car.AdvancedDataEntries(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const CAdvancedData* entry = car.GetAdvancedData(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Slot, static_cast<std::int32_t>(10 + i));
        EXPECT_EQ(entry->Index, -static_cast<std::int32_t>(i));
        EXPECT_EQ(entry->Value, 0.5f * static_cast<float>(i));
    }
    EXPECT_EQ(car.GetAdvancedData(3), nullptr);

    car.AdvancedData = nullptr;
    EXPECT_EQ(car.AdvancedDataEntries(), 0u);
    EXPECT_EQ(car.GetAdvancedData(0), nullptr);
}

}  // namespace
