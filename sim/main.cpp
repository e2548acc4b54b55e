// varnwright-sim: runs the plug-in inside the simulated game and reports what it did.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "sim/http_server.h"
#include "sim/install.h"
#include "sim/rebinder.h"
#include "sim/session.h"

namespace fs = std::filesystem;

namespace {

// An empty path or string here means the option wasn't given, and main then fills in the default.
// The plug-in is taken from beside the program, the folders are newly made and the info files are
// served locally. An empty vehicle leaves the player wherever the new world puts them.
struct Arguments {
    fs::path gameFolder;
    fs::path appData;
    fs::path plugin;
    int gameVersion = Sim::kDefaultGameVersion;
    int frames = 300;
    std::string infoUrl;
    std::string vehicle;
    bool rebinder = false;
};

// The two placeholders are filled in order, the version first and then the first fleet model's
// name, so Fleet() must hold at least one model. Changing the order of the text means changing the
// order of the arguments.
void PrintHelp() {
    std::printf(
        "Usage: varnwright-sim [options]\n"
        "Runs the Varnwright plug-in inside the simulated game and reports what it did.\n"
        "\n"
        "  --game-folder DIR   the game's folder; the plug-in is installed into it\n"
        "                      (default: a new folder under the temporary folder)\n"
        "  --appdata DIR       the local application-data folder the system reports\n"
        "                      (default: a new folder under the temporary folder)\n"
        "  --game-version N    the game version the host reports (default %d)\n"
        "  --frames N          how many frames to run (default 300)\n"
        "  --plugin FILE       the plug-in file to install (default: Varnwright.asi beside this program)\n"
        "  --info-url BASE     fetch the info updates from BASE/flags.json and BASE/notes.json\n"
        "                      (default: the shipped files, served on a loopback port, so the\n"
        "                      run needs no network)\n"
        "  --vehicle NAME      the vehicle the player sits in (default %s)\n"
        "  --rebinder          load Rebinder.asi beside the plug-in and let it give the\n"
        "                      player's vehicle a replacement handling record\n"
        "  --help              this text\n"
        "\n"
        "Vehicles:\n",
        Sim::kDefaultGameVersion, Sim::Fleet().front().name.c_str());
    for (const Sim::FleetModel& model : Sim::Fleet()) {
        std::printf("  %-12s %s, %s\n", model.name.c_str(), model.displayName.c_str(), model.description.c_str());
    }
}

// The match is exact and case-sensitive, against the model's name and not the display name that
// the help prints beside it.
bool KnownVehicle(const std::string& name) {
    for (const Sim::FleetModel& model : Sim::Fleet()) {
        if (model.name == name) {
            return true;
        }
    }
    return false;
}

// Accepts a decimal number only if it fills the whole text: "12x" stops at the x and "" yields no
// digits, so both are refused. The range check comes before the cast because long can be wider
// than int. On failure `out` keeps its old value.
bool ParseInt(const char* text, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < -2147483647L - 1 || value > 2147483647L) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

// 0 to go on, otherwise the exit code.
int Parse(int argc, char** argv, Arguments& args) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            PrintHelp();
            // Negative so that main can tell it from an error: help ends the program with exit
            // code 0.
            return -1;
        }
        // Options without a value must be handled above the next check, which demands a following
        // argument from whatever reaches it. An unknown option in last place is therefore reported
        // as lacking a value.
        if (option == "--rebinder") {
            args.rebinder = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "varnwright-sim: %s needs a value (see --help)\n", option.c_str());
            return 2;
        }
        // Steps past the value so that the loop doesn't read it as an option. The value is taken
        // as it stands: in "--frames --rebinder" the second word becomes the frame count and is
        // refused by ParseInt.
        const char* value = argv[++i];
        if (option == "--game-folder") {
            args.gameFolder = value;
        } else if (option == "--appdata") {
            args.appData = value;
        } else if (option == "--info-url") {
            args.infoUrl = value;
        } else if (option == "--plugin") {
            args.plugin = value;
        } else if (option == "--vehicle") {
            // Checked while parsing, so a wrong name ends the run before any folder is made or the
            // plug-in installed.
            if (!KnownVehicle(value)) {
                std::fprintf(stderr, "varnwright-sim: unknown vehicle %s (see --help)\n", value);
                return 2;
            }
            args.vehicle = value;
        } else if (option == "--game-version") {
            if (!ParseInt(value, args.gameVersion)) {
                std::fprintf(stderr, "varnwright-sim: --game-version needs a number\n");
                return 2;
            }
        } else if (option == "--frames") {
            if (!ParseInt(value, args.frames) || args.frames < 0) {
                std::fprintf(stderr, "varnwright-sim: --frames needs a count\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "varnwright-sim: unknown option %s (see --help)\n", option.c_str());
            return 2;
        }
    }
    return 0;
}

// The link names the running binary whatever the current folder is or however the program was
// started. If it can't be read, argv[0] is resolved against the current folder instead.
fs::path ProgramFolder(const char* argv0) {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::absolute(argv0).parent_path() : self.parent_path();
}

// A file that can't be opened gives an empty string, not an error, so the caller checks that it
// exists first.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Without an address of its own the run serves the shipped files itself: the update then finds
// the published version equal to the installed one, and the demo works without a network.
std::unique_ptr<Sim::LoopbackHttpServer> ServeShippedInfo(const fs::path& shippedData) {
    auto server = std::make_unique<Sim::LoopbackHttpServer>();
    for (const char* name : {"flags.json", "notes.json"}) {
        // A file that isn't there gets no entry, and the server then answers its path as not
        // found.
        if (fs::exists(shippedData / name)) {
            // The slash belongs to the key, because the server compares it with the path exactly
            // as the request line gives it.
            server->Serve(std::string("/") + name, Sim::HttpAnswer::Ok(ReadText(shippedData / name)));
        }
    }
    return server;
}

