#pragma once
// The simulated game and script hook: one session is one run of the game with the plug-in.
//
// Contents
//   1. Options: folders, game version, frame length
//   2. Session: loading the plug-in, attach and detach, frames, the script's own thread
//   3. Inputs: cheats, keys, window focus, keyboard messages, controller, on-screen keyboard,
//      actions on a given frame
//   4. Recorded effects: natives called, the game's interface, each frame's record, globals
//
// Only one session is current at a time; the host and platform operations act on it.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "script/host.h"
#include "sim/drive/run_meter.h"
#include "sim/screen/draw_record.h"
#include "sim/screen/game_ui.h"
#include "sim/host/natives.h"
#include "sim/world/world.h"

namespace Sim {

namespace fs = std::filesystem;

// ---- 1. Options ---------------------------------------------------------------------------

// The newest version in the game's version table.
inline constexpr int kDefaultGameVersion = 80;

struct SessionOptions {
    // The game's own folder; the plug-in file lies in it.
    fs::path gameFolder;
    // The local application-data folder the platform reports; nothing means the system has none.
    std::optional<fs::path> appData;
    int gameVersion = kDefaultGameVersion;
    // Virtual milliseconds per frame, fractional where a frame rate needs it (1000 / 144).
    double frameMs = 16.0;
    // How many frame records the session keeps, newest last.
    std::size_t keptFrames = 600;
};

// Thrown inside the script thread to end it; deliberately not a std::exception, so that code
// catching library errors does not swallow it.
struct ScriptTerminated {};

using EntryPoint = int (*)(void* module, std::uint32_t reason, void* reserved);

// A loaded library, as the platform's module lookups see it. Its address is its handle.
struct Module {
    fs::path path;
    void* library = nullptr;  // from dlopen, when loaded from a file
    EntryPoint entry = nullptr;
    std::map<std::string, void*> exports;  // for modules the simulation provides itself
    bool attached = false;
};

// A keyboard message as the host passes it to the registered handlers.
struct KeyboardMessage {
    std::uint32_t key = 0;
    std::uint16_t repeats = 1;
    std::uint8_t scanCode = 0;
    bool isExtended = false;
    bool isWithAlt = false;
    bool wasDownBefore = false;
    bool isUpNow = false;
};

// ---- 2. Session -----------------------------------------------------------------------------

class Session {
public:
    explicit Session(SessionOptions options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The session the host and platform operations act on, or null.
    static Session* Current();

    const SessionOptions& Options() const { return options_; }

    // Loads a plug-in file as the loader would (running its static initialisation).
    Module* LoadLibraryFile(const fs::path& path);
    // Takes plug-in code linked into this process as if it had been loaded from `path`;
    // `staticInit` stands for the static initialisation that loading runs.
    Module* LoadLinked(const fs::path& path, EntryPoint entry, void (*staticInit)() = nullptr);
    // A module the simulation provides itself, found by file name and with these exports.
    Module* AddModule(const fs::path& path, std::map<std::string, void*> exports);
    // The entry point with the attach reason, then with detach; other reasons pass through.
    bool Attach(Module* module);
    void Detach(Module* module);
    void CallEntry(Module* module, std::uint32_t reason);
    Module* FindModule(const std::string& fileName) const;
    bool IsModule(const void* handle) const;

    // Runs frames; false once the session has ended with an error.
    bool RunFrames(int count);
    // One frame: inputs due, then every script whose wait is over, then the end of the frame.
    bool RunFrame();
    // Stops every running script; the next frame starts each registered script afresh, as the
    // host does when it restarts its scripts.
    void RestartScripts();

    // Ends the session with an error; the script thread unwinds at its next host call.
    void Fail(const std::string& error);
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }

    std::uint64_t Frame() const { return frame_; }
    std::uint64_t NowMs() const { return nowMs_; }
    std::uint32_t TickCount() const;
    std::uint64_t TickCount64() const;

    // ---- 3. Inputs --------------------------------------------------------------------------
    // Runs `action` at the start of frame `frame` (before the scripts run).
    void At(std::uint64_t frame, std::function<void()> action);
    // The player finishes typing `text` on frame `frame`.
    void TypeCheat(const std::string& text, std::uint64_t frame);
    bool CheatJustEntered(std::uint32_t hash) const;
    void SetKeyDown(int virtualKey, bool down);
    bool KeyDown(int virtualKey) const;
    // A key going down or up as the player presses it: the key state and a keyboard message.
    void PressKey(int virtualKey, bool down);
    // A game control on the controller held or let go (pad 0).
    void SetControlHeld(int control, bool held) { ui_.controls.SetHeld(control, held); }
    // A stick or trigger of the controller away from rest, -1 to 1 (0 lets it go).
    void SetControlValue(int control, float value) { ui_.controls.SetValue(control, value); }
    // The player's next answer to the on-screen keyboard.
    void AnswerKeyboard(KeyboardAnswer answer) { ui_.keyboard.Answer(std::move(answer)); }
    void SetWindowFocus(bool focused) { focused_ = focused; }
    bool WindowFocused() const { return focused_; }
    // Delivers a message to every registered keyboard handler, from the host's side.
    void SendKeyboardMessage(const KeyboardMessage& message);
    // Makes the platform refuse to change the permissions of this path.
    void DenyPermissionChange(const fs::path& path) { deniedPermissionPaths_.insert(path.lexically_normal()); }
    bool PermissionChangeDenied(const fs::path& path) const;
    // Makes the platform's last step of moving a file into this folder (or onto this path) fail,
    // after any backup was made, as a folder that turned read-only just then would.
    void DenyFileMoves(const fs::path& path) { deniedMovePaths_.insert(path.lexically_normal()); }
    bool FileMoveDenied(const fs::path& target) const;
    // Makes the platform's appends to files in this folder (or to this file) fail as on a full
    // disk: the file opens, and no byte more goes in.
    void FillDisk(const fs::path& path) { fullDiskPaths_.insert(path.lexically_normal()); }
    bool DiskFull(const fs::path& file) const;
    // Makes the platform unable to tell any module's file name, as a system call that keeps
    // failing would.
    void DenyModuleFileNames() { moduleFileNamesDenied_ = true; }
    bool ModuleFileNamesDenied() const { return moduleFileNamesDenied_; }

