/*
 * Turns the command line into a ProgramOptions and supplies the help text and the number of frames
 * to run. ParseProgramOptions walks the arguments once and stops at the first mistake; a script
 * goes through ReadInput, which hands script errors back as usage errors instead of letting them
 * escape. Whatever depends on several options, such as the merged picture list and its check
 * against a given frame count, waits until the walk is over, so these options may come in any
 * order. FramesToRun relies on that step, since it takes the last picture in the list to be the
 * latest.
 */
#include "sim/programs/program_options.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include "sim/host/session.h"
#include "sim/world/world.h"

namespace Sim {

namespace fs = std::filesystem;

namespace {

// The whole text must be one decimal number that fits an int. from_chars takes a leading minus but
// no plus sign and no blanks, and the comparison with `end` refuses anything left over. For "12x"
// the result is false although `out` already holds 12, so callers may use `out` only after true.
bool ParseInt(const std::string& text, int& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc{} && end == text.data() + text.size();
}

// The comparison is exact: upper and lower case count, and no part of a name is enough.
bool KnownVehicle(const std::string& name) {
    return std::any_of(Fleet().begin(), Fleet().end(), [&](const FleetModel& m) { return m.name == name; });
}

// "12,40,41": frame numbers from 1, no further than an input script reaches.
bool ParseFrameList(const std::string& text, std::vector<std::uint64_t>& out) {
    std::size_t start = 0;
    // The "<=" is what catches a trailing comma: for "12," the second round starts at 3, the
    // length of the text, finds an empty piece and refuses it. For "12" the start moves to 3, past
    // the length of 2, and the loop ends. An empty list is refused the same way.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        int frame = 0;
        if (!ParseInt(text.substr(start, end - start), frame) || frame < 1 || frame > 100'000'000) {
            return false;
        }
        // Order and repeats are kept as given; ParseProgramOptions sorts them out later. When a
        // later piece is refused the earlier numbers stay in `out`, which does no harm as the
        // caller gives up.
        out.push_back(static_cast<std::uint64_t>(frame));
        start = end + 1;
    }
    return true;
}

// A script argument is a file when one of that name exists; otherwise it is the script itself,
// which then has to look like one (a name without spaces is a file that is missing).
ParseResult ReadInput(const std::string& value, ProgramOptions& out) {
    std::string text = value;
    std::error_code ec;
    // The error code keeps this from throwing when the value is a script that cannot be a file
    // name, for instance because it is too long; the answer is then simply false.
    const bool isFile = fs::is_regular_file(value, ec);
    if (isFile) {
        std::ifstream in(value, std::ios::binary);
        std::ostringstream read;
        read << in.rdbuf();
        // Copying through rdbuf() leaves `in` failed only if the file could not be opened. An
        // empty file sets the failure on `read` instead, so it passes here and counts as an empty
        // script.
        if (!in) {
            return {ParseResult::Kind::UsageError, "cannot read the input script " + value};
        }
        text = read.str();
    } else if (value.find_first_of(" \t\n;") == std::string::npos) {
        return {ParseResult::Kind::UsageError, "no input script file " + value};
    }
    try {
        out.input = ParseInputScript(text);
    } catch (const InputScriptError& e) {
        // The file name is put in front only when there is a file; for a script given on the
        // command line the parser's message stands alone.
        return {ParseResult::Kind::UsageError, (isFile ? value + ": " : std::string()) + e.what()};
    }
    return {};
}

}  // namespace

// A count given with --frames is final; ParseProgramOptions has already refused pictures and input
// beyond it. Otherwise the default count is a minimum that the input and the pictures can raise:
// with a default of 300, a last action on frame 400 and a last picture on frame 450, the steps
// give 300, 401 and then 450.
int ProgramOptions::FramesToRun() const {
    if (framesGiven) {
        return frames;
    }
    std::uint64_t last = static_cast<std::uint64_t>(frames);
    last = std::max(last, input.LastFrame() + 1);  // one frame more, so a last key release is seen
    // back() is the latest picture because the list was sorted. LastFrame() leaves pictures out,
    // so they are counted here, and they need no extra frame: a picture shows its own frame as it
    // ended.
    if (!shots.empty()) {
        last = std::max(last, shots.back());
    }
    // Limits the count before it is narrowed, so that the cast to int cannot overflow. An input
    // ending on frame 100000000 therefore gets no extra frame.
    return static_cast<int>(std::min<std::uint64_t>(last, 100'000'000));
}

