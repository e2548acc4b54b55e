/*
 * Checks the game functions found by the start-up scan and the path built on them, from a vehicle
 * handle to its entity's structure and on to its handling record. Most tests start a simulated
 * game and compare the answers with the world's own addresses; others first leave a piece of code
 * out of the image and expect null answers and a log line instead of a crash. Image options have
 * to be set before Start, because the scan runs in its first frame.
 */
#include "memory/game_functions.h"

#include <gtest/gtest.h>

#include "memory/current_handling.h"
#include "memory/vehicle_offsets.h"
#include "sim/world/world.h"
#include "tests/memory/memory_fixture.h"

namespace {

using Sim::ImageSite;

// Names only the code to leave out; the two other options stay empty, so the rest of the image is
// unchanged.
Sim::CodeImageOptions Without(std::set<ImageSite> sites) {
    return {.omitted = std::move(sites), .atStart = {}, .atEnd = {}};
}

TEST(GameFunctions, TheEntityAddressFunctionIsTheGamesOwnCode) {
    ::Test::MemoryGame game;
    game.Start();
    // Stops here on null, since the calls below go through this pointer.
    ASSERT_NE(GetAddressOfEntity, nullptr);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(GetAddressOfEntity),
              game.World().Code().SiteAddress(ImageSite::EntityAddress));
    // Called with the handle alone, it answers the entity's structure.
    for (const Sim::FleetModel& model : Sim::Fleet()) {
        const std::int32_t vehicle = game.World().VehicleOfModel(model.name);
        EXPECT_EQ(EntityAddress(vehicle), game.World().EntityObject(vehicle)) << model.name;
    }
    // The player's ped is not a vehicle, so this shows that the lookup serves other entities too.
    EXPECT_EQ(EntityAddress(game.World().PlayerPed()), game.World().EntityObject(game.World().PlayerPed()));
    EXPECT_TRUE(game.Lines("Couldn't find GetAddressOfEntity").empty());
    EXPECT_TRUE(game.Lines("Couldn't find GetModelInfo (v58+)").empty());
}

TEST(GameFunctions, HandlesTheGameDoesNotKnowHaveNoAddress) {
    ::Test::MemoryGame game;
    game.Start();
    Sim::World& world = game.World();
    const std::int32_t gone = world.Spawn("kestrel");
    world.Delete(gone);
    // The freed pool slot is taken again: the old handle must not find the new vehicle.
    const std::int32_t reused = world.Spawn("marlin");
    // The bits above the low eight are the pool slot. Equal slots prove that the new vehicle took
    // the freed place, so only the low byte tells the two handles apart. The casts to unsigned
    // keep the shift from copying a sign bit.
    ASSERT_EQ(static_cast<std::uint32_t>(reused) >> 8, static_cast<std::uint32_t>(gone) >> 8);
    // Covers zero, all bits set, the stale handle, a huge slot (0x7FFFFF01 >> 8 is 0x7FFFFF) and a
    // handle that is negative as a signed number. Each must give null, not an address outside the
    // pool.
    for (const std::int32_t handle : {0, -1, gone, 0x7FFFFF01, static_cast<std::int32_t>(0x80000001u)}) {
        EXPECT_EQ(EntityAddress(handle), nullptr) << std::hex << handle;
        EXPECT_EQ(GetHandlingPtr(handle), nullptr) << std::hex << handle;
    }
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(GetHandlingPtr(reused)), world.ModelHandling("marlin"));
}

TEST(GameFunctions, EveryVehicleLeadsToItsOwnRecord) {
    ::Test::MemoryGame game;
    game.Start();
    for (const Sim::FleetModel& model : Sim::Fleet()) {
        const std::int32_t vehicle = game.World().VehicleOfModel(model.name);
        // GetHandlingPtr takes any vehicle's handle, so the player need not sit in it, unlike with
        // GetCurrentHandling.
        EXPECT_EQ(reinterpret_cast<std::uint8_t*>(GetHandlingPtr(vehicle)), game.World().ModelHandling(model.name))
            << model.name;
    }
}

