#pragma once
// The options of varnwright-sim, all parsed here: what the help text lists is what the parser
// takes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sim/programs/input_script.h"

namespace Sim {

struct ProgramOptions {
    std::filesystem::path gameFolder;  // empty: a new temporary folder
    std::filesystem::path appData;     // empty: a new temporary folder
    std::filesystem::path plugin;      // empty: Varnwright.asi beside the program
    int gameVersion = 0;               // set to the default by the parser
    // Frames to run: at least up to the input's last action and the last picture, unless given.
    int frames = 300;
    bool framesGiven = false;
    std::string infoUrl;
    std::string vehicle;
    bool rebinder = false;
    bool carvault = false;
    bool timings = false;  // print the plug-in's time per frame after the run
    // Frames per second of game time; 0: the default frame of 16 ms.
    int fps = 0;
    std::string aspect;  // "16:9", "21:9" or "4:3"; empty: 16:9
    // The player's scripted input, read from a file or given inline.
    InputScript input;
    // Frames to take pictures of (from --screenshot and the input's "shot"), ascending, once each.
    std::vector<std::uint64_t> shots;
    std::filesystem::path outFolder;  // empty: a new temporary folder, when there are pictures
    // Play in a desktop window (sim/window/) until it is closed, or for --frames if given.
    bool window = false;
    // Keep the game and data folders the run made under the temporary folder; without it they
    // are removed when the run ends.
    bool keep = false;

    // How many frames the run lasts.
    int FramesToRun() const;
};

struct ParseResult {
    enum class Kind { Run, Help, UsageError };
    Kind kind = Kind::Run;
    std::string message;  // for a usage error
};

ParseResult ParseProgramOptions(const std::vector<std::string>& args, ProgramOptions& out);

// The text of --help.
std::string ProgramHelp();

}  // namespace Sim
