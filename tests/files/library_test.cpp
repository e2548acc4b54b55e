#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "files/handling_library.h"
#include "files/handling_reader.h"
#include "script/log.h"
#include "script/data_folder.h"
#include "tests/files/file_fixture.h"
#include "tests/support/pack_xml.h"
#include "tests/support/test_game.h"

namespace FilesTest {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& item : HandlingLibrary()) {
        names.push_back(item.Name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class LibraryTest : public ::testing::Test {
protected:
    fs::path Files() const { return game_.ModuleDataFolder() / "HandlingFiles"; }
    fs::path LogFile() const { return game_.ModuleDataFolder() / "Varnwright.log"; }
    std::vector<std::string> LogWith(const std::string& text) const {
        return ::Test::LinesWith(::Test::ReadLines(LogFile()), text);
    }

    ::Test::TestGame game_{::Test::GameSetup{.hasAppData = false}};
};

// Start-up ends with the scan, so the library is there before the first menu frame.
TEST_F(LibraryTest, StartUpScansTheFolderByExtension) {
    ::Test::WriteFile(Files() / "a.xml", HandlingXml("ALPHA"));
    ::Test::WriteFile(Files() / "b.META", HandlingXml("BETA"));
    ::Test::WriteFile(Files() / "c.txt", HandlingXml("GAMMA"));
    ::Test::WriteFile(Files() / "handling.xml.bak", HandlingXml("BACKUP"));
    ::Test::WriteFile(Files() / "noext", HandlingXml("NOEXT"));
    ::Test::WriteFile(Files() / ".xml", HandlingXml("DOTONLY"));
    ::Test::WriteFile(Files() / "broken.xml", "<Item>");
    ::Test::WriteFile(Files() / "d.xml" / "inner.xml", HandlingXml("INNER"));
    ::Test::WriteFile(Files() / "twin.xml", HandlingXml("ALPHA"));
    game_.Start(1);

    EXPECT_EQ(Names(), (std::vector<std::string>{"ALPHA", "ALPHA", "BETA", "DOTONLY"}));
    for (const auto& item : HandlingLibrary()) {
        EXPECT_FALSE(item.FileName.empty());
        EXPECT_FLOAT_EQ(item.fMass, 1500.0f);
    }
    const std::string folder = (game_.ModuleDataFolder() / "HandlingFiles").string();
    EXPECT_EQ(LogWith("[ DEBUG ] [Files] Clearing and handling items...").size(), 1u);
    EXPECT_EQ(LogWith("[WARNING] [Files] Handling file [" + (Files() / "d.xml").string() + "] failed to parse, skipping...").size(), 1u);
    EXPECT_EQ(LogWith("[WARNING] [Files] Handling file [" + (Files() / "broken.xml").string() + "] failed to parse, skipping...").size(), 1u);
    EXPECT_EQ(LogWith("failed to parse").size(), 2u);
    EXPECT_EQ(LogWith("[ DEBUG ] [Files] Added handling [ALPHA]").size(), 2u);
    EXPECT_EQ(LogWith("[ INFO  ] [Files] Configs loaded: 4").size(), 1u);
    EXPECT_TRUE(LogWith("INNER").empty());
}

TEST_F(LibraryTest, RescanReplacesTheLibrary) {
    ::Test::WriteFile(Files() / "a.xml", HandlingXml("ALPHA"));
    game_.Start(1);
    EXPECT_EQ(Names(), std::vector<std::string>{"ALPHA"});

    ::Test::WriteFile(Files() / "b.xml", HandlingXml("BETA"));
    ScanHandlingFiles();
    EXPECT_EQ(Names(), (std::vector<std::string>{"ALPHA", "BETA"}));
    fs::remove(Files() / "a.xml");
    fs::remove(Files() / "b.xml");
    ScanHandlingFiles();
    EXPECT_TRUE(HandlingLibrary().empty());
    EXPECT_EQ(LogWith("[Files] Configs loaded: 0").size(), 1u);
}

// A pipe or a link to one in the folder would block start-up forever if it were opened.
TEST_F(LibraryTest, PipesAreReportedNotOpened) {
    ::Test::WriteFile(Files() / "a.xml", HandlingXml("ALPHA"));
    ASSERT_EQ(mkfifo((Files() / "pipe.xml").c_str(), 0600), 0) << std::strerror(errno);
    fs::create_symlink(Files() / "pipe.xml", Files() / "link.meta");
    fs::create_symlink(Files() / "a.xml", Files() / "alias.xml");
    game_.Start(1);

    EXPECT_EQ(Names(), (std::vector<std::string>{"ALPHA", "ALPHA"}));
    for (const char* name : {"pipe.xml", "link.meta"}) {
        const std::string path = (Files() / name).string();
        EXPECT_EQ(LogWith("[ ERROR ] [Parse] Can't load file [" + path + "]").size(), 1u) << name;
        EXPECT_EQ(LogWith("[WARNING] [Files] Handling file [" + path + "] failed to parse, skipping...").size(), 1u) << name;
    }
    EXPECT_EQ(LogWith("[ INFO  ] [Files] Configs loaded: 2").size(), 1u);
}

TEST_F(LibraryTest, MissingFolderLeavesTheLibraryEmpty) {
    game_.Start(1);
    ASSERT_FALSE(fs::exists(Files()));
    EXPECT_TRUE(HandlingLibrary().empty());
    EXPECT_EQ(LogWith("[WARNING] [Files] Directory [" + Files().string() + "] not found!").size(), 1u);
    EXPECT_TRUE(LogWith("Configs loaded").empty());
    EXPECT_FALSE(fs::exists(Files()));

    // A file where the folder should be is no folder either.
    ::Test::WriteFile(Files(), "not a folder");
    ScanHandlingFiles();
    EXPECT_EQ(LogWith("[Files] Directory [" + Files().string() + "] not found!").size(), 2u);
}

// A folder big enough to be read on several threads: a mix of cars with sub-handling, files
// that fail and files that are not handling files at all.
void WriteMixedFolder(const fs::path& files, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string name = "F" + std::to_string(i);
        if (i % 11 == 3) {
            ::Test::WriteFile(files / (name + ".xml"), "<Item>");  // fails to parse
        } else if (i % 13 == 5) {
            ::Test::WriteFile(files / (name + ".txt"), HandlingXml(name));  // not a handling file
        } else {
            ::Test::WriteFile(files / (name + (i % 2 == 0 ? ".xml" : ".meta")),
                              WithSubHandling(name, "    <Item type=\"CCarHandlingData\">\n"
                                                    "      <fToeFront value=\"0." + std::to_string(i) +
                                                        "\" />\n      <strAdvancedFlags>0</strAdvancedFlags>\n"
                                                    "    </Item>\n    <Item type=\"Mystery\" />\n"));
        }
    }
}

// The messages of the log lines, without their time; a message's continuation lines stay whole.
std::vector<std::string> Messages(const std::vector<std::string>& lines) {
    std::vector<std::string> messages;
    for (const std::string& line : lines) {
        const bool stamped = line.size() >= 15 && line[0] == '[' && line[13] == ']';
        messages.push_back(stamped ? line.substr(15) : line);
    }
    return messages;
}

// The scan over a folder read on several threads gives the library and the log that reading its
// files one by one in the listing's order gives: every line, each file's lines together.
TEST_F(LibraryTest, ManyFilesGiveTheLibraryAndTheLogOfReadingThemOneByOne) {
    WriteMixedFolder(Files(), 120);
    game_.Start(1);
    const std::vector<std::string> scanned = Messages(::Test::ReadLines(LogFile()));
    const auto first = std::find(scanned.begin(), scanned.end(), "[ DEBUG ] [Files] Clearing and handling items...");
    ASSERT_NE(first, scanned.end());
    const auto last = std::find_if(first, scanned.end(), [](const std::string& m) {
        return m.rfind("[ INFO  ] [Files] Configs loaded: ", 0) == 0;
    });
    ASSERT_NE(last, scanned.end());

    // The same files, read one by one in the listing's order into a log of their own.
    const fs::path referenceLog = game_.GameFolder() / "reference.log";
    const std::string pluginLog = Logger::File();
    Logger::SetFile(referenceLog.string());
    Logger::Clear();
    std::vector<VARN::CHandlingDataItem> expected;
    for (const auto& entry : fs::directory_iterator(Files())) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".xml" && extension != ".meta") {
            continue;
        }
        VARN::CHandlingDataItem item = ReadHandlingFile(entry.path().string());
        if (item.Name.empty()) {
            Logger::Write(LogLevel::Warning,
                          "[Files] Handling file [" + entry.path().string() + "] failed to parse, skipping...");
        } else {
            Logger::Write(LogLevel::Debug, "[Files] Added handling [" + item.Name + "]");
            expected.push_back(item);
        }
    }
    Logger::SetFile(pluginLog);
    EXPECT_EQ(std::vector<std::string>(first + 1, last), Messages(::Test::ReadLines(referenceLog)));
    EXPECT_EQ(*last, "[ INFO  ] [Files] Configs loaded: " + std::to_string(expected.size()));

    const auto& library = HandlingLibrary();
    ASSERT_EQ(library.size(), expected.size());
    for (std::size_t i = 0; i < library.size(); ++i) {
        EXPECT_EQ(library[i].Name, expected[i].Name);
        EXPECT_EQ(library[i].FileName, expected[i].FileName);
        ASSERT_EQ(library[i].CarItems.size(), 1u);
        EXPECT_FLOAT_EQ(library[i].CarItems[0].fToeFront, expected[i].CarItems[0].fToeFront);
    }
}

