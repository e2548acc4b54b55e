// The whole plug-in in the simulated game with its menu: start-up, the main menu and its About
// panel, the empty menus still to come, the phone-block global, the settings file re-read on
// every opening, and a picture of an open menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "editor/field_tables.h"
#include "editor/menu_instance.h"
#include "files/handling_library.h"
#include "info/flags.h"
#include "info/notes.h"
#include "sim/screen/renderer.h"
#include "sim/world/script_programs.h"
#include "tests/support/test_game.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMenuKey = 219;
constexpr int kDown = 40;
constexpr int kSelect = 13;
constexpr int kCancel = 8;
constexpr int kF9 = 120;

class MenuScenario : public testing::Test {
protected:
    // The menu and the info live for the whole process, as in the game; each test is a new run.
    MenuScenario() {
        GetMenu() = Tessel::Menu();
        Flags::SetActiveInfo({});
        Notes::SetActiveInfo({});
    }
    // Installs the shipped info files as a release does, then starts the game.
    void Start(bool withInfoFiles = true) {
        if (withInfoFiles) {
            for (const char* file : {"flags.json", "notes.json"}) {
                ::Test::WriteFile(game.ModuleDataFolder() / file,
                                  ::Test::ReadFile(fs::path(VARN_SOURCE_DIR) / "data" / file));
            }
        }
        game.Start(2);
        ASSERT_FALSE(Session().Failed()) << Session().Error();
    }
    Sim::Session& Session() { return game.Session(); }
    const Sim::FrameRecord& Frames(int count) {
        Session().RunFrames(count);
        EXPECT_FALSE(Session().Failed()) << Session().Error();
        return Session().LastRecord();
    }
    // Released after the repeat delay, as a player's tap is; the menu acts on the release.
    const Sim::FrameRecord& Tap(int key) {
        Session().PressKey(key, true);
        Frames(16);
        Session().PressKey(key, false);
        return Frames(1);
    }
    void Down(int times) {
        for (int i = 0; i < times; ++i) {
            Session().PressKey(kDown, true);
            Frames(1);
            Session().PressKey(kDown, false);
            Frames(1);
        }
    }
    std::vector<std::string> OptionTexts(const Sim::FrameRecord& record) {
        std::vector<std::string> texts;
        const Tessel::Menu& menu = GetMenu();
        for (const Sim::TextDraw* text : record.Texts()) {
            const float left = menu.menuX - menu.menuWidth * 0.5f + 0.005f;
            // Rows are the left-aligned texts under the subtitle and above the footer.
            if (std::fabs(text->x - left) < 1e-5f && text->y > 0.13f && text->y < 0.1f + 0.035f + 0.035f * 7 + 0.035f) {
                texts.push_back(text->text);
            }
        }
        return texts;
    }
    fs::path SettingsFile() { return fs::path(GetMenu().settings.path); }

    ::Test::TestGame game;
};

