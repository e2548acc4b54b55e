#include "plugin/menu_tick.h"

#include "editor/main_menu.h"
#include "editor/menu_instance.h"

namespace {

struct MenuFunction {
    const char* name;
    void (*update)();
};

// Every menu of the editor, by name, in the order they are tested. A new menu is one line here.
constexpr MenuFunction kMenus[] = {
    {"mainmenu", UpdateMainMenu},
    {kEditMenuName, UpdateEmptyMenu},
    // The sub-handling menus follow the edit menu.
    {kLoadMenuName, UpdateEmptyMenu},
};

}  // namespace

void UpdateMenu() {
    Tessel::Menu& menu = GetMenu();
    menu.ProcessInput();
    // Looked up afresh before every test: a menu that enters another one hands over in this frame.
    for (const MenuFunction& entry : kMenus) {
        if (menu.IsCurrentMenu(entry.name)) {
            entry.update();
        }
    }
    menu.EndFrame();
}
