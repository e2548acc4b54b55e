// The main menu's save, the load menu and the respawn, as the player reaches them: keys pressed
// in the simulated game, answers typed on its on-screen keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "editor/menu_instance.h"
#include "files/handling_library.h"
#include "memory/handling_access.h"
#include "handling/handling_names.h"
#include "memory/current_handling.h"
#include "sim/programs/files_written.h"
#include "sim/host/session.h"
#include "sim/screen/fonts.h"
#include "tests/editor/editor_game.h"
#include "tests/getset/record_layouts.h"
#include "tests/getset/tuned_car_file.h"
#include "tests/support/handling_values.h"
#include "tests/support/handling_xml.h"
#include "tests/support/pack_xml.h"
#include "tests/support/test_game.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMenuKey = 0xDB;  // the default menu key, VK_OEM_4
constexpr int kDown = 0x28;
constexpr int kUp = 0x26;
constexpr int kSelect = 0x0D;
constexpr int kBack = 0x08;

// Main menu options while the player sits in a vehicle, numbered from 1 as the menu does.
constexpr int kRespawnOption = 2, kLoadOption = 3, kRestoreOption = 4, kSaveOption = 5;

constexpr const char* kHeader = "~b~Varnwright~w~\n";

class HandlingFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRebinder();
        GetHandlingNameMap().clear();
        // The menu lives for the process: each test starts with it closed, as a game does.
        GetMenu() = Tessel::Menu();
        game_.Start(5);
        car_ = World().VehicleOfModel("corsair");
        World().PutPlayerIn(car_);
        Run(20);
    }
    void TearDown() override { EXPECT_FALSE(Session().Failed()) << Session().Error(); }

    Sim::Session& Session() { return game_.Session(); }
    Sim::World& World() { return Session().GameWorld(); }
    fs::path Library() { return game_.ModuleDataFolder() / "HandlingFiles"; }

    void Run(int frames) { ASSERT_TRUE(Session().RunFrames(frames)) << Session().Error(); }
    // A key pressed for one frame, then let go, and a pause as a player makes: a release acts
    // only once the menu's repeat delay has passed since its last action.
    void Tap(int key, int times = 1) {
        for (int i = 0; i < times; ++i) {
            Session().PressKey(key, true);
            Run(1);
            Session().PressKey(key, false);
            Run(20);
        }
    }
    // Opens the menu at the main menu's first row (or closes it).
    void ToggleMenu() { Tap(kMenuKey); }
    // Moves the highlight down to `option` (wrapping at the end) and selects it.
    void Choose(int option) {
        for (int i = 0; i < 30 && GetMenu().currentOption != option; ++i) {
            Tap(kDown);
        }
        ASSERT_EQ(GetMenu().currentOption, option);
        Tap(kSelect);
    }
    void Type(const std::string& text) {
        Session().AnswerKeyboard({Sim::KeyboardAnswer::Kind::Text, text, 0});
    }
    // The texts of every notification posted, without the header.
    std::vector<std::string> Posted() {
        std::vector<std::string> texts;
        for (const Sim::Notification& n : Session().Ui().feed.Posted()) {
            texts.push_back(n.text.starts_with(kHeader) ? n.text.substr(std::strlen(kHeader)) : "(no header) " + n.text);
        }
        return texts;
    }
    // Whether the last frame drew this text (panel lines carry the wrapping's trailing space).
    bool OnScreen(const std::string& text) {
        for (const Sim::TextDraw* t : Session().LastRecord().Texts()) {
            if (t->text == text || t->text == text + " ") return true;
        }
        return false;
    }
    float& StoredMass(std::int32_t vehicle) {
        return *reinterpret_cast<float*>(World().VehicleHandling(vehicle) + 0x0C);
    }

    ::Test::TestGame game_;
    std::int32_t car_ = 0;
};

TEST_F(HandlingFiles, ASavedFileIsListedAtOnceAndAppliesBackTheStoredValues) {
    const VARN::CHandlingDataItem saved = GetHandling(car_);
    const Sim::FolderWatch watch(game_.GameFolder());
    Type("MY_TUNE");
    Type("my tune");
    ToggleMenu();
    Choose(kSaveOption);
    Run(10);

    std::vector<std::string> written;
    for (const auto& w : watch.Changes()) {
        if (!w.path.ends_with(".log")) written.push_back(w.path);
    }
    EXPECT_EQ(written, std::vector<std::string>{"Varnwright/HandlingFiles/my tune.xml"});
    ASSERT_FALSE(Posted().empty());
    EXPECT_EQ(Posted().back(), "Saved as my tune");
    // The keyboard was opened twice, both times with the (empty) proposal.
    ASSERT_EQ(Session().Ui().keyboard.Openings().size(), 2u);
    EXPECT_EQ(Session().Ui().keyboard.Openings()[1].defaultText, "");

    // Listed at once, without another opening of the menu.
    std::size_t listed = 0;
    for (const auto& item : HandlingLibrary()) listed += item.Name == "MY_TUNE" ? 1 : 0;
    EXPECT_EQ(listed, 1u) << "in the library as soon as it is saved";
    StoredMass(car_) = 99.0f;
    std::size_t row = HandlingLibrary().size();
    for (std::size_t i = 0; i < HandlingLibrary().size(); ++i) {
        if (HandlingLibrary()[i].Name == "MY_TUNE") row = i;
    }
    ASSERT_LT(row, HandlingLibrary().size());
    Choose(kLoadOption);
    Tap(kDown, static_cast<int>(row) + 1);  // below the "Search" row
    // The highlighted file's overview is on screen before it is chosen.
    EXPECT_TRUE(OnScreen("Handling overview"));
    EXPECT_TRUE(OnScreen("File: my tune.xml"));
    Tap(kSelect);

    EXPECT_EQ(Posted().back(), "Applied MY_TUNE handling");
    EXPECT_NE(StoredMass(car_), 99.0f);
    const ::Test::HandlingValues want = ::Test::AllValues(saved);
    const ::Test::HandlingValues got = ::Test::AllValues(GetHandling(car_));
    ASSERT_EQ(got.list.size(), want.list.size());
    for (std::size_t i = 0; i < got.list.size(); ++i) {
        EXPECT_NEAR(got.list[i].second, want.list[i].second, 1e-5 * (1.0 + std::abs(want.list[i].second)))
            << want.list[i].first;
    }
}

