// The Windows plug-in itself, run under Wine: this program plays the game's process, the
// stand-in ScriptHookV.dll plays the hook, and Varnwright.asi is loaded from a game folder with
// LoadLibrary as the hook loads it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host_standin.h"
#include "script/joaat.h"
#include "win_test_paths.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shlobj.h>
#include <wincrypt.h>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Environment(const char* name) {
    char value[1024] = {};
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? value : "";
}

std::vector<std::string> ReadLines(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// "[hh:mm:ss.mmm] [LEVEL  ] message" with the message captured.
std::string MessageOf(const std::string& line, const std::string& level) {
    static const std::regex form(R"(^\[\d\d:\d\d:\d\d\.\d\d\d\] \[(.{7})\] (.*)$)");
    std::smatch m;
    if (!std::regex_match(line, m, form) || m[1] != level) return "<malformed or not " + level + ": " + line + ">";
    return m[2];
}

int CountContaining(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const auto& line : lines) n += line.find(text) != std::string::npos;
    return n;
}

// The info downloads run on a thread of their own and are installed by the frame after they
// end: runs frames, a few milliseconds apart, until the log holds `count` lines with `text`.
// The frames run; -1 when a minute was not enough.
int RunFramesUntil(const fs::path& log, const std::string& text, int count, std::uint64_t cheatHash) {
    for (int frames = 0; frames < 12000; ++frames) {
        if (CountContaining(ReadLines(log), text) >= count) {
            return frames;
        }
        if (StandIn_RunFrames(1, cheatHash, -1) != 1) {
            return -1;
        }
        Sleep(5);
    }
    return -1;
}

class PluginLoad : public ::testing::Test {
protected:
    void SetUp() override {
        char local[MAX_PATH] = {};
        ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local), S_OK);
        localCandidate = fs::path(local) / "Varnwright";
        gameFolder = fs::path(WinTest::ExeFolder()) / "games" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        RemoveTree(localCandidate);
        RemoveTree(gameFolder);
        fs::create_directories(gameFolder);
        fs::copy_file(fs::path(WinTest::ExeFolder()) / "Varnwright.asi", PluginPath());
        // The info updates find no server: the connection is refused at once.
        SetEnvironmentVariableA("HTTPS_PROXY", "http://127.0.0.1:9");
        StandIn_Reset(46);
    }

    void TearDown() override {
        if (plugin != nullptr) FreeLibrary(plugin);
        StandIn_Reset(46);
        RemoveTree(localCandidate);
    }

    static void RemoveTree(const fs::path& path) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            SetFileAttributesA(it->path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        fs::remove_all(path, ec);
    }

    fs::path PluginPath() const { return gameFolder / "Varnwright.asi"; }
    fs::path ModuleCandidate() const { return gameFolder / "Varnwright"; }

    HMODULE Load() {
        plugin = LoadLibraryA(PluginPath().string().c_str());
        return plugin;
    }

    void Unload() {
        ASSERT_TRUE(FreeLibrary(plugin));
        plugin = nullptr;
    }

    bool InPlugin(const void* address) const {
        const auto* base = reinterpret_cast<const std::uint8_t*>(plugin);
        IMAGE_DOS_HEADER dos;
        std::memcpy(&dos, base, sizeof dos);
        IMAGE_NT_HEADERS64 nt;
        std::memcpy(&nt, base + dos.e_lfanew, sizeof nt);
        const auto* p = static_cast<const std::uint8_t*>(address);
        return p >= base && p < base + nt.OptionalHeader.SizeOfImage;
    }

    fs::path localCandidate;
    fs::path gameFolder;
    HMODULE plugin = nullptr;
};