TEST_F(MenuScenario, TheMainMenuOffersItsEntriesAndTheAboutPanelShowsTheInfoVersions) {
    Start();
    EXPECT_FALSE(Frames(5).DrewAnything()) << "closed: nothing drawn";
    Tap(kMenuKey);
    const Sim::FrameRecord& record = Frames(3);
    EXPECT_EQ(GetMenu().currentMenu, "mainmenu");
    ASSERT_NE(record.FindText("Varnwright"), nullptr);
    EXPECT_EQ(record.FindText("Varnwright")->font, 1);
    EXPECT_NE(record.FindText("v3.0.0"), nullptr);
    // Eight rows at once; "About" is the eleventh and last.
    EXPECT_EQ(OptionTexts(record),
              (std::vector<std::string>{"Edit current handling", "Respawn vehicle", "Load handling",
                                        "Restore original handling", "Save", "Save changes only", "Changes", "Undo"}))
        << "the first eight of eleven rows, as many as the menu shows";
    EXPECT_NE(record.FindText("1 / 11"), nullptr);
    EXPECT_EQ(record.FindText("Info"), nullptr);

    Down(3);
    const Sim::FrameRecord& restore = Frames(1);
    EXPECT_NE(restore.FindText("4 / 11"), nullptr);
    // The detail line says what the row does (wrapped to the panel's width).
    std::string detail;
    for (const Sim::TextDraw* text : restore.Texts()) {
        if (text->y > 0.35f) detail += text->text;
    }
    EXPECT_NE(detail.find("Put back the handling the game loaded for this model, undoing every edit and loaded file."),
              std::string::npos)
        << detail;

    Down(1);
    const Sim::FrameRecord& save = Frames(1);
    EXPECT_NE(save.FindText("Save current handling to file. "), nullptr);

    Down(1);
    std::string saveChanges;
    for (const Sim::TextDraw* text : Frames(1).Texts()) {
        if (text->y > 0.35f) saveChanges += text->text;
    }
    EXPECT_NE(saveChanges.find("Save only the fields changed since the game loaded this handling."), std::string::npos)
        << saveChanges;

    Down(5);
    const Sim::FrameRecord& about = Frames(1);
    EXPECT_NE(about.FindText("11 / 11"), nullptr);
    EXPECT_NE(about.FindText("Info"), nullptr);
    EXPECT_NE(about.FindText("Parameter notes version: 1.1 "), nullptr);
    EXPECT_NE(about.FindText("Flags notes version: 1.0 "), nullptr);
    EXPECT_NE(about.FindText("beta "), nullptr);
    for (const Sim::TextDraw* t : about.Texts()) {
        EXPECT_EQ(t->text.find("not saved"), std::string::npos) << "the writer saves sub-handling data: " << t->text;
    }

    // Accepting respawn and save does nothing yet; the menu stays where it is.
    GetMenu().currentOption = 2;
    Tap(kSelect);
    GetMenu().currentOption = 5;
    Tap(kSelect);
    EXPECT_EQ(GetMenu().currentMenu, "mainmenu");
    EXPECT_EQ(GetMenu().menuLevel, 1);
}

TEST_F(MenuScenario, WithoutInfoFilesTheVersionsShowAsZero) {
    Start(false);
    Tap(kMenuKey);
    Frames(2);
    Down(10);
    const Sim::FrameRecord& about = Frames(1);
    EXPECT_NE(about.FindText("Parameter notes version: 0.0 "), nullptr);
    EXPECT_NE(about.FindText("Flags notes version: 0.0 "), nullptr);
}

TEST_F(MenuScenario, OnFootOnlyUnavailableStandsInForTheVehicleEntries) {
    Start();
    Session().GameWorld().PutPlayerIn(0);
    Tap(kMenuKey);
    const Sim::FrameRecord& record = Frames(3);
    EXPECT_EQ(OptionTexts(record), (std::vector<std::string>{"Edit current handling", "Unavailable", "Performance", "About"}));
    Down(1);
    EXPECT_NE(Frames(1).FindText("Only available while in a vehicle. "), nullptr);
    Tap(kSelect);
    EXPECT_EQ(GetMenu().currentMenu, "mainmenu");
}

TEST_F(MenuScenario, EditAndLoadLeadToTheirMenusThatBackspaceLeaves) {
    Start();
    Tap(kMenuKey);
    Frames(2);
    struct Case {
        int option;
        const char* menu;
        const char* title;
        bool empty;
    };
    // The load menu lists the library, which is empty here: only its "Search" row is shown.
    for (const Case c : {Case{1, "EditMenu", "Edit Handling", false}, Case{3, "LoadMenu", "Load Handling", false}}) {
        SCOPED_TRACE(c.menu);
        GetMenu().currentOption = c.option;
        Tap(kSelect);
        EXPECT_EQ(GetMenu().currentMenu, c.menu);
        EXPECT_EQ(GetMenu().menuLevel, 2);
        const Sim::FrameRecord& shown = Frames(1);
        EXPECT_NE(shown.FindText(c.title), nullptr);
        EXPECT_EQ(OptionTexts(shown).empty(), c.empty);
        if (std::string(c.menu) == "LoadMenu") {
            ASSERT_FALSE(OptionTexts(shown).empty());
            EXPECT_EQ(OptionTexts(shown).front(), "Search");
        }
        Tap(kCancel);
        EXPECT_EQ(GetMenu().currentMenu, "mainmenu");
        EXPECT_EQ(GetMenu().currentOption, c.option) << "back on the entry that led there";
    }
}

