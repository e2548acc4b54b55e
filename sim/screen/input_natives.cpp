// The input natives: game controls on the controller (held, just pressed, just released,
// disabled for the frame) and the game's text hash that cheat queries take. Keyboard keys reach
// the plug-in through the platform's key state (platform_sim.cpp), not through natives.
#include "sim/screen/game_ui.h"
#include "sim/host/session.h"

namespace Sim {

void RegisterInputNatives(Session& session) {
    NativeRegistry& natives = session.Natives();
    Controls& controls = session.Ui().controls;

    // Pad 0 is the only pad; the others have nothing held.
    natives.Register(0xE2587F8CBBD87B1D, [&controls](NativeCall& call) {
        call.ReturnBool(call.I32(0) == 0 && controls.Held(call.I32(1)));
    });
    natives.Register(0x91AEF906BCA88877, [&controls](NativeCall& call) {
        call.ReturnBool(call.I32(0) == 0 && controls.JustPressed(call.I32(1)));
    });
    natives.Register(0x305C8DCD79DA8B0F, [&controls](NativeCall& call) {
        call.ReturnBool(call.I32(0) == 0 && controls.JustReleased(call.I32(1)));
    });
    // The same for a control the script has disabled: disabling does not hide it from this one.
    natives.Register(0x50F940259D3841E6, [&controls](NativeCall& call) {
        call.ReturnBool(call.I32(0) == 0 && controls.PressedThisFrame(call.I32(1)));
    });
    // Held, as the game's own scripts see it: a disabled control is not.
    natives.Register(0xF3A21BCD95725A4A, [&controls](NativeCall& call) {
        const int control = call.I32(1);
        call.ReturnBool(call.I32(0) == 0 && controls.Held(control) && !controls.Disabled(control));
    });
    // A control's value, -1 to 1 (an axis) or 0 to 1; 0 while disabled.
    natives.Register(0xEC3C9B8D5327B563, [&controls](NativeCall& call) {
        const int control = call.I32(1);
        call.ReturnFloat(call.I32(0) == 0 && !controls.Disabled(control) ? controls.Value(control) : 0.0f);
    });
    // Disables a control for this frame; recorded in order.
    natives.Register(0xFE99B66D079CF6BC, [&session, &controls](NativeCall& call) {
        (void)call.Slot(2);
        const int control = call.I32(1);
        controls.Disable(control);
        session.Recording().disabledControls.push_back(control);
    });
    // The game's hash of a text, as the cheat query expects it.
    natives.Register(0xD24D37CC275948CC, [](NativeCall& call) {
        const char* text = call.Text(0);
        call.ReturnInt(static_cast<std::int32_t>(GameHash(text != nullptr ? text : "")));
    });
}

}  // namespace Sim