TEST_F(PluginLoad, AttachAndDetachInAWritableGameFolder) {
    struct Case {
        int gameVersion;
        std::uint16_t build[4];
        const char* versionLine;
        bool warns;
    };
    // The hook's number lags behind its build (one release reports 1.0.3788.0 as 3751's number).
    for (const Case& c : {Case{45, {1, 0, 1493, 1}, "Game version VER_1_0_1493_1_NOSTEAM (build 1.0.1493.1)", true},
                          Case{46, {1, 0, 1604, 0}, "Game version VER_1_0_1604_0_STEAM (build 1.0.1604.0)", false},
                          Case{101, {1, 0, 3788, 0}, "Game version VER_1_0_3751_0 (build 1.0.3788.0)", false},
                          Case{80, {65535, 1, 2, 40000}, "Game version VER_1_0_2802_0 (build 65535.1.2.40000)", false}}) {
        SCOPED_TRACE(c.gameVersion);
        StandIn_Reset(c.gameVersion);
        StandIn_SetGameBuild(c.build[0], c.build[1], c.build[2], c.build[3]);
        fs::create_directories(ModuleCandidate());
        std::ofstream(ModuleCandidate() / "Varnwright.log") << "a line from the last session\n";

        ASSERT_NE(Load(), nullptr) << GetLastError();

        EXPECT_FALSE(fs::exists(localCandidate));
        const auto lines = ReadLines(ModuleCandidate() / "Varnwright.log");
        ASSERT_EQ(lines.size(), c.warns ? 4u : 3u);
        EXPECT_TRUE(std::regex_match(MessageOf(lines[0], " INFO  "),
                                     std::regex(R"(Varnwright v3\.0\.0 \(built [A-Z][a-z]{2} [ 123]\d \d{4} \d\d:\d\d:\d\d\))")))
            << lines[0];
        EXPECT_EQ(MessageOf(lines[1], " INFO  "), c.versionLine);
        EXPECT_EQ(MessageOf(lines[2], " INFO  "), "Data folder [" + ModuleCandidate().string() + "]");
        if (c.warns) {
            EXPECT_EQ(MessageOf(lines[3], "WARNING"), "Unsupported game version! Update your game.");
        }

        // The first version query is the plug-in's static initialisation, before its entry point.
        EXPECT_STREQ(StandIn_Calls(),
                     "getGameVersion\ngetGameVersion\ngetGameVersionInfo\nscriptRegister\nkeyboardHandlerRegister\n");
        EXPECT_EQ(StandIn_ScriptModule(), plugin);
        void* const handler = StandIn_KeyboardHandler();
        EXPECT_TRUE(InPlugin(StandIn_Script()));
        EXPECT_TRUE(InPlugin(handler));

        HMODULE const module = plugin;
        Unload();
        EXPECT_STREQ(StandIn_Calls(),
                     "getGameVersion\ngetGameVersion\ngetGameVersionInfo\nscriptRegister\nkeyboardHandlerRegister\n"
                     "scriptUnregister\n"
                     "keyboardHandlerUnregister\n");
        EXPECT_EQ(StandIn_UnregisteredModule(), module);
        EXPECT_EQ(StandIn_UnregisteredKeyboardHandler(), handler);
        EXPECT_EQ(StandIn_Script(), nullptr);
        EXPECT_EQ(StandIn_KeyboardHandler(), nullptr);
    }
}

