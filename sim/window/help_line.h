#pragma once
// The window's always-visible line: which key opens the menu and which controller combination
// does, read from the plug-in's menu settings file as the plug-in reads it (its defaults where
// the file, or a key of it, is missing), the driving keys, and what the on-screen keyboard is
// waiting for.

#include <cstdint>
#include <filesystem>
#include <string>

namespace Sim::Window {

// The menu keys and the controller combination of a settings file.
struct MenuKeys {
    std::string menu = "VK_OEM_4", up = "UP", down = "DOWN", left = "LEFT", right = "RIGHT", select = "RETURN",
                cancel = "BACKSPACE";
    // Game controls: hold the first, press the second; -1 for none.
    long controllerButton1 = -1, controllerButton2 = -1;
};

// The settings in `file` ("settings_menu.ini", section MENU); the defaults when it is missing.
MenuKeys ReadMenuKeys(const std::filesystem::path& file);

// "Menu: [ (VK_OEM_4)   Move: Up Down Left Right   Select: Return   Back: Backspace   Mark: Space, E, RB
//  Drive: W S A D, Space handbrake   Controller: hold RB, press A"
std::string HelpText(const MenuKeys& keys);

}  // namespace Sim::Window
