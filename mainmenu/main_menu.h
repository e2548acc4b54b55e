#pragma once
// The root menu and the menus still to come.

#include "editor/edit_menu.h"

// Menu names the main menu leads to (the edit menu's, kEditMenuName, is the edit menu's own).
inline constexpr const char* kLoadMenuName = "LoadMenu";

// The root menu, "mainmenu": edit, respawn, load, restore, save and about.
void UpdateMainMenu();
// A menu whose options have not been written yet: a header and nothing to choose; cancel leaves it.
void UpdateEmptyMenu();

// Shown in the about entry and its Info panel.
inline constexpr const char* kAuthorCredit = "by the Varnwright team";
// Short enough for one line of the Info panel.
inline constexpr const char* kInfoRepositoryAddress = "github.com/varnwright/varnwright-info";