TEST_F(HandlingFiles, ChoosingAFileStoresTheRecordAsTheGameBuildsItFromTheFile) {
    const Sim::HandlingDef tuned = GetSet::TunedCar();
    ASSERT_EQ(World().ModelHash(car_), Sim::GameHash(Sim::Fleet().front().name));
    ::Test::WriteFile(Library() / "corsair_tuned.xml", GetSet::FileFor(tuned, tuned.subs.at(0).car));
    ToggleMenu();
    Choose(kLoadOption);
    ASSERT_EQ(HandlingLibrary().size(), 1u);
    EXPECT_TRUE(OnScreen("Corsair GT"));  // the vehicle's name as the subtitle
    std::uint8_t* record = World().VehicleHandling(car_);
    const std::vector<std::uint8_t> before = ::Test::Bytes(record, GetSet::kMainLayout.size);
    std::uint8_t* carRecord = Sim::World::SubRecords(record).at(0);
    const GetSet::RecordLayout& carLayout = GetSet::kSubLayouts.at(Sim::SubDef::Kind::Car);
    const std::vector<std::uint8_t> carBefore = ::Test::Bytes(carRecord, carLayout.size);

    Tap(kDown);  // below the "Search" row
    EXPECT_TRUE(OnScreen(tuned.name + " (this vehicle)")) << "the vehicle's own handling name, marked";
    Tap(kSelect);

    EXPECT_EQ(Posted().back(), "Applied " + tuned.name + " handling");
    const std::uint8_t* expected = Sim::BuildHandlingRecord(World().Heap(), tuned);
    EXPECT_TRUE(GetSet::MatchesWorld(record, expected, before, GetSet::kMainLayout));
    EXPECT_TRUE(GetSet::MatchesWorld(carRecord, Sim::World::SubRecords(expected).at(0), carBefore, carLayout));
}

// The advanced-data entries of the car's record as the game stores them: slot, index, value.
std::vector<std::uint8_t> AdvancedBytes(std::uint8_t* record) {
    const std::uint8_t* car = Sim::World::SubRecords(record).at(0);
    const auto* entries = Sim::Get<const std::uint8_t*>(car, Sim::Stored::CarAdvanced);
    const std::size_t count = Sim::Get<std::uint16_t>(car, Sim::Stored::CarAdvancedCount);
    return ::Test::Bytes(entries, count * Sim::Stored::AdvancedStride);
}

// Advanced data of another count than the vehicle's is matched by slot and index; the player is
// told, in the notification, of each entry that matched none.
TEST_F(HandlingFiles, AnAppliedFileNamesTheAdvancedDataItCouldNotApply) {
    const std::size_t vehicleHas = Sim::Fleet().front().handling.subs.at(0).car.advanced.size();
    ASSERT_EQ(vehicleHas, 3u);
    struct Case {
        std::size_t fileHas;
        const char* said;
    } cases[] = {
        {2, "Applied CORSAIR handling"},  // the car's first two, matched by slot and index
        {4, "Applied CORSAIR handling; AdvancedData of slot 7, index 1 skipped: the vehicle has no such entry"},
        {3, "Applied CORSAIR handling"},
    };
    float raise = 0.0f;  // each file's values differ from the last one's
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileHas);
        raise += 0.5f;
        Sim::HandlingDef tuned = GetSet::TunedCar();
        Sim::CarDef car = tuned.subs.at(0).car;
        car.advanced.resize(c.fileHas, Sim::AdvancedDef{7, 1, 2.5f});
        for (Sim::AdvancedDef& a : car.advanced) a.value += raise;
        ::Test::WriteFile(Library() / "tuned.xml", GetSet::FileFor(tuned, car));
        const std::vector<std::uint8_t> before = AdvancedBytes(World().VehicleHandling(car_));
        ToggleMenu();  // the library is read as the menu opens
        Choose(kLoadOption);
        Choose(2);  // the file, below the "Search" row
        EXPECT_EQ(Posted().back(), c.said);
        EXPECT_NE(AdvancedBytes(World().VehicleHandling(car_)), before) << "the entries that matched took the file's values";
        Tap(kBack);
        ToggleMenu();
    }
}