TEST_F(MenuScenario, TheFrameThatEntersAMenuDrawsThatMenuAlone) {
    Start();
    Tap(kMenuKey);
    Frames(2);
    struct Case {
        int option;  // of the menu shown, leading to the next
        const char* menu;
        const char* title;
        const char* leftTitle;
    };
    // Main menu, into the edit menu, into the car's sub-handling menu (the first entry after
    // "Search", the main fields and the AI class).
    const int firstEntry = static_cast<int>(MainFields().size()) + 3;
    for (const Case c : {Case{1, "EditMenu", "Edit Handling", "Varnwright"},
                         Case{firstEntry, "EditCCarHandlingDataMenu", "CCarHandlingData", "Edit Handling"}}) {
        SCOPED_TRACE(c.menu);
        GetMenu().currentOption = c.option;
        Frames(16);
        const Sim::FrameRecord& entering = Tap(kSelect);
        ASSERT_EQ(GetMenu().currentMenu, c.menu);
        EXPECT_NE(entering.FindText(c.title), nullptr);
        EXPECT_EQ(entering.FindText(c.leftTitle), nullptr) << "the menu left behind is not drawn";
        // The side panel's header is the same texture turned half round.
        const auto headers = entering.SpritesNamed("interaction_bgd");
        EXPECT_EQ(std::count_if(headers.begin(), headers.end(), [](const Sim::SpriteDraw* d) { return d->heading == 0.0f; }),
                  1) << "one header";
        EXPECT_EQ(entering.SpritesNamed("gradient_nav").size(), 1u) << "one highlight bar";
        // The edit menu's overlay shows with the edit menu only.
        EXPECT_EQ(entering.worldLines.empty(), std::string(c.menu) != "EditMenu");
        // The footer counts the new menu's rows, and each row is drawn once.
        std::vector<std::string> footers;
        for (const Sim::TextDraw* t : entering.Texts()) {
            if (t->text.find(" / ") != std::string::npos) footers.push_back(t->text);
        }
        EXPECT_EQ(footers, std::vector<std::string>{"1 / " + std::to_string(GetMenu().optionCount)});
        const std::vector<std::string> rows = OptionTexts(entering);
        for (std::size_t i = 1; i < rows.size(); ++i) {
            EXPECT_EQ(std::count(rows.begin(), rows.end(), rows[i]), 1) << rows[i];
        }
    }
}

TEST_F(MenuScenario, ThePhoneBlockGlobalIsSetWhileOpenAndClearedOnClose) {
    Start();
    EXPECT_EQ(GetMenu().phoneBlockGlobal, Sim::kPhoneBlockGlobal);
    Tap(kMenuKey);
    Frames(1);
    ASSERT_NE(Session().ScriptGlobal(Sim::kPhoneBlockGlobal), nullptr);
    EXPECT_EQ(*Session().ScriptGlobal(Sim::kPhoneBlockGlobal), 1u);
    Tap(kMenuKey);
    EXPECT_EQ(*Session().ScriptGlobal(Sim::kPhoneBlockGlobal), 0u);
    Frames(5);
    EXPECT_EQ(*Session().ScriptGlobal(Sim::kPhoneBlockGlobal), 0u);

    // Closed by cancel on the first level: cleared too.
    Tap(kMenuKey);
    Frames(1);
    EXPECT_EQ(*Session().ScriptGlobal(Sim::kPhoneBlockGlobal), 1u);
    const Sim::FrameRecord& closing = Tap(kCancel);
    EXPECT_EQ(*Session().ScriptGlobal(Sim::kPhoneBlockGlobal), 0u);
    EXPECT_EQ(closing.featureSwitch, (std::vector<bool>{true}));
}

TEST_F(MenuScenario, WhenTheSelectorScriptNeverLoadsStartUpWaitsTenSecondsAndGoesOn) {
    Session().GameWorld().Scripts().SetTiming({.threadsUpAtMs = 0, .selectorLoadedAtMs = std::nullopt});
    game.Start(1);
    // The search yields to the game while it waits: the virtual clock runs out, not the wall clock.
    for (int i = 0; i < 800 && Session().NowMs() < 10000; ++i) {
        Frames(1);
    }
    Frames(10);
    EXPECT_GE(Session().NowMs(), 10000u);
    EXPECT_EQ(GetMenu().phoneBlockGlobal, 0);
    Tap(kMenuKey);
    const Sim::FrameRecord& open = Frames(3);
    EXPECT_NE(open.FindText("Edit current handling"), nullptr);
    EXPECT_TRUE(open.globalWrites.empty());
    EXPECT_EQ(Session().Globals().count(Sim::kPhoneBlockGlobal), 0u);
}

