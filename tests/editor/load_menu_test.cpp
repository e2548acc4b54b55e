#include "mainmenu/load_menu.h"

#include <gtest/gtest.h>

#include "script/log.h"

namespace {

TEST(LoadMenuOverview, ShowsFileDescriptionTopSpeedDriveBiasAndTraction) {
    // The kph figure is the flat velocity times 4/3, and mph is kph over 1.609344: 157.5 gives
    // 210.00 kph and 130.49 mph.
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
        // As a float 0.355 lies just below its decimal value, so two decimals give 0.35. The 2.125
        // below is exact, a true tie, and goes to the even digit: 2.12.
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
    // The five usual lines come first and the unread fields add a sixth, so the top speed keeps
    // its place and shows the item's default of zero.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[2], "Top speed: 0.00 kph / 0.00 mph");
    EXPECT_EQ(lines[5], "Could not be read (the vehicle keeps its own): fInitialDriveMaxFlatVel, fMass");
}

}  // namespace

namespace {

VARN::CHandlingDataItem Entry(const std::string& name, const std::string& file, const std::string& description = "") {
    VARN::CHandlingDataItem item;
    item.Name = name;
    item.FileName = file;
    item.Description = description;
    return item;
}

TEST(LoadMenuSearch, MatchesNameFileOrDescriptionIgnoringCase) {
    const VARN::CHandlingDataItem item = Entry("ADDER", "Hypercars.meta", "Track Setup for the Adder");
    const struct {
        const char* search;
        bool matches;
    } cases[] = {
        {"", true},          {"add", true},       {"ADDER", true},  {"hyper", true},   {".META", true},
        {"track setup", true}, {"rally", false}, {"adderx", false}, {"setupp", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadMenuMatches(item, c.search), c.matches) << c.search;
    }
}

// Texts made of repeats of the search's own start, where a search that slides back or skips
// too far misses the match or finds one that is not there.
TEST(LoadMenuSearch, FindsATextAmongRepeatsOfItsOwnStart) {
    const struct {
        const char* description;
        const char* search;
        bool matches;
    } cases[] = {
        {"aaaaaaaaab", "AAAB", true},   {"aaaaaaaaab", "aaaba", false}, {"abababaabab", "ABAAB", true},
        {"abababab", "babb", false},    {"xyzxyzxy", "zxyzxy", true},   {"xyzxyzxy", "xyzxyzxyz", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadMenuMatches(Entry("N", "f.xml", c.description), c.search), c.matches) << c.description << " / " << c.search;
    }
}

// The vehicle's own definitions first (the game hashes handling names as Joaat does: "adder"
// and "ADDER" are one name), then the rest, each sorted by name, then file, ignoring case; the
// search narrows both.
TEST(LoadMenuRows, TheVehiclesOwnComeFirstAndTheSearchNarrows) {
    const std::vector<VARN::CHandlingDataItem> library = {
        Entry("ZENTORNO", "a.xml"), Entry("ADDER", "pack.meta"), Entry("T20", "pack.meta"),
        Entry("adder", "adder_track.xml", "race"), Entry("BANSHEE", "b.xml", "adder-like"),
    };
    const std::uint32_t adder = 0xB779A091;  // the game's hash of "adder"
    std::size_t own = 99;
    EXPECT_EQ(LoadMenuRows(library, "", adder, own), (std::vector<std::size_t>{3, 1, 4, 2, 0}));
    EXPECT_EQ(own, 2u);
    EXPECT_EQ(LoadMenuRows(library, "PACK", adder, own), (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(own, 1u);
    EXPECT_EQ(LoadMenuRows(library, "adder", 0, own), (std::vector<std::size_t>{3, 1, 4}));
    EXPECT_EQ(own, 0u);
    EXPECT_TRUE(LoadMenuRows(library, "nothing", adder, own).empty());
    EXPECT_EQ(own, 0u);
    EXPECT_EQ(LoadMenuRowLabel(library[1], true), "ADDER (this vehicle)");
    EXPECT_EQ(LoadMenuRowLabel(library[1], false), "ADDER");
}

// Names first, then files, case ignored in both; the items of one file keep their places in it.
TEST(LoadMenuOrder, SortsByNameThenFileIgnoringCaseThenByPlace) {
    const std::vector<VARN::CHandlingDataItem> library = {
        Entry("zentorno", "a.xml"),   Entry("ADDER", "pack.meta", "first"), Entry("adder", "pack.meta", "second"),
        Entry("banshee", "B.xml"),    Entry("adder", "alpha.xml"),          Entry("BANSHEE", "a.xml"),
        Entry("Zentorno", "A.xml"),
    };
    // The two of pack.meta tie on name and file, and keep their places in the file; "A.xml" and
    // "a.xml", two files on a case-sensitive system, stay apart.
    EXPECT_EQ(LoadMenuOrder(library), (std::vector<std::size_t>{4, 1, 2, 5, 3, 6, 0}));
}

TEST(LoadMenuOverview, NamesTheEntrysPlaceInAPackAndTheFieldsItDiffersIn) {
    VARN::CHandlingDataItem item = Entry("MOTO", "handling.meta", "Pack bike");
    const std::vector<std::string> pack = LoadMenuOverview(item, LibraryPlace{2, 3}, std::size_t{7});
    ASSERT_EQ(pack.size(), 6u);
    EXPECT_EQ(pack[0], "File: handling.meta (item 2 of 3)");
    EXPECT_EQ(pack[5], "Differs from this vehicle in 7 fields");
    EXPECT_EQ(LoadMenuOverview(item, LibraryPlace{}, std::size_t{1}).back(), "Differs from this vehicle in 1 field");
    EXPECT_EQ(LoadMenuOverview(item, LibraryPlace{}, std::size_t{0})[0], "File: handling.meta");
    // Without a difference count the line is left out, which is not the same as a count of zero.
    EXPECT_EQ(LoadMenuOverview(item, LibraryPlace{}, std::nullopt).size(), 5u);
}

// The problems of a file are logged once, when it is read; the overview points to the log.
TEST(LoadMenuOverview, SaysTheFileHadProblemsAndPointsToTheLog) {
    const std::string log = Logger::File();
    Logger::SetFile("never opened/Varnwright.log");
    const VARN::CHandlingDataItem item = Entry("MOTO", "handling.meta", "Pack bike");
    const std::vector<std::string> lines = LoadMenuOverview(item, LibraryPlace{2, 3, true}, std::size_t{7});
    Logger::SetFile(log);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[5], "The file had problems when read: see Varnwright.log");
    EXPECT_EQ(lines[6], "Differs from this vehicle in 7 fields");
}

}  // namespace

namespace {

// The letters at both ends of the alphabet ignore case as the others do, in the name, the file
// and the description alike.
TEST(LoadMenuSearch, WordsWithAOrZMatchInEitherCase) {
    VARN::CHandlingDataItem item;
    item.Name = "ZENTORNO";
    item.FileName = "Bull_Z.xml";
    item.Description = "Azure AZ tune";
    const struct {
        const char* search;
        bool matches;
    } cases[] = {
        {"zentorno", true}, {"ZenTorno", true}, {"_z.XML", true}, {"azure", true}, {"aZ TUNE", true},
        {"zz", false},      {"zentornoz", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadMenuMatches(item, c.search), c.matches) << c.search;
    }
}

}  // namespace