// The example that ships beside the plug-in fits the car that ships with the simulated game.
TEST_F(HandlingFiles, TheShippedExampleAppliesWholeToTheShippedCar) {
    ::Test::WriteFile(Library() / "corsair_track.xml",
                      ::Test::ReadFile(fs::path(VARN_SOURCE_DIR) / "data" / "HandlingFiles" / "corsair_track.xml"));
    const std::vector<std::uint8_t> before = AdvancedBytes(World().VehicleHandling(car_));
    ToggleMenu();
    Choose(kLoadOption);
    Tap(kDown);
    Tap(kSelect);
    EXPECT_EQ(Posted().back(), "Applied CORSAIR handling");
    const std::vector<std::uint8_t> after = AdvancedBytes(World().VehicleHandling(car_));
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after, before) << "the example's advanced data is applied";
}

// A sub-handling Item of a kind the car has no record of cannot go anywhere; the rest applies.
TEST_F(HandlingFiles, AnAppliedFileNamesTheItemsTheVehicleHasNoRecordFor) {
    const Sim::HandlingDef tuned = GetSet::TunedCar();
    std::string file = GetSet::FileFor(tuned, tuned.subs.at(0).car);
    const std::string null = "    <Item type=\"NULL\" />\n";
    ASSERT_NE(file.find(null), std::string::npos);
    file.insert(file.find(null), "    <Item type=\"CBoatHandlingData\">\n      <fBoxFrontMult value=\"1.5\" />\n    </Item>\n");
    ::Test::WriteFile(Library() / "amphibious.xml", file);
    ToggleMenu();
    Choose(kLoadOption);
    Tap(kDown);
    Tap(kSelect);
    EXPECT_EQ(Posted().back(), "Applied " + tuned.name + " handling; CBoatHandlingData skipped: the vehicle has none");
    EXPECT_FLOAT_EQ(StoredMass(car_), tuned.mass) << "the main record is applied";
}

TEST_F(HandlingFiles, TwoFilesOfOneNameAreTwoRowsEachApplyingItsOwnValues) {
    fs::create_directories(Library());
    for (const auto& [file, mass] : {std::pair{"a.xml", "1111.0"}, std::pair{"b.xml", "2222.0"}}) {
        ::Test::WriteFile(Library() / file, std::string("<?xml version=\"1.0\"?>\n<Item type=\"CHandlingData\">\n"
                                                        "  <handlingName>TWIN</handlingName>\n  <fMass value=\"") +
                                                mass + "\" />\n</Item>\n");
    }
    ToggleMenu();
    Choose(kLoadOption);
    ASSERT_EQ(HandlingLibrary().size(), 2u);
    std::vector<const Sim::TextDraw*> rows;
    for (const Sim::TextDraw* t : Session().LastRecord().Texts()) {
        if (t->text == "TWIN") rows.push_back(t);
    }
    EXPECT_EQ(rows.size(), 2u);

    Tap(kDown);  // below the "Search" row
    // One name: the rows follow the files' names, whatever order the folder lists them in.
    for (const float mass : {1111.0f, 2222.0f}) {
        SCOPED_TRACE(mass);
        Tap(kSelect);
        EXPECT_FLOAT_EQ(StoredMass(car_), mass);
        EXPECT_EQ(Posted().back(), "Applied TWIN handling");
        Tap(kDown);
    }
}

// The "Search" row asks for a text on the on-screen keyboard: the list then holds the entries
// holding it, the subtitle says how many of all; an empty answer lists them all again.
TEST_F(HandlingFiles, SearchNarrowsTheListAndAnEmptyAnswerClearsIt) {
    fs::create_directories(Library());
    for (const auto& [file, name] : {std::pair{"a.xml", "ALPHA"}, std::pair{"b.xml", "BETA"}, std::pair{"c.xml", "GAMMA"}}) {
        ::Test::WriteFile(Library() / file, std::string("<Item type=\"CHandlingData\"><handlingName>") + name +
                                                "</handlingName></Item>");
    }
    ToggleMenu();
    Choose(kLoadOption);
    ASSERT_EQ(HandlingLibrary().size(), 3u);
    EXPECT_TRUE(OnScreen("Search"));
    EXPECT_TRUE(OnScreen("Corsair GT"));

    Type("b.X");  // the file name of BETA, in another case
    Tap(kSelect);
    Run(5);
    EXPECT_TRUE(OnScreen("Corsair GT: 1 of 3"));
    EXPECT_TRUE(OnScreen("BETA"));
    EXPECT_FALSE(OnScreen("ALPHA"));
    EXPECT_FALSE(OnScreen("GAMMA"));
    Tap(kDown);
    Tap(kSelect);
    // A file of a name alone sets nothing, and says so rather than "Applied".
    EXPECT_EQ(Posted().back(), "BETA sets no field of this vehicle; nothing changed");

    Tap(kUp);
    Session().AnswerKeyboard({Sim::KeyboardAnswer::Kind::Empty, "", 0});
    Tap(kSelect);
    Run(5);
    EXPECT_TRUE(OnScreen("Corsair GT"));
    for (const char* name : {"ALPHA", "BETA", "GAMMA"}) EXPECT_TRUE(OnScreen(name)) << name;
}

