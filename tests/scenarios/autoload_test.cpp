// Files marked in the load menu and applied by themselves: marking with space or the
// controller's toggle button, the mark applying in the next run of the same game folder, two
// vehicles of one model and a model's two records, moving and removing a mark, marked files that
// are missing or unusable or come and go, models without a display name, and autoload.json as
// hostile outside input (wrong types, huge, broken, a pipe in its place).
#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "editor/flags_editor.h"
#include "files/handling_library.h"
#include "mainmenu/load_menu.h"
#include "memory/vehicle_offsets.h"
#include "script/data_folder.h"
#include "sim/world/world.h"
#include "tests/editor/editor_game.h"
#include "tests/support/handling_xml.h"
#include "tests/support/pack_xml.h"

namespace {

namespace fs = std::filesystem;
using EditorTest::EditorGame;
using EditorTest::kCancel;
using EditorTest::kMenuKey;
using EditorTest::kSelect;
using EditorTest::kSpace;

constexpr const char* kHeader = "~b~Varnwright~w~\n";
constexpr int kLoadRow = 3, kRestoreRow = 4;

class Autoload : public ::testing::Test {
protected:
    explicit Autoload(bool withRebinder = false) : g("corsair", withRebinder) {}
    // The menu and the Rebinder choice outlive a game, as in a process that runs many: the tests
    // after this one find them as a fresh process has them.
    ~Autoload() override {
        GetMenu() = Tessel::Menu();
        EditOriginal = true;
    }

    fs::path Data() { return fs::path(GetDataFolder()); }
    fs::path Library() { return Data() / "HandlingFiles"; }
    fs::path MarksFile() { return Data() / "autoload.json"; }
    // A handling file whose only difference from the others is its mass.
    void WriteTune(const std::string& file, const std::string& name, const std::string& mass) {
        ::Test::WriteFile(Library() / file,
                          ::Test::HandlingXml(name, "", "fMass", "  <fMass value=\"" + mass + "\" />"));
    }
    float Mass(std::int32_t vehicle) { return Sim::Get<float>(g.World().VehicleHandling(vehicle), 0x0C); }
    std::uint32_t Model(const std::string& name) { return g.World().ModelHash(g.World().VehicleOfModel(name)); }

    std::vector<std::string> Posted() {
        std::vector<std::string> texts;
        for (const Sim::Notification& n : g.Session().Ui().feed.Posted()) {
            texts.push_back(n.text.starts_with(kHeader) ? n.text.substr(std::string(kHeader).size()) : n.text);
        }
        return texts;
    }
    std::string LastPosted() {
        const auto texts = Posted();
        return texts.empty() ? "" : texts.back();
    }
    std::size_t CountPosted(const std::string& text) {
        const auto texts = Posted();
        return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
    }
    // Automatic applies of `name`, alone or after the mark that made them.
    std::size_t CountApplied(const std::string& name) {
        const std::string text = "Applied " + name + " handling (automatic)";
        const auto texts = Posted();
        return static_cast<std::size_t>(std::count_if(texts.begin(), texts.end(), [&](const std::string& posted) {
            return posted == text || posted.ends_with("\n" + text);
        }));
    }
    // What a new mark that applies at once posts: both in one notification.
    static std::string MarkedAndApplied(const std::string& name, const std::string& model = "Corsair GT",
                                        const std::string& instead = "") {
        return name + " will be applied to every " + model + (instead.empty() ? "" : " instead of " + instead) +
               "\nApplied " + name + " handling (automatic)";
    }
    std::vector<std::string> LogWith(const std::string& part) {
        return ::Test::LinesWith(::Test::ReadLines(Data() / "Varnwright.log"), part);
    }

    void MainMenu() { g.MainMenu(); }
    void CloseMenu() {
        if (g.Menu().menuLevel > 0) {
            g.Tap(kMenuKey);
        }
    }
    // The list's rows, as the menu orders them: the vehicle's own entries first, below "Search".
    std::vector<std::size_t> Rows() {
        const VARN::CHandlingData* record = GetHandlingPtr(g.Vehicle());
        std::size_t ownCount = 0;
        return LoadMenuRows(HandlingLibrary(), "", record != nullptr ? record->handlingName : 0, ownCount);
    }
    // Opens the load menu (the opening rescans the library) on the row of `file`, or of the
    // `nth` of its Items named `name`.
    void LoadMenuOn(const std::string& file, const std::string& name = "", int nth = 1) {
        CloseMenu();
        MainMenu();
        g.Highlight(kLoadRow);
        g.Tap(select);
        ASSERT_EQ(g.Menu().currentMenu, "LoadMenu");
        const auto& library = HandlingLibrary();
        const std::vector<std::size_t> rows = Rows();
        int seen = 0;
        const auto at = std::find_if(rows.begin(), rows.end(), [&](std::size_t i) {
            return library[i].FileName == file && (name.empty() || (library[i].Name == name && ++seen == nth));
        });
        ASSERT_NE(at, rows.end()) << file;
        g.Highlight(static_cast<int>(at - rows.begin()) + 2);
    }
    // Space, as the player taps it: down for a few frames, then up.
    const Sim::FrameRecord& Space() {
        g.Session().PressKey(kSpace, true);
        g.Frames(3);
        g.Session().PressKey(kSpace, false);
        return g.Frames(2);
    }
    nlohmann::json Marks() { return nlohmann::json::parse(::Test::ReadFile(MarksFile())); }

    // The next start of the game with the same folders, the player in `vehicle`.
    void NextRun(const std::string& vehicle = "corsair") {
        g.game.NewSession();
        // Seated before the script's first frame, which already looks for marks.
        g.World().PutPlayerIn(g.World().VehicleOfModel(vehicle));
        g.game.Start(1);
        ASSERT_FALSE(g.Session().Failed()) << g.Session().Error();
        g.Frames(2);
    }

