#pragma once
// Small builders for flags.json and notes.json texts, and a game with the plug-in attached whose
// info updates fetch from the game's own loopback server.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "script/log.h"
#include "tests/support/test_game.h"

namespace InfoTest {

using nlohmann::json;

// A list of `count` flag items named "<prefix>0", "<prefix>1", ...
inline json FlagList(const std::string& prefix, int count = 32) {
    json list = json::array();
    for (int i = 0; i < count; ++i) {
        list.push_back({{"name", prefix + std::to_string(i)}, {"description", prefix + " bit " + std::to_string(i)}});
    }
    return list;
}

// A flags.json with four full lists, named "M", "H", "D" and "A" after their word.
inline json FlagsDocument(const std::string& version) {
    json doc = {{"flags",
                 {{"strModelFlags", FlagList("M")},
                  {"strHandlingFlags", FlagList("H")},
                  {"strDamageFlags", FlagList("D")},
                  {"strAdvancedFlags", FlagList("A")}}}};
    if (!version.empty()) {
        doc["version"] = version;
    }
    return doc;
}

// A notes.json with a note "fMass" whose description names the version, so tests can tell
// which file is active.
inline json NotesDocument(const std::string& version) {
    return {{"version", version},
            {"notes",
             {{"fMass", {{"description", "mass from " + version}, {"extra", {"kilograms"}}}},
              {"vecCentreOfMassOffset", {{"description", "centre of mass"}}}}}};
}

// A game with the plug-in attached (data folder and log ready), its script not yet started.
class AttachedGame : public ::testing::Test {
protected:
    void SetUp() override { game.Load(); }

    ::Test::fs::path DataFolder() const { return game.ModuleDataFolder(); }
    ::Test::fs::path FlagsFile() const { return DataFolder() / "flags.json"; }
    ::Test::fs::path NotesFile() const { return game.ModuleDataFolder() / "notes.json"; }
    std::vector<std::string> Log() const { return ::Test::ReadLines(::Test::fs::path(Logger::File())); }
    // Log lines that contain `text`.
    std::vector<std::string> LogWith(const std::string& text) const { return ::Test::LinesWith(Log(), text); }
    // Position of the first log line containing `text`, or -1.
    int LogIndex(const std::string& text) const {
        const auto lines = Log();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
        }
        return -1;
    }
    void ServeFlags(const std::string& text) { game.InfoServer().Serve("/flags.json", Sim::HttpAnswer::Ok(text)); }
    void ServeNotes(const std::string& text) { game.InfoServer().Serve("/notes.json", Sim::HttpAnswer::Ok(text)); }

    ::Test::TestGame game;
};

}  // namespace InfoTest
