/*
 * Runs a simulated game in virtual time, one frame per RunFrame call, around plug-in modules and
 * the scripts they register. A frame advances the clock, runs the actions due, moves the player's
 * vehicle, gives scripts whose wait is over a turn, and then files a FrameRecord in the history
 * and shows it to the observers. Scripts come back to the host through Wait and the BeginNative,
 * PushNative, CallNative sequence. Errors go through Fail, which marks the session as ended
 * without throwing; script code then unwinds by ScriptTerminated at its next Wait or CallNative.
 */
#include "sim/host/session.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "sim/drive/vehicle_model.h"
#include "sim/world/model_geometry.h"

namespace Sim {

namespace {
// Set by the constructor and cleared as the destructor's last step, so modules being detached can
// still reach their session through Current().
Session* g_current = nullptr;
constexpr std::uint32_t kTickBase = 0x00A00000;  // the system has been up a while
// Valid indices run from 0 to 262143. The number is a bound and reserves nothing: globals_ holds
// just the indices that were asked for.
constexpr int kGlobalCount = 0x40000;
}  // namespace

// A registered script runs on its own thread, but never at the same time as the host: control
// passes back and forth like a baton, so the world is touched by one side at a time and every
// run is deterministic.
struct Session::Script {
    void* module = nullptr;
    ScriptFunction function = nullptr;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable turnChanged;
    // The baton itself, read and written under `mutex`: true while the script's thread may run,
    // false while the host may. Both sides wait on it as a predicate, so a spurious wake-up does
    // no harm.
    bool scriptsTurn = false;
    bool started = false;
    bool finished = false;
    // Written by the host before it hands over the turn; taking the mutex for that handover makes
    // the value visible to the script's thread.
    bool stopRequested = false;
    // Counts only while wakeNextFrame is false.
    std::uint64_t wakeAtMs = 0;
    bool wakeNextFrame = true;
};

// Null on the host's thread and set on a script's own thread for the length of its run; this is
// how Wait and CallNative tell which side called them.
thread_local Session::Script* t_script = nullptr;

// The check comes before g_current is touched. A constructor that throws runs no destructor, so
// the session already running stays current.
Session::Session(SessionOptions options) : options_(std::move(options)) {
    if (g_current != nullptr) {
        throw std::logic_error("another simulated session is still running");
    }
    g_current = this;
    world_ = std::make_unique<World>(options_.gameVersion);
    RegisterCoreNatives(*this);
    RegisterWorldNatives(*this);
    RegisterGeometryNatives(*this);
    RegisterModelNatives(*this);
    RegisterVehicleNatives(*this);
    RegisterAppearanceNatives(*this);
    RegisterDrawingNatives(*this);
    RegisterInputNatives(*this);
    RegisterKeyboardFeedNatives(*this);
    RegisterMotionNatives(*this);
}

// The order matters. Script threads end first, since they execute module code; then modules
// detach, last loaded first, while scripts_ still exists for an entry point that unregisters its
// scripts. Libraries are unmapped only after that, when no entry point is left to call.
Session::~Session() {
    for (auto& script : scripts_) {
        StopScript(*script);
    }
    for (auto it = modules_.rbegin(); it != modules_.rend(); ++it) {
        if ((*it)->attached) {
            Detach(it->get());
        }
    }
    scripts_.clear();
    for (auto it = modules_.rbegin(); it != modules_.rend(); ++it) {
        if ((*it)->library != nullptr) {
            dlclose((*it)->library);
        }
    }
    g_current = nullptr;
}

Session* Session::Current() { return g_current; }

Module* Session::LoadLibraryFile(const fs::path& path) {
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a frame. Static
    // initialisers run inside dlopen, before the module is in modules_, so FindModule does not
    // find it yet.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        Fail("cannot load " + path.string() + ": " + (why != nullptr ? why : "unknown error"));
        return nullptr;
    }
    auto entry = reinterpret_cast<EntryPoint>(dlsym(library, "DllMain"));
    if (entry == nullptr) {
        dlclose(library);
        Fail(path.string() + " has no entry point DllMain");
        return nullptr;
    }
    auto module = std::make_unique<Module>();
    module->path = path;
    module->library = library;
    module->entry = entry;
    // The vector holds pointers, so a Module keeps its address, which is its handle, when the
    // vector grows.
    modules_.push_back(std::move(module));
    return modules_.back().get();
}

