#pragma once
// The whole plug-in in the simulated game with the player in a fleet vehicle, driven the way a
// player drives it: keys held and let go between frames, numbers typed on the on-screen
// keyboard. Tests then look at the game's memory, the feed and what the frames drew.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "editor/edit_menu.h"
#include "editor/menu_instance.h"
#include "memory/current_handling.h"
#include "script/log.h"
#include "sim/host/rebinder.h"
#include "sim/host/session.h"
#include "tests/support/handling_game.h"
#include "tests/support/test_game.h"

namespace EditorTest {

// The keys of a menu without a settings file.
inline constexpr int kMenuKey = 219;
inline constexpr int kLeft = 37;
inline constexpr int kRight = 39;
inline constexpr int kSelect = 13;
inline constexpr int kCancel = 8;
inline constexpr int kSpace = 0x20;

class EditorGame {
public:
    explicit EditorGame(const std::string& vehicle = "corsair", bool withRebinder = false,
                        Test::GameSetup setup = {})
        : game(setup) {
        // What earlier games of this process left behind, as a fresh process would not have it.
        ResetRebinder();
        EditOriginal = true;
        FlagCursors = {};
        if (withRebinder) {
            Sim::AddRebinder(Session());
        }
        // The shipped notes and flag names, as a release installs them beside the plug-in.
        for (const char* file : {"flags.json", "notes.json"}) {
            const std::filesystem::path shipped = std::filesystem::path(VARN_BIN_DIR) / "data" / file;
            for (const auto& folder : {game.ModuleDataFolder(), game.LocalDataFolder()}) {
                std::filesystem::create_directories(folder);
                std::filesystem::copy_file(shipped, folder / file, std::filesystem::copy_options::overwrite_existing);
            }
        }
        game.Start(1);
        World().PutPlayerIn(World().VehicleOfModel(vehicle));
        Frame();
        NewLogLines();
    }
    ~EditorGame() {
        // The menu outlives the game; the next test starts with it closed.
        Tessel::Menu& menu = GetMenu();
        menu.currentMenu = Tessel::kClosedMenuName;
        menu.menuLevel = 0;
    }

    Sim::Session& Session() { return game.Session(); }
    Sim::World& World() { return Session().GameWorld(); }
    Tessel::Menu& Menu() { return GetMenu(); }
    std::int32_t Vehicle() { return World().PlayerVehicle(); }
    std::uint8_t* Record() { return World().VehicleHandling(Vehicle()); }

    const Sim::FrameRecord& Frame() {
        Session().RunFrame();
        EXPECT_FALSE(Session().Failed()) << Session().Error();
        return Session().LastRecord();
    }
    const Sim::FrameRecord& Frames(int count) {
        for (int i = 1; i < count; ++i) {
            Frame();
        }
        return Frame();
    }
    // Toggle, cancel and select act when the key goes up, once the repeat delay (240 ms) has
    // passed since the last action: held for 16 frames of 16 ms.
    const Sim::FrameRecord& Tap(int key) {
        Session().PressKey(key, true);
        Frames(16);
        Session().PressKey(key, false);
        return Frame();
    }
    // A direction key steps once, on the frame it goes down.
    const Sim::FrameRecord& Step(int key) {
        Session().PressKey(key, true);
        const Sim::FrameRecord& record = Frame();
        Session().PressKey(key, false);
        Frame();
        return record;
    }

    // Opens the menu and enters "Edit current handling" with the keys.
    void OpenEditMenu() {
        Tap(kMenuKey);
        Frames(3);
        ASSERT_EQ(Menu().currentMenu, "mainmenu");
        Menu().currentOption = 1;
        Tap(kSelect);
        ASSERT_EQ(Menu().currentMenu, "EditMenu");
        Frame();
    }
    // Opens the menu (closed or not) and stands on the main menu.
    void MainMenu() {
        if (Menu().menuLevel == 0) {
            Tap(kMenuKey);
            Frames(3);
        }
        while (Menu().currentMenu != "mainmenu" && Menu().menuLevel > 1) {
            Tap(kCancel);
        }
        ASSERT_EQ(Menu().currentMenu, "mainmenu");
    }
    // Stands on the main menu and selects its row `row` (1-based), as the keys do.
    void ChooseMainRow(int row) {
        MainMenu();
        Highlight(row);
        Tap(kSelect);
        Frames(2);
    }
    // Enters a menu from the current one, as its menu option does.
    void Enter(const std::string& name) {
        Menu().EnterMenu(name);
        Frame();
    }
    // Moves the highlight to option `number` (1-based) and lets a frame draw it.
    const Sim::FrameRecord& Highlight(int number) {
        Menu().currentOption = number;
        return Frame();
    }
    // Types `text` on the keyboard that accepting the highlighted option opens, and waits until
    // the keyboard has closed and the menu has drawn again.
    void Type(const std::string& text) {
        Session().AnswerKeyboard({Sim::KeyboardAnswer::Kind::Text, text, 0});
        Tap(kSelect);
        Frames(3);
        EXPECT_EQ(Session().Ui().keyboard.State(), Sim::OnScreenKeyboard::Finished);
    }
    void Cancel() {
        Session().AnswerKeyboard({Sim::KeyboardAnswer::Kind::Cancel, "", 0});
        Tap(kSelect);
        Frames(3);
    }

