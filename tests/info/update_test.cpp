/*
 * Runs Flags::Update and Notes::Update against real files and a loopback server, and checks when a
 * downloaded info file may replace the local one. A test writes the local file, serves a remote
 * one or none, calls Update, and then compares four things: the file's text, the folder's
 * contents, the active info and the log. Two decisions are kept apart throughout: which info
 * becomes active, and whether the file on disk is replaced. A download can be in use although
 * storing it failed. Most rules are tested on the flags, with shorter tests showing that the notes
 * follow them too.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

#include "info/flags.h"
#include "info/notes.h"
#include "tests/info/info_fixtures.h"
#include "tests/support/failing_writes.h"

namespace {

using InfoTest::FlagList;
using InfoTest::FlagsDocument;
using InfoTest::json;
using InfoTest::NotesDocument;
namespace fs = std::filesystem;

class InfoUpdate : public InfoTest::AttachedGame {
protected:
    // Update leaves its result in process-wide state, which would otherwise reach the next test.
    void TearDown() override {
        Flags::SetActiveInfo({});
        Notes::SetActiveInfo({});
    }
    // Name of the backup that Update makes of the old flags file. The version in it is the one
    // Update counted for the old file, "0.0" for a broken one, and not always the one the file
    // claims.
    std::string Backup(const std::string& version) const { return FlagsFile().string() + "." + version + ".bak"; }
    // Every file in the data folder except the log.
    std::set<std::string> FolderFiles() const {
        // Tests compare this set as a whole, so a forgotten temporary file or an unwanted backup
        // fails them just as a missing file does. The log is left out because the plug-in writes
        // it to the same folder in every test.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(DataFolder())) {
            if (entry.path().extension() != ".log") names.insert(entry.path().filename().string());
        }
        return names;
    }
};

// A local and a remote version, and whether the remote one has to be installed.
struct VersionRace {
    const char* name;
    const char* local;
    const char* remote;
    bool remoteWins;
};

void PrintTo(const VersionRace& c, std::ostream* os) { *os << c.name; }

class FlagsVersionRace : public InfoUpdate, public ::testing::WithParamInterface<VersionRace> {};

TEST_P(FlagsVersionRace, NewerRemoteReplacesTheFileWithABackupElseTheFileStays) {
    const VersionRace& c = GetParam();
    // The local text is indented and the remote one is compact, so they differ even when the
    // versions are equal. Without that, the "Equal" case could not tell a file left alone from one
    // replaced.
    const std::string localText = FlagsDocument(c.local).dump(2);
    const std::string remoteText = FlagsDocument(c.remote).dump();
    ::Test::WriteFile(FlagsFile(), localText);
    ServeFlags(remoteText);

    Flags::Update();

    // One update makes one request, whichever side wins.
    EXPECT_EQ(game.InfoServer().Requests("/flags.json"), 1);
    EXPECT_EQ(LogWith("[ INFO  ] [Flags] Successfully got json file").size(), 1u);
    // Copied to std::string so that they can be joined to the literals in the expected log lines
    // with +.
    const std::string remoteVersion = c.remote;
    const std::string localVersion = c.local;
    if (c.remoteWins) {
        EXPECT_EQ(::Test::ReadFile(FlagsFile()), remoteText);
        // The backup holds the old text byte for byte, indentation included, so the old file was
        // kept as it was and not written anew from parsed data.
        EXPECT_EQ(::Test::ReadFile(Backup(localVersion)), localText);
        EXPECT_EQ(FolderFiles(), (std::set<std::string>{"flags.json", "flags.json." + localVersion + ".bak"}));
        EXPECT_EQ(Flags::GetVersionString(), remoteVersion);
        EXPECT_EQ(LogWith("[ INFO  ] [Flags] Remote '" + remoteVersion + "' was newer than local '" + localVersion +
                          "', using remote")
                      .size(),
                  1u);
        EXPECT_EQ(LogWith("[ INFO  ] [Flags] Downloaded new flags file").size(), 1u);
    } else {
        EXPECT_EQ(::Test::ReadFile(FlagsFile()), localText);
        EXPECT_EQ(FolderFiles(), (std::set<std::string>{"flags.json"}));
        EXPECT_EQ(Flags::GetVersionString(), localVersion);
        EXPECT_EQ(LogWith("[ INFO  ] [Flags] Remote '" + remoteVersion + "' was older than or same as local '" +
                          localVersion + "', ignoring remote")
                      .size(),
                  1u);
        EXPECT_TRUE(LogWith("Downloaded new").empty());
    }
    EXPECT_EQ(Flags::ActiveInfo().ModelFlags.size(), 32u);
}

// Versions compare as two whole numbers, major first. "1.10" beats "1.5" because 10 is greater
// than 5, though as text or as a decimal fraction it would lose. "2.0" beats "1.9" on the major
// number before the minor counts. Equal versions keep the local file.
INSTANTIATE_TEST_SUITE_P(Versions, FlagsVersionRace,
                         ::testing::Values(VersionRace{"MinorComparesAsNumber", "1.5", "1.10", true},
                                           VersionRace{"HigherMajor", "1.9", "2.0", true},
                                           VersionRace{"LowerMajorHigherMinor", "2.0", "1.9", false},
                                           VersionRace{"Equal", "1.3", "1.3", false},
                                           VersionRace{"MinorAsTextWouldWin", "1.10", "1.9", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InfoUpdate, MissingLocalFileTakesTheRemoteWithoutBackup) {
    const std::string remoteText = FlagsDocument("1.0").dump();
    // No local file is written, so the local side counts as 0.0 and a remote 1.0 wins. There is
    // nothing to back up, and the new file must end up alone in the folder.
    ServeFlags(remoteText);
    Flags::Update();
    EXPECT_EQ(::Test::ReadFile(FlagsFile()), remoteText);
    EXPECT_EQ(FolderFiles(), (std::set<std::string>{"flags.json"}));
    EXPECT_EQ(Flags::GetVersionString(), "1.0");
    EXPECT_EQ(LogWith("[Flags] Failed to open file").size(), 1u);
    EXPECT_EQ(LogWith("[Flags] Remote '1.0' was newer than local '0.0', using remote").size(), 1u);
}

TEST_F(InfoUpdate, TakenBackupNameLeavesTheFileButUsesTheDownload) {
    const std::string localText = FlagsDocument("1.5").dump();
    ::Test::WriteFile(FlagsFile(), localText);
    ::Test::WriteFile(Backup("1.5"), "an earlier backup");
    ServeFlags(FlagsDocument("1.6").dump());

    Flags::Update();

    // Update neither overwrites an existing backup nor replaces a file it could not back up, so
    // both texts stay as they were.
    EXPECT_EQ(::Test::ReadFile(FlagsFile()), localText);
    EXPECT_EQ(::Test::ReadFile(Backup("1.5")), "an earlier backup");
    EXPECT_EQ(FolderFiles(), (std::set<std::string>{"flags.json", "flags.json.1.5.bak"}));
    EXPECT_EQ(LogWith("[ ERROR ] [Flags] Failed to rename old flags file, not replacing it. Error: -1").size(), 1u);
    EXPECT_TRUE(LogWith("Downloaded new flags file").empty());
    // The download is active even though it was not stored: on disk the version is still 1.5.
    EXPECT_EQ(Flags::GetVersionString(), "1.6");
}

// A way to damage a remote file: breakIt gets a complete flags document and edits it in place.
struct BrokenRemote {
    const char* name;
    std::function<void(json&)> breakIt;
};

void PrintTo(const BrokenRemote& c, std::ostream* os) { *os << c.name; }

class FlagsBrokenRemote : public InfoUpdate, public ::testing::WithParamInterface<BrokenRemote> {};

// A newer remote is installed only when it parsed without error and every list is complete; the
// good local file stays, and stays active.
TEST_P(FlagsBrokenRemote, IsNeverInstalledOverAGoodLocalFile) {
    // Version 99.0 would win any comparison with the local 1.0, so only the check for completeness
    // can hold this file back.
    json remote = FlagsDocument("99.0");
    GetParam().breakIt(remote);
    const std::string localText = FlagsDocument("1.0").dump();
    ::Test::WriteFile(FlagsFile(), localText);
    // The damaged document is still well-formed JSON when it is dumped again, so what must be
    // noticed is its content and not its syntax.
    ServeFlags(remote.dump());

    Flags::Update();

    EXPECT_EQ(::Test::ReadFile(FlagsFile()), localText);
    EXPECT_EQ(FolderFiles(), (std::set<std::string>{"flags.json"}));
    EXPECT_EQ(Flags::GetVersionString(), "1.0");
    // In the "ShortList" case the remote has 30 advanced flags, so 32 shows that the local list is
    // the one in use.
    EXPECT_EQ(Flags::ActiveInfo().AdvancedFlags.size(), 32u);
    // The remote is named with its own 99.0 and not 0.0: the version was read although the lists
    // failed.
    EXPECT_EQ(LogWith("[ ERROR ] [Flags] Remote '99.0' did not parse completely, ignoring remote and keeping local "
                      "'1.0'")
                  .size(),
              1u);
    EXPECT_TRUE(LogWith("using remote").empty());
    EXPECT_TRUE(LogWith("Downloaded new").empty());
}

// Each case breaks one thing and leaves the rest complete. "ShortList" has only valid items and is
// refused for its count alone, 30 where 32 are needed. "ItemWithoutDescription" spoils a single
// item, number 4 of the handling flags, and that is enough.
INSTANTIATE_TEST_SUITE_P(
    Lists, FlagsBrokenRemote,
    ::testing::Values(BrokenRemote{"ThreeNumbersForAList", [](json& d) { d["flags"]["strModelFlags"] = {1, 2, 3}; }},
                      BrokenRemote{"ShortList", [](json& d) { d["flags"]["strAdvancedFlags"] = FlagList("A", 30); }},
                      BrokenRemote{"MissingList", [](json& d) { d["flags"].erase("strDamageFlags"); }},
                      BrokenRemote{"ItemWithoutDescription",
                                   [](json& d) { d["flags"]["strHandlingFlags"][4].erase("description"); }},
                      BrokenRemote{"NoFlagsAtAll", [](json& d) { d.erase("flags"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A local file that broke partway counts as version 0.0, whatever it claims, so a valid remote
// replaces it (keeping it as the 0.0 backup).
TEST_F(InfoUpdate, BrokenLocalFileClaimingAHighVersionLosesToAValidRemote) {
    json local = FlagsDocument("99.0");
    // 31 items where 32 are needed makes the local file incomplete, so its claim to be 99.0 does
    // not count.
    local["flags"]["strDamageFlags"] = FlagList("D", 31);
    ::Test::WriteFile(FlagsFile(), local.dump());
    const std::string remoteText = FlagsDocument("1.0").dump();
    ServeFlags(remoteText);

    Flags::Update();

    EXPECT_EQ(::Test::ReadFile(FlagsFile()), remoteText);
    // The backup is named after the counted version, 0.0, and holds the broken text unchanged, so
    // whatever was in the file can still be recovered.
    EXPECT_EQ(::Test::ReadFile(Backup("0.0")), local.dump());
    EXPECT_EQ(Flags::GetVersionString(), "1.0");
    EXPECT_EQ(Flags::ActiveInfo().DamageFlags.size(), 32u);
    EXPECT_EQ(LogWith("[Flags] Remote '1.0' was newer than local '0.0', using remote").size(), 1u);
}

TEST_F(InfoUpdate, RemoteThatFailsToParseNeverReplacesTheFile) {
    const std::string localText = FlagsDocument("1.0").dump();
    ::Test::WriteFile(FlagsFile(), localText);
    // This answer arrives as a successful download, so it is the parser that has to refuse it, and
    // the log keeps the text that was received.
    ServeFlags("<html>captive portal</html>");
    Flags::Update();
    EXPECT_EQ(::Test::ReadFile(FlagsFile()), localText);
    EXPECT_EQ(Flags::GetVersionString(), "1.0");
    EXPECT_EQ(LogWith("[Flags] Raw json content: <html>captive portal</html>").size(), 1u);
}

// A failed download parses as version 0.0; even a local file claiming a lower version is kept.
TEST_F(InfoUpdate, FailedDownloadNeverReplacesALocalFileOfLowerVersion) {
    // By number alone the failed download would win, because 0.0 is greater than -1.0. The file is
    // kept only because an update also demands a remote that parsed completely. Nothing is served
    // here, which is what makes the download fail.
    const std::string localText = FlagsDocument("-1.0").dump();
    ::Test::WriteFile(FlagsFile(), localText);
    Flags::Update();
    EXPECT_EQ(::Test::ReadFile(FlagsFile()), localText);
    EXPECT_EQ(Flags::GetVersionString(), "-1.0");
    EXPECT_EQ(FolderFiles(), (std::set<std::string>{"flags.json"}));
}

// The download is written beside the file first; a write cut short by a file-size limit leaves
// the old file, no backup and no temporary file.
TEST_F(InfoUpdate, FailedWriteKeepsTheOldFileAndLeavesNoBackup) {
    const std::string localText = FlagsDocument("1.0").dump();
    ::Test::WriteFile(FlagsFile(), localText);
    json remote = FlagsDocument("1.2");
    // The parser ignores the unknown member, so the remote still counts as complete and newer. Its
    // 200000 characters take the text past the limit of 64 * 1024 = 65536 bytes set below, so the
    // write fails partway.
    remote["padding"] = std::string(200000, 'p');
    ServeFlags(remote.dump());

    // The version is compared inside the callback and comes back as its result, 0 for a match: the
    // download has to be active although it could not be stored.
    const int result = ::Test::RunUnderFileSizeLimit(64 * 1024, [] {
        Flags::Update();
        return Flags::GetVersionString() == "1.2" ? 0 : 1;
    });

    EXPECT_EQ(result, 0);
    EXPECT_EQ(::Test::ReadFile(FlagsFile()), localText);
    EXPECT_EQ(FolderFiles(), (std::set<std::string>{"flags.json"}));
    EXPECT_EQ(LogWith("[ ERROR ] [Flags] Failed to write new flags file, keeping the old one: writing").size(), 1u);
    // The system's wording for a write beyond the file-size limit. It shows that the write failed
    // for the reason this test sets up and not for another one.
    EXPECT_EQ(LogWith("File too large").size(), 1u);
    EXPECT_TRUE(LogWith("Downloaded new flags file").empty());
}

// The last step, moving the new file into place, fails (a folder that turned read-only): the old
// file stays under its name, and the backup made for the step is not left behind.
TEST_F(InfoUpdate, FailedFinalMoveKeepsTheOldFileAndNoBackup) {
    const std::string localText = FlagsDocument("1.0").dump();
    ::Test::WriteFile(FlagsFile(), localText);
    ServeFlags(FlagsDocument("1.2").dump());
    // Set after the local file is written and before the update, so that only the update meets the
    // refusal.
    game.Session().DenyFileMoves(DataFolder());

    Flags::Update();

    EXPECT_EQ(::Test::ReadFile(FlagsFile()), localText);
    // A backup that was not taken back would show up here as "flags.json.1.0.bak".
    EXPECT_EQ(FolderFiles(), (std::set<std::string>{"flags.json"}));
    EXPECT_EQ(LogWith("[ ERROR ] [Flags] Failed to put new flags file in place, keeping the old one: cannot move")
                  .size(),
              1u);
    EXPECT_TRUE(LogWith("Downloaded new flags file").empty());
    // As with a failed write, the download is used for this session while the disk keeps version
    // 1.0.
    EXPECT_EQ(Flags::GetVersionString(), "1.2");
}

TEST_F(InfoUpdate, UpdateReplacesTheActiveInfoAsAWhole) {
    ::Test::WriteFile(FlagsFile(), FlagsDocument("1.0").dump());
    // Nothing is served in this test, so each update falls back on the local file, and rewriting
    // that file changes what becomes active.
    Flags::Update();
    EXPECT_EQ(Flags::ActiveInfo().DamageFlags.size(), 32u);
    json broken = FlagsDocument("1.0");
    broken["flags"].erase("strDamageFlags");
    ::Test::WriteFile(FlagsFile(), broken.dump());
    Flags::Update();
    // The first update had put 32 damage flags in place. Finding none now shows that the new info
    // replaced the old one entirely; a merge would have left the 32 standing. The list that is
    // intact in the broken file is still loaded, as the next check shows.
    EXPECT_TRUE(Flags::ActiveInfo().DamageFlags.empty());
    EXPECT_EQ(Flags::ActiveInfo().ModelFlags.size(), 32u);
}

// Covers the notes in two stages: a normal replacement from 1.5 to 1.10, then a second update
// whose backup name is already taken.
TEST_F(InfoUpdate, NotesUpdateIsTheTwinWithItsOwnWording) {
    const std::string localText = NotesDocument("1.5").dump();
    const std::string remoteText = NotesDocument("1.10").dump();
    ::Test::WriteFile(NotesFile(), localText);
    ServeNotes(remoteText);

    Notes::Update();

    EXPECT_EQ(::Test::ReadFile(NotesFile()), remoteText);
    EXPECT_EQ(::Test::ReadFile(NotesFile().string() + ".1.5.bak"), localText);
    EXPECT_EQ(Notes::GetVersionString(), "1.10");
    // The served file has only "vecCentreOfMassOffset", so finding the ".z" label shows that
    // aliases work on downloaded notes too.
    ASSERT_NE(Notes::Lookup("vecCentreOfMassOffset.z"), nullptr);
    EXPECT_EQ(Notes::Lookup("fMass")->Description, "mass from 1.10");
    EXPECT_EQ(LogWith("[ INFO  ] [Notes] Successfully got json file").size(), 1u);
    EXPECT_EQ(LogWith("[ INFO  ] [Notes] Remote '1.10' was newer than local '1.5', using remote").size(), 1u);
    EXPECT_EQ(LogWith("[ INFO  ] [Notes] Downloaded new notes file").size(), 1u);

    ::Test::WriteFile(NotesFile().string() + ".1.10.bak", "taken");
    // The local file is now the 1.10 installed above, so its backup would need the name ending in
    // ".1.10.bak" that was just taken. Version 1.11 is newer and becomes active, but the file has
    // to stay at 1.10.
    ServeNotes(NotesDocument("1.11").dump());
    Notes::Update();
    EXPECT_EQ(LogWith("[ ERROR ] [Notes] Failed to rename old notes file, not replacing it. Error: -1").size(), 1u);
    EXPECT_EQ(::Test::ReadFile(NotesFile()), remoteText);
    EXPECT_EQ(Notes::GetVersionString(), "1.11");
}

// With a local application-data folder the flags follow the data folder; the notes stay beside
// the plug-in.
class InfoUpdateLocalFolder : public InfoUpdate {
protected:
    // The folder is created before the base SetUp loads the game, so that it exists by the time
    // the plug-in settles on its data folder. Turning the two steps round could leave the flags
    // beside the plug-in.
    void SetUp() override {
        fs::create_directories(game.LocalDataFolder());
        InfoUpdate::SetUp();
    }
};

TEST_F(InfoUpdateLocalFolder, FlagsGoToTheDataFolderNotesBesideThePlugin) {
    ::Test::WriteFile(game.ModuleDataFolder() / "flags.json", FlagsDocument("9.0").dump());
    ::Test::WriteFile(game.LocalDataFolder() / "notes.json", NotesDocument("9.0").dump());
    // The files written above are decoys, each in the folder where its kind does not belong. If an
    // update took one for its local file, version 9.0 would beat the served 1.0 and nothing would
    // be installed. In the right places there is no file, so 1.0 wins against 0.0.
    ServeFlags(FlagsDocument("1.0").dump());
    ServeNotes(NotesDocument("1.0").dump());

    Notes::Update();
    Flags::Update();

    EXPECT_EQ(Flags::LocalPath(), (game.LocalDataFolder() / "flags.json").string());
    EXPECT_EQ(Notes::LocalPath(), (game.ModuleDataFolder() / "notes.json").string());
    EXPECT_EQ(::Test::ReadFile(game.LocalDataFolder() / "flags.json"), FlagsDocument("1.0").dump());
    EXPECT_EQ(::Test::ReadFile(game.ModuleDataFolder() / "notes.json"), NotesDocument("1.0").dump());
    // The decoys still hold their 9.0 texts, so neither update wrote to the wrong folder.
    EXPECT_EQ(::Test::ReadFile(game.ModuleDataFolder() / "flags.json"), FlagsDocument("9.0").dump());
    EXPECT_EQ(::Test::ReadFile(game.LocalDataFolder() / "notes.json"), NotesDocument("9.0").dump());
}

}  // namespace

namespace {

// Content of the file that a link leads to. It is not JSON, so it cannot pass for a valid info
// file, and a changed byte would show that the update wrote through the link.
constexpr const char* kPlayersOwn = "a text of the player's own";

// A pipe, a link to one, a folder, a link to a socket (as to a device) or to a file where an info
// file belongs: the update never opens it for writing (a pipe would hold the game until a reader
// came, a link may lead to a player's own file) and leaves it as it was, with an ERROR line, for
// the flags and the notes alike.
TEST_F(InfoUpdate, ANonRegularInfoFileIsLeftAsItIs) {
    // One kind of thing to put where the info file belongs. make gets that path and a second one,
    // scratch, for whatever a link should lead to. It returns void because the ASSERT macros
    // inside need that.
    struct Odd {
        const char* what;
        std::function<void(const fs::path& path, const fs::path& scratch)> make;
    };
    const Odd odds[] = {
        {"pipe", [](const fs::path& path, const fs::path&) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
        {"link to a pipe",
         [](const fs::path& path, const fs::path& scratch) {
             ASSERT_EQ(mkfifo(scratch.c_str(), 0644), 0);
             fs::create_symlink(scratch, path);
         }},
        {"folder", [](const fs::path& path, const fs::path&) { fs::create_directory(path); }},
        {"link to a socket",
         [](const fs::path& path, const fs::path& scratch) {
             ASSERT_TRUE(::Test::MakeSocketFile(scratch));
             fs::create_symlink(scratch, path);
         }},
        // What a link leads to may be any file of the player's, outside the data folder too.
        {"link to a file",
         [](const fs::path& path, const fs::path& scratch) {
             ::Test::WriteFile(scratch, kPlayersOwn);
             fs::create_symlink(scratch, path);
         }},
    };
    // What differs between flags and notes: the log tag, the word used in messages, the path, and
    // a function that serves a new file and runs the update. The loops below can then treat both
    // alike.
    struct Kind {
        const char* tag;
        const char* word;
        fs::path path;
        std::function<void()> update;
    };
    const Kind kinds[] = {
        {"[Flags]", "flags", FlagsFile(), [this] {
             // None of the odd entries can supply a valid local version, so 9.9 wins and the
             // update gets as far as trying to store the file, which is the step under test.
             ServeFlags(FlagsDocument("9.9").dump());
             Flags::Update();
         }},
        {"[Notes]", "notes", NotesFile(), [this] {
             ServeNotes(NotesDocument("9.9").dump());
             Notes::Update();
         }},
    };
    for (const Kind& kind : kinds) {
        for (const Odd& odd : odds) {
            SCOPED_TRACE(std::string(kind.word) + " as a " + odd.what);
            const fs::path scratch = DataFolder() / "elsewhere";
            // Clears what the round before left behind. remove_all deletes a link itself and not
            // its target, so scratch needs a call of its own.
            fs::remove_all(kind.path);
            fs::remove_all(scratch);
            odd.make(kind.path, scratch);
            // symlink_status describes the entry itself and status what it leads to. Comparing
            // both afterwards catches a link replaced by a regular file as well as a target that
            // was replaced.
            const fs::file_type before = fs::symlink_status(kind.path).type();
            const fs::file_type target = fs::status(kind.path).type();
            // The log keeps growing over the five rounds of each kind, so the lines are counted
            // before the update, and exactly one more is expected after it.
            const std::size_t errors = LogWith(std::string("[ ERROR ] ") + kind.tag + " Failed to write new " +
                                               kind.word + " file, keeping the old one")
                                           .size();

            kind.update();

            EXPECT_EQ(fs::symlink_status(kind.path).type(), before);
            EXPECT_EQ(fs::status(kind.path).type(), target);
            // True only in the "link to a file" round. In the others scratch is a pipe, a socket
            // or absent, and reading a pipe that has no writer would block the test.
            if (fs::is_regular_file(scratch)) {
                EXPECT_EQ(::Test::ReadFile(scratch), kPlayersOwn);
            }
            EXPECT_EQ(LogWith(std::string("[ ERROR ] ") + kind.tag + " Failed to write new " + kind.word +
                              " file, keeping the old one")
                          .size(),
                      errors + 1);
            for (const auto& entry : fs::directory_iterator(kind.path.parent_path())) {
                EXPECT_NE(entry.path().extension(), ".bak") << "no backup of what is not a file";
            }
        }
    }
    // The last round leaves a link in both places; they are removed so that the game's folder is
    // not cleaned up with odd entries in it.
    fs::remove_all(FlagsFile());
    fs::remove_all(NotesFile());
}

// The same through the script, as the player starts the game: the pipe holds no frame, and the
// downloaded flags are in use while the pipe stays a pipe.
TEST_F(InfoUpdate, APipeInPlaceOfTheFlagsFileHoldsNoFrame) {
    // Made after the plug-in is attached but before the script starts, so the first update of the
    // session finds the pipe.
    ASSERT_EQ(mkfifo(FlagsFile().c_str(), 0644), 0);
    ServeFlags(FlagsDocument("9.9").dump());
    // No one ever opens the other end of the pipe. An open that waits for it would show as a test
    // that hangs here or in FinishInfoUpdate, not as a failed comparison.
    game.Start(3);
    ASSERT_TRUE(game.FinishInfoUpdate());
    EXPECT_EQ(fs::symlink_status(FlagsFile()).type(), fs::file_type::fifo);
    // The download is in use although it could not be stored, just as when Update is called
    // directly.
    EXPECT_EQ(Flags::GetVersionString(), "9.9");
    EXPECT_EQ(LogWith("[ ERROR ] [Flags] Failed to write new flags file, keeping the old one").size(), 1u);
    fs::remove(FlagsFile());
}

}  // namespace
