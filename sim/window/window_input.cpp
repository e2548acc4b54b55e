/*
 * Translates between SDL's numbering of keys, mouse buttons and pad buttons and the virtual-key
 * codes and control numbers of the simulated game, and gives names for both. Two constant lists
 * and two tables built on first use hold the data, and nothing changes them afterwards, so the
 * functions can be called in any order. Keyboard codes are worked out in one place, which the
 * search for a key's label runs backwards by trying the scancodes in turn. Pad lookups index one
 * table by button number, and a control's name comes from searching that same table.
 */
#include "sim/window/window_input.h"

#include <cstdio>
#include <map>

namespace Sim::Window {

namespace {

// Keys by their place on the keyboard, named for what a US layout prints on them.
struct PlacedKey {
    SDL_Scancode scancode;
    int virtualKey;
};

// Each scancode stands here once, so the order of rows does not affect a lookup by scancode. Codes
// may repeat: 13 comes from Return and keypad Enter, 220 from two different places. Shift, Ctrl
// and Alt give their left or right code here, never the generic 16 to 18.
constexpr PlacedKey kPlacedKeys[] = {
    {SDL_SCANCODE_RETURN, 13},       {SDL_SCANCODE_ESCAPE, 27},       {SDL_SCANCODE_BACKSPACE, 8},
    {SDL_SCANCODE_TAB, 9},           {SDL_SCANCODE_SPACE, 32},        {SDL_SCANCODE_MINUS, 189},
    {SDL_SCANCODE_EQUALS, 187},      {SDL_SCANCODE_LEFTBRACKET, 219}, {SDL_SCANCODE_RIGHTBRACKET, 221},
    {SDL_SCANCODE_BACKSLASH, 220},   {SDL_SCANCODE_NONUSHASH, 220},   {SDL_SCANCODE_SEMICOLON, 186},
    {SDL_SCANCODE_APOSTROPHE, 222},  {SDL_SCANCODE_GRAVE, 192},       {SDL_SCANCODE_COMMA, 188},
    {SDL_SCANCODE_PERIOD, 190},      {SDL_SCANCODE_SLASH, 191},       {SDL_SCANCODE_NONUSBACKSLASH, 226},
    {SDL_SCANCODE_CAPSLOCK, 20},     {SDL_SCANCODE_PRINTSCREEN, 44},  {SDL_SCANCODE_SCROLLLOCK, 145},
    {SDL_SCANCODE_PAUSE, 19},        {SDL_SCANCODE_INSERT, 45},       {SDL_SCANCODE_HOME, 36},
    {SDL_SCANCODE_PAGEUP, 33},       {SDL_SCANCODE_DELETE, 46},       {SDL_SCANCODE_END, 35},
    {SDL_SCANCODE_PAGEDOWN, 34},     {SDL_SCANCODE_RIGHT, 39},        {SDL_SCANCODE_LEFT, 37},
    {SDL_SCANCODE_DOWN, 40},         {SDL_SCANCODE_UP, 38},           {SDL_SCANCODE_NUMLOCKCLEAR, 144},
    {SDL_SCANCODE_KP_DIVIDE, 111},   {SDL_SCANCODE_KP_MULTIPLY, 106}, {SDL_SCANCODE_KP_MINUS, 109},
    {SDL_SCANCODE_KP_PLUS, 107},     {SDL_SCANCODE_KP_ENTER, 13},     {SDL_SCANCODE_KP_PERIOD, 110},
    {SDL_SCANCODE_KP_0, 96},         {SDL_SCANCODE_KP_1, 97},         {SDL_SCANCODE_KP_2, 98},
    {SDL_SCANCODE_KP_3, 99},         {SDL_SCANCODE_KP_4, 100},        {SDL_SCANCODE_KP_5, 101},
    {SDL_SCANCODE_KP_6, 102},        {SDL_SCANCODE_KP_7, 103},        {SDL_SCANCODE_KP_8, 104},
    {SDL_SCANCODE_KP_9, 105},        {SDL_SCANCODE_APPLICATION, 93},  {SDL_SCANCODE_LCTRL, 162},
    {SDL_SCANCODE_LSHIFT, 160},      {SDL_SCANCODE_LALT, 164},        {SDL_SCANCODE_LGUI, 91},
    {SDL_SCANCODE_RCTRL, 163},       {SDL_SCANCODE_RSHIFT, 161},      {SDL_SCANCODE_RALT, 165},
    {SDL_SCANCODE_RGUI, 92},         {SDL_SCANCODE_SLEEP, 95},
};

// The names of the input scripts (sim/input_script.cpp) for the codes the window sends.
const std::map<int, std::string>& ScriptNames() {
    // Letters, digits, F1 to F24 and the keypad digits are missing on purpose: ScriptKeyName
    // computes those before it looks here. A name changed here also changes what recorded scripts
    // contain, so it has to stay one that the script reader knows.
    static const std::map<int, std::string> names = {
        {1, "LMB"},          {2, "RMB"},           {4, "MMB"},           {5, "XB1"},          {6, "XB2"},
        {8, "BACKSPACE"},    {9, "TAB"},           {13, "RETURN"},       {16, "SHIFT"},       {17, "CTRL"},
        {18, "ALT"},         {19, "PAUSE"},        {20, "CAPSLOCK"},     {27, "ESCAPE"},      {32, "SPACE"},
        {33, "PAGEUP"},      {34, "PAGEDOWN"},     {35, "END"},          {36, "HOME"},        {37, "LEFT"},
        {38, "UP"},          {39, "RIGHT"},        {40, "DOWN"},         {44, "PRINTSCREEN"}, {45, "INSERT"},
        {46, "DELETE"},      {91, "LWIN"},         {92, "RWIN"},         {93, "APPS"},        {95, "SLEEP"},
        {106, "MULTIPLY"},   {107, "ADD"},         {109, "SUBTRACT"},    {110, "DECIMAL"},    {111, "DIVIDE"},
        {144, "NUMLOCK"},    {145, "SCROLL"},      {160, "LSHIFT"},      {161, "RSHIFT"},     {162, "LCTRL"},
        {163, "RCTRL"},      {164, "LMENU"},       {165, "RMENU"},       {186, "VK_OEM_1"},   {187, "VK_OEM_PLUS"},
        {188, "VK_OEM_COMMA"}, {189, "VK_OEM_MINUS"}, {190, "VK_OEM_PERIOD"}, {191, "VK_OEM_2"},
        {192, "VK_OEM_3"},   {219, "VK_OEM_4"},    {220, "VK_OEM_5"},    {221, "VK_OEM_6"},   {222, "VK_OEM_7"},
        {223, "VK_OEM_8"},   {226, "VK_OEM_102"},
    };
    return names;
}

struct Button {
    const char* name;
    std::vector<int> controls;
};

// The game's own pad layout for its controls (pad 0): each button holds every control the game
// puts on it, so a plug-in's combination of any two controls can be played.
const std::vector<Button>& Buttons() {
    // Built once and indexed by button number, with the two triggers in the last two places.
    // Buttons not assigned below keep an empty name and no controls, so a press of one drives
    // nothing. No control stands under two buttons; if one did, ControlName would report only the
    // lower-numbered button.
    static const std::vector<Button> buttons = [] {
        std::vector<Button> b(kControllerButtonCount, Button{"", {}});
        b[SDL_CONTROLLER_BUTTON_A] = {"A", {21, 73, 141, 176, 191, 201}};
        b[SDL_CONTROLLER_BUTTON_B] = {"B", {45, 80, 140, 177, 194, 202}};
        b[SDL_CONTROLLER_BUTTON_X] = {"X", {22, 143, 179, 193, 203}};
        b[SDL_CONTROLLER_BUTTON_Y] = {"Y", {23, 75, 178, 192, 204}};
        b[SDL_CONTROLLER_BUTTON_BACK] = {"Back", {0, 217}};
        b[SDL_CONTROLLER_BUTTON_START] = {"Start", {199}};
        b[SDL_CONTROLLER_BUTTON_LEFTSTICK] = {"LS", {36, 86, 209}};
        b[SDL_CONTROLLER_BUTTON_RIGHTSTICK] = {"RS", {26, 79, 210}};
        b[SDL_CONTROLLER_BUTTON_LEFTSHOULDER] = {"LB", {37, 205}};
        b[SDL_CONTROLLER_BUTTON_RIGHTSHOULDER] = {"RB", {44, 76, 206}};
        b[SDL_CONTROLLER_BUTTON_DPAD_UP] = {"D-pad up", {27, 172, 188}};
        b[SDL_CONTROLLER_BUTTON_DPAD_DOWN] = {"D-pad down", {19, 20, 48, 173, 187}};
        b[SDL_CONTROLLER_BUTTON_DPAD_LEFT] = {"D-pad left", {47, 52, 85, 174, 189}};
        b[SDL_CONTROLLER_BUTTON_DPAD_RIGHT] = {"D-pad right", {46, 51, 175, 190}};
        b[kLeftTriggerButton] = {"LT", {25, 72, 207}};
        b[kRightTriggerButton] = {"RT", {24, 71, 142, 208}};
        return b;
    }();
    return buttons;
}

}  // namespace

int VirtualKeyOf(SDL_Scancode scancode, SDL_Keycode keycode) {
    // The layout's own letter is tried before the key's place. On a French layout the key at the
    // US Q position has keycode SDLK_a, so it gives 65 here and never reaches the test by place,
    // which would give 81.
    if (keycode >= SDLK_a && keycode <= SDLK_z) {
        return 'A' + static_cast<int>(keycode - SDLK_a);
    }
    if (keycode >= SDLK_0 && keycode <= SDLK_9) {
        return '0' + static_cast<int>(keycode - SDLK_0);
    }
    // Reached when the layout puts no Latin letter or digit on the key, as with Cyrillic; the US
    // letter at that place stands in. The same holds for the digits below: the French top row
    // types "&" unshifted where a US keyboard has 1, and gives 49.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return 'A' + static_cast<int>(scancode - SDL_SCANCODE_A);
    }
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return '1' + static_cast<int>(scancode - SDL_SCANCODE_1);
    }
    // SDL numbers the top row 1 to 9 and then 0, so 0 cannot join the range above.
    if (scancode == SDL_SCANCODE_0) {
        return '0';
    }
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
        return 112 + static_cast<int>(scancode - SDL_SCANCODE_F1);
    }
    // SDL's scancodes for F13 to F24 do not follow on from F12, though the virtual-key codes do:
    // F12 is 123 and F13 is 124. Hence two ranges.
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24) {
        return 124 + static_cast<int>(scancode - SDL_SCANCODE_F13);
    }
    for (const PlacedKey& key : kPlacedKeys) {
        if (key.scancode == scancode) {
            return key.virtualKey;
        }
    }
    return -1;
}

