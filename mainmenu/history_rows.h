#pragma once
// Undo and Redo: the main menu's rows and the keys Ctrl+Z and Ctrl+Y of every menu, over the
// history of what the plug-in wrote into the vehicle's records (handling/handling_history.h).

#include <cstdint>

#include "handling/handling_history.h"

// The records a step of `vehicle` may have written: the one it drives on and, behind a Rebinder
// replacement, the original.
HandlingHistory::Records VehicleRecords(std::int32_t vehicle);

// The rows "Undo" and "Redo", their detail lines naming the step each would take.
void UndoRedoRows();

// Ctrl+Z and Ctrl+Y while a menu is open; polled once a frame, closed or open, so that the
// menu key pressed with them never toggles the menu.
void UndoRedoKeys();

// Takes the player's vehicle's last step back (or again) and says so: "Undid: Applied MY_TUNE".
void UndoStep();
void RedoStep();