TEST_F(PluginLoad, GameFolderThatCannotBeWrittenFallsBackToTheLocalFolder) {
    fs::create_directories(ModuleCandidate() / "HandlingFiles");
    std::ofstream(ModuleCandidate() / "HandlingFiles" / "mine.xml") << "<CHandlingData/>\n";
    const fs::path flags = ModuleCandidate() / "flags.json";
    std::ofstream(flags) << "{}\n";
    ASSERT_TRUE(SetFileAttributesA(flags.string().c_str(), FILE_ATTRIBUTE_READONLY));
    // Another program holds the game folder's log open, sharing nothing: it cannot be emptied.
    const fs::path gameLog = ModuleCandidate() / "Varnwright.log";
    HANDLE held = CreateFileA(gameLog.string().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(held, "held\n", 5, &written, nullptr);

    ASSERT_NE(Load(), nullptr) << GetLastError();
    CloseHandle(held);

    const auto lines = ReadLines(localCandidate / "Varnwright.log");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(MessageOf(lines[0], "WARNING"), "Copied to [" + localCandidate.string() + "] from [" +
                                                  ModuleCandidate().string() + "] due to read/write issues.");
    EXPECT_EQ(MessageOf(lines[2], " INFO  "), "Game version VER_1_0_1604_0_STEAM (build 1.0.3788.0)");
    EXPECT_EQ(MessageOf(lines[3], " INFO  "), "Data folder [" + localCandidate.string() + "]");
    EXPECT_TRUE(fs::exists(localCandidate / "HandlingFiles" / "mine.xml"));
    ASSERT_TRUE(fs::exists(localCandidate / "flags.json"));
    EXPECT_FALSE(GetFileAttributesA((localCandidate / "flags.json").string().c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(ReadLines(gameLog), std::vector<std::string>{"held"});
    EXPECT_EQ(StandIn_ScriptModule(), plugin);
    Unload();

    // From now on the local folder exists, and the next start goes there directly.
    StandIn_Reset(46);
    ASSERT_NE(Load(), nullptr);
    const auto again = ReadLines(localCandidate / "Varnwright.log");
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(MessageOf(again[1], " INFO  "), "Game version VER_1_0_1604_0_STEAM (build 1.0.3788.0)");
    EXPECT_EQ(ReadLines(gameLog), std::vector<std::string>{"held"});
}

// The script's start-up and frame loop on a fiber, as the hook runs scripts, in a game folder
// that holds the files players install beside the plug-in. Every native but the cheat check
// answers zeros, as for a game that has nothing to report, and the downloads find no server.
TEST_F(PluginLoad, ScriptRunsItsStartUpAndFramesOnAFiber) {
    fs::copy(fs::path(WinTest::ExeFolder()) / "shipped", ModuleCandidate(), fs::copy_options::recursive);
    const auto flagsBefore = ReadLines(ModuleCandidate() / "flags.json");
    ASSERT_FALSE(flagsBefore.empty());
    ASSERT_NE(Load(), nullptr);
    const std::uint64_t cheatNative = 0x557E43C447E700A8;
    char cheatCall[64];
    std::snprintf(cheatCall, sizeof cheatCall, "557e43c447e700a8:%x\n", Joaat("varnrld"));

    ASSERT_EQ(StandIn_RunFrames(3, cheatNative, -1), 3);
    const auto log = ModuleCandidate() / "Varnwright.log";
    // The downloads end on their thread; the frame after installs what they got.
    const int waited = RunFramesUntil(log, "[Flags] Remote '", 1, cheatNative);
    ASSERT_GE(waited, 0);
    const auto started = ReadLines(log);
    // Start-up in its order: Rebinder, offsets, notes, flags (their local files), handling
    // files; then the downloads, notes first, checked once both are done.
    const std::vector<std::string> milestones = {
        "[Compat] Rebinder.asi not found", "Couldn't find GetAddressOfEntity", "[Notes] Version '1.1'",
        "[Flags] Version '1.0'", "[Files] Configs loaded: 1", "[Notes] Download of 'https://",
        "[Notes] Remote '", "[Flags] Download of 'https://", "[Flags] Remote '"};
    std::size_t at = 0;
    for (const std::string& milestone : milestones) {
        while (at < started.size() && started[at].find(milestone) == std::string::npos) ++at;
        ASSERT_LT(at, started.size()) << "missing or out of order: " << milestone;
    }
    // A failed download keeps the installed file as it was.
    EXPECT_EQ(ReadLines(ModuleCandidate() / "flags.json"), flagsBefore);

    // One cheat check per frame, with the cheat's hash zero-extended in its slot.
    const std::string calls = StandIn_NativeCalls();
    std::size_t checks = 0;
    for (std::size_t c = calls.find(cheatCall); c != std::string::npos; c = calls.find(cheatCall, c + 1)) ++checks;
    EXPECT_EQ(checks, 3u + static_cast<std::size_t>(waited)) << calls;

    // The reload cheat on the next frame reruns both info updates, and nothing else.
    const int notes = CountContaining(started, "[Notes]");
    const int flagLines = CountContaining(started, "[Flags]");
    ASSERT_EQ(StandIn_RunFrames(1, cheatNative, 0), 1);
    ASSERT_GE(RunFramesUntil(log, "[Flags] Remote '", 2, cheatNative), 0);
    const auto reloaded = ReadLines(log);
    EXPECT_EQ(CountContaining(reloaded, "[Notes]"), 2 * notes);
    EXPECT_EQ(CountContaining(reloaded, "[Flags]"), 2 * flagLines);
    EXPECT_EQ(CountContaining(reloaded, "[Files] Configs loaded"), 1);
    EXPECT_EQ(CountContaining(reloaded, "[Compat] Setting up Rebinder"), 1);
    StandIn_StopScript();
}

// A library large enough to be read on helper threads, then the unload: the system really
// unloads the plug-in, so the host can load it afresh. Neither the threads nor what they keep
// for themselves may hold it in memory.
TEST_F(PluginLoad, AfterALibraryReadOnSeveralThreadsThePluginUnloads) {
    fs::copy(fs::path(WinTest::ExeFolder()) / "shipped", ModuleCandidate(), fs::copy_options::recursive);
    const fs::path library = ModuleCandidate() / "HandlingFiles";
    for (int i = 0; i < 63; ++i) {
        fs::copy_file(library / "corsair_track.xml", library / ("copy" + std::to_string(i) + ".xml"));
    }
    ASSERT_NE(Load(), nullptr);
    ASSERT_EQ(StandIn_RunFrames(2, 0, -1), 2);
    EXPECT_EQ(CountContaining(ReadLines(ModuleCandidate() / "Varnwright.log"), "[Files] Configs loaded: 64"), 1);
    // The info downloads' thread holds the module until what it got is installed.
    ASSERT_GE(RunFramesUntil(ModuleCandidate() / "Varnwright.log", "[Flags] Remote '", 1, 0), 0);
    StandIn_StopScript();

    HMODULE const module = plugin;
    Unload();
    EXPECT_EQ(StandIn_UnregisteredModule(), module);
    EXPECT_EQ(GetModuleHandleA(PluginPath().string().c_str()), nullptr) << "still loaded";
}

// The scan takes names as the system lists them, in UTF-16, and hands the reader names in the
// ANSI code page, as its narrow file functions take them: a name with an accented letter of that
// code page loads; one the code page cannot hold cannot be opened, and is skipped with a warning.
TEST_F(PluginLoad, HandlingFileNamesAreReadInTheCodePageAndOthersSkippedWithAWarning) {
    if (GetACP() != 1252) GTEST_SKIP() << "written for code page 1252, this one is " << GetACP();
    fs::copy(fs::path(WinTest::ExeFolder()) / "shipped", ModuleCandidate(), fs::copy_options::recursive);
    const fs::path files = ModuleCandidate() / "HandlingFiles";
    const std::string shipped = ReadAll(files / "corsair_track.xml");
    ASSERT_FALSE(shipped.empty());
    for (const wchar_t* name : {L"\u00E9t\u00E9.xml", L"\u4E2D\u6587.xml"}) {
        const std::wstring path = files.wstring() + L"\\" + name;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file, shipped.data(), static_cast<DWORD>(shipped.size()), &written, nullptr));
        CloseHandle(file);
    }

    ASSERT_NE(Load(), nullptr);
    ASSERT_EQ(StandIn_RunFrames(1, 0, -1), 1);
    ASSERT_GE(RunFramesUntil(ModuleCandidate() / "Varnwright.log", "[Flags] Remote '", 1, 0), 0);
    StandIn_StopScript();
    const auto log = ReadLines(ModuleCandidate() / "Varnwright.log");
    std::vector<std::string> unconvertible;
    for (const auto& line : log) {
        if (line.find("??.xml") != std::string::npos) unconvertible.push_back(MessageOf(line, "WARNING"));
    }
    ASSERT_EQ(unconvertible.size(), 1u) << "one warning and nothing else";
    EXPECT_EQ(unconvertible[0].rfind("[Files] Handling file [", 0), 0u) << unconvertible[0];
    EXPECT_NE(unconvertible[0].find("HandlingFiles\\??.xml] failed to parse, skipping..."), std::string::npos)
        << unconvertible[0];
    EXPECT_EQ(CountContaining(log, "[Parse] Reading handling file [\xE9t\xE9.xml]"), 1);
    EXPECT_EQ(CountContaining(log, "Can't load file"), 0);
    EXPECT_EQ(CountContaining(log, "[Files] Configs loaded: 2"), 1);
}

// Rebinder already loaded by the game: the plug-in finds it and its three exports through the
// system's loader. A second start of the script, as after the host restarts its scripts, sees
// the earlier set-up.
TEST_F(PluginLoad, ScriptFindsALoadedRebinderAndStartsAgain) {
    HMODULE rebinder = LoadLibraryA((WinTest::ExeFolder() + "\\standins\\Rebinder.asi").c_str());
    ASSERT_NE(rebinder, nullptr);
    ASSERT_NE(Load(), nullptr);
    const auto log = ModuleCandidate() / "Varnwright.log";

    ASSERT_EQ(StandIn_RunFrames(1, 0, -1), 1);
    const auto first = ReadLines(log);
    for (const char* name : {"RB_GetHandlingData", "RB_Enable", "RB_Disable"}) {
        EXPECT_EQ(CountContaining(first, std::string("[Compat] Found function [") + name + "]"), 1) << name;
    }
    EXPECT_EQ(CountContaining(first, "Rebinder.asi not found"), 0);
    EXPECT_EQ(CountContaining(first, "Couldn't get function"), 0);

    ASSERT_GE(RunFramesUntil(log, "[Flags] Remote '", 1, 0), 0);
    StandIn_StopScript();
    ASSERT_EQ(StandIn_RunFrames(1, 0, -1), 1);
    ASSERT_GE(RunFramesUntil(log, "[Flags] Remote '", 2, 0), 0);
    const auto again = ReadLines(log);
    EXPECT_EQ(CountContaining(again, "[Compat] Setting up Rebinder"), 2);
    EXPECT_EQ(CountContaining(again, "[Compat] Rebinder.asi already loaded"), 1);
    EXPECT_EQ(CountContaining(again, "[Compat] Found function"), 3);
    StandIn_StopScript();
    FreeLibrary(rebinder);
}

// The info update through libcurl with Windows' own TLS: tests/windows/with_info_server.py
// runs this program with a proxy that answers for the info repository with a certificate from
// a test CA, which is trusted here first. (Wine's TLS does not check the chain, so this shows the
// transfer and the file replacement, not the certificate check.)
TEST_F(PluginLoad, InfoUpdateDownloadsANewerFileOverTls) {
    const std::string proxy = Environment("VARN_TEST_PROXY");
    const std::string served = Environment("VARN_TEST_SERVED");
    ASSERT_FALSE(proxy.empty() || served.empty()) << "run through ctest: the test needs its info server";
    const std::string ca = ReadAll(Environment("VARN_TEST_CA"));
    ASSERT_FALSE(ca.empty());
    HCERTSTORE roots = CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, "Root");
    ASSERT_NE(roots, nullptr);
    PCCERT_CONTEXT trusted = nullptr;
    ASSERT_TRUE(CertAddEncodedCertificateToStore(roots, X509_ASN_ENCODING,
                                                 reinterpret_cast<const BYTE*>(ca.data()),
                                                 static_cast<DWORD>(ca.size()), CERT_STORE_ADD_REPLACE_EXISTING,
                                                 &trusted));
    // Each run makes a CA of its own: this one leaves the roots as it found them.
    struct Untrust {
        HCERTSTORE store;
        PCCERT_CONTEXT certificate;
        ~Untrust() {
            CertDeleteCertificateFromStore(certificate);
            CertCloseStore(store, 0);
        }
    } untrust{roots, trusted};

    fs::copy(fs::path(WinTest::ExeFolder()) / "shipped", ModuleCandidate(), fs::copy_options::recursive);
    const std::string installed = ReadAll(ModuleCandidate() / "notes.json");
    const std::string installedFlags = ReadAll(ModuleCandidate() / "flags.json");
    std::string published = installed;
    const std::string version = "\"version\": \"1.1\"";  // the shipped notes.json's
    ASSERT_NE(published.find(version), std::string::npos);
    published.replace(published.find(version), version.size(), "\"version\": \"1.7\"");
    // Only the notes are published; the flags answer 404.
    std::ofstream(fs::path(served) / "notes.json", std::ios::binary) << published;
    SetEnvironmentVariableA("HTTPS_PROXY", proxy.c_str());

    ASSERT_NE(Load(), nullptr);
    ASSERT_EQ(StandIn_RunFrames(1, 0, -1), 1);
    ASSERT_GE(RunFramesUntil(ModuleCandidate() / "Varnwright.log", "[Flags] Remote '", 1, 0), 0);
    StandIn_StopScript();

    const auto log = ReadLines(ModuleCandidate() / "Varnwright.log");
    const std::vector<std::string> milestones = {
        "[Notes] Successfully got json file", "[Notes] Remote '1.7' was newer than local '1.1', using remote",
        "[Notes] Downloaded new notes file", "[Flags] Failed to get json file, status code: 404",
        "[Flags] Remote '0.0' was older than or same as local '1.0', ignoring remote"};
    std::size_t at = 0;
    for (const std::string& milestone : milestones) {
        while (at < log.size() && log[at].find(milestone) == std::string::npos) ++at;
        ASSERT_LT(at, log.size()) << "missing or out of order: " << milestone;
    }
    EXPECT_EQ(ReadAll(ModuleCandidate() / "notes.json"), published);
    EXPECT_EQ(ReadAll(ModuleCandidate() / "notes.json.1.1.bak"), installed);
    for (const auto& entry : fs::directory_iterator(ModuleCandidate())) {
        EXPECT_NE(entry.path().extension(), ".tmp") << "a temporary file was left: " << entry.path();
    }
    EXPECT_EQ(ReadAll(ModuleCandidate() / "flags.json"), installedFlags);
}

}  // namespace