// Files written just before the scans are read again at every scan (their write is within the
// time resolution of the scan): an unchanged folder gives the same library again, and a file
// added, changed or removed in between shows in the next scan, on one thread or several.
TEST_F(LibraryTest, EachScanReadsTheFolderAfresh) {
    game_.Start(1);
    for (const int count : {3, 80}) {
        SCOPED_TRACE(count);
        std::error_code error;
        fs::remove_all(Files(), error);
        for (int i = 0; i < count; ++i) {
            ::Test::WriteFile(Files() / ("f" + std::to_string(i) + ".xml"), HandlingXml("N" + std::to_string(i)));
        }
        ScanHandlingFiles();
        const auto before = HandlingLibrary();
        ASSERT_EQ(before.size(), static_cast<std::size_t>(count));
        ScanHandlingFiles();
        ASSERT_EQ(HandlingLibrary().size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(HandlingLibrary()[i].Name, before[i].Name);
            EXPECT_EQ(HandlingLibrary()[i].FileName, before[i].FileName);
            EXPECT_FLOAT_EQ(HandlingLibrary()[i].fMass, before[i].fMass);
        }

        ::Test::WriteFile(Files() / "added.xml", HandlingXml("ADDED"));
        ::Test::WriteFile(Files() / "f0.xml", HandlingXml("CHANGED", "", "fMass", "  <fMass value=\"999\" />"));
        fs::remove(Files() / "f1.xml");
        ScanHandlingFiles();
        const auto& after = HandlingLibrary();
        EXPECT_EQ(after.size(), before.size());
        const auto named = [&](const std::string& name) {
            return std::find_if(after.begin(), after.end(), [&](const auto& item) { return item.Name == name; });
        };
        EXPECT_NE(named("ADDED"), after.end());
        EXPECT_EQ(named("N0"), after.end());
        EXPECT_EQ(named("N1"), after.end());
        ASSERT_NE(named("CHANGED"), after.end());
        EXPECT_FLOAT_EQ(named("CHANGED")->fMass, 999.0f);
    }
}

}  // namespace
}  // namespace FilesTest

