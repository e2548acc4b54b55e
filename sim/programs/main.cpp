// varnwright-sim: runs the plug-in inside the simulated game and reports what it did.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "sim/drive/run_meter.h"
#include "sim/drive/vehicle_model.h"
#include "sim/programs/files_written.h"
#include "sim/programs/frame_timings.h"
#include "sim/programs/handling_watch.h"
#include "sim/network/http_server.h"
#include "sim/programs/input_script.h"
#include "sim/host/install.h"
#include "sim/programs/program_options.h"
#include "sim/host/rebinder.h"
#include "sim/screen/renderer.h"
#include "sim/host/session.h"
#include "sim/window/window.h"

namespace fs = std::filesystem;

namespace {

// The lines of the log for the report, or why it was not read. Only a regular file is read, and
// it is opened without waiting: a pipe at the log's path would block the open, or the read, for
// good (the plug-in's own log refuses it and goes on).
std::optional<std::string> ReadLogForReport(const fs::path& file, std::string& why) {
    // On a pipe with no writer, O_NONBLOCK makes this open return at once instead of waiting for
    // one; the file type check below then turns the pipe away.
    const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = "no log file";
        return std::nullopt;
    }
    struct stat status {};
    // fstat asks about the open descriptor and not about the path, so the file checked is the very
    // one that is read, even if the path is replaced in between. From here on each way out has to
    // close fd by hand.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        why = "not a regular file, not read";
        return std::nullopt;
    }
    std::string text;
    char buffer[1 << 16];
    // Zero is the end of the file. An interrupted read (EINTR) is tried again; after another error
    // the loop stops and the text read so far is still returned. The cast below is sound because a
    // negative count never reaches it.
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return text;
}

// The folders a run made for itself under the temporary folder, removed when it ends unless
// they are to be kept.
class RunFolders {
public:
    // Runs on each return from main, also after a caught exception, because main declares the
    // object outside its try block. The overload with an error code is used because a throw out of
    // a destructor would end the program; a folder that cannot be removed is passed over.
    ~RunFolders() {
        if (keep) {
            return;
        }
        for (const fs::path& folder : made) {
            std::error_code error;
            fs::remove_all(folder, error);
        }
    }
    // Holds only folders main made itself. A folder named on the command line must not be entered
    // here, or its contents would be deleted at exit.
    std::vector<fs::path> made;
    bool keep = false;
};

