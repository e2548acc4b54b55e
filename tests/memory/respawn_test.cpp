/*
 * Runs the respawn of the player's vehicle against a simulated game and checks what the world
 * holds afterwards. The fixture starts a game, seats the player in a tuned car and collects the
 * messages shown; a test then changes the world, respawns, and reads back vehicle state, the lists
 * of created and deleted vehicles, or the log of recorded calls. That log keeps its order, so
 * tests clear it just before the respawn when position matters. The look is checked twice over: by
 * value, part by part, and by the exact sequence of set calls for several game versions.
 */
#include "memory/respawn.h"

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "sim/world/world.h"
#include "tests/memory/memory_fixture.h"

namespace {

using Sim::Appearance;

// Notifications the respawn posted, in order.
struct Feed {
    std::vector<std::string> messages;
    // The callback holds a pointer to this Feed, so the Feed must stay in place for as long as the
    // returned PlayerUi is in use.
    PlayerUi Ui() {
        PlayerUi ui;
        ui.notify = [this](const std::string& m) { messages.push_back(m); };
        return ui;
    }
};

// Every part of the look the world holds, by name, so that a failure names the part dropped.
struct LookPart {
    const char* name;
    // Rendering to text lets parts of different types share one table and gives a failure readable
    // values on both sides.
    std::function<std::string(const Appearance&)> text;
};

// The space after each value keeps neighbours apart: {1, 23} gives "1 23 " and {12, 3} gives "12 3
// ", which would be equal without it. An empty container gives an empty string.
std::string Join(const auto& values) {
    std::string text;
    for (const auto& v : values) {
        text += std::to_string(v) + " ";
    }
    return text;
}
std::string RgbText(const Sim::Rgb& c) { return Join(std::vector<int>{c.r, c.g, c.b}); }

// Built on the first call and shared by reference afterwards. One test expects every entry to
// differ between the tuned and the factory car, another expects every entry to survive a respawn,
// so a new entry also needs a non-factory value on the tuned car.
const std::vector<LookPart>& LookParts() {
    static const std::vector<LookPart> parts = {
        {"plate", [](const Appearance& a) { return a.plate; }},
        {"mod kit", [](const Appearance& a) { return std::to_string(a.modKit); }},
        {"mods", [](const Appearance& a) { return Join(a.mods); }},
        {"mod variations", [](const Appearance& a) { return Join(a.modVariation); }},
        {"toggle mods", [](const Appearance& a) { return Join(a.toggles); }},
        {"wheel type", [](const Appearance& a) { return std::to_string(a.wheelType); }},
        {"window tint", [](const Appearance& a) { return std::to_string(a.windowTint); }},
        {"tyres can burst", [](const Appearance& a) { return std::to_string(a.tyresCanBurst); }},
        {"livery", [](const Appearance& a) { return std::to_string(a.livery); }},
        {"tyre smoke", [](const Appearance& a) { return RgbText(a.tyreSmoke); }},
        {"mod paint 1",
         [](const Appearance& a) { return Join(std::vector<int>{a.modPaint1Type, a.modPaint1Colour, a.modPaint1Pearl}); }},
        {"mod paint 2", [](const Appearance& a) { return Join(std::vector<int>{a.modPaint2Type, a.modPaint2Colour}); }},
        {"extras",
         [](const Appearance& a) {
             std::string t;
             // Number and state both go in, so a missing extra shows as well as a flipped one: the
             // tuned car reads "1=0 2=1 5=0 12=1 ".
             for (const auto& [n, on] : a.extras) t += std::to_string(n) + "=" + std::to_string(on) + " ";
             return t;
         }},
        {"neon sides", [](const Appearance& a) { return Join(a.neon); }},
        {"neon colour", [](const Appearance& a) { return RgbText(a.neonColour); }},
        {"headlight colour", [](const Appearance& a) { return std::to_string(a.headlightColour); }},
        {"plate style", [](const Appearance& a) { return std::to_string(a.plateStyle); }},
        {"interior colour", [](const Appearance& a) { return std::to_string(a.interiorColour); }},
        {"dashboard colour", [](const Appearance& a) { return std::to_string(a.dashboardColour); }},
        {"colours", [](const Appearance& a) { return Join(std::vector<int>{a.primaryColour, a.secondaryColour}); }},
        {"pearlescent and wheel colours",
         [](const Appearance& a) { return Join(std::vector<int>{a.pearlescentColour, a.wheelColour}); }},
        {"custom primary",
         [](const Appearance& a) { return std::to_string(a.customPrimary) + " " + RgbText(a.customPrimaryRgb); }},
        {"custom secondary",
         [](const Appearance& a) { return std::to_string(a.customSecondary) + " " + RgbText(a.customSecondaryRgb); }},
    };
    return parts;
}

class Respawn : public ::testing::Test {
protected:
    // The default serves the plain tests, which construct the fixture without arguments;
    // RespawnLook passes its parameter instead.
    explicit Respawn(int gameVersion = Sim::kDefaultGameVersion) : game_(gameVersion) {}