namespace FilesTest {
namespace {

// Sets the file's last write time `age` before now, as a library's files written long ago have.
void Age(const fs::path& file, std::chrono::seconds age) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - age);
}

// The messages of one scan's lines: from "Clearing" to "Configs loaded", both included, of the
// `index`th scan in the log.
std::vector<std::string> ScanMessages(const std::vector<std::string>& log, std::size_t index) {
    const std::vector<std::string> messages = Messages(log);
    std::size_t seen = 0;
    for (auto it = messages.begin(); it != messages.end(); ++it) {
        if (*it == "[ DEBUG ] [Files] Clearing and handling items..." && seen++ == index) {
            const auto last = std::find_if(it, messages.end(), [](const std::string& m) {
                return m.rfind("[ INFO  ] [Files] Configs loaded: ", 0) == 0;
            });
            return std::vector<std::string>(it, last == messages.end() ? last : last + 1);
        }
    }
    return {};
}

// A file the listing shows unchanged is not opened again: rewriting it behind the listing's back
// (same size, its time put back) leaves the library as it was, and it writes nothing to the log.
// A rescan logs the files it reads, one line per file removed and one summary line, on one thread
// or several.
TEST_F(LibraryTest, UnchangedFilesAreKeptUnreadAndLogNothing) {
    game_.Start(1);
    for (const int count : {3, 80}) {
        SCOPED_TRACE(count);
        std::error_code error;
        fs::remove_all(Files(), error);
        for (int i = 0; i < count; ++i) {
            const fs::path file = Files() / ("f" + std::to_string(i) + ".xml");
            ::Test::WriteFile(file, i == 2 ? std::string("<Item>") : HandlingXml("N" + std::to_string(i)));
            Age(file, std::chrono::hours(1));
        }
        const std::size_t scansBefore = LogWith("Clearing and handling items").size();
        ScanHandlingFiles();
        ASSERT_EQ(HandlingLibrary().size(), static_cast<std::size_t>(count - 1));

        // The same size, the same time: only a read would see the new mass.
        const fs::path behind = Files() / "f0.xml";
        const fs::file_time_type time = fs::last_write_time(behind);
        const std::string text = HandlingXml("N0", "", "fMass", "  <fMass value=\"1500.0\" />");
        const std::string same = HandlingXml("N0", "", "fMass", "  <fMass value=\"1600.0\" />");
        ::Test::WriteFile(behind, text);
        fs::last_write_time(behind, time);
        ScanHandlingFiles();  // its size changed: read again
        ::Test::WriteFile(behind, same);
        fs::last_write_time(behind, time);
        ScanHandlingFiles();
        const std::string loaded = "[ INFO  ] [Files] Configs loaded: " + std::to_string(count - 1);
        EXPECT_EQ(ScanMessages(::Test::ReadLines(LogFile()), scansBefore + 2),
                  (std::vector<std::string>{"[ DEBUG ] [Files] Clearing and handling items...",
                                            loaded + " (0 read, " + std::to_string(count) + " unchanged, 0 removed)"}));
        const std::vector<std::string> oneRead = ScanMessages(::Test::ReadLines(LogFile()), scansBefore + 1);
        ASSERT_FALSE(oneRead.empty());
        EXPECT_EQ(oneRead.back(), loaded + " (1 read, " + std::to_string(count - 1) + " unchanged, 0 removed)");
        EXPECT_EQ(::Test::LinesWith(oneRead, "[Parse] Reading handling file [").size(), 1u);
        const auto& library = HandlingLibrary();
        const auto named = [&](const std::string& name) {
            return std::find_if(library.begin(), library.end(), [&](const auto& item) { return item.Name == name; });
        };
        ASSERT_EQ(library.size(), static_cast<std::size_t>(count - 1));
        ASSERT_NE(named("N0"), library.end());
        EXPECT_FLOAT_EQ(named("N0")->fMass, 1500.0f) << "read again";

        ::Test::WriteFile(Files() / "added.xml", HandlingXml("ADDED"));
        ::Test::WriteFile(behind, HandlingXml("CHANGED", "", "fMass", "  <fMass value=\"999\" />"));
        fs::last_write_time(behind, time);
        fs::remove(Files() / "f1.xml");
        ScanHandlingFiles();
        EXPECT_EQ(library.size(), static_cast<std::size_t>(count - 1));
        EXPECT_NE(named("ADDED"), library.end());
        EXPECT_EQ(named("N1"), library.end());
        EXPECT_EQ(named("N0"), library.end());
        ASSERT_NE(named("CHANGED"), library.end());
        EXPECT_FLOAT_EQ(named("CHANGED")->fMass, 999.0f);
        const std::vector<std::string> changed = ScanMessages(::Test::ReadLines(LogFile()), scansBefore + 3);
        ASSERT_GE(changed.size(), 3u);
        EXPECT_EQ(::Test::LinesWith(changed, "[Parse] Reading handling file [").size(), 2u);
        EXPECT_EQ(::Test::LinesWith(changed, "[Files] Added handling [ADDED]").size(), 1u);
        EXPECT_EQ(::Test::LinesWith(changed, "[Files] Added handling [CHANGED]").size(), 1u);
        EXPECT_EQ(changed[changed.size() - 2],
                  "[ INFO  ] [Files] Handling file [" + (Files() / "f1.xml").string() + "] was removed");
        EXPECT_EQ(changed.back(), loaded + " (2 read, " + std::to_string(count - 2) + " unchanged, 1 removed)");
        EXPECT_EQ(LogWith("failed to parse").size(), count == 3 ? 1u : 2u) << "the broken file, once per folder";
    }
}

