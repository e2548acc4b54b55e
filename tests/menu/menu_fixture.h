#pragma once
// A Tessel menu driven frame by frame inside the simulated game, without the plug-in: the test
// plays the owner (key check, the menu functions it declares, end of frame) and the player (keys
// held and let go between frames, controls, cheats), then looks at what each frame drew.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "menu/menu.h"
#include "sim/host/session.h"

namespace MenuTest {

// The keys of a menu without a settings file.
inline constexpr int kMenuKey = 219;
inline constexpr int kUp = 38;
inline constexpr int kDown = 40;
inline constexpr int kLeft = 37;
inline constexpr int kRight = 39;
inline constexpr int kSelect = 13;
inline constexpr int kCancel = 8;

// The screen fraction a float layout value lands on; the menu computes in single precision.
inline constexpr float kTolerance = 1e-5f;

class MenuInGame : public testing::Test {
protected:
    MenuInGame() {
        menu = std::make_unique<Tessel::Menu>();
        // No file: every setting at its default, as the owner's first read would leave it.
        menu->settings.LoadSettings(menu->input, *menu);
        menu->menuX += menu->menuWidth * 0.5f;
        menu->currentMenu = Tessel::kClosedMenuName;
        menu->menuHistory[0] = Tessel::kClosedMenuName;
        menu->onOpen = [this] { ++opened; };
        menu->onClose = [this] { ++closed; };
    }

    // One frame of the owner's tick; `declare` stands for the menu functions and runs every
    // frame, as the owner's name table does.
    const Sim::FrameRecord& Frame() {
        session.At(session.Frame() + 1, [this] {
            menu->ProcessInput();
            if (declare) {
                declare(*menu);
            }
            menu->EndFrame();
        });
        session.RunFrame();
        EXPECT_FALSE(session.Failed()) << session.Error();
        return session.LastRecord();
    }
    const Sim::FrameRecord& Frames(int count) {
        for (int i = 1; i < count; ++i) {
            Frame();
        }
        return Frame();
    }

    void Hold(int key) { session.PressKey(key, true); }
    // A game control held or let go from the next frame on; "just pressed" and "just released"
    // compare with the frame before, so the change has to happen within the frame.
    void Control(int control, bool held) {
        session.At(session.Frame() + 1, [this, control, held] { session.SetControlHeld(control, held); });
    }
    void Release(int key) { session.PressKey(key, false); }
    // The menu acts on the release of toggle, cancel and select, and a release counts only once
    // the repeat delay (240 ms) has passed since the last action: held for 16 frames of 16 ms.
    const Sim::FrameRecord& Tap(int key) {
        Hold(key);
        Frames(16);
        Release(key);
        return Frame();
    }
    // Down for one frame, up the next: a direction key steps once, on the frame it goes down.
    const Sim::FrameRecord& Step(int key) {
        Hold(key);
        const Sim::FrameRecord& record = Frame();
        Release(key);
        Frame();
        return record;
    }
    // Opens the menu and runs frames until its textures and the button movie have streamed in.
    const Sim::FrameRecord& Open() {
        Tap(kMenuKey);
        EXPECT_EQ(menu->menuLevel, 1);
        return Frames(3);
    }

    // A list of plain options "Option 1" .. "Option n" under a title, as "mainmenu".
    void DeclareList(int count, const std::string& title = "Menu") {
        declare = [count, title](Tessel::Menu& m) {
            if (!m.IsCurrentMenu("mainmenu")) {
                return;
            }
            m.Title(title);
            for (int i = 1; i <= count; ++i) {
                m.Option("Option " + std::to_string(i));
            }
        };
    }

    // Left and right edges of the menu column.
    float Left() const { return menu->menuX - menu->menuWidth * 0.5f; }
    float Right() const { return menu->menuX + menu->menuWidth * 0.5f; }

    Sim::Session session{Sim::SessionOptions{}};
    std::unique_ptr<Tessel::Menu> menu;
    std::function<void(Tessel::Menu&)> declare;
    int opened = 0;
    int closed = 0;
};

// Texts of the frame whose content starts with `prefix`, in draw order.
inline std::vector<const Sim::TextDraw*> TextsStartingWith(const Sim::FrameRecord& record, const std::string& prefix) {
    std::vector<const Sim::TextDraw*> out;
    for (const Sim::TextDraw* text : record.Texts()) {
        if (text->text.rfind(prefix, 0) == 0) {
            out.push_back(text);
        }
    }
    return out;
}

inline int NavigationSounds(const Sim::FrameRecord& record) {
    int count = 0;
    for (const Sim::Sound& sound : record.sounds) {
        count += sound.name == "NAV_UP_DOWN" && sound.set == "HUD_FRONTEND_DEFAULT_SOUNDSET" ? 1 : 0;
    }
    return count;
}

}  // namespace MenuTest