    // The order matters: the car is looked up in a started game, and the player must sit in it
    // because RespawnPlayer takes the vehicle from the player.
    void SetUp() override {
        game_.Start();
        car_ = World().VehicleOfModel("corsair");
        World().PutPlayerIn(car_);
    }

    Sim::World& World() { return game_.World(); }
    Sim::Session& Session() { return game_.Session(); }
    std::uint32_t CarModel() { return Sim::GameHash("corsair"); }

    // Passes whatever vehicle the player is in at the time of the call, not car_. The result is
    // the handle of the vehicle the player ends up with; after a failed model load that is the old
    // one.
    std::int32_t RespawnPlayer() {
        return RespawnPlayerVehicle(World().PlayerVehicle(), World().PlayerPed(), feed_.Ui());
    }

    // The recorded calls with this hash.
    std::vector<Sim::World::RecordedCall> Calls(std::uint64_t hash) {
        // Matches are copied in call order, so the result stays usable when the log is cleared or
        // grows.
        std::vector<Sim::World::RecordedCall> found;
        for (const auto& call : World().VehicleCalls()) {
            if (call.hash == hash) found.push_back(call);
        }
        return found;
    }

    ::Test::MemoryGame game_;
    Feed feed_;
    // Handle of the tuned car from SetUp. After a successful respawn it names a deleted vehicle,
    // so its state must not be read any more.
    std::int32_t car_ = 0;
};

TEST_F(Respawn, TheFleetCarsLookDiffersFromTheFactoryInEveryPart) {
    // Otherwise a respawn that dropped that part would still compare equal.
    const Appearance tuned = World().StateOf(car_)->look;
    const Appearance factory = Sim::FactoryLook(*World().FleetModelOf(CarModel()), car_);
    for (const LookPart& part : LookParts()) {
        // EXPECT rather than ASSERT, so one run names all the parts that match the factory.
        EXPECT_NE(part.text(tuned), part.text(factory)) << part.name;
    }
}

TEST_F(Respawn, KeepsPlaceRotationAndSpeedWithThePlayerAtTheWheelOfARunningEngine) {
    World().SetPlacement(car_, {412.5f, -1033.25f, 29.5f, 212.0f});
    // This reference is for setting up only: the respawn deletes the vehicle it belongs to.
    Sim::VehicleState& old = *World().StateOf(car_);
    // The z rotation agrees with the heading set above: 212 - 360 = -148, the same direction.
    old.rotation = {2.5f, -1.25f, -148.0f};
    old.velocity = {18.5f, -7.25f, 0.5f};
    // Seat 0 is not the driver's seat, so finding the player in seat -1 afterwards shows that the
    // respawn chose the wheel rather than keeping the old seat.
    World().SetPlayerSeat(0);

    const std::int32_t fresh = RespawnPlayer();

    ASSERT_NE(fresh, 0);
    EXPECT_NE(fresh, car_);
    EXPECT_FALSE(World().Exists(car_));
    EXPECT_EQ(World().PlayerVehicle(), fresh);
    EXPECT_EQ(World().PlayerSeat(), -1);
    EXPECT_EQ(World().ModelHash(fresh), CarModel());
    const Sim::World::Placement at = World().PlacementOf(fresh);
    EXPECT_FLOAT_EQ(at.x, 412.5f);
    EXPECT_FLOAT_EQ(at.y, -1033.25f);
    EXPECT_FLOAT_EQ(at.z, 29.5f);
    EXPECT_FLOAT_EQ(at.heading, 212.0f);
    const Sim::VehicleState& now = *World().StateOf(fresh);
    EXPECT_FLOAT_EQ(now.rotation.x, 2.5f);
    EXPECT_FLOAT_EQ(now.rotation.y, -1.25f);
    EXPECT_FLOAT_EQ(now.rotation.z, -148.0f);
    EXPECT_FLOAT_EQ(now.velocity.x, 18.5f);
    EXPECT_FLOAT_EQ(now.velocity.y, -7.25f);
    EXPECT_FLOAT_EQ(now.velocity.z, 0.5f);
    EXPECT_FLOAT_EQ(now.dirtLevel, 0.0f);
    EXPECT_TRUE(now.engineOn);
    // The model is loaded for the respawn only, and the new vehicle is the game's to clean up.
    const Sim::ModelArchive::Model& model = *World().Archive().Find(CarModel());
    EXPECT_EQ(model.requests, model.releases);
    EXPECT_FALSE(now.missionEntity);
    EXPECT_TRUE(now.noLongerNeeded);
    EXPECT_TRUE(feed_.messages.empty());
    // Comparing whole lists proves that one vehicle went and one came; a spare vehicle left behind
    // by the respawn would fail here.
    EXPECT_EQ(World().DeletedVehicles(), std::vector<std::int32_t>{car_});
    EXPECT_EQ(World().CreatedVehicles(), std::vector<std::int32_t>{fresh});
}

TEST_F(Respawn, TheCentreOfMassLandsOnTheNewVehicle) {
    // Drops calls made during setup, so that the count of one below belongs to the respawn alone.
    World().CentreOfMassCalls().clear();
    const std::int32_t fresh = RespawnPlayer();
    ASSERT_NE(fresh, 0);
    ASSERT_EQ(World().CentreOfMassCalls().size(), 1u);
    const auto& call = World().CentreOfMassCalls().front();
    EXPECT_EQ(call.vehicle, fresh);
    const std::uint8_t* record = World().VehicleHandling(fresh);
    // The pointers are equal because the vehicle uses its model's own record, not a copy. The
    // three floats read from it at 0x20, 0x24 and 0x28 are therefore the model's values.
    EXPECT_EQ(record, World().ModelHandling("corsair"));
    EXPECT_FLOAT_EQ(call.x, Sim::Get<float>(record, 0x20));
    EXPECT_FLOAT_EQ(call.y, Sim::Get<float>(record, 0x24));
    EXPECT_FLOAT_EQ(call.z, Sim::Get<float>(record, 0x28));
}

TEST_F(Respawn, ExtrasTheModelLacksAreNeitherReadNorApplied) {
    const std::set<int> existing = {1, 2, 5, 12};
    const std::int32_t fresh = RespawnPlayer();
    ASSERT_NE(fresh, 0);
    // 0xD2E6822DBFD6C8BD asks whether an extra is on, 0x7EE3A3C5E4A40CC9 switches one.
    const auto reads = Calls(0xD2E6822DBFD6C8BD);
    const auto applies = Calls(0x7EE3A3C5E4A40CC9);
    EXPECT_EQ(reads.size(), existing.size());
    EXPECT_EQ(applies.size(), existing.size());
    for (const auto& call : reads) {
        // Reads must name the old vehicle and, in the loop below, switches the new one; mixing up
        // the two handles would otherwise go unnoticed.
        EXPECT_EQ(call.args[0], static_cast<std::uint32_t>(car_));
        EXPECT_TRUE(existing.count(static_cast<int>(call.args[1]))) << "extra " << call.args[1] << " read";
    }
    for (const auto& call : applies) {
        EXPECT_EQ(call.args[0], static_cast<std::uint32_t>(fresh));
        EXPECT_TRUE(existing.count(static_cast<int>(call.args[1]))) << "extra " << call.args[1] << " applied";
    }
    // On stays on and off stays off: the tuned car has 1 and 5 off, 2 and 12 on.
    const std::map<int, int> expected = {{1, 0}, {2, 1}, {5, 0}, {12, 1}};
    EXPECT_EQ(World().StateOf(fresh)->look.extras, expected);
}

TEST_F(Respawn, AMissionVehicleComesBackAsAMissionVehicle) {
    // The flag on the old vehicle decides what becomes of the new one. Without it, as in the test
    // of place and speed above, the new vehicle is expected to be marked as no longer needed.
    World().StateOf(car_)->missionEntity = true;
    const std::int32_t fresh = RespawnPlayer();
    ASSERT_NE(fresh, 0);
    EXPECT_TRUE(World().StateOf(fresh)->missionEntity);
    EXPECT_FALSE(World().StateOf(fresh)->noLongerNeeded);
}

// Each case builds its own game instead of using the fixture, because the change to the model
// would otherwise carry over into the next case.
TEST(RespawnModel, FailuresLeaveThePlayerInTheOldVehicle) {
    struct Case {
        const char* name;
        std::function<void(Sim::ModelArchive::Model&)> change;
        bool waitsOutTheLoad;
    };
    const std::vector<Case> cases = {
        {"not in the archives", [](Sim::ModelArchive::Model& m) { m.inArchive = false; }, false},
        {"not a vehicle", [](Sim::ModelArchive::Model& m) { m.isVehicle = false; }, false},
        {"never loads", [](Sim::ModelArchive::Model& m) { m.loadFrames = -1; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::Test::MemoryGame game;
        game.Start();
        Sim::World& world = game.World();
        const std::int32_t car = world.VehicleOfModel("corsair");
        world.PutPlayerIn(car);
        const Appearance before = world.StateOf(car)->look;
        Sim::ModelArchive::Model& model = world.Archive().Define(Sim::GameHash("corsair"));
        // Applied once the player already sits in the car, so there is a vehicle to keep although
        // its model can no longer be loaded.
        c.change(model);
        Feed feed;
        const std::uint64_t startMs = game.Session().NowMs();

        // On failure the old handle comes back, not 0, so a caller can go on using the result as
        // the player's vehicle.
        EXPECT_EQ(RespawnPlayerVehicle(car, world.PlayerPed(), feed.Ui()), car);

        EXPECT_TRUE(world.Exists(car));
        EXPECT_EQ(world.PlayerVehicle(), car);
        EXPECT_EQ(world.StateOf(car)->look, before);
        EXPECT_TRUE(world.CreatedVehicles().empty());
        EXPECT_EQ(feed.messages, std::vector<std::string>{"Couldn't load model"});
        const std::uint64_t waited = game.Session().NowMs() - startMs;
        // A model that never loads is given up just after 3000 ms of game time, and the 200 ms
        // above that leave room for the last frame. Its one request must still be matched by a
        // release. The other two cases are turned down before any request, so no time passes.
        if (c.waitsOutTheLoad) {
            EXPECT_GT(waited, 3000u);
            EXPECT_LT(waited, 3200u);
            EXPECT_EQ(model.requests, 1);
            EXPECT_EQ(model.releases, 1);
        } else {
            EXPECT_EQ(waited, 0u);
            EXPECT_EQ(model.requests, 0);
        }
    }
}

TEST_F(Respawn, AModelThatTakesAFewFramesToLoadIsWaitedFor) {
    World().Archive().Define(CarModel()).loadFrames = 20;
    const std::uint64_t startFrame = Session().Frame();
    const std::int32_t fresh = RespawnPlayer();
    ASSERT_NE(fresh, 0);
    // The respawn returns only once it is done, so the frames that went by during the call show
    // that it waited for the load.
    EXPECT_GE(Session().Frame() - startFrame, 20u);
    EXPECT_EQ(World().PlayerVehicle(), fresh);
}

TEST_F(Respawn, AVehicleTheGameRefusesToCreateGetsNothingAppliedAndThePlayerIsTold) {
    World().RefuseVehicleCreation(true);
    World().VehicleCalls().clear();
    RespawnPlayer();

    // After the refused create, only the model's release: nothing goes to the null handle.
    const auto& calls = World().VehicleCalls();
    // The size of the log stands for "not found", since no valid index reaches it; the ASSERT_LT
    // below relies on that.
    std::size_t create = calls.size();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].hash == 0xAF35D0D2583051B0) create = i;
    }
    ASSERT_LT(create, calls.size());
    // The create must be the last call but one: if it is at index 40, the log holds 42 calls and
    // the release is at index 41.
    ASSERT_EQ(calls.size(), create + 2);
    EXPECT_EQ(calls[create + 1].hash, 0xE532F5D78798DAAB);
    EXPECT_EQ(feed_.messages, std::vector<std::string>{"Couldn't create vehicle"});
    // Expects a single matching log line, at error level, with the model hash as eight upper-case
    // hex digits.
    EXPECT_EQ(game_.Lines("[Respawn] The game created no vehicle of model " + fmt::format("{:08X}", CarModel()) +
                          "; nothing was applied"),
              std::vector<std::string>{" ERROR "});
    EXPECT_FALSE(Session().Failed()) << Session().Error();
    // The tuned car is still there, with the player in it.
    EXPECT_TRUE(World().Exists(car_));
    EXPECT_EQ(World().PlayerVehicle(), car_);
    EXPECT_TRUE(World().DeletedVehicles().empty());
}