// The link /proc/self/exe names the running program however it was started, so
// /opt/sim/varnwright-sim gives /opt/sim. Only if it cannot be read is argv[0] used, taken
// relative to the working folder. The default plug-in and the "data" folder are looked for here.
fs::path ProgramFolder(const char* argv0) {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::absolute(argv0).parent_path() : self.parent_path();
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty text and no error, so the
// caller checks first that it exists.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Without an address of its own the run serves the shipped files itself: the update then finds
// the published version equal to the installed one, and the demo works without a network.
std::unique_ptr<Sim::LoopbackHttpServer> ServeShippedInfo(const fs::path& shippedData) {
    // The paths served are "/flags.json" and "/notes.json", straight below the base address. A
    // file that was not shipped gets no answer set up. The caller has to keep the returned server
    // for as long as the plug-in may fetch from it.
    auto server = std::make_unique<Sim::LoopbackHttpServer>();
    for (const char* name : {"flags.json", "notes.json"}) {
        if (fs::exists(shippedData / name)) {
            server->Serve(std::string("/") + name, Sim::HttpAnswer::Ok(ReadText(shippedData / name)));
        }
    }
    return server;
}

// The plug-in's own seam for the update address; it is looked up by name, as the host would.
bool PointInfoUpdateAt(Sim::Module* plugin, const std::string& base) {
    using SetBase = void (*)(const char*);
    // Needs a library that is already loaded. dlsym gives only an address: nothing checks that the
    // function really has the SetBase signature, so the type here and the plug-in's export have to
    // change together.
    auto setBase = reinterpret_cast<SetBase>(dlsym(plugin->library, "VarnwrightSetInfoBase"));
    if (setBase == nullptr) {
        return false;
    }
    setBase(base.c_str());
    return true;
}

// Takes the pictures asked for as their frames end, so that no frame needs to be kept.
class PictureTaker {
public:
    // `frames` must be in ascending order, since the callback uses a binary search;
    // ParseProgramOptions sorts the list. The callback keeps `this` and a reference to the
    // session, so the object must stay where it is, neither copied nor moved, while frames run.
    // With no frames asked for, the search simply finds nothing.
    PictureTaker(Sim::Session& session, std::vector<std::uint64_t> frames, fs::path folder)
        : frames_(std::move(frames)), folder_(std::move(folder)) {
        Sim::RenderOptions options;
        options.labelText = [&session](const std::string& label) {
            return std::string(session.GameWorld().LabelText(label.c_str()));
        };
        session.OnFrameEnd([this, options](const Sim::FrameRecord& record) {
            if (std::binary_search(frames_.begin(), frames_.end(), record.frame)) {
                const fs::path file = folder_ / Sim::PictureFileName(record.frame);
                // Drawn and written inside the callback, while the record is at hand. The file is
                // listed only after the write has returned, so Written() follows the order in
                // which the frames ended.
                Sim::WritePng(Sim::RenderFrame(record, options), file);
                written_.push_back(file);
            }
        });
    }
    const std::vector<fs::path>& Written() const { return written_; }

private:
    std::vector<std::uint64_t> frames_;
    fs::path folder_;
    std::vector<fs::path> written_;
};

Sim::Window::WindowOptions WindowOptionsOf(const Sim::ProgramOptions& args, Sim::Session& session,
                                           const fs::path& dataFolder) {
    Sim::Window::WindowOptions options;
    // Zero stands for no limit here: without --frames the window stays open until it is closed,
    // and the default count used for a run without a window does not apply.
    options.frames = args.framesGiven ? static_cast<std::uint64_t>(args.frames) : 0;
    options.menuSettings = dataFolder / "settings_menu.ini";
    // The lookup holds a reference to the session, so the options must not be used after the
    // session is gone.
    options.render.labelText = [&session](const std::string& label) {
        return std::string(session.GameWorld().LabelText(label.c_str()));
    };
    return options;
}

// The window's part of the report: how the run ended, what painting cost, and the person's input
// as a script that plays the same run again.
void PrintWindowRun(const Sim::Window::WindowRun& run) {
    std::printf("Window:        %s; %llu frames shown, %llu skipped; a frame painted in %.1f ms on average "
                "(%.1f ms at most), shown in %.1f ms\n",
                run.closed ? "closed" : "the frames ran out", static_cast<unsigned long long>(run.framesShown),
                static_cast<unsigned long long>(run.framesSkipped), run.paintMsMean, run.paintMsLongest,
                run.showMsMean);
    std::printf("Input in the window, as a script for --input:%s\n", run.input.empty() ? " nothing" : "");
    // The script is printed line by line only to indent it by two blanks.
    std::istringstream lines(run.input);
    for (std::string line; std::getline(lines, line);) {
        std::printf("  %s\n", line.c_str());
    }
}

}  // namespace

