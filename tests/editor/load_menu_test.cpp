#include "editor/load_menu.h"

#include <gtest/gtest.h>

namespace {

TEST(LoadMenuOverview, ShowsFileDescriptionTopSpeedDriveBiasAndTraction) {
    struct Case {
        float flatVel;
        const char* speedLine;
    };
    // 150 is the case the gauge factors were chosen by; 0 and a fraction check the rounding.
    const Case cases[] = {
        {150.0f, "Top speed: 200.00 kph / 124.27 mph"},
        {0.0f, "Top speed: 0.00 kph / 0.00 mph"},
        {157.5f, "Top speed: 210.00 kph / 130.49 mph"},
    };
    for (const Case& c : cases) {
        VARN::CHandlingDataItem item;
        item.Name = "SPORT";
        item.FileName = "sport_01.xml";
        item.Description = "Track setup";
        item.fInitialDriveMaxFlatVel = c.flatVel;
        item.fDriveBiasFront = 0.355f;
        item.fTractionCurveMax = 2.65f;
        item.fTractionCurveMin = 2.125f;
        const std::vector<std::string> expected = {"File: sport_01.xml", "Description: Track setup", c.speedLine,
                                                   "Drive bias (front): 0.35", "Traction: max 2.65, min 2.12"};
        EXPECT_EQ(LoadMenuOverview(item), expected);
    }
}

TEST(LoadMenuOverview, NamesTheFieldsThatCouldNotBeRead) {
    VARN::CHandlingDataItem item;
    item.Name = "ODD";
    item.FileName = "odd.xml";
    item.UnreadFields = {"fInitialDriveMaxFlatVel", "fMass"};
    const std::vector<std::string> lines = LoadMenuOverview(item);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[2], "Top speed: 0.00 kph / 0.00 mph");
    EXPECT_EQ(lines[5], "Could not be read (the vehicle keeps its own): fInitialDriveMaxFlatVel, fMass");
}

}  // namespace