TEST_F(Respawn, TheNewVehicleIsCreatedBeforeTheOldOneGoesAndThePlayerIsNeverWithoutOne) {
    // The load has to span several frames, or the frame hook below would have little to observe.
    World().Archive().Define(CarModel()).loadFrames = 5;
    std::vector<std::uint64_t> framesWithoutACar;
    Session().OnFrameEnd([&](const Sim::FrameRecord& r) {
        // Looks only at the end of a frame, so a swap that completes within one frame does not
        // count as being without a car. The list is captured by reference and belongs to this test
        // body.
        if (!World().Exists(World().PlayerVehicle())) framesWithoutACar.push_back(r.frame);
    });
    World().VehicleCalls().clear();
    const std::int32_t fresh = RespawnPlayer();
    ASSERT_NE(fresh, 0);
    EXPECT_TRUE(framesWithoutACar.empty());
    const auto& calls = World().VehicleCalls();
    std::size_t create = calls.size(), remove = calls.size(), seat = calls.size();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].hash == 0xAF35D0D2583051B0) create = i;
        if (calls[i].hash == 0xEA386986E786A54F) remove = i;
        if (calls[i].hash == 0xF75B0D629E1C063D) seat = i;
    }
    // Finding the seat call is enough: a create or remove that was not found would stand at
    // calls.size(), above seat, and fail one of the two comparisons below.
    ASSERT_LT(seat, calls.size());
    EXPECT_LT(create, remove);
    // The old vehicle goes before the player is seated in the new one. Together with the empty
    // frame list this means no frame may end between those two calls.
    EXPECT_LT(remove, seat);
}