    EditorGame g;
    int select = kSelect;
};

TEST_F(Autoload, SpaceMarksAFileThatAppliesNowAndInTheNextRun) {
    WriteTune("tune.xml", "TUNE", "1234.0");
    LoadMenuOn("tune.xml");
    const std::uint32_t corsair = Model("corsair");
    const Sim::FrameRecord& frame = Space();
    EXPECT_EQ(LastPosted(), MarkedAndApplied("TUNE"));
    EXPECT_EQ(Mass(g.Vehicle()), 1234.0f);
    EXPECT_TRUE(EditorGame::Shows(g.Frame(), "TUNE (auto)")) << "the marked row shows it";
    EXPECT_TRUE(EditorGame::Shows(frame, "Applied automatically to: Corsair GT"));
    const nlohmann::json marks = Marks();
    ASSERT_EQ(marks.at("marks").size(), 1u) << marks;
    EXPECT_EQ(marks["marks"][0].at("model").get<std::uint32_t>(), corsair);
    EXPECT_EQ(marks["marks"][0].at("file"), "tune.xml");
    EXPECT_EQ(LogWith("[Autoload] Applied [tune.xml] to [Corsair GT]").size(), 1u);

    // The next run of the game: the car has its stock handling again until the mark applies,
    // which it does as soon as the player sits in it.
    NextRun("kestrel");
    EXPECT_NE(Mass(g.World().VehicleOfModel("corsair")), 1234.0f);
    EXPECT_EQ(LogWith("[Autoload] Marks read: 1").size(), 1u);
    EXPECT_TRUE(Posted().empty());
    g.World().PutPlayerIn(g.World().VehicleOfModel("corsair"));
    g.Frames(3);
    EXPECT_EQ(Posted(), std::vector<std::string>{"Applied TUNE handling (automatic)"});
    EXPECT_EQ(Mass(g.Vehicle()), 1234.0f);

    // Applied by itself, it is undone as any write is; the mark does not apply it again in
    // this run, nor does a rescan of the unchanged file.
    MainMenu();
    g.Highlight(kRestoreRow);
    g.Tap(kSelect);
    EXPECT_EQ(LastPosted(), "Restored original handling of Corsair GT");
    CloseMenu();
    MainMenu();
    g.Frames(10);
    EXPECT_EQ(CountApplied("TUNE"), 1u);
    EXPECT_NE(Mass(g.Vehicle()), 1234.0f);
}

TEST_F(Autoload, TheControllersToggleButtonMarksAndUnmarksToo) {
    WriteTune("tune.xml", "TUNE", "1234.0");
    LoadMenuOn("tune.xml");
    // Pressed at the start of a frame, as the game reads the pad.
    const auto button = [&] {
        Sim::Session& session = g.Session();
        session.At(session.Frame() + 1, [&session] { session.SetControlHeld(kFlagToggleControl, true); });
        g.Frame();
        session.At(session.Frame() + 1, [&session] { session.SetControlHeld(kFlagToggleControl, false); });
        g.Frames(2);
    };
    button();
    EXPECT_EQ(LastPosted(), MarkedAndApplied("TUNE"));
    EXPECT_EQ(Marks()["marks"].size(), 1u);
    button();
    EXPECT_EQ(LastPosted(), "TUNE will no longer be applied to every Corsair GT");
    EXPECT_TRUE(Marks()["marks"].empty());
}

// The legend shows the mark button as E ("t_E"): on the keyboard, E is that control, as the game
// maps it, and Q beside it marks nothing.
TEST_F(Autoload, TheKeyTheLegendShowsMarksAndUnmarks) {
    WriteTune("tune.xml", "TUNE", "1234.0");
    LoadMenuOn("tune.xml");
    Sim::Session& session = g.Session();
    const auto key = [&](int code) {
        session.At(session.Frame() + 1, [&session, code] { session.PressKey(code, true); });
        g.Frame();
        session.At(session.Frame() + 1, [&session, code] { session.PressKey(code, false); });
        g.Frames(2);
    };
    key('Q');
    EXPECT_NE(LastPosted(), MarkedAndApplied("TUNE"));
    EXPECT_FALSE(fs::exists(MarksFile()) && !Marks()["marks"].empty());
    key('E');
    EXPECT_EQ(LastPosted(), MarkedAndApplied("TUNE"));
    EXPECT_EQ(Marks()["marks"].size(), 1u);
    key('E');
    EXPECT_EQ(LastPosted(), "TUNE will no longer be applied to every Corsair GT");
    EXPECT_TRUE(Marks()["marks"].empty());
}

TEST_F(Autoload, AFileAppliedByHandIsNotAppliedAgainByItsMark) {
    WriteTune("tune.xml", "TUNE", "1234.0");
    LoadMenuOn("tune.xml");
    g.Tap(kSelect);
    ASSERT_EQ(LastPosted(), "Applied TUNE handling");
    // An edit after applying stays: marking the file applied already does not overwrite it.
    Sim::Put<float>(g.Record(), 0x0C, 999.0f);
    Space();
    EXPECT_EQ(LastPosted(), "TUNE will be applied to every Corsair GT");
    EXPECT_EQ(Mass(g.Vehicle()), 999.0f);
}

TEST_F(Autoload, TwoVehiclesOfOneModelShareOneApplyAndOtherModelsAreLeftAlone) {
    WriteTune("tune.xml", "TUNE", "1234.0");
    LoadMenuOn("tune.xml");
    Space();
    CloseMenu();
    ASSERT_EQ(CountApplied("TUNE"), 1u);
    const std::int32_t second = g.World().Spawn("corsair");
    g.World().PutPlayerIn(second);
    g.Frames(5);
    EXPECT_EQ(Mass(second), 1234.0f) << "one record for the model";
    EXPECT_EQ(CountApplied("TUNE"), 1u) << "applied once to the record";

    const float bikeMass = Mass(g.World().VehicleOfModel("kestrel"));
    g.World().PutPlayerIn(g.World().VehicleOfModel("kestrel"));
    g.Frames(5);
    EXPECT_EQ(Mass(g.Vehicle()), bikeMass);
    EXPECT_EQ(CountApplied("TUNE"), 1u);
}

TEST_F(Autoload, AChangedFileIsAppliedAgainAfterTheRescanThatFindsIt) {
    WriteTune("tune.xml", "TUNE", "1234.0");
    LoadMenuOn("tune.xml");
    Space();
    CloseMenu();
    WriteTune("tune.xml", "TUNE", "1500.0");
    g.Frames(5);
    EXPECT_EQ(Mass(g.Vehicle()), 1234.0f) << "not read until the next opening";
    MainMenu();
    g.Frames(2);
    EXPECT_EQ(Mass(g.Vehicle()), 1500.0f);
    EXPECT_EQ(CountApplied("TUNE"), 2u);
}

TEST_F(Autoload, MarkingAnotherFileMovesTheMarkAndTheSameKeyRemovesIt) {
    WriteTune("a.xml", "TUNE_A", "1111.0");
    WriteTune("b.xml", "TUNE_B", "2222.0");
    LoadMenuOn("a.xml");
    Space();
    EXPECT_EQ(LastPosted(), MarkedAndApplied("TUNE_A"));
    LoadMenuOn("b.xml");
    Space();
    EXPECT_EQ(LastPosted(), MarkedAndApplied("TUNE_B", "Corsair GT", "TUNE_A"));
    EXPECT_EQ(Mass(g.Vehicle()), 2222.0f);
    nlohmann::json marks = Marks();
    ASSERT_EQ(marks["marks"].size(), 1u) << marks;
    EXPECT_EQ(marks["marks"][0]["file"], "b.xml");
    const Sim::FrameRecord& rows = g.Frame();
    EXPECT_TRUE(EditorGame::Shows(rows, "TUNE_B (auto)"));
    EXPECT_FALSE(EditorGame::Shows(rows, "TUNE_A (auto)"));
    EXPECT_TRUE(EditorGame::Shows(rows, "TUNE_A"));

    // One file marked for two models: the overview names both.
    CloseMenu();
    g.World().PutPlayerIn(g.World().VehicleOfModel("kestrel"));
    g.Frame();
    LoadMenuOn("b.xml");
    Space();
    EXPECT_TRUE(EditorGame::Shows(g.Frame(), "Applied automatically to: Corsair GT, Kestrel 600"));
    EXPECT_EQ(Marks()["marks"].size(), 2u);

    // Removed for the bike, kept for the car; nothing applied by the removal.
    Space();
    EXPECT_EQ(LastPosted(), "TUNE_B will no longer be applied to every Kestrel 600");
    marks = Marks();
    ASSERT_EQ(marks["marks"].size(), 1u);
    EXPECT_EQ(marks["marks"][0]["model"].get<std::uint32_t>(), Model("corsair"));
    EXPECT_TRUE(EditorGame::Shows(g.Frame(), "Applied automatically to: Corsair GT"));

    // The next run applies what is marked, and only that.
    NextRun("kestrel");
    const float bikeMass = Mass(g.Vehicle());
    g.World().PutPlayerIn(g.World().VehicleOfModel("corsair"));
    g.Frames(2);
    EXPECT_EQ(Posted(), std::vector<std::string>{"Applied TUNE_B handling (automatic)"});
    EXPECT_NE(bikeMass, 2222.0f);
}

TEST_F(Autoload, AMissingOrUnusableMarkedFileIsReportedOnceAndAppliedWhenItComesBack) {
    fs::create_directories(Library());
    ::Test::WriteFile(Library() / "broken.xml", "<Item type=\"CHandlingData\"><handlingName>");
    const std::string marks = nlohmann::json{{"marks",
                                              {{{"model", Model("corsair")}, {"file", "gone.xml"}, {"item", "GONE"}},
                                               {{"model", Model("kestrel")}, {"file", "broken.xml"}}}}}
                                  .dump();
    ::Test::WriteFile(MarksFile(), marks);
    NextRun("corsair");
    // Frames, a rescan and other vehicles do not repeat the report.
    g.Frames(20);
    MainMenu();
    CloseMenu();
    g.World().PutPlayerIn(g.World().VehicleOfModel("marlin"));
    g.Frames(2);
    g.World().PutPlayerIn(g.World().VehicleOfModel("corsair"));
    g.Frames(2);
    EXPECT_EQ(LogWith("[WARNING] [Autoload] Handling file [gone.xml] (GONE) marked for [Corsair GT] can't be applied: "
                      "the file is missing")
                  .size(),
              1u);
    EXPECT_EQ(CountPosted("Couldn't apply gone.xml (GONE) automatically: the file is missing"), 1u);

    g.World().PutPlayerIn(g.World().VehicleOfModel("kestrel"));
    g.Frames(5);
    EXPECT_EQ(LogWith("[WARNING] [Autoload] Handling file [broken.xml] (first Item) marked for [Kestrel 600] can't be "
                      "applied: the file can't be used")
                  .size(),
              1u);
    EXPECT_EQ(LastPosted(), "Couldn't apply broken.xml (first Item) automatically: the file can't be used");
    EXPECT_EQ(::Test::ReadFile(MarksFile()), marks) << "the marks are kept";

    // The file comes back: the next opening reads it, and the mark applies it.
    g.World().PutPlayerIn(g.World().VehicleOfModel("corsair"));
    WriteTune("gone.xml", "GONE", "3333.0");
    MainMenu();
    g.Frames(2);
    EXPECT_EQ(LastPosted(), "Applied GONE handling (automatic)");
    EXPECT_EQ(Mass(g.Vehicle()), 3333.0f);
}

// A pack as modders ship them: the marked definition is not the file's first, and its name is
// taken twice.
std::string PackOfTwins() {
    return ::Test::PackXml({::Test::PackEntry("OTHER", "", "fMass", "  <fMass value=\"1000.000000\" />"),
                            ::Test::PackEntry("TWIN", "", "fMass", "  <fMass value=\"1111.000000\" />"),
                            ::Test::PackEntry("TWIN", "", "fMass", "  <fMass value=\"2222.000000\" />")});
}

TEST_F(Autoload, EachOfTwoItemsOfOneNameIsMarkedAndUnmarkedOnItsOwn) {
    ::Test::WriteFile(Library() / "twins.meta", PackOfTwins());
    LoadMenuOn("twins.meta", "TWIN", 2);
    Space();
    EXPECT_EQ(LastPosted(), MarkedAndApplied("TWIN"));
    EXPECT_EQ(Mass(g.Vehicle()), 2222.0f) << "the second TWIN, not the first";
    const nlohmann::json marks = Marks();
    ASSERT_EQ(marks["marks"].size(), 1u) << marks;
    EXPECT_EQ(marks["marks"][0]["item"], "TWIN");
    EXPECT_EQ(marks["marks"][0]["place"], 2);
    // Only the marked row says so, though both rows read TWIN.
    const auto& library = HandlingLibrary();
    const std::vector<std::size_t> rows = Rows();
    std::vector<int> twinRows;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (library[rows[r]].Name == "TWIN") {
            twinRows.push_back(static_cast<int>(r) + 2);
        }
    }
    ASSERT_EQ(twinRows.size(), 2u);
    EXPECT_EQ(EditorGame::HighlightedText(g.Highlight(twinRows[1])), "TWIN (auto)");
    EXPECT_TRUE(EditorGame::Shows(g.Frame(), "Applied automatically to: Corsair GT"));
    EXPECT_EQ(EditorGame::HighlightedText(g.Highlight(twinRows[0])), "TWIN");
    EXPECT_FALSE(EditorGame::Shows(g.Frame(), "Applied automatically to: Corsair GT")) << "the overview of the other";