    // The player's run: what the vehicle model measured of the vehicle the player drives.
    const Drive::RunMeter& Run() const { return run_; }

    // ---- 4. Natives and recorded effects ------------------------------------------------------
    NativeRegistry& Natives() { return natives_; }
    // The game's world: player, vehicles, handling records, the code image.
    World& GameWorld() { return *world_; }
    std::uint64_t* ScriptGlobal(int index);
    std::map<int, std::uint64_t>& Globals() { return globals_; }
    const std::vector<TextureDraw>& LastFrameTextures() const { return lastFrameTextures_; }
    // The game's interface: screen, text commands, streaming, controller, keyboard, feed.
    GameUi& Ui() { return ui_; }
    // The record of the frame being run; natives write into it.
    FrameRecord& Recording() { return record_; }
    // The record of a finished frame, or null when it is not kept (or not run yet).
    const FrameRecord* RecordOf(std::uint64_t frame) const;
    // The last finished frame's record (empty before the first frame).
    const FrameRecord& LastRecord() const;
    // Called with every frame's record as the frame ends.
    void OnFrameEnd(std::function<void(const FrameRecord&)> observer) { frameObservers_.push_back(std::move(observer)); }

    // Host-side bookkeeping, used by the host operations.
    void RegisterScript(void* module, ScriptFunction script);
    void UnregisterScripts(void* module);
    void RegisterKeyboardHandler(KeyboardHandler handler);
    void UnregisterKeyboardHandler(KeyboardHandler handler);
    const std::vector<KeyboardHandler>& KeyboardHandlers() const { return keyboardHandlers_; }
    std::size_t ScriptCount() const { return scripts_.size(); }
    void Wait(std::uint32_t milliseconds);
    void BeginNative(std::uint64_t hash);
    void PushNative(std::uint64_t value);
    std::uint64_t* CallNative();
    void RecordTexture(const TextureDraw& draw) {
        frameTextures_.push_back(draw);
        record_.draws.push_back(draw);
    }
    // How many times ScriptMain (or any registered script) has been entered.
    int ScriptStarts() const { return scriptStarts_; }

    // A registered script and its thread.
    struct Script;

private:

    void BeginRecord();
    void FinishRecord();
    // The game's physics step: the player's vehicle moves on by one frame.
    void DrivePlayerVehicle();
    void StartScript(Script& script);
    void ResumeScript(Script& script);
    void StopScript(Script& script);
    Script* CurrentScript();

    SessionOptions options_;
    std::vector<std::unique_ptr<Module>> modules_;
    std::vector<std::unique_ptr<Script>> scripts_;
    std::vector<KeyboardHandler> keyboardHandlers_;
    NativeRegistry natives_;
    std::unique_ptr<World> world_;
    NativeCall call_;
    std::map<int, std::uint64_t> globals_;
    std::multimap<std::uint64_t, std::function<void()>> actions_;
    std::multimap<std::uint64_t, std::uint32_t> cheats_;
    std::set<int> keysDown_;
    std::set<fs::path> deniedPermissionPaths_;
    std::set<fs::path> deniedMovePaths_;
    std::set<fs::path> fullDiskPaths_;
    bool moduleFileNamesDenied_ = false;
    std::vector<TextureDraw> frameTextures_;
    std::vector<TextureDraw> lastFrameTextures_;
    GameUi ui_;
    FrameRecord record_;
    std::deque<FrameRecord> history_;
    std::vector<std::function<void(const FrameRecord&)>> frameObservers_;
    std::map<int, std::uint64_t> globalsAtStart_;
    bool focused_ = true;
    std::uint64_t frame_ = 0;
    std::uint64_t nowMs_ = 0;
    Drive::RunMeter run_;
    std::int32_t drivenVehicle_ = 0;
    std::string error_;
    int scriptStarts_ = 0;
};

// The game's hash for names and cheat texts, computed by the game's side.
std::uint32_t GameHash(const std::string& text);

// Natives of the script core (cheats).
void RegisterCoreNatives(Session& session);
// Natives of a moving vehicle: speed, velocity, wheels on the ground, the game's estimates.
void RegisterMotionNatives(Session& session);

}  // namespace Sim