TEST_F(Respawn, APlayerWhoLeftTheVehicleDuringTheModelsLoadKeepsEverything) {
    struct Case {
        const char* name;
        bool intoAnother;  // else on foot
    };
    for (const Case c : {Case{"on foot", false}, Case{"in another vehicle", true}}) {
        SCOPED_TRACE(c.name);
        // Both cases share one fixture, so the player, the model's load state and the recorded
        // lists are all put back before each respawn.
        World().PutPlayerIn(car_);
        Sim::ModelArchive::Model& loading = World().Archive().Define(CarModel());
        loading.loadFrames = 10;
        loading.loaded = loading.requested = false;  // streamed out again since the last case
        const std::int32_t other = World().VehicleOfModel("kestrel");
        ASSERT_NE(other, 0);
        // Four frames into a load of ten, so the player leaves while the respawn is still waiting.
        // Handle 0 puts the player on foot.
        Session().At(Session().Frame() + 4, [&] { World().PutPlayerIn(c.intoAnother ? other : 0); });
        World().CreatedVehicles().clear();
        World().DeletedVehicles().clear();
        feed_.messages.clear();
        const std::int32_t car = car_;

        RespawnVehicle(car, World().PlayerPed(), feed_.Ui());

        EXPECT_TRUE(World().Exists(car));
        EXPECT_TRUE(World().Exists(other));
        EXPECT_EQ(World().PlayerVehicle(), c.intoAnother ? other : 0);
        EXPECT_TRUE(World().CreatedVehicles().empty());
        EXPECT_TRUE(World().DeletedVehicles().empty());
        EXPECT_EQ(feed_.messages, std::vector<std::string>{"Respawn cancelled: you left the vehicle"});
        const Sim::ModelArchive::Model& model = *World().Archive().Find(CarModel());
        // Compared with each other rather than with a fixed number, since the second case may add
        // to the counts of the first.
        EXPECT_EQ(model.requests, model.releases) << "the model is let go";
    }
}

