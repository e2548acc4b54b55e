// The game's keyboard mapping of the controls the simulated game acts on. The keys keep
// reaching the plug-in as key state and keyboard messages as well: Space, the handbrake here,
// is also the menu's own toggle and mark key, which the plug-in reads from the key state.
#include "sim/screen/game_ui.h"

namespace Sim {

namespace {

constexpr KeyControl kKeyboardControls[] = {
    {'W', Control::Accelerate, 1.0f, "accelerate"},
    {'S', Control::Brake, 1.0f, "brake, reverse from a standstill"},
    {'A', Control::SteerAxis, -1.0f, "steer left"},
    {'D', Control::SteerAxis, 1.0f, "steer right"},
    {' ', Control::Handbrake, 1.0f, "handbrake"},
    {'E', Control::FrontendRightShoulder, 1.0f, "frontend right shoulder"},
    {'Q', Control::FrontendLeftShoulder, 1.0f, "frontend left shoulder"},
};

}  // namespace

std::span<const KeyControl> KeyboardControls() { return kKeyboardControls; }

}  // namespace Sim
