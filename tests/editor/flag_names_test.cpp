/*
 * Checks how a flag's name is split at a delimiter and how it is shortened into the words a table
 * cell shows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/flag_names.h"

namespace {

TEST(FlagNames, SplitKeepsEmptyPartsButNoneAfterATrailingDelimiter) {
    using Parts = std::vector<std::string>;
    EXPECT_EQ(SplitString("MF_IS_VAN", '_'), (Parts{"MF", "IS", "VAN"}));
    EXPECT_EQ(SplitString("_HF__X_", '_'), (Parts{"", "HF", "", "X"}));
    // An empty text gives no parts at all, not one empty part.
    EXPECT_EQ(SplitString("", '_'), Parts{});
}

TEST(FlagNames, CellNamesDropKindPrefixesAndKeepTheGuessMark) {
    // A leading underscore survives the shortening, and "N/A" keeps its capitals where "PLAIN"
    // does not.
    const std::pair<std::string, std::string> cases[] = {
        {"MF_IS_VAN", "IsVan"},  {"_HF_SOME_BIT", "_SomeBit"}, {"DF_DRIVER_SIDE_FRONT", "DriverSideFront"},
        {"CF_x", "X"},           {"N/A", "N/A"},               {"", ""},
        {"HF__DOUBLE", "Double"}, {"PLAIN", "Plain"},
    };
    for (const auto& [name, shown] : cases) {
        EXPECT_EQ(FlagDisplayName(name), shown) << name;
    }
}

}  // namespace
