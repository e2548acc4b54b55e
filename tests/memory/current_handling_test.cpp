/*
 * Checks which handling record GetCurrentHandling gives for the player's vehicle, first in the
 * plain game and then with a simulated Rebinder module present, partly exported, restarted or
 * gone. Each test builds a MemoryGame, shapes the world or adds the module, and calls Start, whose
 * first frame runs the plug-in's scan and Rebinder set-up; image options and the module must
 * therefore be in place before it. Ask then makes the call, and its answer is compared with the
 * world's own record addresses. The Rebinder state is global to the process, so the tests depend
 * on MemoryGame's constructor resetting it.
 */
#include "memory/current_handling.h"

#include <gtest/gtest.h>

#include "sim/host/rebinder.h"
#include "sim/world/world.h"
#include "tests/memory/memory_fixture.h"

namespace {

using Sim::RebinderSetup;

// What one call of GetCurrentHandling gave, from a caller that starts with the flag false.
struct Current {
    std::uint8_t* record = nullptr;
    bool replaced = false;
    std::string name;
};

// Casts the record to bytes so that it compares directly with the addresses the simulated world
// hands out. Each call begins with a fresh Current, so a true flag can only come from this call
// and not from an earlier one.
Current Ask() {
    Current c;
    c.record = reinterpret_cast<std::uint8_t*>(GetCurrentHandling(c.replaced, c.name));
    return c;
}

std::vector<std::string> CompatLines(const ::Test::MemoryGame& game) {
    std::vector<std::string> lines;
    for (const std::string& line : game.Log()) {
        if (line.find("[Compat]") != std::string::npos) {
            // Drops the 15 characters ahead of the level tag, so the text kept starts at "[ INFO
            // ]" or "[ DEBUG ]" and can be compared whole, level included.
            lines.push_back(line.substr(15));
        }
    }
    return lines;
}

TEST(CurrentHandling, ThePlayersVehicleGivesItsRecordAndDisplayName) {
    ::Test::MemoryGame game;
    game.Start();
    for (const Sim::FleetModel& model : Sim::Fleet()) {
        game.World().PutPlayerIn(game.World().VehicleOfModel(model.name));
        const Current c = Ask();
        // Compares addresses, not contents: a copy with equal values would fail, since edits have
        // to land in the record the game itself uses.
        EXPECT_EQ(c.record, game.World().ModelHandling(model.name)) << model.name;
        EXPECT_EQ(c.name, model.displayName);
        EXPECT_FALSE(c.replaced);
    }
}

// The type the game's definition gives an entry, or kNoHandlingType for a null entry.
std::int32_t TypeOf(const Sim::SubDef& sub) {
    using Kind = Sim::SubDef::Kind;
    // Flying and Other entries carry their type in the definition, because one kind covers several
    // types; the remaining kinds map to one fixed type each.
    switch (sub.kind) {
        case Kind::Null: return VARN::kNoHandlingType;
        case Kind::Bike: return Sim::HandlingType::Bike;
        case Kind::Flying: return sub.flying.type;
        case Kind::Boat: return Sim::HandlingType::Boat;
        case Kind::SeaPlane: return Sim::HandlingType::SeaPlane;
        case Kind::Submarine: return Sim::HandlingType::Submarine;
        case Kind::Trailer: return Sim::HandlingType::Trailer;
        case Kind::Car: return Sim::HandlingType::Car;
        case Kind::SpecialFlight: return Sim::HandlingType::SpecialFlight;
        case Kind::Other: return sub.other.type;
    }
    // Reached only by a kind value outside the cases above; it counts as having no type, like a
    // null entry.
    return VARN::kNoHandlingType;
}

// From the player's seat to every sub-record's type, through the plug-in's own view of the game.
TEST(CurrentHandling, EveryFleetRecordReadsThroughTheEditorsView) {
    ::Test::MemoryGame game;
    game.Start();
    for (const Sim::FleetModel& model : Sim::Fleet()) {
        SCOPED_TRACE(model.name);
        game.World().PutPlayerIn(game.World().VehicleOfModel(model.name));
        bool replaced = false;
        std::string name;
        const VARN::CHandlingData* record = GetCurrentHandling(replaced, name);
        ASSERT_NE(record, nullptr);
        // One known value read through the plug-in's struct shows that its field offsets agree
        // with the record the world laid out.
        EXPECT_FLOAT_EQ(record->fMass, model.handling.mass);
        // Stops the test on a wrong count, because the loop below uses the definition's size to
        // index the record's entries.
        ASSERT_EQ(record->SubHandlingEntries(), model.handling.subs.size());
        for (std::size_t i = 0; i < model.handling.subs.size(); ++i) {
            // Null entries are passed in too: GetHandlingType has to take a null pointer and
            // answer kNoHandlingType.
            EXPECT_EQ(VARN::GetHandlingType(record->GetSubHandling(i)), TypeOf(model.handling.subs[i])) << i;
            if (model.handling.subs[i].kind == Sim::SubDef::Kind::Car) {
                // The cast is valid only because the definition says this entry is a car; the
                // other kinds have different layouts behind the same base pointer.
                const auto* car = static_cast<const VARN::CCarHandlingData*>(record->GetSubHandling(i));
                // Equal counts are required first, since the loop runs to the record's count and
                // indexes the definition's list with it.
                ASSERT_EQ(car->AdvancedDataEntries(), model.handling.subs[i].car.advanced.size());
                for (std::size_t a = 0; a < car->AdvancedDataEntries(); ++a) {
                    EXPECT_EQ(car->GetAdvancedData(a)->Slot, model.handling.subs[i].car.advanced[a].slot);
                    EXPECT_FLOAT_EQ(car->GetAdvancedData(a)->Value, model.handling.subs[i].car.advanced[a].value);
                }
            }
        }
    }
}

// Calls the function directly instead of through Ask, whose starting values of false and an empty
// name would hide an output that was cleared.
TEST(CurrentHandling, OnFootThereIsNoRecordAndTheOutputsAreLeftAlone) {
    ::Test::MemoryGame game;
    game.Start();
    // Handle 0 stands for no vehicle, which leaves the player on foot.
    game.World().PutPlayerIn(0);
    bool replaced = true;
    std::string name = "before";
    EXPECT_EQ(GetCurrentHandling(replaced, name), nullptr);
    EXPECT_TRUE(replaced);
    EXPECT_EQ(name, "before");
}

TEST(CurrentHandling, TheDisplayNameIsSetEvenWithoutARecord) {
    ::Test::MemoryGame game;
    // Leaves the handling code out of the image before the scan runs, so no record can be reached.
    // The name must come by a route that does not depend on the record.
    game.World().SetImageOptions({.omitted = {Sim::ImageSite::Handling}, .atStart = {}, .atEnd = {}});
    game.Start();
    game.World().PutPlayerIn(game.World().VehicleOfModel("kestrel"));
    const Current c = Ask();
    EXPECT_EQ(c.record, nullptr);
    EXPECT_EQ(c.name, "Kestrel 600");
}

TEST(Rebinder, AbsentItIsReportedOnceAndTheVehiclesOwnRecordIsUsed) {
    ::Test::MemoryGame game;
    game.Start();
    // A replacement made by other means: without Rebinder the editor never learns of it.
    const std::int32_t car = game.World().PlayerVehicle();
    std::uint8_t* replacement = game.World().ReplaceHandling(car);
    // The whole list is compared, so a repeated line or a stray "Found function" line would fail
    // as well.
    EXPECT_EQ(CompatLines(game), (std::vector<std::string>{"[ INFO  ] [Compat] Setting up Rebinder",
                                                           "[ INFO  ] [Compat] Rebinder.asi not found"}));
    const Current c = Ask();
    EXPECT_EQ(c.record, replacement);
    // The replacement is returned because the vehicle itself points to it, yet the flag stays
    // false: only Rebinder's answer can set it.
    EXPECT_FALSE(c.replaced);
}

TEST(Rebinder, PresentEveryExportIsFoundInOrder) {
    ::Test::MemoryGame game;
    Sim::AddRebinder(game.Session());
    game.Start();
    EXPECT_EQ(CompatLines(game), (std::vector<std::string>{"[ INFO  ] [Compat] Setting up Rebinder",
                                                           "[ DEBUG ] [Compat] Found function [RB_Enable]",
                                                           "[ DEBUG ] [Compat] Found function [RB_Disable]",
                                                           "[ DEBUG ] [Compat] Found function [RB_GetHandlingData]"}));
}

TEST(Rebinder, PresentButTheVehicleNotReplaced) {
    ::Test::MemoryGame game;
    Sim::AddRebinder(game.Session());
    game.Start();
    const Current c = Ask();
    // The player starts in a corsair. With Rebinder asked but reporting no replacement, the result
    // is the model's shared record, just as without the module.
    EXPECT_EQ(c.record, game.World().ModelHandling("corsair"));
    EXPECT_FALSE(c.replaced);
}

// A replaced vehicle: which record the editor works on.
struct ReplacedCase {
    const char* name;
    bool editOriginal;
    bool reportOriginal;  // whether Rebinder fills the original slot
    bool wantOriginal;
};

class ReplacedVehicle : public ::testing::TestWithParam<ReplacedCase> {};

TEST_P(ReplacedVehicle, GivesTheChosenRecordAndSetsTheFlag) {
    const ReplacedCase& c = GetParam();
    ::Test::MemoryGame game;
    Sim::AddRebinder(game.Session());
    game.Start();
    const std::int32_t car = game.World().PlayerVehicle();
    std::uint8_t* replacement = game.World().ReplaceHandling(car, c.reportOriginal);
    // Set after the constructor, whose reset would otherwise come later and could undo the choice,
    // and before Ask, which reads it.
    EditOriginal = c.editOriginal;
    const Current got = Ask();
    EXPECT_EQ(got.record, c.wantOriginal ? game.World().ModelHandling("corsair") : replacement);
    EXPECT_TRUE(got.replaced);
    EXPECT_EQ(got.name, "Corsair GT");
    // Another vehicle of the model is not replaced.
    game.World().PutPlayerIn(game.World().Spawn("corsair"));
    const Current other = Ask();
    EXPECT_EQ(other.record, game.World().ModelHandling("corsair"));
    EXPECT_FALSE(other.replaced);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplacedVehicle,
                         ::testing::Values(ReplacedCase{"EditOriginal", true, true, true},
                                           ReplacedCase{"EditOriginalButNoOriginal", true, false, false},
                                           ReplacedCase{"EditReplacement", false, true, false},
                                           ReplacedCase{"EditReplacementNoOriginal", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Reads the global straight after construction, without Start, so the value checked is the one a
// new game begins with, whatever an earlier test assigned.
TEST(Rebinder, EditOriginalStartsTrue) {
    ::Test::MemoryGame game;
    EXPECT_TRUE(EditOriginal);
}

// Missing exports: one ERROR line each; without RB_GetHandlingData Rebinder is as good as absent.
struct ExportCase {
    const char* name;
    RebinderSetup setup;
    std::vector<std::string> missing;
    // True whenever RB_GetHandlingData is exported; a missing RB_Enable or RB_Disable is logged
    // but does not stop the plug-in from asking.
    bool asksRebinder;
};

class MissingExports : public ::testing::TestWithParam<ExportCase> {};

TEST_P(MissingExports, AreLoggedAndOnlyTheHandlingExportMatters) {
    const ExportCase& c = GetParam();
    ::Test::MemoryGame game;
    Sim::AddRebinder(game.Session(), c.setup);
    game.Start();
    for (const char* name : {"RB_Enable", "RB_Disable", "RB_GetHandlingData"}) {
        const bool missing = std::find(c.missing.begin(), c.missing.end(), name) != c.missing.end();
        // Lines gives one level tag per exact match, so comparing with a one-element list checks
        // the level and the count together. A found export must have no error line, and a missing
        // one no "Found function" line.
        EXPECT_EQ(game.Lines(std::string("[Compat] Couldn't get function [") + name + "]"),
                  missing ? std::vector<std::string>{" ERROR "} : std::vector<std::string>{})
            << name;
        EXPECT_EQ(game.Lines(std::string("[Compat] Found function [") + name + "]"),
                  missing ? std::vector<std::string>{} : std::vector<std::string>{" DEBUG "})
            << name;
    }
    std::uint8_t* replacement = game.World().ReplaceHandling(game.World().PlayerVehicle());
    const Current got = Ask();
    EXPECT_EQ(got.replaced, c.asksRebinder);
    // EditOriginal is still true here, so asking Rebinder leads to the corsair's original record.
    // When it cannot be asked, the vehicle's own pointer leads to the replacement.
    EXPECT_EQ(got.record, c.asksRebinder ? game.World().ModelHandling("corsair") : replacement);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissingExports,
    ::testing::Values(ExportCase{"NoEnable", {.withEnable = false}, {"RB_Enable"}, true},
                      ExportCase{"NoDisable", {.withDisable = false}, {"RB_Disable"}, true},
                      ExportCase{"NoGetHandlingData", {.withGetHandlingData = false}, {"RB_GetHandlingData"}, false},
                      ExportCase{"None",
                                 {.withEnable = false, .withDisable = false, .withGetHandlingData = false},
                                 {"RB_Enable", "RB_Disable", "RB_GetHandlingData"},
                                 false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Rebinder, ASecondStartAfterACompleteSetupRepeatsNothing) {
    ::Test::MemoryGame game;
    Sim::AddRebinder(game.Session());
    game.Start();
    // The first start leaves four lines: the set-up line and one for each of the three exports.
    // The restart may add two, making six; looking the exports up again would add more.
    const std::size_t before = CompatLines(game).size();
    game.Session().RestartScripts();
    // Restarting alone is not enough: the start-up code runs in the script's next frame.
    game.Session().RunFrames(1);
    const std::vector<std::string> lines = CompatLines(game);
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_EQ(lines[before], "[ INFO  ] [Compat] Setting up Rebinder");
    EXPECT_EQ(lines[before + 1], "[ INFO  ] [Compat] Rebinder.asi already loaded");
}

TEST(Rebinder, ASecondStartAfterAMissedExportResolvesAllThreeAgain) {
    ::Test::MemoryGame game;
    Sim::Module* rebinder = Sim::AddRebinder(game.Session(), {.withGetHandlingData = false});
    game.Start();
    // Adds the export to the loaded module between the two starts, so the second set-up can
    // succeed where the first fell short.
    rebinder->exports["RB_GetHandlingData"] = Sim::RebinderExport("RB_GetHandlingData");
    game.Session().RestartScripts();
    game.Session().RunFrames(1);
    for (const char* name : {"RB_Enable", "RB_Disable"}) {
        // Two lines, one from each start: an incomplete set-up is not kept, so exports that were
        // already found are resolved again. RB_GetHandlingData has one, because its first lookup
        // failed.
        EXPECT_EQ(game.Lines(std::string("[Compat] Found function [") + name + "]").size(), 2u) << name;
    }
    EXPECT_EQ(game.Lines("[Compat] Found function [RB_GetHandlingData]").size(), 1u);
    EXPECT_TRUE(game.Lines("[Compat] Rebinder.asi already loaded").empty());
    game.World().ReplaceHandling(game.World().PlayerVehicle());
    const Current got = Ask();
    EXPECT_TRUE(got.replaced);
    EXPECT_EQ(got.record, game.World().ModelHandling("corsair"));
}

// Rebinder gone by the next start: calling its old addresses would jump into a library that is no
// longer loaded, so the editor forgets them and works as without Rebinder.
TEST(Rebinder, AModuleGoneAtTheNextStartIsForgotten) {
    // Both states are needed: a complete set-up could take the "already loaded" shortcut without
    // noticing that the module is gone, while an incomplete one goes through the lookup again.
    for (const bool complete : {true, false}) {
        SCOPED_TRACE(complete ? "after a complete set-up" : "after a missed export");
        ::Test::MemoryGame game;
        Sim::Module* rebinder = Sim::AddRebinder(game.Session(), {.withDisable = complete});
        game.Start();
        game.World().ReplaceHandling(game.World().PlayerVehicle());
        // Proves that Rebinder was in use before it goes, even with RB_Disable missing; otherwise
        // the final false would show nothing.
        ASSERT_TRUE(Ask().replaced);
        // Changing the path makes a lookup for Rebinder.asi fail while the module object itself
        // stays in the session.
        rebinder->path = game.Game().GameFolder() / "Unloaded.asi";
        game.Session().RestartScripts();
        game.Session().RunFrames(1);
        EXPECT_EQ(game.Lines("[Compat] Rebinder.asi not found").size(), 1u);
        EXPECT_TRUE(game.Lines("[Compat] Rebinder.asi already loaded").empty());
        // The vehicle was never given its old record back, so false here means that Rebinder is no
        // longer asked.
        EXPECT_FALSE(Ask().replaced);
    }
}

}  // namespace
