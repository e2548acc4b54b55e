#pragma once
// What the load menu shows and does with marks: the mark key, the marked row's label, the
// overview's line naming the models a file is marked for.

#include <cstdint>
#include <string>
#include <vector>

#include "handling/handling_item.h"
#include "menu/menu.h"

namespace Tessel {
class Menu;
}

// Names the mark button in this frame's button legend.
void ShowMarkButton(Tessel::Menu& menu);

// Whether the player asked this frame to mark or unmark the highlighted file: space on the
// keyboard, once when it comes up, unless space is the menu's select key, or the flags editor's
// toggle button. Asked once a frame.
bool MarkKeyPressed();

// The library's entry marked for `model`, or null. Asked once a frame, not once a row.
const VARN::CHandlingDataItem* MarkedEntryFor(std::uint32_t model);

// The row of an entry: its label as the list makes it (`shown`), and " (auto)" after it when the
// entry is `marked`, the entry marked for the vehicle's model. Valid until the next call.
const std::string& LoadRowLabel(const VARN::CHandlingDataItem& item, const std::string& shown,
                                const VARN::CHandlingDataItem* marked);

// Marks `item` for `model` (moving the model's mark) or, when it is the model's marked entry
// already, removes the mark; tells the player. A new mark is applied at once, and one
// notification says both.
void ToggleMark(const VARN::CHandlingDataItem& item, std::uint32_t model);

// The row after the library's for a mark of `model` that names no entry of the library, "NAME
// (auto, missing)"; the mark key on it removes the mark. No row when the mark can be honoured.
void MarkWithoutEntryRow(Tessel::Menu& menu, std::uint32_t model, bool markPressed);

// Adds to an overview the line naming the models the entry is marked for, when there are any.
void AddMarkedModelsLine(std::vector<std::string>& overview, const VARN::CHandlingDataItem& item);