// The plug-in's own seam for the update address; it is looked up by name, as the host would.
bool PointInfoUpdateAt(Sim::Module* plugin, const std::string& base) {
    using SetBase = void (*)(const char*);
    // Needs the handle from dlopen, which a module has only when it was loaded from a file. The
    // result is null when the plug-in doesn't export the name.
    auto setBase = reinterpret_cast<SetBase>(dlsym(plugin->library, "VarnwrightSetInfoBase"));
    if (setBase == nullptr) {
        return false;
    }
    setBase(base.c_str());
    return true;
}

}  // namespace

// Exit codes: 0 for help or a completed run, 1 when setup or the run fails, 2 for bad arguments.
int main(int argc, char** argv) {
    Arguments args;
    if (const int code = Parse(argc, argv, args); code != 0) {
        return code < 0 ? 0 : code;
    }
    const fs::path here = ProgramFolder(argv[0]);
    if (args.plugin.empty()) {
        args.plugin = here / "Varnwright.asi";
    }
    try {
        if (args.gameFolder.empty()) {
            args.gameFolder = Sim::MakeTempFolder("varnwright-game");
        }
        if (args.appData.empty()) {
            args.appData = Sim::MakeTempFolder("varnwright-appdata");
        }
        const fs::path installed = Sim::InstallPlugin(args.gameFolder, args.plugin, here / "data");

        Sim::SessionOptions options;
        // `options` is passed to the session by value, so this copy stays usable for the report
        // below. The application-data folder is set in every run, which is why the report may
        // dereference it unchecked.
        options.gameFolder = fs::absolute(args.gameFolder);
        options.appData = fs::absolute(args.appData);
        options.gameVersion = args.gameVersion;
        Sim::Session session(options);
        if (!args.vehicle.empty()) {
            session.GameWorld().PutPlayerIn(session.GameWorld().VehicleOfModel(args.vehicle));
        }
        if (args.rebinder) {
            // Must follow the choice of vehicle above, since the replacement goes to the vehicle
            // the player sits in at this moment.
            Sim::AddRebinder(session);
            session.GameWorld().ReplaceHandling(session.GameWorld().PlayerVehicle());
        }
        Sim::Module* plugin = session.LoadLibraryFile(fs::absolute(installed));
        // Declared outside the condition so that the server keeps answering through the frames and
        // the detach. It is destroyed at the end of the try block, before the session.
        std::unique_ptr<Sim::LoopbackHttpServer> infoServer;
        if (plugin != nullptr && args.infoUrl.empty()) {
            infoServer = ServeShippedInfo(here / "data");
            args.infoUrl = infoServer->BaseUrl();
        }
        // Done between loading and attaching: the library has to be loaded for the lookup, and the
        // address is in place before the entry point gets the attach reason.
        if (plugin != nullptr && !PointInfoUpdateAt(plugin, args.infoUrl)) {
            std::fprintf(stderr, "varnwright-sim: the plug-in offers no way to set the info address\n");
            return 1;
        }
        // A failed load skips the two steps above and is reported here, together with a refused
        // attach, with the session's own error text.
        if (plugin == nullptr || !session.Attach(plugin)) {
            std::fprintf(stderr, "varnwright-sim: %s\n", session.Error().c_str());
            return 1;
        }
        // A failed run doesn't return yet: the plug-in is still detached and the report and log
        // printed, and only then does the error give exit code 1.
        const bool ran = session.RunFrames(args.frames);
        session.Detach(plugin);

        const fs::path localData = *options.appData / "Varnwright";
        // Looked up after the run, when the plug-in has had its chance to create the folder. If it
        // isn't in the application data, the one in the game folder is reported.
        const fs::path dataFolder = fs::exists(localData) ? localData : options.gameFolder / "Varnwright";
        const fs::path logFile = dataFolder / "Varnwright.log";
        std::printf("Game version:  %d\n", args.gameVersion);
        std::printf("Game folder:   %s\n", options.gameFolder.c_str());
        std::printf("Data folder:   %s\n", dataFolder.c_str());
        std::printf("Log file:      %s\n", logFile.c_str());
        std::printf("Info updates:  %s%s\n", args.infoUrl.c_str(), infoServer ? " (shipped files, loopback)" : "");
        const Sim::World& world = session.GameWorld();
        std::printf("Vehicle:       %s\n",
                    world.LabelText(world.DisplayNameLabel(world.ModelHash(world.PlayerVehicle()))));
        std::printf("Rebinder:      %s\n", args.rebinder ? "loaded, the vehicle's handling replaced" : "not loaded");
        std::printf("Frames run:    %llu (%llu ms of game time)\n", static_cast<unsigned long long>(session.Frame()),
                    static_cast<unsigned long long>(session.NowMs()));
        std::printf("Log:\n");
        // Without a log file the first getline fails, and nothing follows the heading.
        std::ifstream log(logFile);
        for (std::string line; std::getline(log, line);) {
            std::printf("  %s\n", line.c_str());
        }
        if (!ran) {
            std::fprintf(stderr, "varnwright-sim: %s\n", session.Error().c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnwright-sim: %s\n", e.what());
        return 1;
    }
    return 0;
}
