// Model items: zero-filled construction, same offsets as the game records, deep copies, moves
// that leave the source empty, and the handling type each sub-item answers.

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "handling/handling_item.h"

namespace {

using namespace VARN;

// Measures on a live object rather than with offsetof, which is only conditionally supported once
// a class is not standard-layout. The field must lie inside the object: a lower address would wrap
// to a huge std::size_t.
std::size_t OffsetIn(const void* object, const void* field) {
    return static_cast<std::size_t>(static_cast<const std::uint8_t*>(field) -
                                    static_cast<const std::uint8_t*>(object));
}

// Callers cast an item to its record base first, so that sizeof(Mirror) covers the record alone.
// Deduced as the item type, the bytes would take in strings and vectors, whose empty state need
// not be all zeros.
template <typename Mirror>
bool AllZero(const Mirror& mirror) {
    std::uint8_t bytes[sizeof(Mirror)];
    // Copying the whole object means padding is compared too, not just the named fields.
    std::memcpy(bytes, static_cast<const void*>(&mirror), sizeof bytes);
    for (const std::uint8_t byte : bytes) {
        if (byte != 0) {
            return false;
        }
    }
    return true;
}

// An item with a bit of everything: strings, record fields, two cars with advanced data, a flyer.
CHandlingDataItem FilledItem() {
    CHandlingDataItem item;
    item.Name = "ADDER";
    item.FileName = "adder.xml";
    item.Description = "A long enough description to live outside any small-string buffer.";
    item.fMass = 1800.0f;
    item.vecCentreOfMassOffset = {0.0f, -0.1f, 0.2f, 0};
    item.strModelFlags = 0x440010;
    CCarHandlingDataItem car;
    car.fToeFront = 0.25f;
    // The initialisers go by position: a leading pointer, then Slot, Index and Value, then the
    // tail. This entry has Value 3.5, the next one Index -1, and ExpectLikeFilled looks for both.
    car.AdvancedDataItems.push_back({nullptr, 1, 2, 3.5f, {}});
    car.AdvancedDataItems.push_back({nullptr, 4, -1, 0.0f, {}});
    // push_back copies the car, and the next push may relocate it, so its two advanced entries
    // must survive both steps to be found later.
    item.CarItems.push_back(car);
    item.CarItems.push_back(CCarHandlingDataItem{});
    CFlyingHandlingDataItem flyer;
    flyer.handlingType = HANDLING_TYPE_VERTICAL_FLYING;
    item.FlyingItems.push_back(flyer);
    return item;
}

void ExpectLikeFilled(const CHandlingDataItem& item) {
    EXPECT_EQ(item.Name, "ADDER");
    EXPECT_EQ(item.FileName, "adder.xml");
    EXPECT_EQ(item.fMass, 1800.0f);
    EXPECT_EQ(item.vecCentreOfMassOffset.z, 0.2f);
    EXPECT_EQ(item.strModelFlags, 0x440010u);
    // ASSERT leaves this helper when the size is wrong, so the indexing below stays in range. The
    // calling test still carries on.
    ASSERT_EQ(item.CarItems.size(), 2u);
    EXPECT_EQ(item.CarItems[0].fToeFront, 0.25f);
    ASSERT_EQ(item.CarItems[0].AdvancedDataItems.size(), 2u);
    EXPECT_EQ(item.CarItems[0].AdvancedDataItems[0].Value, 3.5f);
    EXPECT_EQ(item.CarItems[0].AdvancedDataItems[1].Index, -1);
    ASSERT_EQ(item.FlyingItems.size(), 1u);
    EXPECT_EQ(item.FlyingItems[0].handlingType, HANDLING_TYPE_VERTICAL_FLYING);
    // Two cars and one flyer make 3; the two advanced entries inside the first car are not
    // counted.
    EXPECT_EQ(item.SubItemCount(), 3u);
}

// Asks more than the standard promises: a moved-from std::string is valid but its content is
// unspecified, so the item's own moves have to guarantee emptiness.
void ExpectEmptied(const CHandlingDataItem& item) {
    EXPECT_TRUE(item.Name.empty());
    EXPECT_TRUE(item.FileName.empty());
    EXPECT_TRUE(item.Description.empty());
    EXPECT_TRUE(item.CarItems.empty());
    EXPECT_TRUE(item.FlyingItems.empty());
    EXPECT_EQ(item.SubItemCount(), 0u);
}

TEST(HandlingItem, DefaultItemIsZeroFilledAndEmpty) {
    const CHandlingDataItem item;
    EXPECT_TRUE(AllZero(static_cast<const CHandlingData&>(item)));
    EXPECT_EQ(item.handlingName, 0u);
    EXPECT_TRUE(item.Name.empty());
    EXPECT_TRUE(item.FileName.empty());
    EXPECT_TRUE(item.Description.empty());
    EXPECT_EQ(item.SubItemCount(), 0u);

    // The temporary lives until the end of the full expression, so the reference to its base stays
    // valid while AllZero reads it.
    EXPECT_TRUE(AllZero(static_cast<const CBikeHandlingData&>(CBikeHandlingDataItem{})));
    EXPECT_TRUE(AllZero(static_cast<const CFlyingHandlingData&>(CFlyingHandlingDataItem{})));
    EXPECT_TRUE(AllZero(static_cast<const CSpecialFlightHandlingData&>(CSpecialFlightHandlingDataItem{})));
    EXPECT_TRUE(AllZero(static_cast<const CBoatHandlingData&>(CBoatHandlingDataItem{})));
    EXPECT_TRUE(AllZero(static_cast<const CSeaPlaneHandlingData&>(CSeaPlaneHandlingDataItem{})));
    EXPECT_TRUE(AllZero(static_cast<const CSubmarineHandlingData&>(CSubmarineHandlingDataItem{})));
    EXPECT_TRUE(AllZero(static_cast<const CTrailerHandlingData&>(CTrailerHandlingDataItem{})));
    const CCarHandlingDataItem car;
    EXPECT_TRUE(AllZero(static_cast<const CCarHandlingData&>(car)));
    EXPECT_TRUE(car.AdvancedDataItems.empty());
}

TEST(HandlingItem, FieldsSitAtTheGameRecordsOffsets) {
    const CHandlingDataItem item;
    EXPECT_EQ(OffsetIn(&item, &item.fMass), 0x0Cu);
    EXPECT_EQ(OffsetIn(&item, &item.fSteeringLock), 0x80u);
    EXPECT_EQ(OffsetIn(&item, &item.AIHandling), 0x13Cu);
    EXPECT_EQ(OffsetIn(&item, &item.SubHandlingCount), 0x160u);
    // A lower bound is enough here: what the item adds must start after the record, and alignment
    // may put a gap between them.
    EXPECT_GE(OffsetIn(&item, &item.Name), sizeof(CHandlingData));

    const CFlyingHandlingDataItem flyer;
    // FlyingRecordType in the records test reads the type from this same offset in raw bytes.
    EXPECT_EQ(OffsetIn(&flyer, &flyer.handlingType), 0xC8u);
    const CCarHandlingDataItem car;
    EXPECT_EQ(OffsetIn(&car, &car.strAdvancedFlags), 0x3Cu);
    EXPECT_GE(OffsetIn(&car, &car.AdvancedDataItems), sizeof(CCarHandlingData));
}

TEST(HandlingItem, CopyIsDeep) {
    const CHandlingDataItem original = FilledItem();
    CHandlingDataItem copy(original);
    ExpectLikeFilled(copy);

    copy.Name = "CHANGED";
    copy.fMass = 1.0f;
    // Reaches two vectors down. With shared storage the original would now show -9 instead of 3.5,
    // and the pop_back below would leave it one car instead of two.
    copy.CarItems[0].AdvancedDataItems[0].Value = -9.0f;
    copy.CarItems.pop_back();
    ExpectLikeFilled(original);

    // Declared first and assigned afterwards, because initialising from the original would run the
    // copy constructor again instead of copy assignment.
    CHandlingDataItem assigned;
    assigned = original;
    ExpectLikeFilled(assigned);
}

TEST(HandlingItem, MoveTakesStringsAndVectorsAndLeavesThemEmpty) {
    CHandlingDataItem source = FilledItem();
    CHandlingDataItem moved(std::move(source));
    ExpectLikeFilled(moved);
    ExpectEmptied(source);
    // The record fields are copied, not taken.
    EXPECT_EQ(source.fMass, 1800.0f);

    // The target starts out full, so move assignment has to replace its contents: appending would
    // give four cars instead of two, and a name left alone would still read "OLD".
    CHandlingDataItem target = FilledItem();
    target.Name = "OLD";
    target = std::move(moved);
    ExpectLikeFilled(target);
    ExpectEmptied(moved);

    // Self-move through a second name for the same object. An assignment that takes the contents
    // and then clears its source would empty the target here.
    CHandlingDataItem& self = target;
    target = std::move(self);
    ExpectLikeFilled(target);
}

TEST(HandlingItem, CarItemMoveLeavesItsAdvancedDataEmpty) {
    CCarHandlingDataItem car;
    car.fCastor = 0.5f;
    car.AdvancedDataItems.push_back({nullptr, 1, 2, 3.0f, {}});
    CCarHandlingDataItem moved(std::move(car));
    EXPECT_EQ(moved.fCastor, 0.5f);
    EXPECT_EQ(moved.AdvancedDataItems.size(), 1u);
    EXPECT_TRUE(car.AdvancedDataItems.empty());

    CCarHandlingDataItem assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.AdvancedDataItems.size(), 1u);
    EXPECT_TRUE(moved.AdvancedDataItems.empty());
    // The mirror's own array stays unused in items.
    EXPECT_EQ(assigned.AdvancedData, nullptr);
    EXPECT_EQ(assigned.AdvancedDataCount, 0u);
}