    // The next run applies the second one again.
    NextRun("corsair");
    EXPECT_EQ(Mass(g.Vehicle()), 2222.0f);

    // The first can be marked in its place, and the same key on it removes its mark.
    LoadMenuOn("twins.meta", "TWIN", 1);
    Space();
    EXPECT_EQ(LastPosted(), MarkedAndApplied("TWIN", "Corsair GT", "TWIN (twins.meta)"));
    EXPECT_EQ(Mass(g.Vehicle()), 1111.0f);
    EXPECT_FALSE(Marks()["marks"][0].contains("place")) << "the first needs no place, as files before it had none";
    Space();
    EXPECT_EQ(LastPosted(), "TWIN will no longer be applied to every Corsair GT");
    EXPECT_TRUE(Marks()["marks"].empty());
}

// Marks that name nothing the library holds.
struct Unhonoured {
    const char* name;
    std::string mark;  // the mark's fields after the model, as JSON
    const char* label;
    const char* told;
};

class UnhonouredMarks : public Autoload, public ::testing::WithParamInterface<Unhonoured> {};

TEST_P(UnhonouredMarks, ApplyNothingAreToldOnceStayAndAreClearedFromTheList) {
    const Unhonoured& c = GetParam();
    ::Test::WriteFile(Library() / "twins.meta", PackOfTwins());
    ::Test::WriteFile(Library() / "broken.meta", "<CHandlingDataMgr><HandlingData><Item type=\"CHandlingData\">");
    const std::string marks = "{\"marks\":[{\"model\":" + std::to_string(Model("corsair")) + "," + c.mark + "}]}";
    ::Test::WriteFile(MarksFile(), marks);
    const float stock = Mass(g.Vehicle());
    NextRun("corsair");
    g.Frames(10);
    MainMenu();
    CloseMenu();
    g.Frames(5);
    EXPECT_EQ(Mass(g.Vehicle()), stock) << "nothing applied";
    EXPECT_EQ(Posted(), std::vector<std::string>{c.told});
    EXPECT_EQ(LogWith("[WARNING] [Autoload] Handling file [").size(), 1u);
    EXPECT_EQ(::Test::ReadFile(MarksFile()), marks) << "the mark stays";

    // Listed after the library, where the mark key clears it.
    LoadMenuOn("twins.meta");
    const Sim::FrameRecord& row = g.Highlight(static_cast<int>(Rows().size()) + 2);
    EXPECT_EQ(EditorGame::HighlightedText(row), c.label);
    Space();
    EXPECT_TRUE(LastPosted().ends_with(" will no longer be applied to every Corsair GT")) << LastPosted();
    EXPECT_TRUE(Marks()["marks"].empty());
    g.Frames(2);
    EXPECT_FALSE(EditorGame::Shows(g.Frame(), c.label));
    EXPECT_EQ(Mass(g.Vehicle()), stock);
}

