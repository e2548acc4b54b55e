#include "plugin/menu_tick.h"

#include <string>

#include "editor/edit_menu.h"
#include "mainmenu/changes_menu.h"
#include "mainmenu/compare_menu.h"
#include "mainmenu/history_rows.h"
#include "mainmenu/load_menu.h"
#include "mainmenu/main_menu.h"
#include "mainmenu/performance_menu.h"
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
    {kChangesMenuName, UpdateChangesMenu},
    {kCompareMenuName, UpdateCompareMenu},
    {kPerformanceMenuName, UpdatePerformanceMenu},
};

}  // namespace

namespace {

// The function of the menu current now, run once; false when no menu has its name.
bool RunCurrentMenu(Tessel::Menu& menu) {
    for (const MenuFunction& entry : kMenus) {
        if (menu.IsCurrentMenu(entry.name)) {
            entry.update();
            return true;
        }
    }
    return false;
}

}  // namespace

void UpdateMenu() {
    Tessel::Menu& menu = GetMenu();
    menu.ProcessInput();
    UndoRedoKeys();
    // A menu that enters another one hands over in this frame: the new menu runs too, and its
    // title drops what the old one queued, so the frame draws the menu current at its end. A
    // few hand-overs at most; a chain of menus entering each other must not hold the frame up.
    constexpr int kMostHandOvers = 4;
    for (int pass = 0; pass <= kMostHandOvers; ++pass) {
        const std::string before = menu.currentMenu;
        if (!RunCurrentMenu(menu) || menu.currentMenu == before) {
            break;
        }
    }
    // The remembered option of a list that got shorter lands on its last row, drawn this frame.
    if (menu.menuLevel > 0 && menu.ClampHighlight()) {
        RunCurrentMenu(menu);
    }
    menu.EndFrame();
}
