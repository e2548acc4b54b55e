#pragma once
// The plug-in's one menu, for the whole run.

#include "menu/menu.h"

Tessel::Menu& GetMenu();
