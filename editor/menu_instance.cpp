#include "editor/menu_instance.h"

Tessel::Menu& GetMenu() {
    // Built on first use, on the script thread, so its key-repeat clock starts with the game's.
    static Tessel::Menu menu;
    return menu;
}