INSTANTIATE_TEST_SUITE_P(
    Marks, UnhonouredMarks,
    ::testing::Values(
        Unhonoured{"ItemRenamed", "\"file\":\"twins.meta\",\"item\":\"TWINS\"", "TWINS (auto, missing)",
                   "Couldn't apply twins.meta (TWINS) automatically: the file holds no TWINS"},
        Unhonoured{"PlaceGone", "\"file\":\"twins.meta\",\"item\":\"TWIN\",\"place\":3", "TWIN (auto, missing)",
                   "Couldn't apply twins.meta (TWIN) automatically: the file holds 2 TWIN only, the mark is for number 3"},
        Unhonoured{"FileDeleted", "\"file\":\"gone.meta\",\"item\":\"GONE\"", "GONE (auto, missing)",
                   "Couldn't apply gone.meta (GONE) automatically: the file is missing"},
        Unhonoured{"FileUnusable", "\"file\":\"broken.meta\"", "broken.meta (auto, missing)",
                   "Couldn't apply broken.meta (first Item) automatically: the file can't be used"}),
    [](const ::testing::TestParamInfo<Unhonoured>& info) { return std::string(info.param.name); });

TEST_F(Autoload, AFileChangedBackIsAppliedAgain) {
    WriteTune("tune.xml", "TUNE", "1234.0");
    LoadMenuOn("tune.xml");
    Space();
    ASSERT_EQ(Mass(g.Vehicle()), 1234.0f);
    for (const char* mass : {"1500.0", "1234.0"}) {
        CloseMenu();
        WriteTune("tune.xml", "TUNE", mass);
        MainMenu();
        g.Frames(2);
        EXPECT_EQ(Mass(g.Vehicle()), std::stof(mass));
    }
    EXPECT_EQ(CountApplied("TUNE"), 3u);
}

TEST_F(Autoload, WithSpaceAsTheSelectKeySpaceAppliesWithoutMarking) {
    WriteTune("tune.xml", "TUNE", "1234.0");
    ::Test::WriteFile(fs::path(GetMenu().settings.path), "[MENU]\nMenuSelect = SPACE\n");
    select = kSpace;
    LoadMenuOn("tune.xml");
    g.Tap(kSpace);
    EXPECT_EQ(Posted(), std::vector<std::string>{"Applied TUNE handling"});
    EXPECT_EQ(Mass(g.Vehicle()), 1234.0f);
    EXPECT_FALSE(fs::exists(MarksFile()));
    EXPECT_EQ(EditorGame::HighlightedText(g.Frame()), "TUNE");
}

// A marks file of `count` marks of other models, written compactly as JSON writes it, padded
// with one mark's long name to `size` bytes when a size is given.
std::string ManyMarks(std::size_t count, std::uint32_t skip, std::size_t size = 0) {
    nlohmann::json list = nlohmann::json::array();
    for (std::uint32_t model = 1; list.size() < count; ++model) {
        if (model != skip) {
            list.push_back({{"model", model}, {"file", "pack" + std::to_string(model % 50) + ".meta"}, {"item", "ENTRY"}});
        }
    }
    std::string text = nlohmann::json{{"marks", list}}.dump();
    if (size > text.size()) {
        list.back()["item"] = std::string(size - text.size() + 5, 'X');
        text = nlohmann::json{{"marks", list}}.dump();
    }
    return text;
}

TEST_F(Autoload, ThousandsOfMarksStayReadableWhenOneMoreIsMade) {
    WriteTune("tune.xml", "TUNE", "1234.0");
    ::Test::WriteFile(MarksFile(), ManyMarks(15000, Model("corsair")));
    NextRun("corsair");
    ASSERT_EQ(LogWith("[Autoload] Marks read: 15000").size(), 1u);
    LoadMenuOn("tune.xml");
    Space();
    EXPECT_EQ(LastPosted(), MarkedAndApplied("TUNE"));
    NextRun("corsair");
    EXPECT_EQ(LogWith("[Autoload] Marks read: 15001").size(), 1u);
    EXPECT_EQ(Posted(), std::vector<std::string>{"Applied TUNE handling (automatic)"});
}

TEST_F(Autoload, AMarkThatWouldPassTheFilesCapIsRefusedAndTheMarksStay) {
    WriteTune("tune.xml", "TUNE", "1234.0");
    const std::string full = ManyMarks(20000, Model("corsair"), (std::size_t{1} << 20) - 16);
    ASSERT_LE(full.size(), std::size_t{1} << 20);
    ::Test::WriteFile(MarksFile(), full);
    NextRun("corsair");
    ASSERT_EQ(LogWith("[Autoload] Marks read: 20000").size(), 1u);
    const float stock = Mass(g.Vehicle());
    LoadMenuOn("tune.xml");
    Space();
    EXPECT_EQ(LastPosted(), "Couldn't mark TUNE: autoload.json would grow past 1024 KiB");
    EXPECT_EQ(Mass(g.Vehicle()), stock);
    EXPECT_EQ(::Test::ReadFile(MarksFile()), full);
    EXPECT_EQ(EditorGame::HighlightedText(g.Frame()), "TUNE");
    NextRun("corsair");
    EXPECT_EQ(LogWith("[Autoload] Marks read: 20000").size(), 1u);
}

// A mark of a file alone, as the first marks were written, names the file's first entry: only
// that row's overview says where it is applied.
TEST_F(Autoload, AMarkOfAFileAloneIsShownOnTheFilesFirstEntryOnly) {
    ::Test::WriteFile(Library() / "twins.meta", PackOfTwins());
    ::Test::WriteFile(MarksFile(), "{\"marks\": [{\"model\": " + std::to_string(Model("corsair")) + ", \"file\": \"twins.meta\"}]}");
    NextRun("corsair");
    EXPECT_EQ(Mass(g.Vehicle()), 1000.0f) << "OTHER, the file's first";
    LoadMenuOn("twins.meta");
    const auto& library = HandlingLibrary();
    const std::vector<std::size_t> rows = Rows();
    int shown = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (library[rows[r]].FileName != "twins.meta") continue;
        SCOPED_TRACE(library[rows[r]].Name);
        const bool says = EditorGame::Shows(g.Highlight(static_cast<int>(r) + 2), "Applied automatically to: Corsair GT");
        EXPECT_EQ(says, library[rows[r]].Name == "OTHER");
        ++shown;
    }
    EXPECT_EQ(shown, 3);
}

// The marks file may grow to its cap exactly: a mark that makes it 1 MiB is made, one that makes
// it a byte more is refused. What a mark adds is measured on a first mark well within the cap.
TEST_F(Autoload, AMarkThatFillsTheFileToItsCapExactlyIsMade) {
    constexpr std::size_t kCap = std::size_t{1} << 20;
    WriteTune("tune.xml", "TUNE", "1234.0");
    const std::string first = ManyMarks(20000, Model("corsair"), kCap - 4096);
    ::Test::WriteFile(MarksFile(), first);
    NextRun("corsair");
    LoadMenuOn("tune.xml");
    Space();
    ASSERT_EQ(LastPosted(), MarkedAndApplied("TUNE"));
    const std::size_t adds = fs::file_size(MarksFile()) - first.size();
    for (const std::size_t size : {kCap - adds, kCap - adds + 1}) {
        SCOPED_TRACE(size + adds);
        const std::string marks = ManyMarks(20000, Model("corsair"), size);
        ASSERT_EQ(marks.size(), size);
        ::Test::WriteFile(MarksFile(), marks);
        NextRun("corsair");
        ASSERT_EQ(LogWith("[Autoload] Marks read: 20000").size(), 1u);
        LoadMenuOn("tune.xml");
        Space();
        if (size + adds == kCap) {
            EXPECT_EQ(LastPosted(), MarkedAndApplied("TUNE"));
            EXPECT_EQ(fs::file_size(MarksFile()), kCap);
        } else {
            EXPECT_EQ(LastPosted(), "Couldn't mark TUNE: autoload.json would grow past 1024 KiB");
            EXPECT_EQ(::Test::ReadFile(MarksFile()), marks);
        }
    }
}