int GenericModifierOf(int virtualKey) {
    switch (virtualKey) {
        case 160:
        case 161:
            return 16;
        case 162:
        case 163:
            return 17;
        case 164:
        case 165:
            return 18;
        default:
            return -1;
    }
}

// The two numberings differ, so the value cannot be passed through: SDL counts middle as 2 and
// right as 3, while the codes are 4 and 2.
int VirtualKeyOfMouseButton(std::uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 1;
        case SDL_BUTTON_RIGHT:
            return 2;
        case SDL_BUTTON_MIDDLE:
            return 4;
        case SDL_BUTTON_X1:
            return 5;
        case SDL_BUTTON_X2:
            return 6;
        default:
            return -1;
    }
}

std::string ScriptKeyName(int virtualKey) {
    // Only capitals count as letters: 97, which is "a" in ASCII, is the code of keypad 1 and comes
    // out as "NUM1" further down.
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9')) {
        return std::string(1, static_cast<char>(virtualKey));
    }
    // Code 120 gives "F9", and 135, the last, gives "F24".
    if (virtualKey >= 112 && virtualKey <= 135) {
        return "F" + std::to_string(virtualKey - 111);
    }
    if (virtualKey >= 96 && virtualKey <= 105) {
        return "NUM" + std::to_string(virtualKey - 96);
    }
    if (const auto it = ScriptNames().find(virtualKey); it != ScriptNames().end()) {
        return it->second;
    }
    char code[8];
    // The mask keeps the number to two hex digits, so the text always fits the buffer; code 7
    // becomes "0x07".
    std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(virtualKey) & 0xFFu);
    return code;
}

