// settings_menu.ini: every setting from the file or its default, whatever the file holds, and
// the key names behind the key settings.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "menu/menu.h"
#include "script/log.h"
#include "tests/support/test_game.h"
#include "sim/host/install.h"
#include "sim/host/session.h"
#include "tests/support/pipe_swap.h"

namespace {

namespace fs = std::filesystem;

// GoogleTest builds a fresh fixture for each test, so every test starts with its own folder and a
// menu that has read nothing. Inside one test the menu is shared by all calls of Load, which is
// why a default seen after an earlier file set something else proves that reading resets the
// setting.
class SettingsFile : public testing::Test {
protected:
    // The error_code overload reports a failed removal instead of throwing; an exception leaving a
    // destructor would end the whole test program.
    ~SettingsFile() override {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // Binary mode keeps line feeds, CR LF pairs and byte order marks exactly as the test spells
    // them. The stream closes when the function returns, so the whole text is on disk before a
    // following Load opens the file.
    void Write(const std::string& text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // Reads whatever stands at the path now, even nothing, a folder or a pipe. The reference is to
    // the fixture's one menu, so one kept from an earlier call shows the values of the latest
    // reading.
    Tessel::Menu& Load() {
        menu.settings.path = path.string();
        menu.settings.LoadSettings(menu.input, menu);
        return menu;
    }
    Tessel::Menu& Load(const std::string& text) {
        Write(text);
        return Load();
    }
    std::int32_t Key(Tessel::NavKey key) { return menu.input.Key(key); }

    // Members are initialised in the order they are declared: folder must stay above path, which
    // is built from it.
    fs::path folder = Sim::MakeTempFolder("varnwright-settings");
    fs::path path = folder / "settings_menu.ini";
    Tessel::Menu menu;
};

// The checks are EXPECT and not ASSERT, so one run lists every setting that is off. The numbers
// are Windows virtual-key codes: 219 is VK_OEM_4, 38 the up arrow, 13 RETURN.
void ExpectDefaults(Tessel::Menu& menu) {
    using Tessel::NavKey;
    EXPECT_EQ(menu.input.Key(NavKey::Menu), 219);
    EXPECT_EQ(menu.input.Key(NavKey::Up), 38);
    EXPECT_EQ(menu.input.Key(NavKey::Down), 40);
    EXPECT_EQ(menu.input.Key(NavKey::Left), 37);
    EXPECT_EQ(menu.input.Key(NavKey::Right), 39);
    EXPECT_EQ(menu.input.Key(NavKey::Select), 13);
    EXPECT_EQ(menu.input.Key(NavKey::Cancel), 8);
    EXPECT_EQ(menu.input.controllerButton1, -1);
    EXPECT_EQ(menu.input.controllerButton2, -1);
    EXPECT_EQ(menu.cheatString, "");
    EXPECT_EQ(menu.menuX, 0.0f);
    EXPECT_EQ(menu.menuY, 0.0f);
    EXPECT_FALSE(menu.smoothScrolling);
    // The comparison allows a few units in the last place, which scales with the value, so even a
    // number this small is not taken for 0.
    EXPECT_FLOAT_EQ(menu.smoothFactor, 0.00001f);
    const auto expect = [](Tessel::Color c, Tessel::Color e, const char* what) {
        EXPECT_EQ(c.R, e.R) << what;
        EXPECT_EQ(c.G, e.G) << what;
        EXPECT_EQ(c.B, e.B) << what;
        EXPECT_EQ(c.A, e.A) << what;
    };
    expect(menu.titleTextColor, {255, 255, 255, 255}, "title text");
    expect(menu.titleRectColor, {255, 255, 255, 255}, "title rect");
    expect(menu.scrollerColor, {255, 255, 255, 255}, "scroller");
    expect(menu.optionsTextColor, {255, 255, 255, 255}, "options text");
    expect(menu.optionsRectColor, {0, 0, 0, 255}, "options rect");
    EXPECT_EQ(menu.titleFont, 1);
    EXPECT_EQ(menu.optionsFont, 0);
}

// Every value differs from its default, so a key that is not read cannot pass unnoticed. The
// colour numbers differ from each other as well, which shows a Red or Alpha taken from the wrong
// section.
constexpr const char* kEverything = R"([MENU]
MenuKey = F9
MenuUp = W
MenuDown = S
MenuLeft = A
MenuRight = D
MenuSelect = SPACE
MenuCancel = ESCAPE
ControllerButton1 = 0x13
ControllerButton2 = 22
CheatString = openmenu
MenuX = 0.6
MenuY = 1e-1
[Navigation]
Smooth Scrolling = yes
Smooth Factor = 0.5
[Title Text]
Red = 1
Green = 2
Blue = 3
Alpha = 4
Font = 7
[Title Rect]
Red = 5
[Scroller]
Green = 6
[Options Text]
Blue = 8
Font = 4
[Options Rect]
Alpha = 9
)";

TEST_F(SettingsFile, MissingEmptyOrUnreadableFilesGiveEveryDefault) {
    // Nothing has been written yet, so this is the missing file.
    ExpectDefaults(Load());
    ExpectDefaults(Load(""));
    ExpectDefaults(Load("\xEF\xBB\xBF"));
    ExpectDefaults(Load("\x01\x02 not an ini file at all \xFF\n===\n[\n"));
    // The file has to go first: create_directory does not replace a regular file of the same name.
    fs::remove(path);
    fs::create_directory(path);  // a folder in the file's place
    ExpectDefaults(Load());
}

// Players open the shipped file in Notepad, whose older versions show a file of bare line feeds
// as one line; every value it writes is the default it promises.
TEST_F(SettingsFile, TheShippedFileHasWindowsLineEndingsAndHoldsTheDefaults) {
    const std::string shipped = ::Test::ReadFile(fs::path(VARN_SOURCE_DIR) / "data" / "settings_menu.ini");
    // An empty text would pass both the loop and the default checks below, so this first makes
    // sure that the real file was found.
    ASSERT_NE(shipped.find("MenuKey = VK_OEM_4"), std::string::npos);
    std::size_t lines = 0;
    for (std::size_t i = 0; i < shipped.size(); ++i) {
        if (shipped[i] == '\n') {
            ++lines;
            // The test for i > 0 comes first because i - 1 would wrap around for a line feed at
            // the very start.
            EXPECT_TRUE(i > 0 && shipped[i - 1] == '\r') << "line " << lines;
        }
    }
    EXPECT_TRUE(shipped.ends_with("\r\n"));
    ExpectDefaults(Load(shipped));
}

TEST_F(SettingsFile, EveryKeyIsReadAndARemovedKeyReturnsToItsDefault) {
    Tessel::Menu& m = Load(kEverything);
    EXPECT_EQ(Key(Tessel::NavKey::Menu), 120);
    // The virtual-key codes of letters and digits equal their ASCII capitals and digits, so 'W'
    // stands for 87.
    EXPECT_EQ(Key(Tessel::NavKey::Up), 'W');
    EXPECT_EQ(Key(Tessel::NavKey::Down), 'S');
    EXPECT_EQ(Key(Tessel::NavKey::Left), 'A');
    EXPECT_EQ(Key(Tessel::NavKey::Right), 'D');
    EXPECT_EQ(Key(Tessel::NavKey::Select), 32);
    EXPECT_EQ(Key(Tessel::NavKey::Cancel), 27);
    // Read as hexadecimal: 0x13 is 1 * 16 + 3 = 19, while the plain 22 of the next button is
    // decimal.
    EXPECT_EQ(m.input.controllerButton1, 19);
    EXPECT_EQ(m.input.controllerButton2, 22);
    EXPECT_EQ(m.cheatString, "openmenu");
    EXPECT_FLOAT_EQ(m.menuX, 0.6f);
    EXPECT_FLOAT_EQ(m.menuY, 0.1f);
    EXPECT_TRUE(m.smoothScrolling);
    EXPECT_FLOAT_EQ(m.smoothFactor, 0.5f);
    EXPECT_EQ(m.titleTextColor.R, 1);
    EXPECT_EQ(m.titleTextColor.G, 2);
    EXPECT_EQ(m.titleTextColor.B, 3);
    EXPECT_EQ(m.titleTextColor.A, 4);
    EXPECT_EQ(m.titleFont, 7);
    EXPECT_EQ(m.titleRectColor.R, 5);
    // [Title Rect] sets Red alone. Green stays at its default 255 and does not pick up the 2 from
    // [Title Text].
    EXPECT_EQ(m.titleRectColor.G, 255);
    EXPECT_EQ(m.scrollerColor.G, 6);
    EXPECT_EQ(m.optionsTextColor.B, 8);
    EXPECT_EQ(m.optionsFont, 4);
    EXPECT_EQ(m.optionsRectColor.R, 0);
    EXPECT_EQ(m.optionsRectColor.A, 9);

    // The file deleted while the game runs: the next reading resets everything.
    fs::remove(path);
    ExpectDefaults(Load());
}

TEST_F(SettingsFile, SectionAndKeyNamesIgnoreCaseAndAByteOrderMarkIsSkipped) {
    Tessel::Menu& m = Load("\xEF\xBB\xBF; comment\n# another\n[menu]\nmenukey = F5\n[NAVIGATION]\nsmooth scrolling = on\n");
    EXPECT_EQ(Key(Tessel::NavKey::Menu), 116);
    EXPECT_TRUE(m.smoothScrolling);
}

TEST_F(SettingsFile, TheFilesKeyNamesIgnoreCaseAndAnUnknownOneKeepsTheDefaultWithAWarning) {
    const fs::path log = folder / "settings.log";
    // The logger is not part of the fixture, so its file setting would outlast this test; it is
    // changed again before the log is read back and the folder deleted.
    Logger::SetFile(log.string());
    Load("[MENU]\nMenuKey = f9\nMenuUp = a\nMenuDown = z\nMenuLeft = vk_oem_4\nMenuRight = F99\nMenuSelect =\n"
         "MenuCancel = BACK SPACE\n");
    EXPECT_EQ(Key(Tessel::NavKey::Menu), 120);
    // KeyFromName("a") alone gives -1, as the next test shows, so the reading of the file must
    // fold case before it looks the name up.
    EXPECT_EQ(Key(Tessel::NavKey::Up), 'A');
    EXPECT_EQ(Key(Tessel::NavKey::Down), 'Z');
    EXPECT_EQ(Key(Tessel::NavKey::Left), 219);
    EXPECT_EQ(Key(Tessel::NavKey::Right), 39) << "the default, RIGHT";
    EXPECT_EQ(Key(Tessel::NavKey::Select), 13) << "the default, RETURN";
    EXPECT_EQ(Key(Tessel::NavKey::Cancel), 8) << "the default, BACKSPACE";
    Logger::SetFile("");
    const std::string text = ::Test::ReadFile(log);
    EXPECT_NE(text.find("[WARNING] [Menu] MenuRight = 'F99' in settings_menu.ini names no key; it stays RIGHT"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[WARNING] [Menu] MenuSelect = '' in settings_menu.ini names no key; it stays RETURN"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("MenuCancel = 'BACK SPACE'"), std::string::npos) << text;
    // Only rejected names are logged with their setting, so MenuKey may not appear anywhere in the
    // log.
    EXPECT_EQ(text.find("MenuKey"), std::string::npos) << "f9 is a key";
}

TEST_F(SettingsFile, KeyNamesAreExactAndUpperCase) {
    struct Case {
        const char* name;
        std::int32_t code;
    };
    // A code of -1 means that no key has the name. "0" and "NUM0" are different keys, 48 and 96,
    // and the punctuation names give the codes from 106 to 111, not OEM ones such as VK_OEM_COMMA
    // (188). F24 is 112 + 23 = 135, the last function key, and a trailing blank is enough to miss.
    const Case cases[] = {{"F9", 120},        {"Z", 90},          {"z", -1},       {"a", -1},        {"A", 65},
                          {"F5", 116},        {"VK_OEM_4", 219},  {"0", 48},       {"9", 57},        {"F24", 135},
                          {"VK_F1", 112},     {"NUM0", 96},       {"NUM9", 105},   {"*", 106},       {",", 108},
                          {".", 110},         {"/", 111},         {"ZOOM", 251},   {"VK_OEM_102", 226}, {"LMB", 1},
                          {"return", -1},     {"", -1},           {"F25", -1},     {"AB", -1},       {"RETURN ", -1},
                          {"\xC3\xA9", -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(Tessel::KeyFromName(c.name), c.code) << '"' << c.name << '"';
    }
    // Adding or removing a key name means changing this count too.
    EXPECT_EQ(Tessel::KeyNames().size(), 139u);
}

TEST_F(SettingsFile, AMalformedValueFallsBackForItsOwnKeyOnly) {
    struct Case {
        const char* line;
        std::int32_t button1;
    };
    // Were its length not checked, this number would overflow to 2147483647 like the twenty digits
    // in the table; the -1 expected below shows that the length decides first.
    const std::string tooLong(64, '1');
    // A value counts as a whole or not at all: "19a" gives the default -1, not 19. Signs and
    // either case of hexadecimal are taken, 0X1f being 16 + 15 = 31. Too large a number is not
    // malformed and ends at the largest 32-bit value.
    const Case cases[] = {{"ControllerButton1 = 0x13", 19},
                          {"ControllerButton1 = 0X1f", 31},
                          {"ControllerButton1 = 19a", -1},
                          {"ControllerButton1 = 0x", -1},
                          {"ControllerButton1 =", -1},
                          {"ControllerButton1 = -7", -7},
                          {"ControllerButton1 = +7", 7},
                          {"ControllerButton1 = 1.5", -1},
                          {"ControllerButton1 = 99999999999999999999", 2147483647}};
    // The menu carries over from case to case, so the -1 for "19a" also shows that the 31 read
    // just before is gone. The two settings after the tested line must survive whatever it holds.
    for (const Case& c : cases) {
        Load(std::string("[MENU]\n") + c.line + "\nControllerButton2 = 5\nMenuX = 0.25\n");
        EXPECT_EQ(menu.input.controllerButton1, c.button1) << c.line;
        EXPECT_EQ(menu.input.controllerButton2, 5) << c.line;
        EXPECT_FLOAT_EQ(menu.menuX, 0.25f) << c.line;
    }
    Load("[MENU]\nControllerButton1 = " + tooLong + "\n");
    EXPECT_EQ(menu.input.controllerButton1, -1) << "64 characters or more";

    // C's number parsing accepts "nan" and "inf", so they need refusing on their own. Unlike an
    // integer, a number too large for the type, 1e999, falls back to the default instead of
    // stopping at the limit.
    for (const char* bad : {"abc", "0.5cm", "", "nan", "inf", "1e999"}) {
        Load(std::string("[MENU]\nMenuX = ") + bad + "\nMenuY = 0.5\n");
        EXPECT_EQ(menu.menuX, 0.0f) << bad;
        EXPECT_FLOAT_EQ(menu.menuY, 0.5f) << bad;
    }
    Load("[MENU]\nMenuX = -2.5e-1\n");
    EXPECT_FLOAT_EQ(menu.menuX, -0.25f);
}

TEST_F(SettingsFile, ColoursAreNotClampedAndSmoothScrollingReadsLikeAYesOrNo) {
    // 300 and -5 lie outside 0 to 255 and are kept as they are; 0x1FF is 511. Only the range of a
    // 32-bit integer limits a colour, as Alpha shows.
    Load("[Title Text]\nRed = 300\nGreen = -5\nBlue = 0x1FF\nAlpha = 99999999999\n");
    EXPECT_EQ(menu.titleTextColor.R, 300);
    EXPECT_EQ(menu.titleTextColor.G, -5);
    EXPECT_EQ(menu.titleTextColor.B, 511);
    EXPECT_EQ(menu.titleTextColor.A, 2147483647);

    struct Case {
        const char* value;
        bool on;
    };
    // Words for yes count in any case; everything else, "off" and "maybe" alike, reads as false,
    // which is the default too. "off" comes right after "oN", so it also shows that an earlier
    // true does not stay.
    const Case cases[] = {{"On", true},   {"yes", true},  {"1", true},   {"True", true}, {"t", true},
                          {"Y", true},    {"oN", true},   {"off", false}, {"no", false}, {"0", false},
                          {"2", false},   {"", false},    {"of", false},  {"maybe", false}};
    for (const Case& c : cases) {
        Load(std::string("[Navigation]\nSmooth Scrolling = ") + c.value + "\n");
        EXPECT_EQ(menu.smoothScrolling, c.on) << '"' << c.value << '"';
    }
}

// A settings file past its cap of 64 KiB is not read, whatever it holds (a 1 GB file would hold
// every opening of the menu for seconds): every setting keeps its default, with an ERROR line.
// At the cap it is read as usual.
TEST_F(SettingsFile, AFileLargerThanItsCapIsNotRead) {
    const fs::path log = folder / "settings.log";
    Logger::SetFile(log.string());
    const std::string key = "[MENU]\nMenuKey = F5\n";
    struct Case {
        const char* what;
        std::uintmax_t size;
        bool read;
    };
    // The documented 64 KiB, written out: a cap that slipped to a round 64,000 fails the middle case.
    const Case cases[] = {
        {"between 64,000 bytes and the cap", 65000, true},
        {"at the cap", 65536, true},
        {"one byte past the cap", 65537, false},
        {"a sparse gigabyte", 1024ull * 1024 * 1024, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Blanks after the key, then a hole of zeros for the rest, as the reader would skip.
        Write(key + std::string(std::min<std::uintmax_t>(c.size, 65536) - key.size(), '\n'));
        // The first two cases already have their size. The third grows from 65536 bytes by a
        // single zero, and the last is extended without writing a gigabyte of data.
        fs::resize_file(path, c.size);
        // The log keeps growing over the cases, so each one compares with the count taken before
        // its own reading.
        const std::size_t before = ::Test::LinesWith(::Test::ReadLines(log), "[Menu] Settings file '").size();
        Load();
        // The key stands in the first 20 bytes, so reading just the beginning of an oversized file
        // would give F5 (0x74) and fail here.
        EXPECT_EQ(Key(Tessel::NavKey::Menu), c.read ? 0x74 : 0xDB) << "F5, or the default VK_OEM_4";
        EXPECT_EQ(::Test::LinesWith(::Test::ReadLines(log), "[Menu] Settings file '").size(), before + (c.read ? 0 : 1));
    }
    Logger::SetFile("");
}

// A settings file swapped for a pipe after its path was looked at: the read does not wait for a
// writer, and every setting keeps its default. Should it wait, a writer comes after a few seconds
// so that the test ends, and says so.
TEST_F(SettingsFile, AFileSwappedForAPipeJustBeforeTheOpenIsNotWaitedFor) {
    // F5 differs from the default, so the key tells whether the original file was read after all.
    Write("[MENU]\nMenuKey = F5\n");
    Sim::Session session({folder, std::nullopt});
    ::Test::PipeSwap swap(session, path.string());
    Load();
    // Opening a pipe for reading normally blocks until someone opens it for writing.
    EXPECT_FALSE(swap.Waited()) << "the settings read waited for a writer on the pipe";
    EXPECT_EQ(Key(Tessel::NavKey::Menu), 0xDB) << "the default VK_OEM_4, not the swapped file's F5";
    // Confirms that the swap really took place, without which the checks above would say nothing
    // about pipes.
    EXPECT_TRUE(fs::is_fifo(path));
}

}  // namespace
