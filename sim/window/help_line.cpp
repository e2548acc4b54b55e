#include "sim/window/help_line.h"

// As the plug-in reads the file: bytes, no wide-character conversion; the reader's template
// code compiled in its user.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <fstream>
#include <sstream>

#include "sim/programs/input_script.h"
#include "sim/screen/game_ui.h"
#include "sim/window/window_input.h"

namespace Sim::Window {

namespace {

// "[ (VK_OEM_4)": what the key is labelled, then its name in the settings; the name alone when
// no key of this keyboard sends it.
std::string Key(const std::string& name) {
    const int code = ScriptKeyCode(name);
    const std::string label = code > 0 ? KeyLabel(code) : std::string();
    if (code <= 0) {
        return name + " (unknown)";
    }
    if (label.empty() || label == name) {
        return name;
    }
    return label + " (" + name + ")";
}

// The label alone, for the keys whose names say what they are.
std::string Label(const std::string& name) {
    const int code = ScriptKeyCode(name);
    const std::string label = code > 0 ? KeyLabel(code) : std::string();
    return label.empty() ? name : label;
}

// The keys the game maps onto a control, as the help line names them ("A D", "Space").
std::string KeysOf(int control) {
    std::string keys;
    for (const KeyControl& key : KeyboardControls()) {
        if (key.control == control) {
            keys += (keys.empty() ? "" : " ") + (key.virtualKey == ' ' ? std::string("Space") : std::string(1, static_cast<char>(key.virtualKey)));
        }
    }
    return keys;
}

}  // namespace

MenuKeys ReadMenuKeys(const std::filesystem::path& file) {
    MenuKeys keys;
    std::error_code error;
    if (file.empty() || !std::filesystem::is_regular_file(file, error)) {
        return keys;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    CSimpleIniA ini;
    if (text.empty() || ini.LoadData(text.data(), text.size()) < 0) {
        return keys;
    }
    // As the plug-in reads them: in either case, and a name of no key leaves the default.
    auto text_of = [&](const char* key, std::string& out) {
        std::string name = ini.GetValue("MENU", key, out.c_str());
        for (char& c : name) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        if (ScriptKeyCode(name) > 0) {
            out = name;
        }
    };
    text_of("MenuKey", keys.menu);
    text_of("MenuUp", keys.up);
    text_of("MenuDown", keys.down);
    text_of("MenuLeft", keys.left);
    text_of("MenuRight", keys.right);
    text_of("MenuSelect", keys.select);
    text_of("MenuCancel", keys.cancel);
    keys.controllerButton1 = ini.GetLongValue("MENU", "ControllerButton1", -1);
    keys.controllerButton2 = ini.GetLongValue("MENU", "ControllerButton2", -1);
    return keys;
}

std::string HelpText(const MenuKeys& keys) {
    std::string text = "Menu: " + Key(keys.menu);
    text += "   Move: " + Label(keys.up) + " " + Label(keys.down) + " " + Label(keys.left) + " " + Label(keys.right);
    text += "   Select: " + Label(keys.select) + "   Back: " + Label(keys.cancel);
    // The load menu's mark: the space key, or the game's frontend right shoulder (control 206),
    // on the keyboard and on the pad.
    text += "   Mark: Space, " + KeysOf(Control::FrontendRightShoulder) + ", " +
            ControlName(Control::FrontendRightShoulder);
    text += "   Drive: " + KeysOf(Control::Accelerate) + " " + KeysOf(Control::Brake) + " " +
            KeysOf(Control::SteerAxis) + ", " + KeysOf(Control::Handbrake) + " handbrake";
    text += "   Controller: ";
    if (keys.controllerButton1 < 0 || keys.controllerButton2 < 0) {
        text += "no menu combination set";
    } else {
        text += "hold " + ControlName(static_cast<int>(keys.controllerButton1)) + ", press " +
                ControlName(static_cast<int>(keys.controllerButton2));
    }
    return text;
}

}  // namespace Sim::Window