// Without the entity-address function no vehicle has a record, and nothing else breaks.
TEST(GameFunctions, WithoutTheEntityAddressFunctionNoVehicleHasARecord) {
    ::Test::MemoryGame game;
    game.World().SetImageOptions(Without({ImageSite::EntityAddress}));
    game.Start();
    EXPECT_EQ(game.Lines("Couldn't find GetAddressOfEntity"), std::vector<std::string>{" ERROR "});
    EXPECT_EQ(GetAddressOfEntity, nullptr);
    // The offsets are still read and logged.
    EXPECT_EQ(GetVehicleOffset(VehicleOffset::Handling), game.World().Layout().handling);
    for (const Sim::FleetModel& model : Sim::Fleet()) {
        EXPECT_EQ(GetHandlingPtr(game.World().VehicleOfModel(model.name)), nullptr) << model.name;
    }
    bool replaced = false;
    std::string name;
    EXPECT_EQ(GetCurrentHandling(replaced, name), nullptr);
    // The name does not depend on the entity's address, so it is filled in although the record is
    // null.
    EXPECT_EQ(name, "Corsair GT");
    EXPECT_FALSE(replaced);
    // Runs further frames to show that the script keeps working with the function pointer null.
    game.Session().RunFrames(5);
    EXPECT_FALSE(game.Session().Failed()) << game.Session().Error();
}

TEST(GameFunctions, WithoutAHandlingOffsetNoVehicleHasARecord) {
    ::Test::MemoryGame game;
    game.World().SetImageOptions(Without({ImageSite::Handling}));
    game.Start();
    // The entity's structure can still be found here; what is lacking is where in it the record
    // pointer lies, so GetHandlingPtr has to stop at null rather than read from a wrong place.
    EXPECT_NE(GetAddressOfEntity, nullptr);
    for (const Sim::FleetModel& model : Sim::Fleet()) {
        EXPECT_EQ(GetHandlingPtr(game.World().VehicleOfModel(model.name)), nullptr) << model.name;
    }
}

// The model-information check only logs; its message names the variant that was looked for.
struct ModelInfoCase {
    int version;
    const char* message;
    const char* otherMessage;
};

class ModelInfoCheck : public ::testing::TestWithParam<ModelInfoCase> {};

TEST_P(ModelInfoCheck, MissingCodeIsLoggedWithItsVariant) {
    const ModelInfoCase& c = GetParam();
    ::Test::MemoryGame game(c.version);
    game.World().SetImageOptions(Without({ImageSite::ModelInfo}));
    game.Start();
    EXPECT_EQ(game.Lines(c.message), std::vector<std::string>{" ERROR "});
    // Works because Lines compares whole messages: the shorter text is the beginning of the
    // "(v58+)" one, so a substring search would report both for version 58.
    EXPECT_TRUE(game.Lines(c.otherMessage).empty());
    // A failed model-information check must not keep the entity-address function from being found.
    EXPECT_NE(GetAddressOfEntity, nullptr);
}

// Checks both messages, so looking for the wrong variant in a complete image would show as well.
TEST_P(ModelInfoCheck, PresentCodeIsNotLogged) {
    const ModelInfoCase& c = GetParam();
    ::Test::MemoryGame game(c.version);
    game.Start();
    EXPECT_TRUE(game.Lines(c.message).empty());
    EXPECT_TRUE(game.Lines(c.otherMessage).empty());
}

// Versions 57 and 58 sit on either side of the change of variant, which pins the boundary; 40 and
// 80 check versions further away on each side.
INSTANTIATE_TEST_SUITE_P(
    Versions, ModelInfoCheck,
    ::testing::Values(ModelInfoCase{40, "Couldn't find GetModelInfo", "Couldn't find GetModelInfo (v58+)"},
                      ModelInfoCase{57, "Couldn't find GetModelInfo", "Couldn't find GetModelInfo (v58+)"},
                      ModelInfoCase{58, "Couldn't find GetModelInfo (v58+)", "Couldn't find GetModelInfo"},
                      ModelInfoCase{80, "Couldn't find GetModelInfo (v58+)", "Couldn't find GetModelInfo"}));

}  // namespace