// The texts of the last frame that are among `names`, in the order they were drawn.
std::vector<std::string> DrawnAmong(const Sim::FrameRecord& frame, const std::vector<std::string>& names) {
    std::vector<std::string> drawn;
    for (const Sim::TextDraw* t : frame.Texts()) {
        if (std::find(names.begin(), names.end(), t->text) != names.end()) drawn.push_back(t->text);
    }
    return drawn;
}

// A library with no file says where the files go, rather than showing the Search row alone.
TEST_F(HandlingFiles, AnEmptyLibraryShowsARowThatSaysWhereFilesGo) {
    fs::remove_all(Library());
    fs::create_directories(Library());
    ToggleMenu();
    Choose(kLoadOption);
    ASSERT_TRUE(HandlingLibrary().empty());
    EXPECT_TRUE(OnScreen("No handling files yet"));
    Tap(kDown);
    std::string shown;  // the lines of the details, as wrapped
    for (const Sim::TextDraw* t : Session().LastRecord().Texts()) shown += t->text;
    EXPECT_NE(shown.find("Put handling files (.xml or .meta) into"), std::string::npos) << shown;
    EXPECT_NE(shown.find("HandlingFiles"), std::string::npos) << "the folder is named: " << shown;
    Tap(kSelect);
    EXPECT_TRUE(Posted().empty() || Posted().back().find("Applied") == std::string::npos);

    // A file put there shows at the next opening, and the row goes.
    ::Test::WriteFile(Library() / "one.xml", "<Item type=\"CHandlingData\"><handlingName>ONE</handlingName></Item>");
    ToggleMenu();
    ToggleMenu();
    Choose(kLoadOption);
    EXPECT_FALSE(OnScreen("No handling files yet"));
    EXPECT_TRUE(OnScreen("ONE"));
}

// The list reads in name order (case ignored) below the car's own; the Search row says which
// text is in use, a cancelled keyboard keeps it, an empty answer clears it and says so.
TEST_F(HandlingFiles, SearchShowsItsTextKeepsItWhenCancelledAndTheListIsSortedByName) {
    fs::create_directories(Library());
    for (const auto& [file, name] : {std::pair{"1.xml", "zeta"}, std::pair{"2.xml", "Beta"}, std::pair{"3.xml", "ALPHA"},
                                     std::pair{"4.xml", "CORSAIR"}, std::pair{"5.xml", "gamma"}}) {
        ::Test::WriteFile(Library() / file, std::string("<Item type=\"CHandlingData\"><handlingName>") + name +
                                                "</handlingName></Item>");
    }
    const std::vector<std::string> rows = {"CORSAIR (this vehicle)", "ALPHA", "Beta", "gamma", "zeta"};
    ToggleMenu();
    Choose(kLoadOption);
    EXPECT_EQ(DrawnAmong(Session().LastRecord(), rows), rows);

    Type("ta");
    Tap(kSelect);  // on "Search"
    Run(5);
    EXPECT_EQ(Posted().back(), "Search") << "the keyboard's prompt says what it is for";
    EXPECT_TRUE(Session().Ui().feed.Visible().empty()) << "and goes when the keyboard closes";
    EXPECT_TRUE(OnScreen("Search: ta"));
    EXPECT_TRUE(OnScreen("Corsair GT: 2 of 5"));
    EXPECT_EQ(DrawnAmong(Session().LastRecord(), rows), (std::vector<std::string>{"Beta", "zeta"}));

    // Still in use at the next opening, and the row says so.
    ToggleMenu();
    ToggleMenu();
    Choose(kLoadOption);
    EXPECT_TRUE(OnScreen("Search: ta"));
    EXPECT_EQ(DrawnAmong(Session().LastRecord(), rows), (std::vector<std::string>{"Beta", "zeta"}));

    Choose(1);
    Session().AnswerKeyboard({Sim::KeyboardAnswer::Kind::Cancel, "", 0});
    Run(5);
    EXPECT_EQ(Posted().back(), "Cancelled value entry");
    EXPECT_TRUE(OnScreen("Search: ta"));
    EXPECT_EQ(DrawnAmong(Session().LastRecord(), rows), (std::vector<std::string>{"Beta", "zeta"}));

    Session().AnswerKeyboard({Sim::KeyboardAnswer::Kind::Empty, "", 0});
    Tap(kSelect);
    Run(5);
    EXPECT_EQ(Posted().back(), "Search cleared");
    EXPECT_TRUE(OnScreen("Search"));
    EXPECT_FALSE(OnScreen("Search: ta"));
    EXPECT_TRUE(OnScreen("Corsair GT"));
    EXPECT_EQ(DrawnAmong(Session().LastRecord(), rows), rows);
}

// The search in use belongs to the run: the next start of the game lists the whole library.
TEST_F(HandlingFiles, TheNextStartOfTheGameBeginsWithNoSearch) {
    fs::create_directories(Library());
    for (const char* name : {"ALPHA", "BETA"}) {
        ::Test::WriteFile(Library() / (std::string(name) + ".xml"),
                          std::string("<Item type=\"CHandlingData\"><handlingName>") + name + "</handlingName></Item>");
    }
    ToggleMenu();
    Choose(kLoadOption);
    Type("alp");
    Tap(kSelect);
    Run(5);
    ASSERT_TRUE(OnScreen("Search: alp"));
    EXPECT_FALSE(OnScreen("BETA"));

    game_.Detach();
    game_.NewSession();
    GetMenu() = Tessel::Menu();
    game_.Start(5);
    World().PutPlayerIn(World().VehicleOfModel("corsair"));
    Run(20);
    ToggleMenu();
    Choose(kLoadOption);
    EXPECT_FALSE(OnScreen("Search: alp"));
    EXPECT_TRUE(OnScreen("ALPHA"));
    EXPECT_TRUE(OnScreen("BETA"));
}