// Static initialisation runs before the module is listed, as in LoadLibraryFile. `library` stays
// null, so the destructor has nothing to dlclose.
Module* Session::LoadLinked(const fs::path& path, EntryPoint entry, void (*staticInit)()) {
    if (staticInit != nullptr) {
        staticInit();
    }
    auto module = std::make_unique<Module>();
    module->path = path;
    module->entry = entry;
    modules_.push_back(std::move(module));
    return modules_.back().get();
}

// The module has no entry point: Attach returns false for it and CallEntry does nothing.
Module* Session::AddModule(const fs::path& path, std::map<std::string, void*> exports) {
    auto module = std::make_unique<Module>();
    module->path = path;
    module->exports = std::move(exports);
    modules_.push_back(std::move(module));
    return modules_.back().get();
}

// Leaves `attached` and the module's scripts as they are, whatever the reason passed.
void Session::CallEntry(Module* module, std::uint32_t reason) {
    if (module != nullptr && module->entry != nullptr) {
        module->entry(module, reason, nullptr);
    }
}

bool Session::Attach(Module* module) {
    if (module == nullptr || module->entry == nullptr) {
        return false;
    }
    // Set before the entry point runs and kept even when it returns 0, so a later Detach still
    // reaches the entry point.
    module->attached = true;
    return module->entry(module, 1, nullptr) != 0;
}

void Session::Detach(Module* module) {
    if (module == nullptr || !module->attached) {
        return;
    }
    // The loader only detaches a library once its scripts no longer run.
    for (auto& script : scripts_) {
        if (script->module == module) {
            StopScript(*script);
        }
    }
    // Cleared before the call, so a Detach of the same module from inside its entry point returns
    // at once.
    module->attached = false;
    module->entry(module, 0, nullptr);
}

// Compares the file name alone, ignoring case, and the first module loaded wins: "REBINDER.ASI"
// finds a module at any folder's Rebinder.asi.
Module* Session::FindModule(const std::string& fileName) const {
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        return s;
    };
    const std::string wanted = lower(fileName);
    for (const auto& module : modules_) {
        if (lower(module->path.filename().string()) == wanted) {
            return module.get();
        }
    }
    return nullptr;
}

// Compares addresses and never follows the handle, so a stale or foreign pointer may be passed.
bool Session::IsModule(const void* handle) const {
    return std::any_of(modules_.begin(), modules_.end(), [&](const auto& m) { return m.get() == handle; });
}

// Wraps at 32 bits, here after about 49.6 days of virtual time; TickCount64 goes on counting.
std::uint32_t Session::TickCount() const { return static_cast<std::uint32_t>(kTickBase + nowMs_); }

std::uint64_t Session::TickCount64() const { return kTickBase + nowMs_; }

// Keeps the first error, since later ones are often its consequences. Control returns to the
// caller, which has to stop by itself.
void Session::Fail(const std::string& error) {
    if (error_.empty()) {
        error_ = error;
        std::fprintf(stderr, "varnwright-sim: session ended: %s\n", error.c_str());
    }
}

bool Session::RunFrames(int count) {
    for (int i = 0; i < count && !Failed(); ++i) {
        RunFrame();
    }
    return !Failed();
}

bool Session::RunFrame() {
    if (Failed()) {
        return false;
    }
    // The first frame run is number 1. With frameMs = 1000 / 144 the clock reads 6, 13, 20 and, at
    // frame 144, 1000 ms; the tiny addend keeps a product that rounds just below a whole number
    // from losing a millisecond.
    ++frame_;
    // From the frame count, so that a fractional frame adds up without drifting.
    nowMs_ = static_cast<std::uint64_t>(static_cast<double>(frame_) * options_.frameMs + 1e-6);
    BeginRecord();
    // The player answers the keyboard and the feed ages before anything looks at them.
    ui_.keyboard.Update(frame_);
    ui_.feed.Update(nowMs_);

    // Due actions are moved out and erased before they run, so an action may call At without
    // disturbing the loop. One that it adds for the current frame or an earlier one does not run,
    // because later frames look up their own number alone.
    const auto due = actions_.equal_range(frame_);
    std::vector<std::function<void()>> actions;
    for (auto it = due.first; it != due.second; ++it) {
        actions.push_back(std::move(it->second));
    }
    actions_.erase(due.first, due.second);
    for (auto& action : actions) {
        action();
    }
    DrivePlayerVehicle();

    // Emptied after the actions have run: a texture an action draws is in the frame's record but
    // not in LastFrameTextures.
    frameTextures_.clear();
    // Scripts may register others while running; index, not iterators.
    for (std::size_t i = 0; i < scripts_.size() && !Failed(); ++i) {
        // The reference stays good when a running script registers another, since scripts_ holds
        // pointers. The newcomer gets its first turn in this same frame.
        Script& script = *scripts_[i];
        if (script.finished) {
            continue;
        }
        const auto turnStart = std::chrono::steady_clock::now();
        if (!script.started) {
            StartScript(script);
        } else if (script.wakeNextFrame || nowMs_ >= script.wakeAtMs) {
            ResumeScript(script);
        } else {
            continue;
        }
        record_.scriptTime += std::chrono::steady_clock::now() - turnStart;
    }
    lastFrameTextures_ = frameTextures_;
    // Drops cheats up to and including this frame, so CheatJustEntered is true for a cheat during
    // a single frame.
    cheats_.erase(cheats_.begin(), cheats_.lower_bound(frame_ + 1));
    FinishRecord();
    return !Failed();
}

