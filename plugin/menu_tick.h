#pragma once

// The menu's frame: its key check, the function of the menu shown, and the end of the frame.
// ScriptMain calls it once per frame.
void UpdateMenu();
