// The menu's settings file, which the player edits by hand. Any bytes load without a crash, and
// the numbers the menu draws with stay finite.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "menu/menu.h"
#include "menu/navigation.h"
#include "menu/settings.h"
#include "script/host.h"

namespace {
std::string g_path;
std::uint64_t g_slots[32];
}  // namespace

// The menu's drawing code is linked in with the settings but never runs here: the host's
// operations only need to exist.
void nativeInit(std::uint64_t) {}
void nativePush64(std::uint64_t) {}
std::uint64_t* nativeCall() { return g_slots; }
std::uint64_t* getGlobalPtr(int) { return g_slots; }
void drawTexture(int, int, int, int, float, float, float, float, float, float, float, float, float, float, float, float) {}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // In the temporary folder the fuzz script picks (memory, where it can): the file is written
    // for every input.
    g_path = (std::filesystem::temp_directory_path() / ("varnwright-fuzz-settings-" + std::to_string(getpid()) + ".ini")).string();
    std::atexit([] { std::remove(g_path.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (std::FILE* file = std::fopen(g_path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    Tessel::SettingsFile settings;
    settings.path = g_path;
    Tessel::NavigationInput input;
    Tessel::Menu menu;
    settings.LoadSettings(input, menu);
    Fuzz::Require(std::isfinite(menu.menuX) && std::isfinite(menu.menuY) && std::isfinite(menu.smoothFactor),
                  "positions and the scroll factor are finite");
    return 0;
}
