#pragma once
// What the window's keys, mouse buttons and game controller are to the simulated game: the
// virtual-key codes of the keyboard (the codes the input scripts and the menu's settings name),
// the game controls each controller button drives, and the names the help line and the recorded
// input use for them. Pure tables: nothing here needs a display.
//
// Contents
//   1. Keyboard and mouse: SDL keys to virtual-key codes, and back to names
//   2. Controller: SDL buttons to game controls, and back to names

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Sim::Window {

// ---- 1. Keyboard and mouse ----------------------------------------------------------------------

// The virtual-key code of a key as Windows would report it, or -1 for a key with none. Letters
// and digits follow the keyboard's layout (the key labelled A is 'A'), as on Windows; the
// punctuation keys follow their place on a US keyboard (the key right of P is VK_OEM_4), so every
// key of any layout reaches the game as some code. Keypad keys read as with Num Lock on.
int VirtualKeyOf(SDL_Scancode scancode, SDL_Keycode keycode);

// The generic code Windows also reports for a left or right Shift, Ctrl or Alt (16, 17, 18), or -1.
int GenericModifierOf(int virtualKey);

// The virtual-key code of a mouse button (1 left, 2 right, 4 middle, 5 and 6 the side buttons), or -1.
int VirtualKeyOfMouseButton(std::uint8_t button);

// The name an input script gives the key ("VK_OEM_4", "RETURN", "A", "F9", "LMB"), or its code
// as "0xNN" when it has none; `ScriptKeyCode` reads either back as the same code.
std::string ScriptKeyName(int virtualKey);

// What the key is labelled on the person's keyboard (SDL's name of the key at the place the code
// stands for, "[" for VK_OEM_4 on a US layout), or empty when no key of the keyboard sends it.
std::string KeyLabel(int virtualKey);

// ---- 2. Controller --------------------------------------------------------------------------------

// The triggers are axes to SDL; here they count as two more buttons, down past half-way.
inline constexpr int kLeftTriggerButton = SDL_CONTROLLER_BUTTON_MAX;
inline constexpr int kRightTriggerButton = SDL_CONTROLLER_BUTTON_MAX + 1;
inline constexpr int kControllerButtonCount = SDL_CONTROLLER_BUTTON_MAX + 2;

// The game controls (pad 0) that a controller button holds while it is down, as the game maps
// its controls onto an Xbox-style pad: A is "accept" (201), "cellphone select" (176) and so on.
const std::vector<int>& ControlsOfButton(int button);

// The button's name as the help line shows it ("A", "RB", "D-pad right", "LT"); empty for none.
std::string ButtonName(int button);

// The name of the first button that drives the control ("RB" for 206), or "control N".
std::string ControlName(int control);

}  // namespace Sim::Window
