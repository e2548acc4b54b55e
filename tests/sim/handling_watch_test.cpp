// The run's report of what changed in the player's handling records, read from the world's
// memory as its own record building laid it out.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim/host/session.h"
#include "sim/programs/handling_watch.h"
#include "sim/world/world.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// Pads to eight digits in capitals, the form in which the report prints words, so 0xC5 becomes
// "0x000000C5".
std::string Hex(std::uint32_t word) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", word);
    return text;
}

TEST(HandlingWatch, ShowsAdvancedDataChangesAndHashesAndFlagWordsInHex) {
    Sim::World world(Sim::kDefaultGameVersion);
    world.PutPlayerIn(world.VehicleOfModel("corsair"));
    std::uint8_t* record = world.VehicleHandling(world.PlayerVehicle());
    ASSERT_NE(record, nullptr);
    // The watch has to be made before the writes below: Changes compares against the values it
    // found at this point.
    const Sim::HandlingWatch watch(world);

    // The car record's advanced data: entries of 0x18 bytes, Value at +0x10 (the world's layout).
    std::uint8_t* car = nullptr;
    std::size_t carIndex = 0;
    const std::vector<std::uint8_t*> subs = Sim::World::SubRecords(record);
    for (std::size_t i = 0; i < subs.size() && car == nullptr; ++i) {
        // The car record is recognised by its count of three advanced entries. The list can hold
        // null pointers, so that test comes first, and the loop ends at the first match.
        if (subs[i] != nullptr && Sim::Get<std::uint16_t>(subs[i], Sim::Stored::CarAdvancedCount) == 3) {
            car = subs[i];
            carIndex = i;
        }
    }
    ASSERT_NE(car, nullptr) << "the corsair's car record has three advanced entries";
    std::uint8_t* entries = Sim::GetPointer(car, Sim::Stored::CarAdvanced);
    // Entry 1 starts one stride in, and its value lies 0x10 further. The report prints nine
    // significant digits, which is why 0.95f appears as 0.949999988.
    Sim::Put(entries + Sim::Stored::AdvancedStride, 0x10, 0.95f);  // entry 1 was 0.85
    Sim::Put<std::int32_t>(entries + 2 * Sim::Stored::AdvancedStride, 0x0C, 7);  // entry 2's Index was 2
    // The old word is read before it is overwritten because the expected line names both.
    const std::uint32_t ai = Sim::Get<std::uint32_t>(record, 0x13C);
    Sim::Put<std::uint32_t>(record, 0x13C, 0x428100C5u);  // TRUCK
    const std::uint32_t flags = Sim::Get<std::uint32_t>(record, 0x124);
    // Flipping the top bit changes the word whatever it held, so a line is certain to be due.
    Sim::Put<std::uint32_t>(record, 0x124, flags ^ 0x80000000u);

    const std::vector<std::string> lines = watch.Changes();
    const std::string advanced = "handling record, sub-handling record " + std::to_string(carIndex) +
                                 " (CCarHandlingData), AdvancedData[";
    EXPECT_THAT(lines, Contains(advanced + "1] +0x10 (Value): 0.850000024 -> 0.949999988 (0x3F59999A -> 0x3F733333)"));
    EXPECT_THAT(lines, Contains(advanced + "2] +0xC (Index): 2 -> 7 (0x00000002 -> 0x00000007)"));
    EXPECT_THAT(lines, Contains("handling record +0x13C (AIHandling): " + Hex(ai) + " -> 0x428100C5"));
    EXPECT_THAT(lines, Contains("handling record +0x124 (strModelFlags): " + Hex(flags) + " -> " + Hex(flags ^ 0x80000000u)));
    // Four writes give four lines, so untouched words must not be reported.
    EXPECT_EQ(lines.size(), 4u) << ::testing::PrintToString(lines);
}

}  // namespace
