#include "memory/save_flow.h"

#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "files/handling_reader.h"
#include "memory/handling_access.h"
#include "handling/handling_names.h"
#include "memory/current_handling.h"
#include "sim/programs/files_written.h"
#include "sim/host/install.h"
#include "sim/host/session.h"
#include "tests/support/handling_values.h"
#include "tests/support/pack_xml.h"
#include "tests/support/test_game.h"

namespace {

namespace fs = std::filesystem;

// The player at the on-screen keyboard: each opening takes the next answer (text, or nothing for
// a cancel), which arrives a few frames after the keyboard opened.
class Player {
public:
    explicit Player(Sim::Session& session) {
        auto& natives = session.Natives();
        natives.Register(0x2BDD44CC428A7EAE, [this](Sim::NativeCall& call) { call.ReturnInt(inputMethod); });
        natives.Register(0x0CF2B696BBF945AE, [this, &session](Sim::NativeCall& call) {
            call.ReturnInt(open_ && session.Frame() >= doneOnFrame_ ? (current_ ? 1 : 2) : 0);
        });
        natives.Register(0x8362B09B91893647, [this](Sim::NativeCall& call) {
            call.ReturnText(current_ ? current_->c_str() : nullptr);
            open_ = false;
        });
        session_ = &session;
    }

    void Types(std::optional<std::string> answer) { answers_.push_back(std::move(answer)); }
    // Forgets answers a flow that stopped early did not ask for.
    void Forget() { answers_.clear(); }

    PlayerUi Ui() {
        PlayerUi ui;
        ui.notify = [this](const std::string& m) { notifications.push_back(m); };
        ui.showKeyboard = [this](int type, const std::string& text) {
            keyboards.push_back({type, text});
            current_ = answers_.empty() ? std::optional<std::string>() : answers_.front();
            if (!answers_.empty()) answers_.pop_front();
            open_ = true;
            doneOnFrame_ = session_->Frame() + 3;
        };
        return ui;
    }

    struct Opening {
        int type;
        std::string defaultText;
    };
    int inputMethod = 0;
    std::vector<std::string> notifications;
    std::vector<Opening> keyboards;

private:
    Sim::Session* session_ = nullptr;
    std::deque<std::optional<std::string>> answers_;
    std::optional<std::string> current_;
    bool open_ = false;
    std::uint64_t doneOnFrame_ = 0;
};

class SaveFlow : public ::testing::Test {
protected:
    SaveFlow() : player_(game_.Session()) {}

    void SetUp() override {
        ResetRebinder();
        GetHandlingNameMap().clear();
        game_.Start(1);
        car_ = World().VehicleOfModel("corsair");
        World().PutPlayerIn(car_);
    }
    void TearDown() override { GetHandlingNameMap().clear(); }

    Sim::World& World() { return game_.Session().GameWorld(); }
    fs::path Library() { return game_.ModuleDataFolder() / "HandlingFiles"; }
    std::uint32_t NameHash() { return Sim::Get<std::uint32_t>(World().VehicleHandling(car_), 0x08); }

    void Save(std::optional<std::string> handlingName, std::optional<std::string> fileName) {
        player_.Forget();
        player_.Types(std::move(handlingName));
        player_.Types(std::move(fileName));
        SaveHandlingToFile(car_, nameHash_ != 0 ? nameHash_ : NameHash(), player_.Ui());
    }
    // The handling name hash the main menu passes; 0 for the car's own.
    std::uint32_t nameHash_ = 0;

    // The entries of a folder, by file name.
    static std::set<std::string> Entries(const fs::path& folder) {
        std::set<std::string> names;
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            names.insert(it->path().filename().string());
        }
        return names;
    }
    // Every file below the game folder but the log, by path relative to it.
    std::set<std::string> GameFiles() {
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(game_.GameFolder())) {
            if (entry.path().extension() != ".log") {
                files.insert(fs::relative(entry.path(), game_.GameFolder()).generic_string());
            }
        }
        return files;
    }

    ::Test::TestGame game_;
    Player player_;
    std::int32_t car_ = 0;
};

