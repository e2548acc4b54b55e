#pragma once
// What the flows that talk to the player (saving, respawning) need from the editor's user
// interface: a notification and the on-screen keyboard. The editor passes its own functions in,
// so that these flows stay below the editor in the house and tests can watch what they show.

#include <functional>
#include <string>

struct PlayerUi {
    // Posts a message to the notification feed, replacing the one on screen.
    std::function<void(const std::string& message)> notify;
    // Opens the on-screen keyboard with this keyboard type and default text.
    std::function<void(int keyboardType, const std::string& defaultText)> showKeyboard;
};