// A file name with no space to wrap at stays inside the overview's panel: every text drawn in the
// panel ends short of its right edge, as the game measures it, and the whole name is there.
TEST_F(HandlingFiles, ALongFileNameWithoutSpacesStaysInsideTheOverviewPanel) {
    const std::string file = "Corsair_GT_track_setup_by_a_modder_who_never_uses_spaces_version_12_final_FINAL.xml";
    ::Test::WriteFile(Library() / file, "<Item type=\"CHandlingData\"><handlingName>CORSAIR</handlingName></Item>");
    ToggleMenu();
    Choose(kLoadOption);
    Tap(kDown);  // the file, below the "Search" row
    const Sim::FrameRecord& frame = Session().LastRecord();
    const auto texts = frame.Texts();
    const auto title = std::find_if(texts.begin(), texts.end(), [](const Sim::TextDraw* t) { return t->text == "Handling overview"; });
    ASSERT_NE(title, texts.end());
    // The panel's header bar: the widest rectangle whose span holds the panel's title.
    float left = 0, right = 0;
    for (const Sim::RectDraw* r : frame.Rects()) {
        if (r->x - r->width / 2 < (*title)->x && (*title)->x < r->x + r->width / 2 && r->width > right - left) {
            left = r->x - r->width / 2;
            right = r->x + r->width / 2;
        }
    }
    ASSERT_GT(right, left);
    std::string panel;
    for (const Sim::TextDraw* t : texts) {
        if (t->x <= left || t->x >= right || t == *title) continue;
        std::string shown = t->text;
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        EXPECT_LE(t->x + Sim::Fonts::TextWidth(shown, t->font, t->scale, 1920, 1080), right + 1e-4f) << shown;
        panel += shown;
    }
    EXPECT_NE(panel.find("File: " + file), std::string::npos) << panel;
}

// A pack's description, long past what its overview can show: every entry of the pack holds the
// one text, through the menu's openings; the search finds what the overview shows of it, in any
// case, and not a word far past what any panel shows.
TEST_F(HandlingFiles, APacksLongDescriptionIsHeldOnceAndSearchedWhereItIsShown) {
    fs::create_directories(Library());
    std::string description;
    for (int i = 1; i <= 5000; ++i) description += fmt::format("word{:05d} ", i);
    ::Test::WriteFile(Library() / "pack.meta",
                      ::Test::PackXml({::Test::PackEntry("PACK_A"), ::Test::PackEntry("PACK_B"), ::Test::PackEntry("PACK_C")}) +
                          "<VARN><description>" + description + "</description></VARN>");
    ToggleMenu();
    Choose(kLoadOption);
    ToggleMenu();
    ToggleMenu();  // a second opening keeps the unchanged file's entries
    Choose(kLoadOption);
    ASSERT_EQ(HandlingLibrary().size(), 3u);
    for (const auto& item : HandlingLibrary()) {
        EXPECT_EQ(item.Description, description) << item.Name;
        EXPECT_EQ(item.Description.data(), HandlingLibrary()[0].Description.data()) << item.Name;
    }

    Tap(kDown);  // the pack's first entry, below "Search"
    std::string shown;  // the overview's last line, cut short
    for (const Sim::TextDraw* t : Session().LastRecord().Texts()) {
        if (t->text.find("word") != std::string::npos && t->text.ends_with("...")) shown = t->text;
    }
    ASSERT_GE(shown.size(), 3u + 9u) << "the overview shows a part of the description";
    std::string tail = shown.substr(shown.size() - 3 - 9, 9);
    for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string last = fmt::format("word{:05d}", 5000);
    for (const Sim::TextDraw* t : Session().LastRecord().Texts()) EXPECT_EQ(t->text.find(last), std::string::npos);

    Tap(kUp);
    Type(tail);
    Tap(kSelect);
    Run(5);
    EXPECT_TRUE(OnScreen("Corsair GT: 3 of 3")) << tail;
    Type(last);
    Tap(kSelect);
    Run(5);
    EXPECT_TRUE(OnScreen("Corsair GT: 0 of 3"));
    EXPECT_FALSE(OnScreen("PACK_A"));
}

// The text drawn dark on the highlight bar this frame, or "(none)".
std::string HighlightedRow(const Sim::FrameRecord& frame) {
    for (const Sim::TextDraw* t : frame.Texts()) {
        if (t->color == Sim::Rgba{0, 0, 0, 255} && t->align == Sim::TextAlign::Left) return t->text;
    }
    return "(none)";
}