// A model already marked, its mark moved to a file whose longer name would pass the cap: refused,
// the old mark stays, in the file, in the load menu and in the next run.
TEST_F(Autoload, AMovedMarkRefusedAtTheCapLeavesTheOldMarkInPlace) {
    WriteTune("a.xml", "ALPHA", "1111.0");
    WriteTune("b_with_a_much_longer_name_than_the_first.xml", "BRAVO", "2222.0");
    const std::string own = "{\"file\":\"a.xml\",\"model\":" + std::to_string(Model("corsair")) + "},";
    std::string full = ManyMarks(20000, Model("corsair"), (std::size_t{1} << 20) - own.size() - 8);
    full.insert(std::string("{\"marks\":[").size(), own);
    ASSERT_TRUE(full.starts_with("{\"marks\":[{\"file\":\"a.xml\""));
    ASSERT_LE(full.size(), std::size_t{1} << 20);
    ::Test::WriteFile(MarksFile(), full);
    NextRun("corsair");
    ASSERT_EQ(LogWith("[Autoload] Marks read: 20001").size(), 1u);
    ASSERT_EQ(Mass(g.Vehicle()), 1111.0f);

    LoadMenuOn("b_with_a_much_longer_name_than_the_first.xml");
    Space();
    EXPECT_EQ(LastPosted(), "Couldn't mark BRAVO: autoload.json would grow past 1024 KiB");
    EXPECT_EQ(Mass(g.Vehicle()), 1111.0f);
    EXPECT_EQ(::Test::ReadFile(MarksFile()), full);
    EXPECT_EQ(EditorGame::HighlightedText(g.Frame()), "BRAVO");
    LoadMenuOn("a.xml");
    EXPECT_EQ(EditorGame::HighlightedText(g.Frame()), "ALPHA (auto)");
    EXPECT_TRUE(EditorGame::Shows(g.Frame(), "Applied automatically to: Corsair GT"));
    NextRun("corsair");
    EXPECT_EQ(Mass(g.Vehicle()), 1111.0f);
    EXPECT_EQ(LogWith("[Autoload] Marks read: 20001").size(), 1u);
}

// What autoload.json holds when it is not a file of marks; each gives no marks and an ERROR line.
struct Hostile {
    const char* name;
    std::string content;
    const char* problem;
};

class HostileMarks : public Autoload, public ::testing::WithParamInterface<Hostile> {};

TEST_P(HostileMarks, GiveNoMarksAndStayUntilAMarkChangesThenAreKeptAsBak) {
    const Hostile& hostile = GetParam();
    WriteTune("tune.xml", "TUNE", "1234.0");
    ::Test::WriteFile(MarksFile(), hostile.content);
    NextRun("corsair");
    g.Frames(10);
    const auto errors = LogWith("[ ERROR ] [Autoload] Couldn't read the marks in '");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(hostile.problem), std::string::npos) << errors[0];
    EXPECT_TRUE(Posted().empty()) << "nothing applied";
    EXPECT_EQ(::Test::ReadFile(MarksFile()), hostile.content) << "left as it is";

    LoadMenuOn("tune.xml");
    Space();
    EXPECT_EQ(LastPosted(), MarkedAndApplied("TUNE"));
    EXPECT_EQ(::Test::ReadFile(Data() / "autoload.json.bak"), hostile.content);
    EXPECT_EQ(Marks()["marks"].size(), 1u);
    // Kept once: the next change replaces the file without another backup.
    fs::remove(Data() / "autoload.json.bak");
    Space();
    EXPECT_FALSE(fs::exists(Data() / "autoload.json.bak"));
}

std::string Nested(int depth) { return "{\"marks\": " + std::string(depth, '[') + std::string(depth, ']') + "}"; }

