// An edit made in the menu while the car drives acts on the car's motion from the next frame on:
// the game's physics reads the record's live words every frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "editor/menu_instance.h"
#include "info/flags.h"
#include "info/notes.h"
#include "sim/world/game_memory.h"
#include "tests/support/test_game.h"

namespace {

constexpr int kMenuKey = 219, kSelect = 13, kRight = 39, kW = 'W';

struct Trace {
    std::vector<float> speed;  // by frame
    std::vector<float> mass;   // the record's mass word, by frame
};

// Opens the edit menu on the car, holds W, and on frame `editAt` (0: never) steps fMass up.
Trace DriveWhileEditing(std::uint64_t editAt) {
    GetMenu() = Tessel::Menu();
    Flags::SetActiveInfo({});
    Notes::SetActiveInfo({});
    ::Test::TestGame game;
    game.Start(2);
    Sim::Session& s = game.Session();
    Trace trace;
    s.OnFrameEnd([&](const Sim::FrameRecord& r) {
        const Sim::World& world = s.GameWorld();
        const std::int32_t car = world.PlayerVehicle();
        trace.speed.resize(r.frame + 1);
        trace.mass.resize(r.frame + 1);
        const Sim::VehicleState* state = const_cast<Sim::World&>(world).StateOf(car);
        trace.speed[r.frame] = state != nullptr ? state->velocity.x * state->velocity.x + state->velocity.y * state->velocity.y : 0.0f;
        trace.mass[r.frame] = Sim::Get<float>(world.VehicleHandling(car), Sim::Stored::Mass);
    });
    auto tap = [&s](int key, std::uint64_t frame, int frames) {
        s.At(frame, [&s, key] { s.PressKey(key, true); });
        s.At(frame + frames, [&s, key] { s.PressKey(key, false); });
    };
    tap(kMenuKey, 10, 16);
    s.At(40, [] { GetMenu().currentOption = 1; });
    tap(kSelect, 40, 16);
    s.At(80, [&s] { s.PressKey(kW, true); });
    if (editAt != 0) {
        tap(kRight, editAt, 1);
    }
    s.RunFrames(200);
    EXPECT_FALSE(s.Failed()) << s.Error();
    EXPECT_EQ(GetMenu().currentMenu, "EditMenu");
    return trace;
}

TEST(DriveEdit, AnEditInTheMenuChangesTheMotionFromTheNextFrameOn) {
    const Trace plain = DriveWhileEditing(0);
    const Trace edited = DriveWhileEditing(140);
    ASSERT_EQ(plain.speed.size(), edited.speed.size());
    std::size_t edit = 0;
    for (std::size_t f = 10; f < edited.mass.size(); ++f) {
        if (edited.mass[f] != edited.mass[f - 1]) {
            edit = f;
            break;
        }
    }
    ASSERT_NE(edit, 0u) << "the menu stepped fMass";
    ASSERT_GT(edited.mass[edit], edited.mass[edit - 1]);
    ASSERT_GT(plain.speed[edit], 1.0f) << "the car drives when the edit comes";
    for (std::size_t f = 0; f <= edit; ++f) {
        ASSERT_EQ(edited.speed[f], plain.speed[f]) << "frame " << f;
    }
    // A heavier car gains less speed from the frame after the edit on.
    for (std::size_t f = edit + 1; f < edit + 10; ++f) {
        EXPECT_LT(edited.speed[f], plain.speed[f]) << "frame " << f;
    }
}

}  // namespace