// What the load menu sorts by stays while a scan keeps every file as it was, and moves when a file
// is added, changed or removed.
TEST_F(LibraryTest, TheContentGenerationMovesOnlyWhenWhatTheLibraryHoldsChanged) {
    game_.Start(1);
    for (const char* name : {"a", "b", "c"}) {
        const fs::path file = Files() / (std::string(name) + ".xml");
        ::Test::WriteFile(file, HandlingXml(name));
        Age(file, std::chrono::hours(1));
    }
    ScanHandlingFiles();
    ASSERT_EQ(HandlingLibrary().size(), 3u);
    const std::uint64_t first = HandlingLibraryContentGeneration();
    const VARN::CHandlingDataItem* entries = HandlingLibrary().data();
    for (int scan = 0; scan < 2; ++scan) {
        ScanHandlingFiles();
        EXPECT_EQ(HandlingLibraryContentGeneration(), first) << "nothing changed";
        EXPECT_EQ(HandlingLibrary().data(), entries) << "the library stays in its memory";
    }

    std::uint64_t last = first;
    const std::function<void()> changes[] = {
        [&] { ::Test::WriteFile(Files() / "d.xml", HandlingXml("D")); },
        [&] { fs::remove(Files() / "a.xml"); },
        [&] { ::Test::WriteFile(Files() / "b.xml", HandlingXml("B2", "", "fMass", "  <fMass value=\"999\" />")); },
    };
    for (const auto& change : changes) {
        change();
        ScanHandlingFiles();
        EXPECT_NE(HandlingLibraryContentGeneration(), last);
        last = HandlingLibraryContentGeneration();
    }
}