// Exit codes: 0 for the help or a complete run, 1 when the run or its preparation failed, 2 for a
// bad command line. The report goes to stdout and errors to stderr. The order inside matters:
// install, create the session, schedule the input, load the plug-in, set its info address, attach,
// run, detach, report.
int main(int argc, char** argv) {
    Sim::ProgramOptions args;
    const Sim::ParseResult parsed = Sim::ParseProgramOptions(std::vector<std::string>(argv + 1, argv + argc), args);
    if (parsed.kind == Sim::ParseResult::Kind::Help) {
        std::fputs(Sim::ProgramHelp().c_str(), stdout);
        return 0;
    }
    if (parsed.kind == Sim::ParseResult::Kind::UsageError) {
        std::fprintf(stderr, "varnwright-sim: %s\n", parsed.message.c_str());
        return 2;
    }
    const fs::path here = ProgramFolder(argv[0]);
    if (args.plugin.empty()) {
        args.plugin = here / "Varnwright.asi";
    }
    // Declared before the try block so that it outlives the session, the plug-in and the server
    // made inside: the folders go only after their users have.
    RunFolders runFolders;
    runFolders.keep = args.keep;
    try {
        if (args.gameFolder.empty()) {
            args.gameFolder = Sim::MakeTempFolder("varnwright-game");
            // Entered right after it is made, so that an exception in any later step still gets
            // the folder removed.
            runFolders.made.push_back(args.gameFolder);
        }
        if (args.appData.empty()) {
            args.appData = Sim::MakeTempFolder("varnwright-appdata");
            runFolders.made.push_back(args.appData);
        }
        if (!args.shots.empty()) {
            if (args.outFolder.empty()) {
                // This folder is not entered in runFolders, so the pictures remain after the run
                // even without --keep.
                args.outFolder = Sim::MakeTempFolder("varnwright-frames");
            }
            fs::create_directories(args.outFolder);
        }
        const fs::path installed = Sim::InstallPlugin(args.gameFolder, args.plugin, here / "data");
        if (args.carvault) {
            Sim::InstallCarvaultCache(args.gameFolder);
        }

        Sim::SessionOptions options;
        options.gameFolder = fs::absolute(args.gameFolder);
        options.appData = fs::absolute(args.appData);
        options.gameVersion = args.gameVersion;
        if (args.fps > 0) {
            // 50 frames per second give frames of 20 ms. Without --fps the session's own frame
            // length stands.
            options.frameMs = 1000.0 / args.fps;
        }
        Sim::Session session(options);
        if (!args.aspect.empty()) {
            session.Ui().screen.SetAspectByName(args.aspect);
        }
        if (!args.vehicle.empty()) {
            session.GameWorld().PutPlayerIn(session.GameWorld().VehicleOfModel(args.vehicle));
        }
        // Comes after the player was put into the chosen vehicle, because the handling replaced is
        // that of the vehicle the player sits in at this moment.
        if (args.rebinder) {
            Sim::AddRebinder(session);
            session.GameWorld().ReplaceHandling(session.GameWorld().PlayerVehicle());
        }
        // With no offset given, the script's frame numbers are the session's own. Its pictures are
        // not scheduled here; they reach the PictureTaker through args.shots.
        Sim::ApplyInputScript(session, args.input);
        PictureTaker pictures(session, args.shots, args.outFolder.empty() ? fs::path() : fs::absolute(args.outFolder));
        Sim::Module* plugin = session.LoadLibraryFile(fs::absolute(installed));
        std::unique_ptr<Sim::LoopbackHttpServer> infoServer;
        // A failed load is not reported yet: the null pointer skips this step and the next, and
        // the condition before Attach then prints the session's error for both cases.
        if (plugin != nullptr && args.infoUrl.empty()) {
            infoServer = ServeShippedInfo(here / "data");
            args.infoUrl = infoServer->BaseUrl();
        }
        // Has to happen between loading and attaching, so that the plug-in already has this
        // address when it starts. args.infoUrl is not changed afterwards and outlives the session.
        if (plugin != nullptr && !PointInfoUpdateAt(plugin, args.infoUrl)) {
            std::fprintf(stderr, "varnwright-sim: the plug-in offers no way to set the info address\n");
            return 1;
        }
        if (plugin == nullptr || !session.Attach(plugin)) {
            std::fprintf(stderr, "varnwright-sim: %s\n", session.Error().c_str());
            return 1;
        }
        // Both watches are made after installing and attaching and before the frames below, so
        // that the report can tell what the run itself changed.
        const Sim::HandlingWatch watch(session.GameWorld());
        const Sim::FolderWatch gameFiles(options.gameFolder);
        const std::int32_t vehicleAtStart = session.GameWorld().PlayerVehicle();
        Sim::FrameTimings timings;
        if (args.timings) {
            // The callback refers to `timings`, which lives to the end of the try block; no frame
            // runs after that.
            session.OnFrameEnd([&timings](const Sim::FrameRecord& record) { timings.Add(record); });
        }
        // The plug-in chose its data folder when it attached.
        const fs::path localData = *options.appData / "Varnwright";
        const fs::path dataFolder = fs::exists(localData) ? localData : options.gameFolder / "Varnwright";
        std::optional<Sim::Window::WindowRun> window;
        if (args.window) {
            window = Sim::Window::PlayInWindow(session, WindowOptionsOf(args, session, dataFolder));
        }
        // A failed run does not return here: the plug-in is still detached and the report printed,
        // and only then do the error and exit code 1 follow. With a window, PlayInWindow has
        // already run the frames and RunFrames is not called.
        const bool ran = window ? window->ran : session.RunFrames(args.FramesToRun());
        // Detached before the log, the written files and the handling are looked at, so that what
        // the plug-in does while leaving is in the report too.
        session.Detach(plugin);
        if (window && !window->error.empty()) {
            std::fprintf(stderr, "varnwright-sim: %s\n", window->error.c_str());
            return 1;
        }

        const fs::path logFile = dataFolder / "Varnwright.log";
        std::printf("Game version:  %d\n", args.gameVersion);
        std::printf("Game folder:   %s\n", options.gameFolder.c_str());
        std::printf("Data folder:   %s\n", dataFolder.c_str());
        std::printf("Log file:      %s\n", logFile.c_str());
        std::printf("Info updates:  %s%s\n", args.infoUrl.c_str(), infoServer ? " (shipped files, loopback)" : "");
        const Sim::World& world = session.GameWorld();
        std::printf("Vehicle:       %s\n",
                    world.LabelText(world.DisplayNameLabel(world.ModelHash(world.PlayerVehicle()))));
        std::printf("Handle:        %d at the start, %d at the end%s\n", vehicleAtStart, world.PlayerVehicle(),
                    vehicleAtStart != world.PlayerVehicle() ? " (respawned)" : "");
        std::printf("Rebinder:      %s\n", args.rebinder ? "loaded, the vehicle's handling replaced" : "not loaded");
        std::printf("Carvault:      %s\n", args.carvault ? "hash cache beside the plug-in" : "not installed");
        std::printf("Screen:        %dx%d\n", session.Ui().screen.width, session.Ui().screen.height);
        std::printf("Frames run:    %llu (%llu ms of game time)\n", static_cast<unsigned long long>(session.Frame()),
                    static_cast<unsigned long long>(session.NowMs()));
        // Handle 0 means the player sits in no vehicle; there is then no handling record to ask,
        // and the report is told the vehicle is not a parked one.
        const std::uint8_t* driven = world.PlayerVehicle() != 0 ? world.VehicleHandling(world.PlayerVehicle()) : nullptr;
        std::printf("%s", Sim::Drive::DrivingReport(session.Run(),
                                                    driven != nullptr && Sim::Drive::KindOf(driven) == Sim::Drive::Kind::Parked)
                              .c_str());
        if (window) {
            PrintWindowRun(*window);
        }
        const std::vector<std::string> changes = watch.Changes();
        std::printf("Handling memory changed by the run:%s\n", changes.empty() ? " nothing" : "");
        for (const std::string& change : changes) {
            std::printf("  %s\n", change.c_str());
        }
        const std::vector<Sim::FolderWatch::Written> written = gameFiles.Changes();
        std::printf("Files written: %zu in the game folder\n", written.size());
        for (const Sim::FolderWatch::Written& file : written) {
            std::printf("  %s (%s, %ju bytes)\n", file.path.c_str(), file.created ? "new" : "changed", file.size);
        }
        const std::vector<Sim::Notification>& posted = session.Ui().feed.Posted();
        std::printf("Notifications: %zu\n", posted.size());
        for (const Sim::Notification& note : posted) {
            // A copy, because the posted note is const. Line breaks become blanks so that each
            // notification keeps to one line of the report.
            std::string text = note.text;
            std::replace(text.begin(), text.end(), '\n', ' ');
            std::printf("  frame %llu: %s\n", static_cast<unsigned long long>(note.postedFrame), text.c_str());
        }
        std::string whyNoLog;
        const std::optional<std::string> logText = ReadLogForReport(logFile, whyNoLog);
        // The joined string is a temporary that lives until printf returns, so its c_str() is good
        // for this call but must not be stored.
        std::printf("Log:%s\n", logText ? "" : (" " + whyNoLog).c_str());
        std::istringstream log(logText.value_or(""));
        for (std::string line; std::getline(log, line);) {
            std::printf("  %s\n", line.c_str());
        }
        if (!args.shots.empty()) {
            std::printf("Pictures:      %zu in %s\n", pictures.Written().size(), fs::absolute(args.outFolder).c_str());
            for (const fs::path& file : pictures.Written()) {
                std::printf("  %s\n", file.c_str());
            }
        }
        if (args.timings) {
            std::printf("%s", timings.Report().c_str());
        }
        // The folders still exist while they are listed; the RunFolders destructor removes them
        // when main returns.
        if (runFolders.made.empty()) {
            std::printf("Temporary:     none made\n");
        } else {
            std::printf("Temporary:     %s at exit%s:\n", args.keep ? "kept" : "removed",
                        args.keep ? "" : " (--keep keeps them)");
            for (const fs::path& folder : runFolders.made) {
                std::printf("  %s\n", folder.c_str());
            }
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