INSTANTIATE_TEST_SUITE_P(
    Files, HostileMarks,
    ::testing::Values(Hostile{"NotJson", "{\"marks\": [", "not valid JSON"},
                      Hostile{"AList", "[{\"model\": 1, \"file\": \"a.xml\"}]", "not a JSON object"},
                      Hostile{"MarksNotAList", "{\"marks\": {\"model\": 1}}", "\"marks\" is not a list"},
                      Hostile{"DeeplyNested", Nested(100000), "nested deeper than"},
                      Hostile{"Huge", "{\"marks\": [], \"pad\": \"" + std::string(2 << 20, 'x') + "\"}",
                              "larger than 1048576 bytes"},
                      Hostile{"Empty", "", "not valid JSON"}),
    [](const ::testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

TEST_F(Autoload, MarksOfTheWrongShapeAreSkippedAndTheRestApply) {
    WriteTune("tune.xml", "TUNE", "1234.0");
    const std::uint32_t corsair = Model("corsair");
    const nlohmann::json document = {
        {"comment", "anything else is ignored"},
        {"marks",
         {
             {{"model", "corsair"}, {"file", "tune.xml"}},
             5,
             nullptr,
             {{"model", -1}, {"file", "tune.xml"}},
             {{"model", 4294967296ull}, {"file", "tune.xml"}},
             {{"model", 1.5}, {"file", "tune.xml"}},
             {{"model", corsair}, {"file", "../tune.xml"}},
             {{"model", corsair}, {"file", "sub/tune.xml"}},
             {{"model", corsair}, {"file", ""}},
             {{"model", corsair}, {"file", {"tune.xml"}}},
             {{"model", corsair}, {"file", "tune.xml"}, {"item", 7}},
             {{"model", corsair}, {"file", "tune.xml"}, {"item", "TUNE"}},
             {{"model", corsair}, {"file", "other.xml"}},
         }}};
    ::Test::WriteFile(MarksFile(), document.dump());
    NextRun("corsair");
    EXPECT_EQ(LogWith("[WARNING] [Autoload] Skipped 12 marks in '").size(), 1u);
    EXPECT_EQ(LogWith("[Autoload] Marks read: 1").size(), 1u);
    EXPECT_EQ(Posted(), std::vector<std::string>{"Applied TUNE handling (automatic)"});
    // Not all of the file was understood: the first change of a mark keeps it.
    LoadMenuOn("tune.xml");
    Space();
    EXPECT_EQ(LastPosted(), "TUNE will no longer be applied to every Corsair GT");
    EXPECT_EQ(nlohmann::json::parse(::Test::ReadFile(Data() / "autoload.json.bak")), document);
}

TEST_F(Autoload, APipeInPlaceOfTheFileNeitherHoldsTheGameNorIsWrittenThrough) {
    WriteTune("tune.xml", "TUNE", "1234.0");
    ASSERT_EQ(::mkfifo(MarksFile().c_str(), 0600), 0);
    NextRun("corsair");
    EXPECT_EQ(LogWith("[ ERROR ] [Autoload] Couldn't read the marks in '").size(), 1u);
    EXPECT_NE(LogWith("not a regular file").size(), 0u);
    LoadMenuOn("tune.xml");
    Space();
    EXPECT_EQ(LastPosted(), MarkedAndApplied("TUNE"));
    EXPECT_TRUE(fs::is_regular_file(MarksFile()));
    EXPECT_TRUE(fs::is_fifo(Data() / "autoload.json.bak"));
    EXPECT_EQ(Marks()["marks"].size(), 1u);
}

// A link in place of the file may lead to any file of the player's, outside the data folder:
// marking never writes through it. The new marks take the link's name, and what it leads to,
// marks or not, stays where and as it was: nothing of it becomes a backup.
TEST_F(Autoload, ALinkInPlaceOfTheFileIsNeverWrittenThrough) {
    WriteTune("tune.xml", "TUNE", "1234.0");
    const fs::path outside = g.game.GameFolder() / "players_own.json";
    for (const std::string own : {"{\"marks\": []}", "my own notes"}) {
        SCOPED_TRACE(own);
        ::Test::WriteFile(outside, own);
        fs::remove(MarksFile());
        fs::remove(Data() / "autoload.json.bak");
        fs::create_symlink(outside, MarksFile());
        NextRun("corsair");
        LoadMenuOn("tune.xml");
        Space();
        EXPECT_NE(LastPosted().find("Applied TUNE handling (automatic)"), std::string::npos) << LastPosted();
        EXPECT_FALSE(fs::is_symlink(MarksFile()));
        EXPECT_EQ(Marks()["marks"].size(), 1u);
        EXPECT_EQ(::Test::ReadFile(outside), own);
        EXPECT_FALSE(fs::exists(fs::symlink_status(Data() / "autoload.json.bak")));
        CloseMenu();
    }
}

// The load menu's button legend names the mark button, after the menu's own four; no other menu
// shows it.
TEST_F(Autoload, TheLoadMenusLegendNamesTheMarkButton) {
    WriteTune("tune.xml", "TUNE", "1234.0");
    // The slots of the legend's movie: each button's token and what it does.
    const auto slots = [](const Sim::FrameRecord& record) {
        std::vector<std::pair<std::string, std::string>> found;
        for (const Sim::MovieDraw* movie : record.All<Sim::MovieDraw>()) {
            for (const Sim::MovieMethod& method : movie->methods) {
                if (method.name == "SET_DATA_SLOT" && method.args.size() == 3) {
                    found.emplace_back(std::get<std::string>(method.args[1]), std::get<std::string>(method.args[2]));
                }
            }
        }
        return found;
    };
    LoadMenuOn("tune.xml");
    const auto inLoadMenu = slots(g.Frame());
    ASSERT_EQ(inLoadMenu.size(), 5u);
    // Control 206, the controller's right shoulder button, as the game names it.
    EXPECT_EQ(inLoadMenu[4], (std::pair<std::string, std::string>{"t_E", "Mark or unmark (Space)"}));
    g.Tap(kCancel);
    ASSERT_EQ(g.Menu().currentMenu, "mainmenu");
    EXPECT_EQ(slots(g.Frame()).size(), 4u);
}

}  // namespace

namespace {

// A marked file that sets one field sets that one alone, in this run and the next: every other
// word of the car's records stays what the game built.
TEST_F(Autoload, AMarkedFileOfOneFieldSetsThatFieldAloneOnEveryRun) {
    const auto values = [&] {
        const std::uint8_t* record = g.World().VehicleHandling(g.Vehicle());
        std::vector<std::uint8_t> bytes = ::Test::Bytes(record + 0x08, 0x158 - 0x08);
        const std::vector<std::uint8_t> car = ::Test::Bytes(Sim::World::SubRecords(record).at(0) + 0x08, 0x40 - 0x08);
        bytes.insert(bytes.end(), car.begin(), car.end());
        return bytes;
    };
    std::vector<std::uint8_t> expected = values();
    const float mass = 1777.0f;
    std::memcpy(expected.data() + (0x0C - 0x08), &mass, sizeof mass);
    ::Test::WriteFile(Library() / "mass only.xml",
                      "<Item type=\"CHandlingData\"><handlingName>MASS_ONLY</handlingName>"
                      "<fMass value=\"1777\" /></Item>");
    LoadMenuOn("mass only.xml");
    Space();
    CloseMenu();
    EXPECT_EQ(values(), expected);

    NextRun();
    ASSERT_EQ(CountPosted("Applied MASS_ONLY handling (automatic)"), 1u);
    EXPECT_EQ(values(), expected);
}

// A marked file rewritten so that it sets one field more, at the 0 a file that leaves it out reads
// as, in the main record or in the car record, or with one advanced-data value changed, is a new
// version of the entry: applied again.
TEST_F(Autoload, AMarkedFileThatSetsAnotherFieldOrAdvancedValueIsAppliedAgain) {
    const auto file = [](const std::string& mainExtra, const std::string& carExtra, float value) {
        return "<Item type=\"CHandlingData\"><handlingName>PART</handlingName><fMass value=\"1777\" />" + mainExtra +
               "<SubHandlingData><Item type=\"CCarHandlingData\">" + carExtra +
               "<AdvancedData><Item type=\"CAdvancedData\"><Slot value=\"4\" /><Index value=\"2\" /><Value value=\"" +
               fmt::format("{}", value) + "\" /></Item></AdvancedData></Item></SubHandlingData></Item>";
    };
    const auto car = [&] { return Sim::World::SubRecords(g.World().VehicleHandling(g.Vehicle())).at(0); };
    const auto entryValue = [&] {
        return Sim::Get<float>(Sim::GetPointer(car(), Sim::Stored::CarAdvanced) + 2 * Sim::Stored::AdvancedStride, 0x10);
    };
    const auto rewrite = [&](const std::string& text) {
        CloseMenu();
        ::Test::WriteFile(Library() / "part.xml", text);
        MainMenu();
        g.Frames(2);
    };
    ::Test::WriteFile(Library() / "part.xml", file("", "", 3.5f));
    LoadMenuOn("part.xml");
    Space();
    ASSERT_EQ(LastPosted(), MarkedAndApplied("PART"));
    ASSERT_EQ(entryValue(), 3.5f);
    const float brake = Sim::Get<float>(g.World().VehicleHandling(g.Vehicle()), 0x6C);
    const float castor = Sim::Get<float>(car(), 0x24);
    ASSERT_NE(brake, 0.0f);
    ASSERT_NE(castor, 0.0f);

    rewrite(file("<fBrakeForce value=\"0\" />", "", 3.5f));
    EXPECT_EQ(Sim::Get<float>(g.World().VehicleHandling(g.Vehicle()), 0x6C), 0.0f) << "the main field it sets now";
    EXPECT_EQ(CountApplied("PART"), 2u);

    rewrite(file("<fBrakeForce value=\"0\" />", "<fCastor value=\"0\" />", 3.5f));
    EXPECT_EQ(Sim::Get<float>(car(), 0x24), 0.0f) << "the car field it sets now";
    EXPECT_EQ(CountApplied("PART"), 3u);

    rewrite(file("<fBrakeForce value=\"0\" />", "<fCastor value=\"0\" />", 4.5f));
    EXPECT_EQ(entryValue(), 4.5f);
    EXPECT_EQ(CountApplied("PART"), 4u);
}

// The marks file's documented caps, 1 MiB and eight levels of nesting, each tried at the cap and
// one past it, with a mark that applies when the file is read.
TEST_F(Autoload, TheMarksFileIsReadAtItsCapsAndRefusedOnePast) {
    WriteTune("tune.xml", "TUNE", "1234.0");
    const std::string mark = "{\"model\": " + std::to_string(Model("corsair")) + ", \"file\": \"tune.xml\"";
    const auto sized = [&](std::size_t bytes) {
        const std::string head = "{\"marks\": [" + mark + "}], \"pad\": \"";
        const std::string tail = "\"}";
        return head + std::string(bytes - head.size() - tail.size(), 'x') + tail;
    };
    // An object, the list, a mark, then `depth - 3` lists inside the mark.
    const auto nested = [&](int depth) {
        return "{\"marks\": [" + mark + ", \"deep\": " + std::string(depth - 3, '[') + "0" + std::string(depth - 3, ']') +
               "}]}";
    };
    struct Case {
        const char* what;
        std::string text;
        const char* problem;  // empty: read, and the mark applies
    };
    const Case cases[] = {
        {"exactly 1 MiB", sized(1048576), ""},
        {"one byte past 1 MiB", sized(1048577), "larger than 1048576 bytes"},
        {"nested exactly 8 levels", nested(8), ""},
        {"nested 9 levels", nested(9), "nested deeper than 8 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.text.size() < 1000) {
            ASSERT_TRUE(nlohmann::json::accept(c.text)) << c.text;
        }
        ::Test::WriteFile(MarksFile(), c.text);
        NextRun("corsair");
        const auto errors = LogWith("[ ERROR ] [Autoload] Couldn't read the marks in '");
        if (*c.problem == '\0') {
            EXPECT_TRUE(errors.empty());
            EXPECT_EQ(Posted(), std::vector<std::string>{"Applied TUNE handling (automatic)"});
            EXPECT_EQ(Mass(g.Vehicle()), 1234.0f);
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find(c.problem), std::string::npos) << errors[0];
            EXPECT_TRUE(Posted().empty());
        }
    }
}

}  // namespace