// A write within the file system's time resolution of the scan that read the file may leave its
// time as it was; such a file is read again until its write is older than a scan by more than that.
TEST_F(LibraryTest, ARewriteOfTheSameSizeJustAfterTheScanShows) {
    const fs::path file = Files() / "fresh.xml";
    ::Test::WriteFile(file, HandlingXml("FRESH", "", "fMass", "  <fMass value=\"1500.0\" />"));
    const fs::file_time_type time = fs::last_write_time(file);
    game_.Start(1);
    ASSERT_EQ(HandlingLibrary().size(), 1u);

    for (const char* mass : {"1600.0", "1700.0"}) {
        ::Test::WriteFile(file, HandlingXml("FRESH", "", "fMass", std::string("  <fMass value=\"") + mass + "\" />"));
        fs::last_write_time(file, time);  // a time resolution coarser than the two writes
        ScanHandlingFiles();
        ASSERT_EQ(HandlingLibrary().size(), 1u);
        EXPECT_FLOAT_EQ(HandlingLibrary()[0].fMass, std::stof(mass));
    }
}

// A kept file's problems are in the log once, from its read; the library remembers that it had
// some, for the load menu to point to the log. A file with no problem has none remembered.
TEST_F(LibraryTest, AKeptFileRemembersItsProblemsWithoutLoggingThemAgain) {
    const fs::path faulty = Files() / "faulty.xml";
    ::Test::WriteFile(faulty, HandlingXml("FAULTY", "", "strModelFlags", "  <strModelFlags>NOT HEX</strModelFlags>"));
    ::Test::WriteFile(Files() / "clean.xml", HandlingXml("CLEAN"));
    Age(faulty, std::chrono::hours(1));
    Age(Files() / "clean.xml", std::chrono::hours(1));
    game_.Start(1);
    for (int scan = 0; scan < 2; ++scan) {
        SCOPED_TRACE(scan);
        ASSERT_EQ(HandlingLibrary().size(), 2u);
        for (std::size_t i = 0; i < HandlingLibrary().size(); ++i) {
            EXPECT_EQ(HandlingLibraryPlace(i).problems, HandlingLibrary()[i].Name == "FAULTY") << HandlingLibrary()[i].Name;
        }
        ScanHandlingFiles();
    }
    EXPECT_EQ(LogWith("Failed to convert hex value.").size(), 1u);
}

