#pragma once
// Scripted input: what the player does, frame by frame, written as a small text. Used by
// `varnwright-sim --input` and by tests.
//
// A script is a list of statements, one per line or separated by ";". A "#" at the start of a
// word begins a comment that runs to the end of the line.
// A cursor says on which frame the next actions happen (frames count from 1):
//
//   at FRAME              move the cursor to FRAME
//   wait N                move the cursor N frames on (also: after N)
//   at FRAME ACTION ...   move the cursor, then the action (same for wait / after)
//
// Actions, all at the cursor's frame:
//
//   tap KEY [FRAMES]      press a key and let it go FRAMES frames later (default 1)
//   down KEY / up KEY     press / let go of a key
//   button CONTROL [FRAMES]             tap a controller control (game control number)
//   button-down CONTROL / button-up CONTROL
//   stick CONTROL VALUE   hold a stick or trigger of the controller at VALUE, -1 to 1, until
//                         the next stick statement of the control (0 lets it go): the steering
//                         axis 59 at -0.5 steers half left, 71 at 0.3 is a light throttle
//   cheat TEXT            finish typing a cheat text
//   type TEXT             answer the on-screen keyboard with TEXT (the next time it is open,
//                         from this frame on); "quoted text" keeps spaces, ";" and \" escapes
//   empty                 confirm the on-screen keyboard with nothing typed
//   cancel                cancel the on-screen keyboard
//   focus on|off          the game window gains or loses the keyboard focus
//   shot                  take a picture of this frame
//
// Actions take effect at the start of their frame, before the scripts run; a picture shows the
// frame as it ended.
//
// KEY is a key name, in any case (A..Z, 0..9, F1..F24, UP, DOWN, LEFT, RIGHT, RETURN or ENTER,
// BACKSPACE, ESCAPE or ESC, SPACE, TAB, VK_OEM_1..VK_OEM_8, VK_OEM_PLUS/COMMA/MINUS/PERIOD,
// NUM0..NUM9, LSHIFT, ...) or a virtual-key code 1..254 of two or more digits (decimal, or
// hexadecimal with 0x). A tap's FRAMES and a wait's N are whole frames; one action per statement.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Sim {

class Session;

struct InputAction {
    enum class Kind {
        KeyDown,
        KeyUp,
        ButtonDown,
        ButtonUp,
        Stick,
        Cheat,
        KeyboardText,
        KeyboardEmpty,
        KeyboardCancel,
        Focus,
        Shot,
    };
    std::uint64_t frame = 0;
    Kind kind = Kind::KeyDown;
    int code = 0;      // virtual key or control number
    std::string text;  // cheat or keyboard text
    bool on = true;    // focus
    float value = 0.0f;  // stick
    int line = 0;      // where the script said it
};

struct InputScript {
    // In frame order; actions of one frame in the order written.
    std::vector<InputAction> actions;
    // The frames to take pictures of.
    std::vector<std::uint64_t> ShotFrames() const;
    // The last frame any action other than a picture happens on (0 for none).
    std::uint64_t LastFrame() const;
};

// A script that cannot be read: the statement's line and what is wrong with it.
class InputScriptError : public std::runtime_error {
public:
    InputScriptError(int line, const std::string& message);
    int Line() const { return line_; }

private:
    int line_;
};

// Parses a script; throws InputScriptError.
InputScript ParseInputScript(std::string_view text);
// The virtual-key code for a key name of the scripts, or -1.
int ScriptKeyCode(std::string_view name);
// Schedules the script's actions on the session, `offset` frames later than written. Shots
// are not scheduled: the caller decides what a picture is.
void ApplyInputScript(Session& session, const InputScript& script, std::uint64_t offset = 0);

}  // namespace Sim
