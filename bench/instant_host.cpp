// A host and platform whose every call returns at once, so that a benchmark measures the menu's
// own work. Answers are fixed: texture dictionaries and movies are loaded, the screen is 16:9,
// every text is 0.05 wide, no key is down, and the clock only moves when the benchmark says so.
// A benchmark may add fixed answers of its own and give the game's image to scan.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>

#include "script/host.h"
#include "script/platform.h"

namespace {

std::array<std::uint64_t, 32> g_result{};
std::uint64_t g_hash = 0;
std::uint64_t g_global = 0;

template <typename T>
void Answer(T value) {
    g_result[0] = 0;
    std::memcpy(&g_result[0], &value, sizeof value);
}

}  // namespace

// The benchmark's clock, in milliseconds.
std::uint64_t g_instantHostNowMs = 1000000;
// Further natives and the first result slot they answer, whatever their arguments.
std::unordered_map<std::uint64_t, std::uint64_t> g_instantHostAnswers;
// What the main module's image is.
Platform::ImageRange g_instantHostImage;
// The one key held down, or -1.
int g_instantHostKeyDown = -1;

void scriptRegister(HostModule, ScriptFunction) {}
void scriptUnregister(HostModule) {}
void keyboardHandlerRegister(KeyboardHandler) {}
void keyboardHandlerUnregister(KeyboardHandler) {}
void scriptWait(HostDword) {}
void nativeInit(std::uint64_t hash) { g_hash = hash; }
void nativePush64(std::uint64_t) {}
std::uint64_t* nativeCall() {
    switch (g_hash) {
        case 0xF1307EF624A80D87:  // aspect ratio
            Answer(1.7777778f);
            break;
        case 0x85F061DA64ED2F67:  // text width
            Answer(0.05f);
            break;
        case 0x0145F696AAAAD2E4:  // texture dictionary loaded
        case 0x85F01B8D5B90570E:  // movie loaded
        case 0x11FE353CF9733E6F:  // movie handle
            Answer(std::int32_t{1});
            break;
        case 0x15C40837039FFAF7:  // frame time
            Answer(0.016f);
            break;
        default: {
            const auto answer = g_instantHostAnswers.find(g_hash);
            g_result[0] = answer != g_instantHostAnswers.end() ? answer->second : 0;
            break;
        }
    }
    return g_result.data();
}
std::uint64_t* getGlobalPtr(int) { return &g_global; }
eGameVersion getGameVersion() { return VER_1_0_2802_0; }
void drawTexture(int, int, int, int, float, float, float, float, float, float, float, float, float, float, float,
                 float) {}

namespace Platform {

std::string ModuleFileName(void*) { return "Varnwright.asi"; }
// Narrow paths are the file system's own bytes here.
std::filesystem::path PathFromNarrow(const std::string& narrow) { return std::filesystem::path(narrow); }
std::optional<std::string> NarrowFromPath(const std::filesystem::path& path) { return path.native(); }

std::optional<std::string> LocalAppDataFolder() { return std::nullopt; }
std::uint32_t TickCount() { return static_cast<std::uint32_t>(g_instantHostNowMs); }
std::uint64_t TickCount64() { return g_instantHostNowMs; }
LocalTime CurrentLocalTime() { return {}; }
bool GameWindowHasFocus() { return true; }
bool IsKeyDown(int key) { return key == g_instantHostKeyDown; }
ImageRange MainModuleImage() { return g_instantHostImage; }
void* FindLoadedModule(const char*) { return nullptr; }
void* ModuleOfAddress(const void*) { return nullptr; }
void* FindExport(void*, const char*) { return nullptr; }
bool IsLink(const std::string&) { return false; }
// Nothing unloads the benchmark's code.
void HoldThisModule() {}
void ReleaseThisModule() {}
ReadOutcome ReadRegularFile(const std::string&, std::size_t, std::string& bytes) {
    bytes.clear();
    return ReadOutcome::Missing;
}
bool MakeWritable(const std::string&, std::string&) { return true; }
// No folder holds anything here.
std::vector<ListedEntry> ListFolder(const std::filesystem::path&, std::string&) { return {}; }
std::int64_t FileSystemNow() { return 0; }

// The log's file takes every line and keeps none, so the log costs the menu nothing but its own
// formatting.
struct AppendFile {};
namespace {
AppendFile g_discardingFile;
}  // namespace
AppendFile* OpenAppendFile(const std::string&, bool) { return &g_discardingFile; }
bool AppendToFile(AppendFile*, const char*, std::size_t) { return true; }
bool AppendFileDeleted(AppendFile*) { return false; }
bool CloseAppendFile(AppendFile*) { return true; }
// Nothing a benchmarked frame does saves a file; should one try, it is told the move failed.
MoveOutcome MoveFileIntoPlace(const std::string&, const std::string&, ExistingFile, const std::string&,
                              std::string& error) {
    error = "the instant host moves no files";
    return MoveOutcome::Failed;
}

}  // namespace Platform
