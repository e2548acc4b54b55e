// varnwright-soak: the plug-in in the simulated game for a long run of random input (keys,
// keyboard messages, window focus, cheat texts, the reload cheat, vehicle changes, spawned and
// deleted vehicles, script restarts). It fails when the session ends with an error; along the
// way it prints the process's resident memory and the log's size, which must stay flat.
#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "script/cheats.h"
#include "sim/http_server.h"
#include "sim/install.h"
#include "sim/session.h"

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
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const long value = std::strtol(argv[i + 1], nullptr, 10);
        if (option == "--frames") {
            frames = value;
        } else if (option == "--sample") {
            sampleEvery = value > 0 ? value : sampleEvery;
        } else if (option == "--seed") {
            seed = static_cast<unsigned>(value);
        } else {
            std::fprintf(stderr, "usage: varnwright-soak [--frames N] [--sample N] [--seed S]\n");
            return 2;
        }
    }
    std::error_code ec;
    const fs::path here = fs::read_symlink("/proc/self/exe", ec).parent_path();
    const fs::path gameFolder = Sim::MakeTempFolder("varnwright-soak");
    const fs::path installed = Sim::InstallPlugin(gameFolder, here / "Varnwright.asi", here / "data");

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
    long first = 0;
    long most = 0;
    std::printf("%10s %12s %12s\n", "frame", "resident kB", "log bytes");
    for (long frame = 0; frame < frames; ++frame) {
        if (chance(0.05)) {
            const int key = below(255);
            session.SetKeyDown(key, !session.KeyDown(key));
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
        if (chance(0.01)) {
            session.SetWindowFocus(!session.WindowFocused());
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
    std::printf("frames %ld, reloads %ld, vehicles spawned %zu, resident first %ld kB, highest %ld kB\n", frames,
                reloads, spawns, first, most);
    return 0;
}
