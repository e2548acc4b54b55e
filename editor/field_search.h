#pragma once
// The "Search" row of the edit menus: the first row of the edit menu and of each sub-handling
// menu, which narrows the menu's rows to those whose name holds a typed text, ignoring case, as
// the load menu's does for its entries. Each menu keeps its own text for the run; the row reads
// "Search: TEXT" while one is in use.

#include <string_view>

// The row; call it first, after the title, in a menu shown by its name in the menu instance.
void FieldSearchRow();

// Whether the row named `name` shows in the current menu under its search.
bool FieldShown(std::string_view name);

// Drops every menu's search, as a fresh process starts.
void ForgetFieldSearches();
