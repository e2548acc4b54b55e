#include "plugin/menu_tick.h"

#include "editor/edit_menu.h"
#include "mainmenu/load_menu.h"
#include "mainmenu/main_menu.h"
#include "editor/menu_instance.h"
#include "editor/sub_menus.h"

namespace {

struct MenuFunction {
    const char* name;
    void (*update)();
};

// Every menu of the editor, by name, in the order they are tested. A new menu is one line here.
constexpr MenuFunction kMenus[] = {
    {"mainmenu", UpdateMainMenu},
    {kEditMenuName, UpdateEditMenu},
    {"EditCBikeHandlingDataMenu", UpdateEditBikeMenu},
    {"EditCFlyingHandlingDataMenu", [] { UpdateEditFlyingMenu(1); }},
    {"EditCFlyingHandlingData2Menu", [] { UpdateEditFlyingMenu(2); }},
    {"EditCSpecialFlightHandlingDataMenu", UpdateEditSpecialFlightMenu},
    {"EditCBoatHandlingDataMenu", UpdateEditBoatMenu},
    {"EditCSeaPlaneHandlingDataMenu", UpdateEditSeaPlaneMenu},
    {"EditCSubmarineHandlingDataMenu", UpdateEditSubmarineMenu},
    {"EditCTrailerHandlingDataMenu", UpdateEditTrailerMenu},
    {"EditCCarHandlingDataMenu", UpdateEditCarMenu},
    {kLoadMenuName, UpdateLoadMenu},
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
