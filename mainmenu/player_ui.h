#pragma once
// The editor's notification and keyboard, handed to the flows below it that talk to the player.

#include "script/player_interface.h"

// Notify and ShowKeyboard of the editor.
PlayerUi EditorPlayerUi();