namespace {

// A modder's pack of three car definitions: a mark names the Item it applies, and the Item named
// is the one applied, in this run and the next, however far down the file it is.
TEST_F(Autoload, AMarkOfAPackAppliesTheItemItNamesNotTheFilesFirst) {
    const auto entry = [](const std::string& name, const std::string& mass) {
        return ::Test::PackEntry(name, "", "fMass", "  <fMass value=\"" + mass + "\" />");
    };
    ::Test::WriteFile(Library() / "first.meta", ::Test::PackXml({entry("ONE", "1111.0"), entry("TWO", "2222.0")}));
    ::Test::WriteFile(Library() / "second.meta",
                      ::Test::PackXml({entry("ALPHA", "4444.0"), entry("BETA", "5555.0"), entry("GAMMA", "6666.0")}));
    const std::uint32_t corsair = Model("corsair");
    ::Test::WriteFile(MarksFile(),
                      nlohmann::json{{"marks", {{{"model", corsair}, {"file", "first.meta"}, {"item", "TWO"}}}}}.dump());
    NextRun("corsair");
    EXPECT_EQ(Posted(), std::vector<std::string>{"Applied TWO handling (automatic)"});
    EXPECT_EQ(Mass(g.Vehicle()), 2222.0f);

    // Marked in the load menu on the other pack's third row: the mark moves there, and names it.
    LoadMenuOn("second.meta");
    const auto& library = HandlingLibrary();
    std::size_t ownCount = 0;
    const std::vector<std::size_t> rows =
        LoadMenuRows(library, "", GetHandlingPtr(g.Vehicle())->handlingName, ownCount);
    const auto gamma = std::find_if(rows.begin(), rows.end(), [&](std::size_t i) { return library[i].Name == "GAMMA"; });
    ASSERT_NE(gamma, rows.end());
    g.Highlight(static_cast<int>(gamma - rows.begin()) + 2);
    Space();
    EXPECT_EQ(LastPosted(), "GAMMA will be applied to every Corsair GT instead of TWO\nApplied GAMMA handling (automatic)");
    EXPECT_EQ(Mass(g.Vehicle()), 6666.0f);
    const nlohmann::json marks = Marks();
    ASSERT_EQ(marks.at("marks").size(), 1u) << marks;
    EXPECT_EQ(marks["marks"][0].at("model").get<std::uint32_t>(), corsair);
    EXPECT_EQ(marks["marks"][0].at("file"), "second.meta");
    EXPECT_EQ(marks["marks"][0].at("item"), "GAMMA");

    NextRun("corsair");
    EXPECT_EQ(Posted(), std::vector<std::string>{"Applied GAMMA handling (automatic)"});
    EXPECT_EQ(Mass(g.Vehicle()), 6666.0f);
}

}  // namespace