TEST_F(HandlingFiles, AListThatGotShorterSinceTheLastVisitHighlightsARowThatIsThere) {
    fs::create_directories(Library());
    for (const char* name : {"a", "b", "c", "d"}) {
        ::Test::WriteFile(Library() / (std::string(name) + ".xml"), ::Test::HandlingXml(std::string("FILE_") + static_cast<char>(name[0] - 32)));
    }
    ToggleMenu();
    Choose(kLoadOption);
    ASSERT_EQ(HandlingLibrary().size(), 4u);
    Tap(kDown, 4);  // below "Search", to the fourth file
    ASSERT_EQ(GetMenu().currentOption, 5);
    ToggleMenu();
    // Three files go while the menu is closed; the next opening reads the folder again.
    for (const char* name : {"b", "c", "d"}) fs::remove(Library() / (std::string(name) + ".xml"));
    ToggleMenu();
    Choose(kLoadOption);
    ASSERT_EQ(HandlingLibrary().size(), 1u);
    EXPECT_EQ(HighlightedRow(Session().LastRecord()), "FILE_A");
    EXPECT_TRUE(OnScreen("2 / 2"));
    Tap(kSelect);
    ASSERT_FALSE(Posted().empty());
    EXPECT_EQ(Posted().back(), "Applied FILE_A handling");
    Tap(kUp);
    EXPECT_EQ(GetMenu().currentOption, 1);
    Tap(kUp);
    EXPECT_EQ(GetMenu().currentOption, 2) << "up on the first row wraps to the last";

    // An empty list, "Search" alone: up keeps a row to come back to, not 0.
    ToggleMenu();
    fs::remove(Library() / "a.xml");
    ToggleMenu();
    Choose(kLoadOption);
    ASSERT_TRUE(HandlingLibrary().empty());
    Tap(kUp);
    EXPECT_EQ(GetMenu().currentOption, 1);
    ::Test::WriteFile(Library() / "e.xml", ::Test::HandlingXml("FILE_E"));
    ToggleMenu();
    ToggleMenu();
    Choose(kLoadOption);
    EXPECT_EQ(HighlightedRow(Session().LastRecord()), "Search");
    Tap(kDown);
    EXPECT_EQ(HighlightedRow(Session().LastRecord()), "FILE_E");
}

TEST_F(HandlingFiles, AVehicleWithoutAHandlingRecordIsToldNothingWasApplied) {
    fs::create_directories(Library());
    ::Test::WriteFile(Library() / "a.xml", ::Test::HandlingXml("FILE_A"));
    ToggleMenu();
    Choose(kLoadOption);
    ASSERT_EQ(HandlingLibrary().size(), 1u);
    Sim::PutPointer(World().EntityObject(car_), static_cast<std::size_t>(World().Layout().handling), nullptr);
    Tap(kDown);  // below "Search"
    Tap(kSelect);
    ASSERT_FALSE(Posted().empty());
    EXPECT_EQ(Posted().back(), "Couldn't apply FILE_A handling: the vehicle's handling was not found");
}

TEST_F(HandlingFiles, WithoutAVehicleTheLoadMenuOffersNothingToApply) {
    fs::create_directories(Library());
    ::Test::WriteFile(Library() / "a.xml",
                      "<Item type=\"CHandlingData\"><handlingName>ANY</handlingName></Item>");
    ToggleMenu();
    Choose(kLoadOption);
    World().PutPlayerIn(0);
    Run(2);
    EXPECT_TRUE(OnScreen("Unavailable"));
    EXPECT_FALSE(OnScreen("ANY"));
    const std::size_t before = Posted().size();
    Tap(kSelect);
    EXPECT_EQ(Posted().size(), before);
}

TEST_F(HandlingFiles, RespawnFromTheMenuPutsTheCentreOfMassOnTheNewVehicle) {
    World().CentreOfMassCalls().clear();
    ToggleMenu();
    Choose(kRespawnOption);
    Run(5);

    const std::int32_t fresh = World().PlayerVehicle();
    ASSERT_NE(fresh, 0);
    EXPECT_NE(fresh, car_);
    EXPECT_FALSE(World().Exists(car_));
    ASSERT_EQ(World().CentreOfMassCalls().size(), 1u);
    EXPECT_EQ(World().CentreOfMassCalls()[0].vehicle, fresh);
    // The menu goes on with the new vehicle: saving now saves from it.
    Type("AFTER");
    Type("after");
    Choose(kSaveOption);
    Run(10);
    EXPECT_TRUE(fs::exists(Library() / "after.xml"));
    EXPECT_EQ(Posted().back(), "Saved as after");
}

TEST_F(HandlingFiles, ARespawnTheGameRefusesLeavesTheMenuRunningAndSaysSo) {
    World().RefuseVehicleCreation(true);
    World().CentreOfMassCalls().clear();
    ToggleMenu();
    Choose(kRespawnOption);
    Run(5);
    EXPECT_EQ(Posted().back(), "Couldn't create vehicle");
    // The player still sits in the tuned car, and the menu goes on offering it everything.
    EXPECT_TRUE(World().Exists(car_));
    EXPECT_EQ(World().PlayerVehicle(), car_);
    EXPECT_TRUE(World().DeletedVehicles().empty());
    EXPECT_TRUE(OnScreen("Respawn vehicle"));
    EXPECT_FALSE(OnScreen("Unavailable"));
}

}  // namespace