// The default version, the default vehicle and the list of vehicles are filled in from the same
// constants and fleet the program uses; the rest is fixed text that has to be kept in step with
// the options and the script statements by hand. Naming the default vehicle needs a fleet that is
// not empty.
std::string ProgramHelp() {
    std::ostringstream h;
    h << "Usage: varnwright-sim [options]\n"
         "Runs the Varnwright plug-in inside the simulated game and reports what it did.\n"
         "\n"
         "  --game-folder DIR   the game's folder; the plug-in is installed into it\n"
         "                      (default: a new folder under the temporary folder, removed at\n"
         "                      exit unless --keep)\n"
         "  --appdata DIR       the local application-data folder the system reports\n"
         "                      (default: a new folder under the temporary folder, the same)\n"
         "  --game-version N    the game version the host reports (default "
      << kDefaultGameVersion
      << ";\n"
         "                      above 1000 the game's Enhanced edition)\n"
         "  --frames N          how many frames to run (default 300, or as many as the input\n"
         "                      and the pictures need)\n"
         "  --fps N             frames per second of game time, 1 to 1000: a frame of 1000/N ms\n"
         "                      (default a frame of 16 ms); the input still counts frames\n"
         "  --plugin FILE       the plug-in file to install (default: Varnwright.asi beside this program)\n"
         "  --info-url BASE     fetch the info updates from BASE/flags.json and BASE/notes.json\n"
         "                      (default: the shipped files, served on a loopback port, so the\n"
         "                      run needs no network)\n"
         "  --vehicle NAME      the vehicle the player sits in (default "
      << Fleet().front().name
      << ")\n"
         "  --rebinder          load Rebinder.asi beside the plug-in and let it give the\n"
         "                      player's vehicle a replacement handling record\n"
         "  --carvault          put Carvault's hash cache beside the plug-in, naming the fleet's\n"
         "                      handling records and models, so that saving proposes a name\n"
         "  --aspect RATIO      the screen: 16:9 (1920x1080, default), 21:9 (2520x1080) or 4:3 (1440x1080)\n"
         "  --input SCRIPT      what the player does, frame by frame: a file, or the script itself\n"
         "  --screenshot LIST   frames to take pictures of, as FRAME[,FRAME...]\n"
         "  --out DIR           where pictures go, as frame-N.png (default: a new temporary folder)\n"
         "  --timings           after the run, print the plug-in's own time per frame (the turn\n"
         "                      its script held, natives included): median, 99th percentile, the\n"
         "                      slowest frame with its number, and each frame the menu opened in\n"
         "  --window            play by hand in a desktop window, 720 pixels high, until it is\n"
         "                      closed (or for --frames if given): its keys are the game's keys, a\n"
         "                      game controller drives the game's controls, the line under the\n"
         "                      picture names the menu key; --input and --screenshot work alongside\n"
         "  --keep              keep the game and data folders made under the temporary folder\n"
         "                      (without --game-folder and --appdata); they are removed at exit\n"
         "  --help              this text\n"
         "\n"
         "Input scripts: one statement per line or between \";\"; a \"#\" word starts a comment.\n"
         "A cursor says on which frame (counted from 1) the next action happens:\n"
         "  at FRAME [ACTION]      move to FRAME, then do the action if one follows\n"
         "  wait N [ACTION]        move N frames on (also: after N)\n"
         "Actions:\n"
         "  tap KEY [FRAMES]       press a key, let go FRAMES frames later (default 1)\n"
         "  down KEY, up KEY       press, let go of a key\n"
         "  button CONTROL [FRAMES], button-down CONTROL, button-up CONTROL\n"
         "                         the same with a game control of the controller (e.g. 187 down)\n"
         "  stick CONTROL VALUE    hold a stick or trigger at VALUE, -1 to 1 (0 lets it go)\n"
         "  cheat TEXT             finish typing a cheat\n"
         "  type TEXT              answer the on-screen keyboard with TEXT when it is next open\n"
         "                         (\"quoted text\" keeps spaces and \";\")\n"
         "  empty, cancel          confirm the on-screen keyboard empty, or cancel it\n"
         "  focus on|off           the game's window gains or loses the keyboard focus\n"
         "  shot                   take a picture of this frame\n"
         "Driving: W accelerates (control 71), S brakes and reverses from a standstill (72), A and D\n"
         "steer (the axis 59), Space is the handbrake (76); E and Q are the frontend shoulder controls\n"
         "206 and 205. Example: --input 'at 30 down W; at 330 up W; at 330 down S; at 500 up S'\n"
         "Keys: A..Z, 0..9, F1..F24, UP, DOWN, LEFT, RIGHT, RETURN, BACKSPACE, ESCAPE, SPACE,\n"
         "VK_OEM_1..VK_OEM_8 (the menu key is VK_OEM_4), NUM0..NUM9, ... or a key code (e.g. 0x7B).\n"
         "Actions happen at the start of their frame, before the plug-in runs; a picture shows the\n"
         "frame as it ended. The menu acts on a key's release only 240 ms after its last action.\n"
         "Example: --input 'at 30 tap VK_OEM_4; at 40 shot; at 50 tap DOWN; at 60 shot'\n"
         "\n"
         "Vehicles:\n";
    for (const FleetModel& model : Fleet()) {
        std::string name = model.name;
        // Pads to 12 columns so that the descriptions line up: a name of 7 letters gets 5 blanks.
        // Taking the larger size keeps a longer name from being cut.
        name.resize(std::max<std::size_t>(name.size(), 12), ' ');
        h << "  " << name << " " << model.displayName << ", " << model.description << "\n";
    }
    return h.str();
}