TEST_F(SaveFlow, ProposesTheHandlingNameTheModelNameAsAGuessOrNothing) {
    struct Case {
        const char* name;
        bool handlingKnown, modelKnown;
        const char* prompt;
        const char* proposal;
    };
    const Case cases[] = {
        {"handling name hash in the cache", true, true, "Enter handling name.", "CORSAIR_H"},
        {"only the model hash", false, true, "Enter handling name. This is a guess. Check and fix if needed.",
         "corsair_m"},
        {"neither", false, false, "Enter handling name.", ""},
    };
    // The simulated car's handling is named like its model, so it hashes alike: a record of
    // another name tells the two lookups apart.
    nameHash_ = 0x5EED0001;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GetHandlingNameMap().clear();
        if (c.handlingKnown) GetHandlingNameMap()[nameHash_] = "CORSAIR_H";
        if (c.modelKnown) GetHandlingNameMap()[Sim::GameHash("corsair")] = "corsair_m";
        if (!c.handlingKnown && !c.modelKnown) GetHandlingNameMap()[12345] = "unrelated";
        player_.notifications.clear();
        player_.keyboards.clear();
        player_.inputMethod = c.handlingKnown ? 0 : 3;

        Save("Typed", std::nullopt);

        ASSERT_GE(player_.notifications.size(), 1u);
        EXPECT_EQ(player_.notifications[0], c.prompt);
        ASSERT_EQ(player_.keyboards.size(), 2u);
        // Both keyboards open with the proposal, not with the handling name just typed.
        EXPECT_EQ(player_.keyboards[0].defaultText, c.proposal);
        EXPECT_EQ(player_.keyboards[1].defaultText, c.proposal);
        EXPECT_EQ(player_.keyboards[0].type, c.handlingKnown ? 1 : 0);
    }
}

TEST_F(SaveFlow, CancelOrNothingTypedAtEitherPromptWritesNothing) {
    struct Case {
        std::optional<std::string> handlingName, fileName;
        std::vector<std::string> notifications;
    };
    const Case cases[] = {
        {std::nullopt, "unused", {"Enter handling name.", "Cancelled save"}},
        {"", "unused", {"Enter handling name.", "Cancelled save - No handling name entered"}},
        // Saved, a name of blanks reads back empty, and the library never lists the file.
        {" ", "unused", {"Enter handling name.", "Cancelled save - No handling name entered"}},
        {"   ", "unused", {"Enter handling name.", "Cancelled save - No handling name entered"}},
        {"\t", "unused", {"Enter handling name.", "Cancelled save - No handling name entered"}},
        {" \t \t", "unused", {"Enter handling name.", "Cancelled save - No handling name entered"}},
        {"Sport", std::nullopt, {"Enter handling name.", "Enter file name", "Cancelled save"}},
        {"Sport", "", {"Enter handling name.", "Enter file name", "Cancelled save - No file name entered"}},
    };
    for (const Case& c : cases) {
        player_.notifications.clear();
        Save(c.handlingName, c.fileName);
        EXPECT_EQ(player_.notifications, c.notifications);
    }
    EXPECT_TRUE(Entries(Library()).empty());
}

TEST_F(SaveFlow, ANameAlreadyTakenInAnyCaseOrKindGetsTheNextFreeNumber) {
    struct Case {
        std::vector<std::string> files, folders;
        std::string written;
    };
    const std::vector<Case> cases = {
        {{}, {}, "sport.xml"},
        {{"Sport.xml"}, {}, "sport_00.xml"},
        {{"Sport.xml", "sport_00.meta"}, {}, "sport_01.xml"},
        {{"sport.txt"}, {"SPORT_00"}, "sport_01.xml"},
        {{".sport", "sportx.xml", "sport.xml.bak"}, {}, "sport.xml"},
    };
    for (const Case& c : cases) {
        fs::remove_all(Library());
        fs::create_directories(Library());
        for (const std::string& f : c.files) ::Test::WriteFile(Library() / f, "x");
        for (const std::string& d : c.folders) fs::create_directories(Library() / d);
        const std::set<std::string> before = Entries(Library());
        player_.notifications.clear();

        Save("Sport", "sport");

        std::set<std::string> expected = before;
        expected.insert(c.written);
        EXPECT_EQ(Entries(Library()), expected);
        ASSERT_FALSE(player_.notifications.empty());
        EXPECT_EQ(player_.notifications.back(), "Saved as " + fs::path(c.written).stem().string());
    }
}

// A pack holds many definitions, one of them perhaps the very one being saved: the save never
// writes into it, whatever names are typed, and the pack reads as before.
TEST_F(SaveFlow, APackInTheLibraryIsNeverWrittenInto) {
    fs::remove_all(Library());
    fs::create_directories(Library());
    const std::string pack = ::Test::ThreeVehiclePack();
    ::Test::WriteFile(Library() / "handling.meta", pack);
    Save("SPORTY", "handling");
    EXPECT_EQ(::Test::ReadFile(Library() / "handling.meta"), pack);
    EXPECT_TRUE(fs::is_regular_file(Library() / "handling_00.xml"));
    EXPECT_EQ(ReadHandlingEntries((Library() / "handling.meta").string()).size(), 3u);
}

