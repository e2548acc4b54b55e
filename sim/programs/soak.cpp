// varnwright-soak: the plug-in in the simulated game for a long run of random input (keys, the
// menu's keys pressed as a player presses them, controller controls and the controller's menu
// combination, answers to the on-screen keyboard, keyboard messages, window focus, cheat texts,
// the reload cheat, vehicle changes, spawned and deleted vehicles, script restarts). It fails when the session ends with an error; along the
// way it prints the process's resident memory and the log's size, which must stay flat.
#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "script/cheats.h"
#include "sim/network/http_server.h"
#include "sim/host/install.h"
#include "sim/host/session.h"

namespace fs = std::filesystem;

namespace {

long ResidentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::uintmax_t SizeOf(const fs::path& file) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    return error ? 0 : size;
}

}  // namespace

// The game's objects are never freed in the simulated game (a stale pointer must not crash the
// plug-in), so the run spawns only this many vehicles, early on, and then changes between them.
constexpr std::size_t kMaxSpawns = 64;

int main(int argc, char** argv) {
    // The simulated host starts a new thread for every script restart, and glibc gives each new
    // thread an arena of its own that it keeps afterwards; with one arena the resident memory
    // shows what the plug-in and the game hold, not how many threads have come and gone.
    mallopt(M_ARENA_MAX, 1);
    long frames = 1000000;
    long sampleEvery = 50000;
    unsigned seed = 1;
    bool keep = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const long value = std::strtol(argv[i + 1], nullptr, 10);
        if (option == "--frames") {
            frames = value;
        } else if (option == "--sample") {
            sampleEvery = value > 0 ? value : sampleEvery;
        } else if (option == "--seed") {
            seed = static_cast<unsigned>(value);
        } else if (option == "--keep") {
            keep = value != 0;
        } else {
            std::fprintf(stderr, "usage: varnwright-soak [--frames N] [--sample N] [--seed S] [--keep 0|1]\n");
            return 2;
        }
    }
    std::error_code ec;
    const fs::path here = fs::read_symlink("/proc/self/exe", ec).parent_path();
    const fs::path gameFolder = Sim::MakeTempFolder("varnwright-soak");
    const fs::path installed = Sim::InstallPlugin(gameFolder, here / "Varnwright.asi", here / "data");
    // The controller's menu combination is off in the shipped settings; the run turns it on.
    {
        const fs::path settings = gameFolder / "Varnwright" / "settings_menu.ini";
        std::string text = ReadText(settings);
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"ControllerButton1 = -1", "ControllerButton1 = 19"},
                                       {"ControllerButton2 = -1", "ControllerButton2 = 20"}}) {
            if (const auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
        }
        std::ofstream(settings, std::ios::binary) << text;
    }

    Sim::SessionOptions options;
    options.gameFolder = gameFolder;
    Sim::Session session(options);
    Sim::LoopbackHttpServer server;
    for (const char* name : {"flags.json", "notes.json"}) {
        server.Serve(std::string("/") + name, Sim::HttpAnswer::Ok(ReadText(here / "data" / name)));
    }
    Sim::Module* plugin = session.LoadLibraryFile(installed);
    if (plugin == nullptr) {
        std::fprintf(stderr, "varnwright-soak: %s\n", session.Error().c_str());
        return 1;
    }
    using SetBase = void (*)(const char*);
    if (auto setBase = reinterpret_cast<SetBase>(dlsym(plugin->library, "VarnwrightSetInfoBase"))) {
        setBase(server.BaseUrl().c_str());
    }
    if (!session.Attach(plugin)) {
        std::fprintf(stderr, "varnwright-soak: %s\n", session.Error().c_str());
        return 1;
    }
    const fs::path logFile = gameFolder / "Varnwright" / "Varnwright.log";

    std::mt19937 random(seed);
    const auto chance = [&](double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(random) < p; };
    const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    Sim::World& world = session.GameWorld();
    std::vector<std::int32_t> spawned;
    std::size_t spawns = 0;
    long reloads = 0;
    long answers = 0;
    std::size_t openingsAnswered = 0;
    std::uint64_t walkEnds = 0;
    // The menu's keys (select and down weighted, so that the run gets deep into the menus) and
    // the controls it reads; the menu key itself is pressed rarely, so the menu stays open a while.
    static constexpr int kMenuKey = 219;
    static constexpr int kNavigationKeys[] = {13, 13, 13, 40, 40, 40, 38, 37, 39, 8};
    static constexpr int kMenuControls[] = {19, 20, 176, 177, 188, 187, 174, 175, 189, 190, 201, 202};
    static const char* const kTyped[] = {"1500", "-0.25", "1e39", "abc", " 12abc", "0x1F", "ffffffff", "100000000",
                                         "", "3.4028235e38", "-", "1e-50"};
    long first = 0;
    long most = 0;
    std::printf("%10s %12s %12s\n", "frame", "resident kB", "log bytes");
    for (long frame = 0; frame < frames; ++frame) {
        // Any key, held for a moment; a key that stayed down would hold the menu's scrolling.
        if (chance(0.05)) {
            const int key = below(255);
            session.SetKeyDown(key, true);
            session.At(session.Frame() + 1 + static_cast<std::uint64_t>(below(20)), [&session, key] { session.SetKeyDown(key, false); });
        }
        if (chance(0.03) || chance(0.0005)) {
            const int key = chance(0.02) ? kMenuKey : kNavigationKeys[below(static_cast<int>(std::size(kNavigationKeys)))];
            session.PressKey(key, true);
            session.At(session.Frame() + 1 + static_cast<std::uint64_t>(below(8)), [&session, key] { session.PressKey(key, false); });
        }
        if (chance(0.02)) {
            const int control = chance(0.8) ? kMenuControls[below(static_cast<int>(std::size(kMenuControls)))] : below(360);
            session.SetControlHeld(control, chance(0.5));
        }
        // Now and then a player who knows the way: open the menu, down some rows, accept, and back
        // out again; a value option's accept opens the on-screen keyboard.
        if (session.Frame() >= walkEnds && chance(0.001)) {
            std::uint64_t at = session.Frame() + 1;
            const auto tap = [&session](int key, std::uint64_t frame) {
                session.At(frame, [&session, key] { session.PressKey(key, true); });
                session.At(frame + 2, [&session, key] { session.PressKey(key, false); });
            };
            tap(kMenuKey, at);
            for (int depth = 1 + below(3); depth > 0; --depth) {
                for (int rows = below(8); rows > 0; --rows) tap(40, at += 20);
                tap(13, at += 20);
            }
            tap(8, at += 40);
            walkEnds = at + 60;
        }
        // Each opening of the on-screen keyboard gets one answer: a number, text, empty or cancel.
        if (session.Ui().keyboard.Openings().size() > openingsAnswered) {
            openingsAnswered = session.Ui().keyboard.Openings().size();
            Sim::KeyboardAnswer answer;
            const int kind = below(10);
            answer.kind = kind == 0 ? Sim::KeyboardAnswer::Kind::Cancel
                                    : kind == 1 ? Sim::KeyboardAnswer::Kind::Empty : Sim::KeyboardAnswer::Kind::Text;
            answer.text = kTyped[below(static_cast<int>(std::size(kTyped)))];
            answer.notBeforeFrame = session.Frame() + 1 + static_cast<std::uint64_t>(below(30));
            session.AnswerKeyboard(answer);
            ++answers;
        }
        if (chance(0.02)) {
            Sim::KeyboardMessage message;
            message.key = static_cast<std::uint32_t>(below(300));
            message.repeats = static_cast<std::uint16_t>(below(3));
            message.scanCode = static_cast<std::uint8_t>(below(256));
            message.isExtended = chance(0.5);
            message.isWithAlt = chance(0.1);
            message.wasDownBefore = chance(0.5);
            message.isUpNow = chance(0.5);
            session.SendKeyboardMessage(message);
        }
        // The player switches away from the game for a moment and comes back.
        if (session.WindowFocused() && chance(0.001)) {
            session.SetWindowFocus(false);
            session.At(session.Frame() + 1 + static_cast<std::uint64_t>(below(100)), [&session] { session.SetWindowFocus(true); });
        }
        if (chance(0.005)) {
            std::string text;
            for (int n = 1 + below(12); n > 0; --n) text += static_cast<char>(32 + below(95));
            session.TypeCheat(text, session.Frame() + 1);
        }
        if (chance(0.0002)) {
            session.TypeCheat(kReloadCheat, session.Frame() + 1);
            ++reloads;
        }
        if (chance(0.005)) {
            const auto& fleet = Sim::Fleet();
            const int choice = below(static_cast<int>(fleet.size() + spawned.size()) + 1);
            if (choice == 0) {
                world.PutPlayerIn(0);
            } else if (static_cast<std::size_t>(choice) <= fleet.size()) {
                world.PutPlayerIn(world.VehicleOfModel(fleet[static_cast<std::size_t>(choice - 1)].name));
            } else {
                world.PutPlayerIn(spawned[static_cast<std::size_t>(choice) - fleet.size() - 1]);
            }
        }
        if (spawns < kMaxSpawns && chance(0.001)) {
            ++spawns;
            const auto& fleet = Sim::Fleet();
            spawned.push_back(world.Spawn(fleet[static_cast<std::size_t>(below(static_cast<int>(fleet.size())))].name));
            if (chance(0.5)) world.PutPlayerIn(spawned.back());
        }
        if (!spawned.empty() && spawned.size() > 8 && chance(0.001)) {
            const std::size_t which = static_cast<std::size_t>(below(static_cast<int>(spawned.size())));
            if (world.PlayerVehicle() == spawned[which]) world.PutPlayerIn(0);
            world.Delete(spawned[which]);
            spawned.erase(spawned.begin() + static_cast<long>(which));
        }
        if (chance(0.00002)) {
            session.RestartScripts();
        }
        if (!session.RunFrame()) {
            std::fprintf(stderr, "varnwright-soak: frame %ld: %s\n", frame, session.Error().c_str());
            return 1;
        }
        if (frame % sampleEvery == 0 || frame + 1 == frames) {
            const long resident = ResidentKilobytes();
            first = first == 0 ? resident : first;
            most = std::max(most, resident);
            std::printf("%10ld %12ld %12ju\n", frame, resident, SizeOf(logFile));
            std::fflush(stdout);
        }
    }
    session.Detach(plugin);
    if (keep) {
        std::printf("game folder kept: %s\n", gameFolder.c_str());
    } else {
        fs::remove_all(gameFolder, ec);
    }
    std::printf("frames %ld, reloads %ld, keyboard answers %ld, vehicles spawned %zu, resident first %ld kB, highest %ld kB\n",
                frames, reloads, answers, spawns, first, most);
    return 0;
}