// Rescans that read other files move a kept file's entries into a library made anew: the file
// still says it had problems, rescan after rescan, and they are not logged again.
TEST_F(LibraryTest, AKeptFileRemembersItsProblemsWhileOtherFilesComeAndChange) {
    const fs::path faulty = Files() / "faulty.xml";
    ::Test::WriteFile(faulty, HandlingXml("FAULTY", "", "strModelFlags", "  <strModelFlags>NOT HEX</strModelFlags>"));
    ::Test::WriteFile(Files() / "clean.xml", HandlingXml("CLEAN"));
    Age(faulty, std::chrono::hours(1));
    Age(Files() / "clean.xml", std::chrono::hours(1));
    game_.Start(1);
    const auto problemsOf = [](const std::string& name) {
        for (std::size_t i = 0; i < HandlingLibrary().size(); ++i) {
            if (HandlingLibrary()[i].Name == name) return HandlingLibraryPlace(i).problems;
        }
        ADD_FAILURE() << "no " << name;
        return false;
    };
    for (int scan = 1; scan <= 3; ++scan) {
        SCOPED_TRACE(scan);
        // Each rescan reads a new file and one rewritten, and keeps the faulty one.
        ::Test::WriteFile(Files() / fmt::format("new{}.xml", scan), HandlingXml(fmt::format("NEW{}", scan)));
        ::Test::WriteFile(Files() / "clean.xml", HandlingXml("CLEAN", std::string(static_cast<std::size_t>(scan), ' ')));
        ScanHandlingFiles();
        ASSERT_EQ(HandlingLibrary().size(), static_cast<std::size_t>(2 + scan));
        EXPECT_TRUE(problemsOf("FAULTY"));
        EXPECT_FALSE(problemsOf("CLEAN"));
        EXPECT_FALSE(problemsOf(fmt::format("NEW{}", scan)));
    }
    EXPECT_EQ(LogWith("Failed to convert hex value.").size(), 1u);
}

// However many faults a pack's Items hold, its read writes a few of them and one line counting
// the rest; the sink, which the handling tool lists a file's problems with, hears every one.
TEST_F(LibraryTest, APackFullOfFaultsWritesAFewLinesOfThem) {
    std::vector<std::string> entries;
    for (int i = 0; i < 300; ++i) {
        entries.push_back(::Test::PackEntry("BAD" + std::to_string(i), "", "strModelFlags",
                                            "  <strModelFlags>NOT HEX</strModelFlags>"));
    }
    game_.Start(1);
    ::Test::WriteFile(Files() / "big.meta", ::Test::PackXml(entries));
    struct Heard {
        std::size_t problems = 0;
    } heard;
    Logger::SetSink([](void* context, LogLevel level, std::string_view) {
        static_cast<Heard*>(context)->problems += level >= LogLevel::Warning ? 1 : 0;
    }, &heard);
    ScanHandlingFiles();
    Logger::SetSink(nullptr, nullptr);
    ASSERT_EQ(HandlingLibrary().size(), 300u);
    std::vector<std::string> problems;
    for (const std::string& line : ScanMessages(::Test::ReadLines(LogFile()), 1)) {
        if (line.starts_with("[WARNING]") || line.starts_with("[ ERROR ]") || line.starts_with("[ FATAL ]")) {
            problems.push_back(line);
        }
    }
    ASSERT_GE(heard.problems, 300u);
    ASSERT_FALSE(problems.empty());
    EXPECT_LE(problems.size(), 20u);
    const std::string more = "[WARNING] [Parse] [big.meta] \xE2\x80\xA6 and ";
    ASSERT_TRUE(problems.back().starts_with(more)) << problems.back();
    EXPECT_EQ(problems.back(), more + std::to_string(heard.problems - (problems.size() - 1)) + " more");
}

}  // namespace
}  // namespace FilesTest