// The game versions where the rules change: interior and dashboard colours from 26, the
// headlight colour from 46.
class RespawnLook : public Respawn, public ::testing::WithParamInterface<int> {
protected:
    // GetParam is static and set by GoogleTest before the fixture is constructed, so it can
    // already be passed to the base class here.
    RespawnLook() : Respawn(GetParam()) {}
};

// One call that sets part of a vehicle's look: the function and, for the parts that come per
// slot, extra or side, which one.
struct LookCall {
    std::uint64_t hash;
    // -1 marks a call without an index. It cannot clash with a real one, as slots and sides count
    // from 0.
    std::int64_t index = -1;
    friend bool operator==(const LookCall&, const LookCall&) = default;
};
// GoogleTest finds this by argument lookup and uses it in failure messages, so a call prints as
// 2A1F4F37F95BAD08[17] instead of raw bytes.
void PrintTo(const LookCall& c, std::ostream* os) {
    *os << fmt::format("{:016X}", c.hash);
    if (c.index >= 0) *os << "[" << c.index << "]";
}

// The look's set functions in the order a respawn applies them: the plate and the modification
// kit first, then the parts in the order they were read, which puts the standard colours after
// the custom ones.
std::vector<LookCall> ApplyOrder(const Appearance& old, int gameVersion) {
    std::vector<LookCall> order = {{0x95A88F0B409CDA47}, {0x1F2AA07F00B3217A}, {0x487EB21CC7295BA1}};
    for (int slot = 0; slot < 50; ++slot) {
        // Slots 17 to 22 are toggles and have their own set function; the other 44 of the 50
        // slots, 16 and 23 among them, use the ordinary one.
        const std::uint64_t hash = slot >= 17 && slot <= 22 ? 0x2A1F4F37F95BAD08u : 0x6AF0636DDEDCB6DDu;
        order.push_back({hash, slot});
    }
    order.insert(order.end(), {{0xEB9DC3C7D8596C46}, {0xB5BA80F839791C0F}, {0x9088EB5A43FFB0A1}});
    // Only extras the old look holds get a call, in ascending order of the map's keys: 1, 2, 5, 12
    // for the tuned car.
    for (const auto& [number, on] : old.extras) {
        order.push_back({0x7EE3A3C5E4A40CC9, number});
    }
    order.insert(order.end(), {{0x60BF608F1B8CD1B6}, {0x57C51E6BAD752696}});
    for (int side = 0; side < 4; ++side) {
        order.push_back({0x2AA720E4287BF269, side});
    }
    order.insert(order.end(), {{0x8E0A582209A62695}, {0x43FEB945EE7F85B8}, {0x816562BADFDEC83E}});
    // Version 25 gets neither block, 26 and 45 get only the interior and dashboard calls, and 46
    // and 80 get all three.
    if (gameVersion >= 46) {
        order.push_back({0xE41033B25D003A07});
    }
    if (gameVersion >= 26) {
        order.insert(order.end(), {{0xF40DD601A65F7F19}, {0x6089CDF6A57F326C}});
    }
    order.push_back({0x55E1D2758F34E437});
    // The call before this one is expected whatever the flag says; this one only when the old
    // vehicle has a custom primary colour. The secondary colour follows the same pattern.
    if (old.customPrimary != 0) {
        order.push_back({0x7141766F91D15BEA});
    }
    order.push_back({0x5FFBDEEC3E8E2009});
    if (old.customSecondary != 0) {
        order.push_back({0x36CED73BFED89754});
    }
    order.insert(order.end(), {{0x4F1D4BE3A7F24601}, {0x2036F561ADD12E33}});
    // For the tuned car, with four extras and both custom colours, the list has 75 calls at
    // version 25, 77 at 26 and 78 from 46.
    return order;
}