namespace {

// Rebinder gives one car of a model a record of its own: the model's two records each get the
// marked file, and each is judged by the version applied to it alone.
class AutoloadWithRebinder : public Autoload {
protected:
    AutoloadWithRebinder() : Autoload(true) {}
};

TEST_F(AutoloadWithRebinder, EachRecordOfAMarkedModelGetsTheFileAndItsOwnVersions) {
    WriteTune("tune.xml", "TUNE", "1234.0");
    const std::int32_t first = g.Vehicle();
    const std::int32_t second = g.World().Spawn("corsair");
    g.World().ReplaceHandling(second);
    ASSERT_NE(g.World().VehicleHandling(second), g.World().VehicleHandling(first));
    const float secondStock = Mass(second);
    ASSERT_NE(secondStock, Mass(first));

    LoadMenuOn("tune.xml");
    Space();
    CloseMenu();
    EXPECT_EQ(Mass(first), 1234.0f);
    EXPECT_EQ(Mass(second), secondStock) << "not sat in yet";
    g.World().PutPlayerIn(second);
    g.Frames(3);
    EXPECT_EQ(Mass(second), 1234.0f);
    EXPECT_EQ(LastPosted(), "Applied TUNE handling (automatic)");
    EXPECT_EQ(CountApplied("TUNE"), 2u);
    for (const std::int32_t vehicle : {first, second, first}) {
        g.World().PutPlayerIn(vehicle);
        g.Frames(3);
    }
    EXPECT_EQ(CountApplied("TUNE"), 2u) << "each record holds the version it was given";

    // A new version, found while the player sits in the first: that record gets it now, the
    // other when the player sits in it, each once.
    WriteTune("tune.xml", "TUNE", "1500.0");
    MainMenu();
    g.Frames(2);
    CloseMenu();
    EXPECT_EQ(Mass(first), 1500.0f);
    EXPECT_EQ(Mass(second), 1234.0f);
    EXPECT_EQ(CountApplied("TUNE"), 3u);
    for (const std::int32_t vehicle : {second, first, second}) {
        g.World().PutPlayerIn(vehicle);
        g.Frames(3);
    }
    EXPECT_EQ(Mass(second), 1500.0f);
    EXPECT_EQ(CountApplied("TUNE"), 4u);

    // Another file chosen by hand in one car stays there, since the mark's version is that
    // record's already; the other record is left as it is.
    WriteTune("old.xml", "OLD", "999.0");
    LoadMenuOn("old.xml");
    g.Tap(kSelect);
    ASSERT_EQ(LastPosted(), "Applied OLD handling");
    CloseMenu();
    g.Frames(3);
    EXPECT_EQ(Mass(second), 999.0f) << "a file chosen by hand stays until the mark's file changes";
    g.World().PutPlayerIn(first);
    g.Frames(3);
    EXPECT_EQ(Mass(first), 1500.0f);
    EXPECT_EQ(CountApplied("TUNE"), 4u);
}

// A marked file that goes away, comes back and goes away again: each loss is told once (the
// feed and a WARNING line), the load menu lists the mark as missing meanwhile, and a file that
// comes back is applied unless the car holds that very version already.
TEST_F(Autoload, AMarkedFileLostFoundAndLostAgainIsToldAtEachLoss) {
    WriteTune("tune.xml", "TUNE", "1234.0");
    WriteTune("other.xml", "OTHER", "777.0");
    LoadMenuOn("tune.xml");
    Space();
    CloseMenu();
    ASSERT_EQ(Mass(g.Vehicle()), 1234.0f);
    const std::string missing = "Couldn't apply tune.xml (TUNE) automatically: the file is missing";
    const std::string unusable = "Couldn't apply tune.xml (TUNE) automatically: the file can't be used";
    const auto warned = [&](const char* problem) {
        return LogWith(std::string("[WARNING] [Autoload] Handling file [tune.xml] (TUNE) marked for [Corsair GT] "
                                   "can't be applied: ") +
                       problem)
            .size();
    };
    // Opens the menu, which reads the library again, then plays on a while, with another car in
    // between.
    const auto rescanAndPlay = [&] {
        MainMenu();
        g.Frames(5);
        CloseMenu();
        g.Frames(5);
        g.World().PutPlayerIn(g.World().VehicleOfModel("kestrel"));
        g.Frames(3);
        g.World().PutPlayerIn(g.World().VehicleOfModel("corsair"));
        g.Frames(3);
        MainMenu();
        g.Frames(3);
        CloseMenu();
    };
    // The load menu's rows below "Search": OTHER, then the mark that names nothing.
    const auto missingRowShown = [&] {
        LoadMenuOn("other.xml");
        const Sim::FrameRecord& row = g.Highlight(3);
        const bool shown = EditorGame::HighlightedText(row) == "TUNE (auto, missing)";
        CloseMenu();
        return shown;
    };

    fs::remove(Library() / "tune.xml");
    rescanAndPlay();
    EXPECT_EQ(CountPosted(missing), 1u);
    EXPECT_EQ(warned("the file is missing"), 1u);
    EXPECT_TRUE(missingRowShown());
    EXPECT_EQ(Mass(g.Vehicle()), 1234.0f) << "what was applied stays";

    // Back, as a modder saves it anew: applied.
    WriteTune("tune.xml", "TUNE", "1500.0");
    rescanAndPlay();
    EXPECT_EQ(Mass(g.Vehicle()), 1500.0f);
    EXPECT_EQ(CountApplied("TUNE"), 2u);
    EXPECT_FALSE(missingRowShown());

    // Lost again, broken this time: told again, with the new reason.
    ::Test::WriteFile(Library() / "tune.xml", "<Item type=\"CHandlingData\"><handlingName>");
    rescanAndPlay();
    EXPECT_EQ(CountPosted(unusable), 1u);
    EXPECT_EQ(warned("the file can't be used"), 1u);
    EXPECT_TRUE(missingRowShown());

    // Back as the car holds it: nothing to apply, nothing said; gone once more, told once more.
    WriteTune("tune.xml", "TUNE", "1500.0");
    rescanAndPlay();
    EXPECT_EQ(CountApplied("TUNE"), 2u);
    EXPECT_EQ(CountPosted(unusable), 1u);
    EXPECT_EQ(CountPosted(missing), 1u);
    fs::remove(Library() / "tune.xml");
    rescanAndPlay();
    EXPECT_EQ(CountPosted(missing), 2u);
    EXPECT_EQ(warned("the file is missing"), 2u);
    EXPECT_EQ(CountPosted(unusable), 1u);
    EXPECT_EQ(Mass(g.Vehicle()), 1500.0f);
    EXPECT_EQ(Marks()["marks"].size(), 1u) << "the mark stays through it all";
}

// Models as add-on packs bring them, without a name the game can show: the marks' texts name the
// model by its hash, never by the game's placeholder or by nothing, and the mark still applies.
struct Nameless {
    const char* name;
    const char* label;
    std::optional<std::string> text;
    friend void PrintTo(const Nameless& nameless, std::ostream* out) { *out << nameless.name; }
};

class NamelessModel : public Autoload, public ::testing::WithParamInterface<Nameless> {
protected:
    void Unname() { g.World().SetDisplayName("corsair", GetParam().label, GetParam().text); }
};

TEST_P(NamelessModel, IsNamedByItsHashInTheMarksTextsAndStillGetsItsFile) {
    Unname();
    WriteTune("tune.xml", "TUNE", "1234.0");
    const std::string model = fmt::format("{:08X}", Model("corsair"));
    LoadMenuOn("tune.xml");
    const Sim::FrameRecord& marked = Space();
    EXPECT_EQ(LastPosted(), MarkedAndApplied("TUNE", model));
    EXPECT_EQ(Mass(g.Vehicle()), 1234.0f);
    EXPECT_TRUE(EditorGame::Shows(marked, "Applied automatically to: " + model));
    EXPECT_EQ(LogWith("[Autoload] Applied [tune.xml] to [" + model + "]").size(), 1u);

    // The next run applies it, and a mark that names nothing says which model it is for.
    nlohmann::json marks = Marks();
    marks["marks"].push_back({{"model", Model("kestrel")}, {"file", "gone.xml"}, {"item", "GONE"}});
    ::Test::WriteFile(MarksFile(), marks.dump());
    g.game.NewSession();
    g.World().PutPlayerIn(g.World().VehicleOfModel("corsair"));
    Unname();
    g.World().SetDisplayName("kestrel", GetParam().label == std::string("CORSAIR") ? "KESTREL" : GetParam().label,
                             GetParam().text);
    g.game.Start(1);
    ASSERT_FALSE(g.Session().Failed()) << g.Session().Error();
    g.Frames(3);
    EXPECT_EQ(Posted(), std::vector<std::string>{"Applied TUNE handling (automatic)"});
    EXPECT_EQ(Mass(g.Vehicle()), 1234.0f);
    g.World().PutPlayerIn(g.World().VehicleOfModel("kestrel"));
    g.Frames(3);
    EXPECT_EQ(LastPosted(), "Couldn't apply gone.xml (GONE) automatically: the file is missing");
    EXPECT_EQ(LogWith("[WARNING] [Autoload] Handling file [gone.xml] (GONE) marked for [" +
                      fmt::format("{:08X}", Model("kestrel")) + "] can't be applied: the file is missing")
                  .size(),
              1u);

    g.World().PutPlayerIn(g.World().VehicleOfModel("corsair"));
    LoadMenuOn("tune.xml");
    Space();
    EXPECT_EQ(LastPosted(), "TUNE will no longer be applied to every " + model);
}

// The menus outside the marks name such a model the same way: restoring it says which model.
TEST_P(NamelessModel, RestoringItNamesTheModelByItsHash) {
    Unname();
    WriteTune("tune.xml", "TUNE", "1234.0");
    LoadMenuOn("tune.xml");
    g.Tap(select);
    ASSERT_EQ(Mass(g.Vehicle()), 1234.0f);
    MainMenu();
    g.Highlight(kRestoreRow);
    g.Tap(select);
    EXPECT_EQ(LastPosted(), "Restored original handling of " + fmt::format("{:08X}", Model("corsair")));
}

INSTANTIATE_TEST_SUITE_P(Marks, NamelessModel,
                         ::testing::Values(Nameless{"NoTextForItsLabel", "CORSAIR", std::nullopt},
                                           Nameless{"NoLabel", "CARNOTFOUND", std::nullopt},
                                           Nameless{"AnEmptyText", "CORSAIR", std::string()}),
                         [](const ::testing::TestParamInfo<Nameless>& info) { return std::string(info.param.name); });

}  // namespace
