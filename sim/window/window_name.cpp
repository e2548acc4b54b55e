#include "sim/window/window_name.h"

#include <SDL_syswm.h>

#include <string>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace Sim::Window {

// SDL names an X11 window in the locale's character set, and gives it its UTF-8 name
// (_NET_WM_NAME, the one window managers show) only where the locale can convert: in the "C"
// locale of a plain run the title would lose its dash. Both names are set here, the UTF-8 one as
// it is and the old Latin-1 one with a plain hyphen.
void NameTheWindow(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    Display* display = info.info.x11.display;
    const std::string title = "Varnwright \xE2\x80\x94 simulated game", plain = "Varnwright - simulated game";
    XChangeProperty(display, info.info.x11.window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    XChangeProperty(display, info.info.x11.window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    XFlush(display);
#else
    (void)window;
#endif
}

}  // namespace Sim::Window