namespace {

// Metres between the front and the rear wheels of a model; a car's for a model without wheels.
float WheelbaseOf(std::uint32_t modelHash) {
    const ModelGeometry* shape = GeometryOfModel(modelHash);
    float front = 0.0f, rear = 0.0f;
    bool any = false;
    if (shape == nullptr) {
        return 2.6f;
    }
    for (const Bone& bone : shape->bones) {
        if (bone.name.rfind("wheel_", 0) == 0) {
            // Takes the foremost and rearmost y of the wheel bones, in any bone order: wheels at
            // 1.4 and -1.3 give 2.7 m. A single wheel gives 0, which the 0.5 m limit below turns
            // into the default.
            front = any ? std::max(front, bone.offset.y) : bone.offset.y;
            rear = any ? std::min(rear, bone.offset.y) : bone.offset.y;
            any = true;
        }
    }
    return any && front - rear > 0.5f ? front - rear : 2.6f;
}

}  // namespace

void Session::DrivePlayerVehicle() {
    const std::int32_t vehicle = world_->PlayerVehicle();
    VehicleState* state = vehicle != 0 ? world_->StateOf(vehicle) : nullptr;
    if (state == nullptr) {
        drivenVehicle_ = 0;
        run_.Break();
        return;
    }
    // A change of vehicle breaks the run as well, so samples of two vehicles do not join.
    if (vehicle != drivenVehicle_) {
        drivenVehicle_ = vehicle;
        run_.Break();
    }
    World::Placement at = world_->PlacementOf(vehicle);
    // Only the driver's seat drives.
    if (world_->PlayerSeat() == -1) {
        const Controls& c = ui_.controls;
        // Pedals and handbrake are cut off at 0, while steering keeps its sign for left and right.
        const Drive::Input input{std::max(0.0f, c.Value(Control::Accelerate)), std::max(0.0f, c.Value(Control::Brake)),
                                 c.Value(Control::SteerAxis), std::max(0.0f, c.Value(Control::Handbrake))};
        const std::uint8_t* record = world_->VehicleHandling(vehicle);
        const Drive::Body body{world_->EntityObject(vehicle), &world_->Layout(), WheelbaseOf(world_->ModelHash(vehicle))};
        // `at` is a local copy and must be written back with SetPlacement; `state` points at the
        // world's own record.
        Drive::Step(record, Drive::KindOf(record), body, input, options_.frameMs / 1000.0, at, *state);
        world_->SetPlacement(vehicle, at);
    }
    const float speed = std::hypot(state->velocity.x, state->velocity.y, state->velocity.z);
    // Sampled for a passenger too, since the seat check covers the driving step alone.
    run_.Sample({frame_, static_cast<double>(frame_) * options_.frameMs / 1000.0, Drive::ForwardSpeed(at, *state),
                 speed, at.x, at.y, ui_.controls.Held(Control::Brake)});
}

void Session::BeginRecord() {
    ui_.controls.BeginFrame();
    world_->Scripts().Update(nowMs_);
    record_ = FrameRecord{};
    record_.frame = frame_;
    record_.timeMs = nowMs_;
    record_.screenWidth = ui_.screen.width;
    record_.screenHeight = ui_.screen.height;
    // A full copy to compare with at the frame's end, so changes made between two frames are not
    // counted as this frame's.
    globalsAtStart_ = globals_;
}