// How often the folder itself is opened for listing while `run` runs (the system's own count).
int FolderListings(const fs::path& folder, const std::function<void()>& run) {
    const int watcher = inotify_init1(IN_NONBLOCK);
    if (watcher < 0 || inotify_add_watch(watcher, folder.c_str(), IN_OPEN | IN_CLOSE_NOWRITE) < 0) {
        ADD_FAILURE() << "no inotify here";
        return -1;
    }
    run();
    int listings = 0;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = read(watcher, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // The folder's own opening has no name; a file inside opened has its name. Closings
            // are watched too: the system folds an event into an identical one just before it.
            listings += (event->mask & IN_OPEN) != 0 && (event->mask & IN_ISDIR) != 0 && event->len == 0 ? 1 : 0;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    close(watcher);
    return listings;
}

TEST(FreeFileName, ManyTakenNamesAreFoundWithOneListingOfTheFolder) {
    const fs::path folder = Sim::MakeTempFolder("varnwright-names");
    ::Test::WriteFile(folder / "x.xml", "x");
    for (int i = 0; i < 150; ++i) {
        ::Test::WriteFile(folder / fmt::format("X_{:02d}.meta", i), "x");
    }
    ::Test::WriteFile(folder / "x_151.xml", "x");
    std::string stem;
    EXPECT_EQ(FolderListings(folder, [&] { stem = UniqueFileStem(folder.string(), "x"); }), 1);
    EXPECT_EQ(stem, "x_150");
    fs::remove_all(folder);
}

TEST_F(SaveFlow, TheWrittenFileReadsBackAsTheSnapshot) {
    Save("MY_TUNE", "tune");

    const fs::path path = Library() / "tune.xml";
    ASSERT_TRUE(fs::exists(path));
    const VARN::CHandlingDataItem read = ReadHandlingFile(path.string());
    EXPECT_EQ(read.Name, "MY_TUNE");
    const ::Test::HandlingValues got = ::Test::AllValues(read);
    const ::Test::HandlingValues want = ::Test::AllValues(GetHandling(car_));
    ASSERT_EQ(got.list.size(), want.list.size());
    for (std::size_t i = 0; i < got.list.size(); ++i) {
        EXPECT_EQ(got.list[i].first, want.list[i].first);
        // Six decimals in the file.
        EXPECT_NEAR(got.list[i].second, want.list[i].second, 1e-6) << want.list[i].first;
    }
    EXPECT_FALSE(read.CarItems.empty());
}

// Every bias and share field at the float's far ends, applied from a file and then saved: memory
// stays finite, and the file says "Saved" only because it reads back as the vehicle has it.
TEST_F(SaveFlow, HugeBiasesStayFiniteInMemoryAndTheSavedFileReadsBack) {
    struct Share {
        const char* field;
        float VARN::CHandlingData::*value;
        std::size_t front;  // the game's front and rear words
        std::size_t rear;
    };
    const Share shares[] = {
        {"fDriveBiasFront", &VARN::CHandlingData::fDriveBiasFront, 0x48, 0x4C},
        {"fBrakeBiasFront", &VARN::CHandlingData::fBrakeBiasFront, 0x74, 0x78},
        {"fTractionBiasFront", &VARN::CHandlingData::fTractionBiasFront, 0xB0, 0xB4},
        {"fSuspensionBiasFront", &VARN::CHandlingData::fSuspensionBiasFront, 0xD4, 0xD8},
        {"fAntiRollBarBiasFront", &VARN::CHandlingData::fAntiRollBarBiasFront, 0xE0, 0xE4},
    };
    int saved = 0;
    for (const Share& share : shares) {
        for (const float huge : {3e38f, -3e38f}) {
            SCOPED_TRACE(std::string(share.field) + " = " + std::to_string(huge));
            VARN::CHandlingDataItem item = GetHandling(car_);
            item.*share.value = huge;
            SetHandling(car_, item);
            const std::uint8_t* record = World().VehicleHandling(car_);
            EXPECT_TRUE(std::isfinite(Sim::Get<float>(record, share.front)));
            EXPECT_TRUE(std::isfinite(Sim::Get<float>(record, share.rear)));

            player_.notifications.clear();
            const std::string stem = "huge_" + std::to_string(saved++);
            Save("HUGE", stem);
            ASSERT_FALSE(player_.notifications.empty());
            EXPECT_EQ(player_.notifications.back(), "Saved as " + stem);
            const VARN::CHandlingDataItem read = ReadHandlingFile((Library() / (stem + ".xml")).string());
            EXPECT_EQ(read.Name, "HUGE");
            const ::Test::HandlingValues got = ::Test::AllValues(read);
            const ::Test::HandlingValues want = ::Test::AllValues(GetHandling(car_));
            ASSERT_EQ(got.list.size(), want.list.size());
            for (std::size_t i = 0; i < got.list.size(); ++i) {
                EXPECT_NEAR(got.list[i].second, want.list[i].second, 1e-6) << want.list[i].first;
            }
        }
    }
}

// A value the game holds that no file can (an infinite mass, say, from another mod): the save
// writes nothing and says why, rather than "Saved" for a file that reads back otherwise.
// A NaN mass too; only where the game keeps NaN for a field its own file left out (the downforce
// modifier at 0x14) is NaN no value but no element.
TEST_F(SaveFlow, AValueNoFileCanHoldIsNotSaved) {
    constexpr std::size_t kMassAt = 0x0C, kDownforceAt = 0x14;
    Sim::Put<float>(World().VehicleHandling(car_), kMassAt, std::numeric_limits<float>::infinity());
    Save("INF", "inf");
    ASSERT_FALSE(player_.notifications.empty());
    EXPECT_EQ(player_.notifications.back(), "Save failed - fMass is not a finite number");
    EXPECT_FALSE(fs::exists(Library() / "inf.xml"));

    Sim::Put<float>(World().VehicleHandling(car_), kMassAt, std::numeric_limits<float>::quiet_NaN());
    Save("NAN", "nan");
    EXPECT_EQ(player_.notifications.back(), "Save failed - fMass is not a finite number");
    EXPECT_FALSE(fs::exists(Library() / "nan.xml"));

    Sim::Put<float>(World().VehicleHandling(car_), kMassAt, 1500.0f);
    Sim::Put<float>(World().VehicleHandling(car_), kDownforceAt, std::numeric_limits<float>::quiet_NaN());
    Save("UNSET", "unset");
    ASSERT_TRUE(fs::exists(Library() / "unset.xml")) << player_.notifications.back();
    const std::string text = ::Test::ReadFile(Library() / "unset.xml");
    EXPECT_EQ(text.find("fDownforceModifier"), std::string::npos);
    EXPECT_NE(text.find("<fMass value=\"1500.000000\"/>"), std::string::npos);
}

TEST_F(SaveFlow, TypedFileNamesEndAsASafeFileInsideTheLibraryFolder) {
    struct Case {
        const char* typed;
        const char* written;
    };
    const Case cases[] = {
        {"../../outside", "_.._outside.xml"},
        {"..\\..\\outside", "_.._outside.xml"},
        {"/etc/passwd", "_etc_passwd.xml"},
        {"C:\\Windows\\win", "C__Windows_win.xml"},
        {"C:drive", "C_drive.xml"},
        {"name:stream", "name_stream.xml"},
        {"trailing. . .", "trailing.xml"},
        {"CON", "_CON.xml"},
        {"nul.txt", "_nul.txt.xml"},
        {"com1", "_com1.xml"},
        {"LPT9 ", "_LPT9.xml"},
        {"..", "unnamed.xml"},
        {"a<b>c|d?e*f\"g", "a_b_c_d_e_f_g.xml"},
        {"tab\there\x7f", "tab_here_.xml"},
        {"caf\xc3\xa9", "caf__.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        fs::remove_all(Library());
        const std::set<std::string> before = GameFiles();
        const Sim::FolderWatch watch(game_.GameFolder());
        player_.notifications.clear();

        Save("Sport", c.typed);

        EXPECT_EQ(Entries(Library()), std::set<std::string>{c.written});
        // Nothing else appeared anywhere in the game's folder, and the one file written is new.
        std::set<std::string> expected = before;
        expected.insert("Varnwright/HandlingFiles");
        expected.insert(std::string("Varnwright/HandlingFiles/") + c.written);
        EXPECT_EQ(GameFiles(), expected);
        std::vector<std::string> written;
        for (const auto& w : watch.Changes()) {
            if (!w.path.ends_with(".log")) {
                written.push_back(w.path + (w.created ? " new" : " changed"));
            }
        }
        EXPECT_EQ(written, std::vector<std::string>{std::string("Varnwright/HandlingFiles/") + c.written + " new"});
        ASSERT_FALSE(player_.notifications.empty());
        EXPECT_EQ(player_.notifications.back(), "Saved as " + fs::path(c.written).stem().string());
    }
}

TEST_F(SaveFlow, AMissingLibraryFolderIsCreatedAndTheSaveGoesOn) {
    ASSERT_FALSE(fs::exists(Library()));
    Save("Sport", "sport");
    EXPECT_EQ(Entries(Library()), std::set<std::string>{"sport.xml"});
    EXPECT_EQ(player_.notifications.back(), "Saved as sport");
}

TEST_F(SaveFlow, AFailedWriteIsReportedAsAFailure) {
    // A file where the folder should be: neither the folder nor the file can be made.
    ::Test::WriteFile(Library(), "not a folder");
    Save("Sport", "sport");
    ASSERT_FALSE(player_.notifications.empty());
    EXPECT_EQ(player_.notifications.back(), "Save failed - couldn't write sport.xml");
    EXPECT_EQ(::Test::ReadFile(Library()), "not a folder");
}

}  // namespace
