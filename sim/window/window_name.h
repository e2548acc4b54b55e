#pragma once
// The window's name as window managers show it. Apart from the rest of the window's code, since
// Xlib's headers define names (None, Status, Bool) that the simulated game's headers use.

#include <SDL.h>

namespace Sim::Window {

// Sets the window's title, "Varnwright — simulated game", as UTF-8 wherever SDL would not.
void NameTheWindow(SDL_Window* window);

}  // namespace Sim::Window