void Session::FinishRecord() {
    // Reports net changes: a global set and put back within the frame is left out. An index absent
    // at the frame's start is listed whatever its value.
    for (const auto& [index, value] : globals_) {
        const auto before = globalsAtStart_.find(index);
        if (before == globalsAtStart_.end() || before->second != value) {
            record_.globalWrites.push_back({index, value});
        }
    }
    record_.notifications = ui_.feed.Visible();
    record_.keyboard = ui_.keyboard.Prompt();
    for (const World::WorldLine& l : world_->WorldLinesOf(frame_)) {
        record_.worldLines.push_back({l.from.x, l.from.y, l.from.z, l.to.x, l.to.y, l.to.z, {l.r, l.g, l.b, l.a}});
    }
    if (const std::int32_t vehicle = world_->PlayerVehicle(); vehicle != 0 && world_->Exists(vehicle)) {
        const World::Placement at = world_->PlacementOf(vehicle);
        record_.camera = CameraTarget{at.x, at.y, at.z, at.heading};
        if (const VehicleState* state = world_->StateOf(vehicle)) {
            record_.camera->vx = state->velocity.x;
            record_.camera->vy = state->velocity.y;
        }
        if (const ModelGeometry* shape = GeometryOfModel(world_->ModelHash(vehicle)); shape != nullptr) {
            VehicleShape body{shape->boundsMin.x, shape->boundsMin.y, shape->boundsMin.z,
                              shape->boundsMax.x, shape->boundsMax.y, shape->boundsMax.z, {}};
            for (const Bone& bone : shape->bones) {
                if (bone.name.rfind("wheel_", 0) == 0) {
                    body.wheels.push_back({bone.offset.x, bone.offset.y, bone.offset.z});
                }
            }
            // A car of some five metres is seen from the camera's own distance; larger models
            // from further away.
            const float size = std::max(body.maxY - body.minY, body.maxX - body.minX);
            // A model 12 m long gives 2.4, and one of 4 m stays at 1.
            record_.camera->distance = std::max(1.0f, size / 5.0f);
            record_.vehicle = std::move(body);
        }
    }
    history_.push_back(std::move(record_));
    // At least one record stays even with keptFrames = 0, because the observers below and
    // LastRecord read history_.back().
    while (history_.size() > std::max<std::size_t>(1, options_.keptFrames)) {
        history_.pop_front();
    }
    record_ = FrameRecord{};
    for (const auto& observer : frameObservers_) {
        observer(history_.back());
    }
}

// Records have consecutive frame numbers, so the offset from the oldest is the index: with 401 at
// the front, frame 405 is at index 4. The frame still running is past the back and gives null.
const FrameRecord* Session::RecordOf(std::uint64_t frame) const {
    if (history_.empty() || frame < history_.front().frame || frame > history_.back().frame) {
        return nullptr;
    }
    const FrameRecord& r = history_[static_cast<std::size_t>(frame - history_.front().frame)];
    return r.frame == frame ? &r : nullptr;
}

const FrameRecord& Session::LastRecord() const {
    static const FrameRecord kNone;
    return history_.empty() ? kNone : history_.back();
}

void Session::RestartScripts() {
    for (auto& script : scripts_) {
        // StopScript joins the old thread before the flags are reset; StartScript assigns a new
        // std::thread to the same object, which would terminate the process if the old one were
        // still joinable.
        StopScript(*script);
        script->started = false;
        script->finished = false;
        script->stopRequested = false;
        script->wakeNextFrame = true;
    }
}

void Session::StartScript(Script& script) {
    script.started = true;
    ++scriptStarts_;
    {
        std::lock_guard lock(script.mutex);
        // Given to the script before its thread exists, so the thread's first wait passes at once
        // and the host's wait below holds until the script gives the turn back.
        script.scriptsTurn = true;
    }
    script.thread = std::thread([this, &script] {
        {
            std::unique_lock lock(script.mutex);
            script.turnChanged.wait(lock, [&] { return script.scriptsTurn; });
        }
        t_script = &script;
        // Nothing may escape: an exception leaving a thread's function terminates the process.
        // ScriptTerminated is the ordinary way to be stopped and is no error.
        try {
            if (!script.stopRequested) {
                script.function();
            }
        } catch (const ScriptTerminated&) {
        } catch (const std::exception& e) {
            Fail(std::string("script ended by an exception: ") + e.what());
        } catch (...) {
            Fail("script ended by an unknown exception");
        }
        t_script = nullptr;
        std::lock_guard lock(script.mutex);
        script.finished = true;
        script.scriptsTurn = false;
        script.turnChanged.notify_all();
    });
    std::unique_lock lock(script.mutex);
    script.turnChanged.wait(lock, [&] { return !script.scriptsTurn; });
}