namespace {

// The panel's difference count follows the highlight, down the list and back up, and the vehicle
// the player sits in: files written from the car's own definition, with none, one or two values
// changed.
TEST_F(HandlingFiles, TheDifferenceCountFollowsTheHighlightAndTheVehicle) {
    Sim::HandlingDef def = World().FleetModelOf(World().ModelHash(car_))->handling;
    const Sim::CarDef car = def.subs.at(0).car;
    def.name = "SAME";
    ::Test::WriteFile(Library() / "same.xml", GetSet::FileFor(def, car));
    def.name = "ONE";
    def.mass += 100.0f;
    ::Test::WriteFile(Library() / "one.xml", GetSet::FileFor(def, car));
    def.name = "TWO";
    def.brakeForce += 0.25f;
    ::Test::WriteFile(Library() / "two.xml", GetSet::FileFor(def, car));
    const std::map<std::string, std::string> expected = {
        {"SAME", "Differs from this vehicle in 0 fields"},
        {"ONE", "Differs from this vehicle in 1 field"},
        {"TWO", "Differs from this vehicle in 2 fields"},
    };
    const auto highlighted = [&] { return EditorTest::EditorGame::HighlightedText(Session().LastRecord()); };
    ToggleMenu();
    Choose(kLoadOption);
    ASSERT_EQ(HandlingLibrary().size(), 3u);
    std::vector<std::string> order;
    for (int step = 0; step < 3; ++step) {
        Tap(kDown);
        order.push_back(highlighted());
        SCOPED_TRACE(order.back());
        ASSERT_EQ(expected.count(order.back()), 1u);
        EXPECT_TRUE(EditorTest::EditorGame::Shows(Session().LastRecord(), expected.at(order.back())));
    }
    for (int step = 1; step >= 0; --step) {
        Tap(kUp);
        ASSERT_EQ(highlighted(), order[static_cast<std::size_t>(step)]);
        EXPECT_TRUE(EditorTest::EditorGame::Shows(Session().LastRecord(), expected.at(order[static_cast<std::size_t>(step)])))
            << "back up on " << order[static_cast<std::size_t>(step)];
    }

    // Another vehicle, with the menu open: the row is measured against it, then against the car
    // again once the player is back in it.
    const std::string row = highlighted();
    World().PutPlayerIn(World().VehicleOfModel("kestrel"));
    Run(3);
    EXPECT_FALSE(EditorTest::EditorGame::Shows(Session().LastRecord(), expected.at(row)));
    World().PutPlayerIn(car_);
    Run(3);
    EXPECT_TRUE(EditorTest::EditorGame::Shows(Session().LastRecord(), expected.at(row)));
}

}  // namespace

namespace {

// A list longer than a page shows a window of ten rows that ends at the highlight once it passes
// the first page: every row of the window carries its own entry's name, in the list's order by
// name, the last one included, and no other entry is drawn.
TEST_F(HandlingFiles, TheLoadMenusWindowShowsItsTenRowsToTheLastOne) {
    for (int i = 0; i < 25; ++i) {
        ::Test::WriteFile(Library() / fmt::format("f{:02}.xml", i), ::Test::HandlingXml(fmt::format("ROW{:02}", i)));
    }
    ToggleMenu();
    Choose(kLoadOption);
    ASSERT_EQ(HandlingLibrary().size(), 25u);
    // Option 1 is "Search"; option n is the (n - 1)th name in order, as none is the car's own.
    std::vector<std::string> names;
    for (int i = 0; i < 25; ++i) {
        names.push_back(fmt::format("ROW{:02}", i));
    }
    for (const int highlight : {1, 10, 11, 17, 26}) {
        SCOPED_TRACE(highlight);
        GetMenu().currentOption = highlight;
        Run(2);
        const int first = highlight <= 10 ? 1 : highlight - 9;
        std::vector<std::string> expected;
        for (int option = first; option < first + 10; ++option) {
            expected.push_back(option == 1 ? "Search" : names[static_cast<std::size_t>(option - 2)]);
        }
        std::vector<std::string> drawn;
        for (const Sim::TextDraw* t : Session().LastRecord().Texts()) {
            if (t->text == "Search" || (t->text.starts_with("ROW") && t->text.size() == 5)) {
                drawn.push_back(t->text);
            }
        }
        EXPECT_EQ(drawn, expected);
    }
}

}  // namespace

