#include "tests/support/handling_game.h"

#include "handling/handling_names.h"
#include "script/log.h"

namespace Test {

HandlingGame::HandlingGame(const Sim::CodeImageOptions& image) {
    // The name map outlives sessions; a test that wants names puts them in itself.
    GetHandlingNameMap().clear();
    game_.Session().GameWorld().SetImageOptions(image);
    game_.Start(1);
    NewLogLines();
}

HandlingGame::~HandlingGame() { GetHandlingNameMap().clear(); }

std::vector<std::string> HandlingGame::NewLogLines() {
    const std::vector<std::string> lines = ReadLines(Logger::File());
    std::vector<std::string> fresh;
    for (std::size_t i = logLinesSeen_; i < lines.size(); ++i) {
        // "[hh:mm:ss.mmm] " comes first.
        const std::size_t stamp = lines[i].find("] ");
        fresh.push_back(stamp == std::string::npos ? lines[i] : lines[i].substr(stamp + 2));
    }
    logLinesSeen_ = lines.size();
    return fresh;
}

std::vector<std::uint8_t> Bytes(const std::uint8_t* at, std::size_t size) { return {at, at + size}; }

}  // namespace Test