    // The text of the option drawn highlighted (dark on the bar) this frame, or "". A label too
    // long for the menu is shown cut in the middle, with "..."; it is given back whole when
    // `label` is the label it was cut from.
    // The option number of a main field in the edit menu; `first` is the number of the table's
    // first row (2 below "Search", 3 below "Edit original?" too).
    static int MainOption(std::string_view name, int first = 2) {
        int number = first;
        for (const MainField& f : MainFields()) {
            if (f.name == name) {
                return number;
            }
            ++number;
        }
        ADD_FAILURE() << "no field " << name;
        return 0;
    }
    static std::string HighlightedText(const Sim::FrameRecord& record, const std::string& label = "") {
        const Tessel::Menu& menu = GetMenu();
        for (const Sim::TextDraw* text : record.Texts()) {
            // Anything drawn right of the menu (the flags table) is not an option.
            if (text->color != Sim::Rgba{0, 0, 0, 255} || text->font != 0 || text->x > menu.menuX + menu.menuWidth) {
                continue;
            }
            const std::string& drawn = text->text;
            const std::size_t dots = drawn.find("...");
            if (dots != std::string::npos && drawn != label && label.starts_with(drawn.substr(0, dots)) &&
                label.ends_with(drawn.substr(dots + 3))) {
                return label;
            }
            return drawn;
        }
        return "";
    }
    // The value the highlighted option shows at its right end (dark on the bar), or "".
    static std::string HighlightedValue(const Sim::FrameRecord& record) {
        for (const Sim::TextDraw* text : record.Texts()) {
            if (text->color == Sim::Rgba{0, 0, 0, 255} && text->font == 0 && text->align == Sim::TextAlign::Right) {
                return text->text;
            }
        }
        return "";
    }
    // Whether this frame drew `line`, whole or wrapped over consecutive texts (a wrapped line
    // keeps the blank it was broken at).
    static bool Shows(const Sim::FrameRecord& record, const std::string& line) {
        const std::vector<const Sim::TextDraw*> texts = record.Texts();
        for (std::size_t first = 0; first < texts.size(); ++first) {
            std::string joined;
            for (std::size_t i = first; i < texts.size() && joined.size() < line.size(); ++i) {
                joined += texts[i]->text;
            }
            while (joined.size() > line.size() && joined.back() == ' ') {
                joined.pop_back();
            }
            if (joined.starts_with(line) && (joined.size() == line.size() || joined[line.size()] == ' ')) {
                return true;
            }
        }
        return false;
    }
    // The last notification posted, or "".
    std::string LastNotification() {
        const auto& posted = Session().Ui().feed.Posted();
        return posted.empty() ? "" : posted.back().text;
    }
    // The last notification's text below the plug-in's header line.
    std::string LastPosted() {
        constexpr std::string_view kHeader = "~b~Varnwright~w~\n";
        const std::string text = LastNotification();
        return text.starts_with(kHeader) ? text.substr(kHeader.size()) : "(no header) " + text;
    }

    // Log lines written since the previous call, each without its time stamp.
    std::vector<std::string> NewLogLines() {
        const std::vector<std::string> lines = Test::ReadLines(Logger::File());
        std::vector<std::string> fresh;
        for (std::size_t i = logLinesSeen_; i < lines.size(); ++i) {
            const std::size_t stamp = lines[i].find("] ");
            fresh.push_back(stamp == std::string::npos ? lines[i] : lines[i].substr(stamp + 2));
        }
        logLinesSeen_ = lines.size();
        return fresh;
    }

    Test::TestGame game;

private:
    std::size_t logLinesSeen_ = 0;
};

template <typename T>
T At(const std::uint8_t* bytes, std::size_t offset) {
    return Sim::Get<T>(bytes, offset);
}

}  // namespace EditorTest