namespace {

// Packs in which the car's own definitions sit after others, under names in several cases (the
// game's handling-name hash ignores case): the list starts with the car's own, each read from its
// drawn row and the overview's file line, in name, file and place order, then the others in
// name order; choosing a row applies the definition its row names.
TEST_F(HandlingFiles, TheCarsOwnRowsComeFirstWhereverTheyStandInTheLibrary) {
    const auto entry = [](const std::string& name, const std::string& mass) {
        return ::Test::PackEntry(name, "", "fMass", "  <fMass value=\"" + mass + "\" />");
    };
    ::Test::WriteFile(Library() / "alpha pack.meta",
                      ::Test::PackXml({entry("ADDER", "1001.0"), entry("CORSAIR", "1002.0"), entry("ZEBRA", "1003.0")}));
    ::Test::WriteFile(Library() / "Beta.meta",
                      ::Test::PackXml({entry("BANSHEE", "2001.0"), entry("corsair", "2002.0"), entry("CORSAIR", "2003.0")}));
    ::Test::WriteFile(Library() / "zz.meta", ::Test::PackXml({entry("YANKEE", "3001.0"), entry("Corsair", "3002.0")}));
    ToggleMenu();
    Choose(kLoadOption);
    struct Row {
        const char* name;
        bool own;
        const char* file;
        float mass;
    };
    const Row rows[] = {
        {"CORSAIR", true, "File: alpha pack.meta (item 2 of 3)", 1002.0f},
        {"corsair", true, "File: Beta.meta (item 2 of 3)", 2002.0f},
        {"CORSAIR", true, "File: Beta.meta (item 3 of 3)", 2003.0f},
        {"Corsair", true, "File: zz.meta (item 2 of 2)", 3002.0f},
        {"ADDER", false, "File: alpha pack.meta (item 1 of 3)", 1001.0f},
        {"BANSHEE", false, "File: Beta.meta (item 1 of 3)", 2001.0f},
        {"YANKEE", false, "File: zz.meta (item 1 of 2)", 3001.0f},
        {"ZEBRA", false, "File: alpha pack.meta (item 3 of 3)", 1003.0f},
    };
    // Down from "Search", row by row, as the player goes.
    ASSERT_EQ(GetMenu().currentOption, 1);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        Tap(kDown);
        EXPECT_EQ(EditorTest::EditorGame::HighlightedText(Session().LastRecord()),
                  std::string(row.name) + (row.own ? " (this vehicle)" : ""));
        EXPECT_TRUE(OnScreen(row.file));
    }
    Tap(kDown);
    EXPECT_EQ(GetMenu().currentOption, 1) << "no row after the last";

    for (const int pick : {3, 1, 6}) {
        SCOPED_TRACE(rows[pick].file);
        Choose(pick + 2);
        EXPECT_EQ(Posted().back(), "Applied " + std::string(rows[pick].name) + " handling");
        EXPECT_EQ(StoredMass(car_), rows[pick].mass);
    }

    // Marked with space on the third of the car's rows: that row alone says so, and the next
    // start of the game applies what it names.
    for (int i = 0; i < 30 && GetMenu().currentOption != 4; ++i) {
        Tap(kDown);
    }
    Tap(0x20);
    EXPECT_EQ(Posted().back(), "CORSAIR will be applied to every Corsair GT\nApplied CORSAIR handling (automatic)");
    EXPECT_EQ(StoredMass(car_), 2003.0f);
    for (const int option : {2, 4}) {
        GetMenu().currentOption = option;
        Run(2);
        EXPECT_EQ(EditorTest::EditorGame::HighlightedText(Session().LastRecord()),
                  option == 4 ? "CORSAIR (this vehicle) (auto)" : "CORSAIR (this vehicle)");
    }
    ToggleMenu();
    game_.NewSession();
    World().PutPlayerIn(World().VehicleOfModel("corsair"));
    game_.Start(5);
    Run(5);
    EXPECT_EQ(StoredMass(World().PlayerVehicle()), 2003.0f);
}

// The player changes vehicle with the load menu open: its rows are made again for the new one,
// whose own entries come first and say so, the last one's no longer.
TEST_F(HandlingFiles, TheCarsOwnRowsFollowTheVehicleTheLoadMenuIsOpenIn) {
    const auto entry = [](const std::string& name) { return ::Test::PackEntry(name); };
    ::Test::WriteFile(Library() / "both.meta", ::Test::PackXml({entry("ADDER"), entry("CORSAIR"), entry("SKYLARK")}));
    ToggleMenu();
    Choose(kLoadOption);
    const auto labels = [&] {
        std::vector<std::string> shown;
        for (int option = 2; option <= 4; ++option) {
            GetMenu().currentOption = option;
            Run(2);
            shown.push_back(EditorTest::EditorGame::HighlightedText(Session().LastRecord()));
        }
        return shown;
    };
    EXPECT_EQ(labels(), (std::vector<std::string>{"CORSAIR (this vehicle)", "ADDER", "SKYLARK"}));
    World().PutPlayerIn(World().VehicleOfModel("skylark"));
    Run(2);
    ASSERT_EQ(GetMenu().currentMenu, "LoadMenu");
    EXPECT_EQ(labels(), (std::vector<std::string>{"SKYLARK (this vehicle)", "ADDER", "CORSAIR"}));
}

// A pack of many variants under the car's own name, with others of one other name between them:
// the rows keep the file's order within each name, read from the overview's file line.
TEST_F(HandlingFiles, ManyDefinitionsOfOneNameInOnePackKeepTheirPlacesInTheList) {
    std::vector<std::string> entries;
    for (int i = 1; i <= 24; ++i) {
        entries.push_back(::Test::PackEntry(i % 3 == 0 ? "VARIANT" : (i % 2 == 0 ? "corsair" : "CORSAIR")));
    }
    ::Test::WriteFile(Library() / "variants.meta", ::Test::PackXml(entries));
    ToggleMenu();
    Choose(kLoadOption);
    std::vector<int> expected;
    for (const bool own : {true, false}) {
        for (int i = 1; i <= 24; ++i) {
            if ((i % 3 != 0) == own) {
                expected.push_back(i);
            }
        }
    }
    for (const int place : expected) {
        SCOPED_TRACE(place);
        Tap(kDown);
        EXPECT_TRUE(OnScreen(fmt::format("File: variants.meta (item {} of 24)", place)));
    }
}

}  // namespace