// The functions of ApplyOrder that take an index as their second argument.
bool Indexed(std::uint64_t hash) {
    return hash == 0x2A1F4F37F95BAD08 || hash == 0x6AF0636DDEDCB6DD || hash == 0x7EE3A3C5E4A40CC9 ||
           hash == 0x2AA720E4287BF269;
}

TEST_P(RespawnLook, TheNewVehicleLooksLikeTheOldInEveryPart) {
    const Appearance before = World().StateOf(car_)->look;
    // Without both custom colours set, ApplyOrder would skip their calls and the test would pass
    // without covering them.
    ASSERT_TRUE(before.customPrimary != 0 && before.customSecondary != 0) << "both custom colours to set";
    World().VehicleCalls().clear();
    const std::int32_t fresh = RespawnPlayer();
    // Checked before the handle, so that a session ended by a call the version lacks is reported
    // with its own error.
    ASSERT_FALSE(Session().Failed()) << Session().Error();
    ASSERT_NE(fresh, 0);
    const Appearance after = World().StateOf(fresh)->look;
    for (const LookPart& part : LookParts()) {
        EXPECT_EQ(part.text(after), part.text(before)) << part.name;
    }
    EXPECT_EQ(after, before);
    // The version-bound functions are called exactly when the version has them (the simulated
    // game also ends the session for a call to one it lacks).
    const bool headlight = GetParam() >= 46, interior = GetParam() >= 26;
    // The first hash of each pair is not in ApplyOrder, so these counts are its only check; the
    // second also appears in the order compared below.
    EXPECT_EQ(Calls(0x3DFF319A831E0CDB).size(), headlight ? 1u : 0u);
    EXPECT_EQ(Calls(0xE41033B25D003A07).size(), headlight ? 1u : 0u);
    EXPECT_EQ(Calls(0x7D1464D472D32136).size(), interior ? 1u : 0u);
    EXPECT_EQ(Calls(0x6089CDF6A57F326C).size(), interior ? 1u : 0u);

    // The order the game saw the look set in.
    const std::vector<LookCall> expected = ApplyOrder(before, GetParam());
    std::set<std::uint64_t> setters;
    for (const LookCall& c : expected) {
        setters.insert(c.hash);
    }
    std::vector<LookCall> applied;
    for (const auto& call : World().VehicleCalls()) {
        // Keeps only the set functions aimed at the new vehicle, which leaves out reads of the old
        // one. The check for empty arguments must come before args[0] is touched.
        if (setters.count(call.hash) != 0 && !call.args.empty() && call.args[0] == static_cast<std::uint32_t>(fresh)) {
            applied.push_back({call.hash, Indexed(call.hash) ? static_cast<std::int64_t>(call.args[1]) : -1});
        }
    }
    // Catches a call that is missing, repeated or out of place. The values passed are covered by
    // the comparison of the looks above.
    EXPECT_EQ(applied, expected);
}

// Takes the versions on both sides of each change, 25 and 26, then 45 and 46, plus a later one.
// Test names may hold only letters, digits and underscores, hence Version25 and so on.
INSTANTIATE_TEST_SUITE_P(GameVersions, RespawnLook, ::testing::Values(25, 26, 45, 46, 80),
                         [](const auto& info) { return "Version" + std::to_string(info.param); });

}  // namespace
