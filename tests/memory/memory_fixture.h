#pragma once
// A simulated game whose world a test can shape before the plug-in's start-up scan runs.

#include <string>
#include <vector>

#include "memory/current_handling.h"
#include "sim/host/session.h"
#include "tests/support/test_game.h"

namespace Test {

class MemoryGame {
public:
    explicit MemoryGame(int gameVersion = Sim::kDefaultGameVersion) : game_(Setup(gameVersion)) {
        // The plug-in's Rebinder state outlives a session in a test process; a new game is a new
        // process.
        ResetRebinder();
    }

    Sim::Session& Session() { return game_.Session(); }
    Sim::World& World() { return game_.Session().GameWorld(); }
    TestGame& Game() { return game_; }

    // Attach and run the first frame: the script's start-up, the scan included.
    void Start() { game_.Start(1); }

    std::vector<std::string> Log() const { return ReadLines(game_.ModuleDataFolder() / "Varnwright.log"); }
    // Log lines whose message (after the level tag) is exactly `message`, with their level tag.
    std::vector<std::string> Lines(const std::string& message) const {
        std::vector<std::string> found;
        for (const std::string& line : Log()) {
            const std::size_t tag = line.find("] [");
            if (tag != std::string::npos && line.size() >= tag + 12 && line.substr(tag + 12) == message) {
                found.push_back(line.substr(tag + 3, 7));
            }
        }
        return found;
    }

private:
    static GameSetup Setup(int gameVersion) {
        GameSetup setup;
        setup.gameVersion = gameVersion;
        return setup;
    }

    TestGame game_;
};

}  // namespace Test