// Fills `out` as it goes, so after a result of Help or UsageError it may be half filled and is not
// to be used. When an option is repeated the last value counts, except for --screenshot, whose
// lists add up.
ParseResult ParseProgramOptions(const std::vector<std::string>& args, ProgramOptions& out) {
    using Kind = ParseResult::Kind;
    out.gameVersion = kDefaultGameVersion;
    std::vector<std::uint64_t> shots;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Ends the walk at once, so the arguments after it are not looked at; a mistake before it
        // is still reported first.
        if (option == "--help" || option == "-h") {
            return {Kind::Help, {}};
        }
        if (option == "--rebinder") {
            out.rebinder = true;
            continue;
        }
        if (option == "--carvault") {
            out.carvault = true;
            continue;
        }
        if (option == "--timings") {
            out.timings = true;
            continue;
        }
        if (option == "--window") {
            out.window = true;
            continue;
        }
        if (option == "--keep") {
            out.keep = true;
            continue;
        }
        // A new option with a value needs an entry here and a branch below. With the entry alone
        // its value would be taken and dropped without a word; with the branch alone it would be
        // refused as unknown.
        static const char* const kWithValue[] = {"--game-folder", "--appdata", "--info-url", "--plugin",
                                                 "--vehicle",     "--game-version", "--frames", "--aspect", "--fps",
                                                 "--input",       "--screenshot", "--out"};
        // Tested before the value is asked for, so that an unknown option at the end of the line
        // is called unknown and not told that it needs a value.
        if (std::find(std::begin(kWithValue), std::end(kWithValue), option) == std::end(kWithValue)) {
            return {Kind::UsageError, "unknown option " + option + " (see --help)"};
        }
        if (i + 1 >= args.size()) {
            return {Kind::UsageError, option + " needs a value (see --help)"};
        }
        // Takes the next argument whatever it looks like: in "--out --keep" the folder is named
        // "--keep" and the option is not set. Moving `i` on keeps the value from being read as an
        // option in the next round.
        const std::string& value = args[++i];
        if (option == "--game-folder") {
            out.gameFolder = value;
        } else if (option == "--appdata") {
            out.appData = value;
        } else if (option == "--info-url") {
            out.infoUrl = value;
        } else if (option == "--plugin") {
            out.plugin = value;
        } else if (option == "--out") {
            out.outFolder = value;
        } else if (option == "--vehicle") {
            if (!KnownVehicle(value)) {
                return {Kind::UsageError, "unknown vehicle " + value + " (see --help)"};
            }
            out.vehicle = value;
        } else if (option == "--game-version") {
            if (!ParseInt(value, out.gameVersion)) {
                return {Kind::UsageError, "--game-version needs a number"};
            }
        } else if (option == "--frames") {
            // Zero is a valid count; only negative numbers and text that is no number are refused.
            // framesGiven is kept apart from the count because an explicit 300 is a firm limit
            // while the default can grow.
            if (!ParseInt(value, out.frames) || out.frames < 0) {
                return {Kind::UsageError, "--frames needs a count"};
            }
            out.framesGiven = true;
        } else if (option == "--fps") {
            // The lower bound matters to main, which divides 1000 by the rate.
            if (!ParseInt(value, out.fps) || out.fps < 1 || out.fps > 1000) {
                return {Kind::UsageError, "--fps needs a frame rate from 1 to 1000"};
            }
        } else if (option == "--aspect") {
            // A throwaway Screen tests the name, so the ratios allowed are written down in one
            // place only. The name is kept and main applies it to the session's screen.
            if (!Screen{}.SetAspectByName(value)) {
                return {Kind::UsageError, "--aspect is 16:9, 21:9 or 4:3"};
            }
            out.aspect = value;
        } else if (option == "--input") {
            // A second --input replaces the first script. Its pictures are not collected here but
            // after the loop, so those of a replaced script are not taken.
            if (const ParseResult read = ReadInput(value, out); read.kind != Kind::Run) {
                return read;
            }
        } else if (option == "--screenshot") {
            if (!ParseFrameList(value, shots)) {
                return {Kind::UsageError, "--screenshot takes frame numbers from 1 to 100000000, as FRAME[,FRAME...]"};
            }
        }
    }
    // Pictures asked for in the script and with --screenshot become one list. With "40,12,40" on
    // the command line and a shot on frame 20 in the script, the result is 12, 20, 40.
    for (std::uint64_t frame : out.input.ShotFrames()) {
        shots.push_back(frame);
    }
    std::sort(shots.begin(), shots.end());
    // unique drops only neighbours that are equal, so it needs the sort before it. The ascending
    // order is also what the binary search in main and both uses of back() depend on.
    shots.erase(std::unique(shots.begin(), shots.end()), shots.end());
    out.shots = std::move(shots);
    if (out.framesGiven) {
        // Only the latest picture needs checking. With --frames 100 a picture of frame 100 is
        // accepted and one of frame 101 is refused, rather than left out of the run unnoticed.
        if (!out.shots.empty() && out.shots.back() > static_cast<std::uint64_t>(out.frames)) {
            return {Kind::UsageError, "a picture of frame " + std::to_string(out.shots.back()) +
                                          " is asked for, but only " + std::to_string(out.frames) + " frames run"};
        }
        // An action on the very last frame is allowed. The extra frame that FramesToRun adds after
        // the last action is not added when the count was given.
        if (out.input.LastFrame() > static_cast<std::uint64_t>(out.frames)) {
            return {Kind::UsageError, "the input goes on to frame " + std::to_string(out.input.LastFrame()) +
                                          ", but only " + std::to_string(out.frames) + " frames run"};
        }
    }
    return {};
}

}  // namespace Sim