// Returns when the script calls Wait or its function ends, so the host stands still for the whole
// turn.
void Session::ResumeScript(Script& script) {
    std::unique_lock lock(script.mutex);
    script.scriptsTurn = true;
    script.turnChanged.notify_all();
    script.turnChanged.wait(lock, [&] { return !script.scriptsTurn; });
}

void Session::StopScript(Script& script) {
    if (script.started && !script.finished) {
        // With this set, Wait throws before giving up the turn, even if the script caught an
        // earlier ScriptTerminated. ResumeScript therefore returns only once the thread has
        // finished, and the join is short. Host side only: a script stopping itself would wait for
        // its own end.
        script.stopRequested = true;
        ResumeScript(script);
    }
    if (script.thread.joinable()) {
        script.thread.join();
    }
}

Session::Script* Session::CurrentScript() { return t_script; }

void Session::Wait(std::uint32_t milliseconds) {
    Script* script = CurrentScript();
    if (script == nullptr) {
        // Called outside any script (a test driving plug-in code directly): the time passes as
        // frames of the game, with the scripts running as usual.
        const std::uint64_t until = nowMs_ + milliseconds;
        // Runs at least one frame, even for 0 ms. With 16 ms frames, Wait(40) at time 0 runs
        // three, to 48 ms.
        do {
            RunFrame();
        } while (nowMs_ < until && !Failed());
        return;
    }
    if (script->stopRequested || Failed()) {
        throw ScriptTerminated{};
    }
    script->wakeNextFrame = milliseconds == 0;
    // Wakes on the first frame at or after this time: with 16 ms frames, Wait(40) at 16 ms is due
    // at 56 and resumes at 64.
    script->wakeAtMs = nowMs_ + milliseconds;
    std::unique_lock lock(script->mutex);
    script->scriptsTurn = false;
    script->turnChanged.notify_all();
    script->turnChanged.wait(lock, [&] { return script->scriptsTurn; });
    // Checked again because a stop or an error may have come during the sleep. Unwinding releases
    // `lock`, which the thread's closing step needs to take for itself.
    if (script->stopRequested || Failed()) {
        throw ScriptTerminated{};
    }
}

// Starts nothing; RunFrame starts the script at its next pass over the list.
void Session::RegisterScript(void* module, ScriptFunction function) {
    auto script = std::make_unique<Script>();
    script->module = module;
    script->function = function;
    scripts_.push_back(std::move(script));
}

void Session::UnregisterScripts(void* module) {
    for (auto it = scripts_.begin(); it != scripts_.end();) {
        // The calling script is passed over and stays registered, since stopping it from its own
        // thread would deadlock.
        if ((*it)->module == module && (*it).get() != CurrentScript()) {
            StopScript(**it);
            it = scripts_.erase(it);
        } else {
            ++it;
        }
    }
}

void Session::RegisterKeyboardHandler(KeyboardHandler handler) { keyboardHandlers_.push_back(handler); }

void Session::UnregisterKeyboardHandler(KeyboardHandler handler) {
    std::erase(keyboardHandlers_, handler);
}

void Session::SendKeyboardMessage(const KeyboardMessage& m) {
    // Goes over a copy, so a handler may register or unregister handlers while it is called.
    for (KeyboardHandler handler : std::vector<KeyboardHandler>(keyboardHandlers_)) {
        handler(m.key, m.repeats, m.scanCode, m.isExtended, m.isWithAlt, m.wasDownBefore, m.isUpNow);
    }
}

void Session::At(std::uint64_t frame, std::function<void()> action) { actions_.emplace(frame, std::move(action)); }

// Only the hash is kept, so letter case does not matter, and several cheats may share a frame.
void Session::TypeCheat(const std::string& text, std::uint64_t frame) { cheats_.emplace(frame, GameHash(text)); }