TEST(HandlingItem, SubItemsAnswerTheirHandlingType) {
    EXPECT_EQ(CBikeHandlingDataItem{}.GetHandlingType(), HANDLING_TYPE_BIKE);
    EXPECT_EQ(CSpecialFlightHandlingDataItem{}.GetHandlingType(), HANDLING_TYPE_SPECIALFLIGHT);
    EXPECT_EQ(CBoatHandlingDataItem{}.GetHandlingType(), HANDLING_TYPE_BOAT);
    EXPECT_EQ(CSeaPlaneHandlingDataItem{}.GetHandlingType(), HANDLING_TYPE_SEAPLANE);
    EXPECT_EQ(CSubmarineHandlingDataItem{}.GetHandlingType(), HANDLING_TYPE_SUBMARINE);
    EXPECT_EQ(CTrailerHandlingDataItem{}.GetHandlingType(), HANDLING_TYPE_TRAILER);
    EXPECT_EQ(CCarHandlingDataItem{}.GetHandlingType(), HANDLING_TYPE_CAR);

    // A flyer answers its own field: 0 until a producer sets it.
    CFlyingHandlingDataItem flyer;
    // 0 is also the number of HANDLING_TYPE_BIKE, so the answer alone does not tell an unset flyer
    // from a bike.
    EXPECT_EQ(flyer.GetHandlingType(), 0);
    for (const std::int32_t type : {HANDLING_TYPE_FLYING, HANDLING_TYPE_VERTICAL_FLYING}) {
        flyer.handlingType = type;
        EXPECT_EQ(flyer.GetHandlingType(), type);
    }
}

}  // namespace

namespace {

// A name of a few dozen characters shows whole; a longer one is cut after 64 bytes, or before a
// character that would straddle them, and ends with "...".
TEST(HandlingItem, ShownNamesAreCutAfterSixtyFourBytesWhereACharacterBegins) {
    const std::string a63(63, 'A');
    // With 63 bytes in front, the next byte is the 64th. "B" fills it and shows whole, while "BC"
    // makes 65 and is cut after the B. A two-byte character starting there would take bytes 64 and
    // 65, so the cut falls back to 63; after a "B" it starts at byte 65 and the cut stays at 64.
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"ADDER", "ADDER"},
        {a63 + "B", a63 + "B"},
        {a63 + "BC", a63 + "B..."},
        {a63 + "\xC3\x89" "C", a63 + "..."},
        {a63 + "B\xC3\x89", a63 + "B..."},
        {std::string(500'000, 'x'), std::string(64, 'x') + "..."},
    };
    for (const auto& c : cases) {
        // Prints the length to identify the failing case, since one name is 500,000 bytes long.
        EXPECT_EQ(VARN::ShownHandlingName(c.name), c.shown) << c.name.size();
    }
}

}  // namespace
