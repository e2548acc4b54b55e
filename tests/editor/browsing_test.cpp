// Looking is not editing: moving the highlight through every edit menu of every fleet vehicle,
// with no step and no entry, leaves every byte of its handling records as it was, also where
// the fleet's own values lie outside an option's range.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/field_tables.h"
#include "handling/handling_data.h"
#include "tests/editor/editor_game.h"

namespace {

using namespace EditorTest;
constexpr int kDown = 40;

// The bytes of a game sub-handling record, as long as its kind's layout.
std::size_t SubRecordSize(const VARN::CBaseSubHandlingData* sub) {
    switch (VARN::GetHandlingType(sub)) {
    case VARN::HANDLING_TYPE_BIKE: return sizeof(VARN::CBikeHandlingData);
    case VARN::HANDLING_TYPE_FLYING:
    case VARN::HANDLING_TYPE_VERTICAL_FLYING: return sizeof(VARN::CFlyingHandlingData);
    case VARN::HANDLING_TYPE_BOAT: return sizeof(VARN::CBoatHandlingData);
    case VARN::HANDLING_TYPE_SEAPLANE: return sizeof(VARN::CSeaPlaneHandlingData);
    case VARN::HANDLING_TYPE_SUBMARINE: return sizeof(VARN::CSubmarineHandlingData);
    case VARN::HANDLING_TYPE_TRAILER: return sizeof(VARN::CTrailerHandlingData);
    case VARN::HANDLING_TYPE_CAR: return sizeof(VARN::CCarHandlingData);
    case VARN::HANDLING_TYPE_SPECIALFLIGHT: return sizeof(VARN::CSpecialFlightHandlingData);
    default: return 0x08;
    }
}

// Every byte the edit menus can reach: the main record, each sub-record and the car's
// advanced-data entries.
std::vector<std::uint8_t> ReachableBytes(const std::uint8_t* record) {
    std::vector<std::uint8_t> bytes = ::Test::Bytes(record, sizeof(VARN::CHandlingData));
    const auto& main = *reinterpret_cast<const VARN::CHandlingData*>(record);
    for (std::size_t i = 0; i < main.SubHandlingEntries(); ++i) {
        const VARN::CBaseSubHandlingData* sub = main.GetSubHandling(i);
        if (sub == nullptr) {
            continue;
        }
        const auto* at = reinterpret_cast<const std::uint8_t*>(sub);
        const std::vector<std::uint8_t> own = ::Test::Bytes(at, SubRecordSize(sub));
        bytes.insert(bytes.end(), own.begin(), own.end());
        if (VARN::GetHandlingType(sub) == VARN::HANDLING_TYPE_CAR) {
            const auto& car = *static_cast<const VARN::CCarHandlingData*>(sub);
            for (std::size_t j = 0; j < car.AdvancedDataCount; ++j) {
                if (const VARN::CAdvancedData* entry = car.GetAdvancedData(j)) {
                    const auto* e = reinterpret_cast<const std::uint8_t*>(entry);
                    bytes.insert(bytes.end(), e, e + sizeof(VARN::CAdvancedData));
                }
            }
        }
    }
    return bytes;
}

::testing::AssertionResult Unchanged(const std::vector<std::uint8_t>& now, const std::vector<std::uint8_t>& before) {
    if (now.size() != before.size()) {
        return ::testing::AssertionFailure() << "the records changed size";
    }
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (now[i] != before[i]) {
            return ::testing::AssertionFailure() << fmt::format("byte {} of the records changed", i);
        }
    }
    return ::testing::AssertionSuccess();
}

// Down through every row, round to the first again.
void ScrollThrough(EditorGame& g) {
    const int rows = g.Menu().optionCount;
    ASSERT_GT(rows, 0);
    for (int i = 0; i < rows; ++i) {
        g.Step(kDown);
    }
    EXPECT_EQ(g.Menu().currentOption, 1);
}

TEST(Browsing, ScrollingThroughEveryMenuOfEveryFleetVehicleChangesNoByte) {
    EditorGame g;
    for (const Sim::FleetModel& model : Sim::Fleet()) {
        SCOPED_TRACE(model.name);
        g.World().PutPlayerIn(g.World().VehicleOfModel(model.name));
        g.OpenEditMenu();
        const std::uint8_t* record = g.Record();
        ASSERT_NE(record, nullptr);
        const std::vector<std::uint8_t> before = ReachableBytes(record);

        ScrollThrough(g);
        EXPECT_TRUE(Unchanged(ReachableBytes(record), before)) << "the edit menu";

        // Every sub-handling menu the vehicle's entries lead to.
        const auto& main = *reinterpret_cast<const VARN::CHandlingData*>(record);
        for (std::size_t i = 0; i < main.SubHandlingEntries(); ++i) {
            const VARN::CBaseSubHandlingData* sub = main.GetSubHandling(i);
            const SubMenu* menu = sub != nullptr ? SubMenuOfType(VARN::GetHandlingType(sub)) : nullptr;
            if (menu == nullptr) {
                continue;
            }
            SCOPED_TRACE(std::string(menu->menuName));
            g.Enter(std::string(menu->menuName));
            ScrollThrough(g);
            EXPECT_TRUE(Unchanged(ReachableBytes(record), before));
            g.Menu().GoBack();
            g.Frame();
        }
        g.Menu().GoBack();
        g.Menu().GoBack();
        g.Frame();
        ASSERT_EQ(g.Menu().menuLevel, 0);
    }
}

}  // namespace