bool Session::CheatJustEntered(std::uint32_t hash) const {
    const auto range = cheats_.equal_range(frame_);
    return std::any_of(range.first, range.second, [&](const auto& entry) { return entry.second == hash; });
}

void Session::SetKeyDown(int virtualKey, bool down) {
    ui_.controls.SetKeyDown(virtualKey, down);
    if (down) {
        keysDown_.insert(virtualKey);
    } else {
        keysDown_.erase(virtualKey);
    }
}

bool Session::KeyDown(int virtualKey) const { return keysDown_.count(virtualKey) != 0; }

void Session::PressKey(int virtualKey, bool down) {
    // Read before the state changes, so pressing a key already held reports wasDownBefore, like a
    // key repeat. Handlers run after the change and see the new state in KeyDown.
    const bool wasDown = KeyDown(virtualKey);
    SetKeyDown(virtualKey, down);
    KeyboardMessage message;
    message.key = static_cast<std::uint32_t>(virtualKey);
    message.wasDownBefore = wasDown;
    message.isUpNow = !down;
    SendKeyboardMessage(message);
}

bool Session::PermissionChangeDenied(const fs::path& path) const {
    return deniedPermissionPaths_.count(path.lexically_normal()) != 0;
}

// Matches the path itself or its direct folder, by text alone: denying /game/logs covers
// /game/logs/a.log but not /game/logs/old/a.log. Folders are given without a trailing slash, which
// normalising would keep.
bool Session::FileMoveDenied(const fs::path& target) const {
    const fs::path normal = target.lexically_normal();
    return deniedMovePaths_.count(normal) != 0 || deniedMovePaths_.count(normal.parent_path()) != 0;
}

bool Session::DiskFull(const fs::path& file) const {
    const fs::path normal = file.lexically_normal();
    return fullDiskPaths_.count(normal) != 0 || fullDiskPaths_.count(normal.parent_path()) != 0;
}

std::uint64_t* Session::ScriptGlobal(int index) {
    if (index < 0 || index >= kGlobalCount) {
        return nullptr;
    }
    // Creates the global as 0 on first use. Map nodes do not move, so the pointer stays valid
    // while other globals are added.
    return &globals_[index];
}

// Starts a call in the one shared call_, which overwrites the previous result; the pointer from
// CallNative has to be read before this runs again.
void Session::BeginNative(std::uint64_t hash) {
    call_.hash = hash;
    call_.args.clear();
    call_.result.fill(NativeCall::kUnwritten);
}

void Session::PushNative(std::uint64_t value) { call_.args.push_back(value); }

std::uint64_t* Session::CallNative() {
    const NativeHandler* handler = Failed() ? nullptr : natives_.Find(call_.hash);
    if (!Failed()) {
        // Counted before the handler is checked, so a call to an unregistered native shows in the
        // counts too.
        natives_.CountCall(call_.hash, call_.args.size());
    }
    if (handler == nullptr && !Failed()) {
        Fail("unregistered native " + HashText(call_.hash));
    }
    if (handler != nullptr) {
        (*handler)(call_);
    }
    // Looks again after the handler, which may itself have failed the session.
    if (Failed()) {
        // A script unwinds; code driven directly by a test gets empty results instead.
        if (CurrentScript() != nullptr) {
            throw ScriptTerminated{};
        }
        call_.result.fill(0);
    }
    return call_.result.data();
}

// One-at-a-time hash in 32-bit wrapping arithmetic: "a" and "A" both give 0xCA2E9442, and an empty
// text gives 0.
std::uint32_t GameHash(const std::string& text) {
    std::uint32_t hash = 0;
    for (unsigned char c : text) {
        // Only ASCII letters fold; the classic locale leaves every other byte alone.
        const int lowered = std::tolower(c);
        // Bytes from 0x80 up are sign-extended before adding: 0xE9 adds 0xFFFFFFE9, not 0xE9.
        // Dropping the signed char cast would change the hash of non-ASCII text.
        hash += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(lowered)));
        hash += hash << 10;
        hash ^= hash >> 6;
    }
    hash += hash << 3;
    hash ^= hash >> 11;
    hash += hash << 15;
    return hash;
}

void RegisterCoreNatives(Session& session) {
    // Whether the player has just finished typing the cheat with this hash.
    session.Natives().Register(0x557E43C447E700A8, [&session](NativeCall& call) {
        call.ReturnBool(session.CheatJustEntered(call.U32(0)));
    });
}

}  // namespace Sim