// The search for the phone-block global comes after the offset scan and before the info updates:
// while it waits for the "selector" script, neither update has run.
TEST_F(MenuScenario, StartUpSearchesForTheGlobalBetweenTheOffsetsAndTheInfo) {
    Session().GameWorld().Scripts().SetTiming({.threadsUpAtMs = 0, .selectorLoadedAtMs = 1500});
    Start();
    Frames(150);
    ASSERT_TRUE(game.FinishInfoUpdate());
    EXPECT_EQ(GetMenu().phoneBlockGlobal, Sim::kPhoneBlockGlobal);
    // Log lines start with the local time of day; the game starts at noon.
    auto millisecondsOf = [&](const std::string& marker) -> long {
        for (const std::string& line : ::Test::ReadLines(game.ModuleDataFolder() / "Varnwright.log")) {
            if (line.find(marker) != std::string::npos) {
                return std::stol(line.substr(7, 2)) * 1000 + std::stol(line.substr(10, 3));
            }
        }
        return -1;
    };
    const long offsets = millisecondsOf("Handling Offset: ");
    const long notes = millisecondsOf("[Notes] Remote '");
    const long flags = millisecondsOf("[Flags] Remote '");
    ASSERT_GE(offsets, 0);
    EXPECT_LT(offsets, 1500);
    EXPECT_GE(notes, 1500);
    EXPECT_GE(flags, notes);
}

TEST_F(MenuScenario, TheSettingsFileIsReadAgainOnEveryOpeningAndWhenItsTimeChanges) {
    Start();
    ASSERT_EQ(SettingsFile().filename(), "settings_menu.ini");
    ::Test::WriteFile(SettingsFile(), "[MENU]\nMenuX = 0.3\n[Title Rect]\nRed = 10\n");
    Tap(kMenuKey);
    const Sim::FrameRecord& first = Frames(3);
    // MenuX names the left edge.
    EXPECT_NEAR(GetMenu().menuX, 0.3f + 0.1125f, 1e-6f);
    const auto headers = first.SpritesNamed("interaction_bgd");
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_NEAR(headers[0]->x, 0.4125f, 1e-6f);
    EXPECT_EQ(headers[0]->color, (Sim::Rgba{10, 255, 255, 255}));

    // Changed while open, its time moved on: read again within a second (63 frames of 16 ms),
    // without an opening. A player who mistyped the key mends it without a restart.
    const auto written = fs::last_write_time(SettingsFile());
    ::Test::WriteFile(SettingsFile(), "[MENU]\nMenuKey = f9\nMenuX = 0.5\n");
    fs::last_write_time(SettingsFile(), written + std::chrono::seconds(2));
    const Sim::FrameRecord& second = Frames(64);
    EXPECT_NEAR(GetMenu().menuX, 0.6125f, 1e-6f);
    EXPECT_EQ(second.SpritesNamed("interaction_bgd")[0]->color, (Sim::Rgba{255, 255, 255, 255}));
    Tap(kMenuKey);
    EXPECT_EQ(GetMenu().menuLevel, 1) << "the old key no longer closes";
    Tap(kF9);
    EXPECT_EQ(GetMenu().menuLevel, 0) << "f9 is F9";
    // Content changed, time kept: not read again until the next opening.
    ::Test::WriteFile(SettingsFile(), "[MENU]\nMenuKey = F5\nMenuX = 0.5\n");
    fs::last_write_time(SettingsFile(), written + std::chrono::seconds(2));
    Frames(130);
    Tap(kF9);
    ASSERT_EQ(GetMenu().menuLevel, 1) << "the time is the last reading's";
    Tap(kF9);
    ASSERT_EQ(GetMenu().menuLevel, 1) << "read at the opening";
    Tap(116);
    ASSERT_EQ(GetMenu().menuLevel, 0);
    ::Test::WriteFile(SettingsFile(), "[MENU]\nMenuKey = F9\n");
    fs::last_write_time(SettingsFile(), written + std::chrono::seconds(4));
    Frames(64);
    Tap(kF9);
    ASSERT_EQ(GetMenu().menuLevel, 1);
    Tap(kF9);
    ASSERT_EQ(GetMenu().menuLevel, 0);

    // The file deleted: every setting back to its default at the next opening.
    fs::remove(SettingsFile());
    Tap(kF9);
    ASSERT_EQ(GetMenu().menuLevel, 1);
    EXPECT_NEAR(GetMenu().menuX, 0.1125f, 1e-6f);
    Tap(kMenuKey);
    EXPECT_EQ(GetMenu().menuLevel, 0);
}

