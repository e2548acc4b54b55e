#pragma once
// A simulated game with the plug-in linked in, in fresh temporary folders, for one test.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/network/http_server.h"
#include "sim/host/session.h"

namespace Test {

namespace fs = std::filesystem;

struct GameSetup {
    int gameVersion = Sim::kDefaultGameVersion;
    // The build the hook's getGameVersionInfo export reports; nothing: a hook without it.
    std::optional<std::array<std::uint16_t, 4>> gameBuild = std::nullopt;
    bool hasAppData = true;
    std::string pluginFileName = "Varnwright.asi";
    // Virtual milliseconds per frame (1000 / the frame rate).
    double frameMs = 16.0;
    // Start waits for the downloads begun in the first frame before the next frames run.
    bool waitForDownloads = true;
};

// When its session ends, a test game fails the test for every native its session saw called
// with a count of argument slots other than the game's declaration (sim/native_declarations.h).
class TestGame {
public:
    explicit TestGame(GameSetup setup = {});
    ~TestGame();

    // Loads the plug-in (its static initialisation) and calls its entry point to attach.
    void Load();
    // Attach, then run frames; the script starts on the first one. The info downloads it starts
    // run on a thread of their own; unless the setup says otherwise, the frames after the first
    // wait for them, so that they are installed in the second frame whatever the machine's speed.
    // Downloads that do not finish fail the test at once, saying so, and no frame more runs.
    void Start(int frames = 1);
    // Runs frames until the info update that runs (and one asked for meanwhile) is installed,
    // waiting for each download before the frame that installs it; false if that took longer
    // than a minute.
    bool FinishInfoUpdate();
    void Detach();

    Sim::Session& Session() { return *session_; }
    Sim::Module* Plugin() { return plugin_; }
    const fs::path& GameFolder() const { return gameFolder_; }
    const fs::path& AppData() const { return appData_; }
    fs::path ModuleDataFolder() const { return gameFolder_ / "Varnwright"; }
    fs::path LocalDataFolder() const { return appData_ / "Varnwright"; }

    // A fresh session in the same process with the same folders, as the next start of the game.
    void NewSession();

    // The server the info updates fetch from while this game lives; until a test gives it
    // answers it says 404 to everything, so no test reaches the internet.
    Sim::LoopbackHttpServer& InfoServer() { return *infoServer_; }

private:
    void CheckArgumentCounts() const;

    GameSetup setup_;
    fs::path root_;
    fs::path gameFolder_;
    fs::path appData_;
    std::unique_ptr<Sim::LoopbackHttpServer> infoServer_;
    std::unique_ptr<Sim::Session> session_;
    Sim::Module* plugin_ = nullptr;
};

// The lines of a text file, without their line feeds; empty when it cannot be read.
std::vector<std::string> ReadLines(const fs::path& file);
// Whole file as bytes.
std::string ReadFile(const fs::path& file);
void WriteFile(const fs::path& file, const std::string& text);
// Log lines that end with `message` (the part after the level tag).
std::vector<std::string> LinesWith(const std::vector<std::string>& lines, const std::string& text);

}  // namespace Test