namespace FilesTest {
namespace {

// A pack in the folder gives an entry per definition, each knowing its place in the file; the
// count of the INFO line is of entries.
TEST_F(LibraryTest, APackGivesOneEntryPerDefinition) {
    ::Test::WriteFile(Files() / "handling.meta", ::Test::ThreeVehiclePack());
    ::Test::WriteFile(Files() / "solo.xml", HandlingXml("SOLO"));
    game_.Start(1);
    ASSERT_EQ(Names(), (std::vector<std::string>{"JET", "MOTO", "SOLO", "SPORTY"}));
    EXPECT_EQ(LogWith("[ INFO  ] [Files] Configs loaded: 4").size(), 1u);
    for (std::size_t i = 0; i < HandlingLibrary().size(); ++i) {
        const VARN::CHandlingDataItem& item = HandlingLibrary()[i];
        const LibraryPlace place = HandlingLibraryPlace(i);
        if (item.Name == "SOLO") {
            EXPECT_EQ(place.count, 1u);
            EXPECT_EQ(place.index, 1u);
        } else {
            EXPECT_EQ(item.FileName, "handling.meta");
            EXPECT_EQ(place.count, 3u);
            EXPECT_EQ(place.index, item.Name == "SPORTY" ? 1u : item.Name == "MOTO" ? 2u : 3u) << item.Name;
        }
    }
    EXPECT_EQ(LogWith("[ DEBUG ] [Files] Added handling [MOTO]").size(), 1u);
}

// Some packs ship the HandlingData list alone, without the manager around it: the same pack.
TEST_F(LibraryTest, APackRootedAtHandlingDataIsAPackToo) {
    ::Test::WriteFile(Files() / "bare.meta", "<?xml version=\"1.0\"?>\r\n<HandlingData>\r\n" + ::Test::PackEntry("BARE_A") +
                                                 ::Test::PackEntry("BARE_B") + "</HandlingData>\r\n");
    game_.Start(1);
    ASSERT_EQ(Names(), (std::vector<std::string>{"BARE_A", "BARE_B"}));
    EXPECT_EQ(HandlingLibraryPlace(1).index, 2u);
    EXPECT_EQ(HandlingLibraryPlace(1).count, 2u);
    EXPECT_TRUE(LogWith("Error during reading file").empty());
}

}  // namespace
}  // namespace FilesTest

namespace FilesTest {
namespace {

// Rewrites that keep a file's size, with its time set explicitly: a later time (the common save),
// or an earlier one (a backup copied back), is a changed file and is read again; the file beside
// it, rewritten with its time put back, is kept unread and shows its old value still.
TEST_F(LibraryTest, ARewriteOfTheSameSizeWithAnotherTimeIsReadAgain) {
    const auto mass = [](const char* value) {
        return HandlingXml("NAME", "", "fMass", std::string("  <fMass value=\"") + value + "\" />");
    };
    const fs::file_time_type hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    struct Case {
        const char* what;
        fs::file_time_type rewritten;
    };
    const Case cases[] = {
        {"ten minutes later", hourAgo + std::chrono::minutes(10)},
        {"ten minutes earlier", hourAgo - std::chrono::minutes(10)},
    };
    game_.Start(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code error;
        fs::remove_all(Files(), error);
        for (const char* file : {"changed.xml", "behind.xml"}) {
            ::Test::WriteFile(Files() / file, mass("1500.0"));
            fs::last_write_time(Files() / file, hourAgo);
        }
        ScanHandlingFiles();
        ASSERT_EQ(HandlingLibrary().size(), 2u);

        ::Test::WriteFile(Files() / "changed.xml", mass("1600.0"));
        fs::last_write_time(Files() / "changed.xml", c.rewritten);
        ::Test::WriteFile(Files() / "behind.xml", mass("1700.0"));
        fs::last_write_time(Files() / "behind.xml", hourAgo);
        ASSERT_EQ(fs::file_size(Files() / "changed.xml"), fs::file_size(Files() / "behind.xml"));
        ScanHandlingFiles();

        ASSERT_EQ(HandlingLibrary().size(), 2u);
        for (const auto& item : HandlingLibrary()) {
            SCOPED_TRACE(item.FileName);
            EXPECT_FLOAT_EQ(item.fMass, item.FileName == "changed.xml" ? 1600.0f : 1500.0f);
        }
    }
}

}  // namespace
}  // namespace FilesTest