TEST_F(MenuScenario, OpeningRescansTheHandlingFilesButFetchesNoInfo) {
    Start();
    const int flagsRequests = game.InfoServer().Requests("/flags.json");
    const int notesRequests = game.InfoServer().Requests("/notes.json");
    const fs::path files = fs::path(GetMenu().settings.path).parent_path() / "HandlingFiles";
    const std::size_t before = HandlingLibrary().size();
    ::Test::WriteFile(files / "added.xml", ::Test::ReadFile(fs::path(VARN_SOURCE_DIR) / "data" / "HandlingFiles" /
                                                           "corsair_track.xml"));
    Frames(3);
    EXPECT_EQ(HandlingLibrary().size(), before) << "not before the menu opens";
    Tap(kMenuKey);
    EXPECT_EQ(HandlingLibrary().size(), before) << "the opening's frame shows the library as last read";
    Frames(1);
    EXPECT_EQ(HandlingLibrary().size(), before + 1) << "the next frame, the one the opening read";
    EXPECT_EQ(game.InfoServer().Requests("/flags.json"), flagsRequests);
    EXPECT_EQ(game.InfoServer().Requests("/notes.json"), notesRequests);
}

TEST_F(MenuScenario, ScriptsRestartedWhileTheMenuIsOpenStartWithItClosed) {
    Start();
    Tap(kMenuKey);
    Frames(2);
    GetMenu().currentOption = 3;
    Tap(kSelect);
    ASSERT_EQ(GetMenu().menuLevel, 2);
    Session().RestartScripts();
    EXPECT_FALSE(Frames(3).DrewAnything()) << "closed, not open without a menu";
    EXPECT_EQ(GetMenu().menuLevel, 0);
    EXPECT_EQ(GetMenu().currentMenu, "reserved_nomenu");
    Tap(kMenuKey);
    EXPECT_EQ(GetMenu().currentMenu, "mainmenu");
    EXPECT_NE(Frames(3).FindText("Edit current handling"), nullptr);
}

TEST_F(MenuScenario, APictureOfTheOpenMenuShowsTheHighlightBarAndTheTexts) {
    Start();
    Tap(kMenuKey);
    const Sim::FrameRecord& record = Frames(3);
    const Sim::Picture picture = Sim::RenderFrame(record);
    ASSERT_EQ(picture.width, 1920);
    ASSERT_EQ(picture.height, 1080);
    const Tessel::Menu& menu = GetMenu();
    const auto px = [&](float x) { return static_cast<int>(x * 1920.0f); };
    const auto py = [&](float y) { return static_cast<int>(y * 1080.0f); };
    const auto brightness = [](Sim::Rgba c) { return (c.r + c.g + c.b) / 3; };
    const float right = menu.menuX + menu.menuWidth * 0.5f;
    const float left = menu.menuX - menu.menuWidth * 0.5f;
    // Row 1 (highlighted) spans 0.135 .. 0.170; row 2 below it on the dark background.
    const int barY = py(0.1525f);
    EXPECT_GT(brightness(picture.At(px(right) - 12, barY)), 180) << "the bar is light at its right end";
    EXPECT_LT(brightness(picture.At(px(right) - 12, py(0.1875f))), 80) << "the rows' background is dark";
    EXPECT_LT(brightness(picture.At(px(right) + 20, barY)), 250) << "the bar ends at the menu's edge";
    // Somewhere on the first row's text the pixels are dark (black text on the bar), and on the
    // second row's text light (white text on the dark background).
    int darkOnBar = 0;
    int lightOnRows = 0;
    for (int x = px(left + 0.005f); x < px(left + 0.08f); ++x) {
        for (int y = py(0.138f); y < py(0.168f); ++y) {
            darkOnBar += brightness(picture.At(x, y)) < 60 ? 1 : 0;
        }
        for (int y = py(0.173f); y < py(0.203f); ++y) {
            lightOnRows += brightness(picture.At(x, y)) > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(darkOnBar, 30);
    EXPECT_GT(lightOnRows, 30);
}

}  // namespace