std::string KeyLabel(int virtualKey) {
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9')) {
        return std::string(1, static_cast<char>(virtualKey));
    }
    static const std::map<int, const char*> kMouse = {
        {1, "left mouse button"}, {2, "right mouse button"}, {4, "middle mouse button"}};
    if (const auto it = kMouse.find(virtualKey); it != kMouse.end()) {
        return it->second;
    }
    // Going through VirtualKeyOf makes the label agree with the code a real press would send under
    // the current layout. The lowest scancode wins where several keys share a code, so 13 is
    // labelled as Return and not as keypad Enter. Codes that VirtualKeyOf never returns, such as
    // the generic 16, run through the whole loop and end up empty.
    for (int s = SDL_SCANCODE_UNKNOWN; s < SDL_NUM_SCANCODES; ++s) {
        const auto scancode = static_cast<SDL_Scancode>(s);
        const SDL_Keycode keycode = SDL_GetKeyFromScancode(scancode);
        if (VirtualKeyOf(scancode, keycode) == virtualKey) {
            const char* name = SDL_GetKeyName(keycode);
            // A key without a name in the layout falls back to the name of its place. SDL's text
            // is copied into the returned string at once, so a later SDL call cannot change it.
            return name != nullptr && *name != '\0' ? name : SDL_GetScancodeName(scancode);
        }
    }
    return "";
}

const std::vector<int>& ControlsOfButton(int button) {
    // Static because the function returns a reference: the empty list for a number out of range,
    // such as SDL's -1 for an invalid button, must outlive the call.
    static const std::vector<int> none;
    return button >= 0 && button < kControllerButtonCount ? Buttons()[static_cast<std::size_t>(button)].controls
                                                          : none;
}

std::string ButtonName(int button) {
    return button >= 0 && button < kControllerButtonCount ? Buttons()[static_cast<std::size_t>(button)].name : "";
}

std::string ControlName(int control) {
    for (const Button& button : Buttons()) {
        for (int c : button.controls) {
            if (c == control) {
                return button.name;
            }
        }
    }
    // For example, 206 is found under "RB", while 200 is on no button and gives "control 200".
    return "control " + std::to_string(control);
}

}  // namespace Sim::Window
