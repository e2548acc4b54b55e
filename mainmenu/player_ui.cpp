/*
 * Wraps the editor's Notify and ShowKeyboard in a PlayerUi for code that receives one.
 */
#include "mainmenu/player_ui.h"

#include "prompt/value_entry.h"

PlayerUi EditorPlayerUi() {
    PlayerUi ui;
    ui.notify = [](const std::string& message) { Notify(message); };
    ui.showKeyboard = [](int keyboardType, const std::string& defaultText) { ShowKeyboard(keyboardType, defaultText); };
    return ui;
}
