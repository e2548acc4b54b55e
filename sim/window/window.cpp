#include "sim/window/window.h"

#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "sim/screen/fonts.h"
#include "sim/host/session.h"
#include "sim/window/help_line.h"
#include "sim/window/window_name.h"
#include "sim/window/window_input.h"

namespace Sim::Window {

namespace {

using Clock = std::chrono::steady_clock;

// A stall longer than this is not caught up by running frames back to back.
constexpr auto kLongestCatchUp = std::chrono::milliseconds(250);
// However far behind painting is, a picture is shown at least this often.
constexpr auto kLongestWithoutPicture = std::chrono::milliseconds(100);
// The triggers count as pressed past half-way, and as let go below a quarter.
constexpr int kTriggerDown = 16384, kTriggerUp = 8192;

std::string SdlError(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

// Quotes a text for an input script's "type".
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

// Drops the last UTF-8 character.
void PopCharacter(std::string& text) {
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((c & 0xC0) != 0x80) {
            return;
        }
    }
}

// The window's input, turned into the game's: key states and messages, controls, focus, the
// on-screen keyboard's answers. Everything is scheduled on the session for the next frame, with
// actions that hold only the session (they may run after the window is gone).
class InputRelay {
public:
    explicit InputRelay(Session& session) : session_(session) {}

    // Takes the events that came since the last frame; false once the window was closed.
    bool TakeEvents();
    // The on-screen keyboard's text while the person types into it, or nothing.
    const std::optional<std::string>& Typing() const { return typing_; }
    std::string Script() const { return script_; }
    void CloseControllers();
    // The game window's focus follows the window's.
    void SetFocus(bool on) {
        if (on != focused_) {
            focused_ = on;
            session_.At(NextFrame(), [&session = session_, on] { session.SetWindowFocus(on); });
            // A focus that came and went before a frame ran leaves the game as it was.
            const std::string undone = "at " + std::to_string(NextFrame()) + (on ? " focus off\n" : " focus on\n");
            if (script_.size() >= undone.size() &&
                script_.compare(script_.size() - undone.size(), undone.size(), undone) == 0) {
                script_.resize(script_.size() - undone.size());
            } else {
                Record(on ? "focus on" : "focus off");
            }
        }
    }

private:
    // A change of one key, mouse button or controller button, in the order it came.
    struct Change {
        enum class Kind { Key, Mouse, Button } kind;
        int code = 0;
        bool down = false;
        bool repeat = false;
        bool alt = false;
    };
    using Id = std::pair<int, int>;
    static Id IdOf(const Change& c) { return {static_cast<int>(c.kind), c.code}; }

    std::uint64_t NextFrame() const { return session_.Frame() + 1; }
    void Record(const std::string& statement) {
        script_ += "at " + std::to_string(NextFrame()) + " " + statement + "\n";
    }
    void OnEvent(const SDL_Event& e, std::vector<Change>& batch, bool& quit);
    void OnKeyboardKey(const SDL_KeyboardEvent& key);
    // Applies a change; false when it changed nothing (a key let go that was never down here).
    bool Apply(const Change& c);
    void SetKey(int code, bool down, bool alt, bool messageOnly);
    void SetButton(int button, bool down);
    // The left stick's sideways axis, SDL's -32768 to 32767: the steering control's value.
    void SetSteering(int axis);
    void SetInputMethod(int method);
    void FollowKeyboard();

    Session& session_;
    std::string script_;
    // What the window holds down, as the game was told.
    std::set<int> keysDown_;
    std::array<int, kControllerButtonCount> buttonsDown_{};  // how many controllers hold each
    std::map<int, int> controlsHeld_;                         // control -> buttons holding it
    float steering_ = 0.0f;                                   // the left stick's last value
    std::map<SDL_JoystickID, SDL_GameController*> controllers_;
    std::map<SDL_JoystickID, std::array<bool, kControllerButtonCount>> controllerButtons_;
    // Changes held back to the next frame, so that a key changes at most once a frame.
    std::vector<Change> deferred_;
    int inputMethod_ = -1;
    bool focused_ = true;  // as a session starts
    // The on-screen keyboard: the opening being typed into and its text, and the keys that went
    // down into it (their release is the keyboard's too).
    std::uint64_t typedOpening_ = 0;
    bool answered_ = false;
    std::optional<std::string> typing_;
    std::set<SDL_Scancode> keyboardKeys_;
};

void InputRelay::FollowKeyboard() {
    const OnScreenKeyboard& keyboard = session_.Ui().keyboard;
    const bool open = keyboard.State() == OnScreenKeyboard::Editing && keyboard.Prompt().has_value();
    if (!open) {
        typing_.reset();
        return;
    }
    const KeyboardPrompt& prompt = *keyboard.Prompt();
    if (!typing_ || typedOpening_ != prompt.openedFrame + 1) {
        // The game's keyboard opens with its default text, ready to be edited.
        typing_ = prompt.defaultText;
        typedOpening_ = prompt.openedFrame + 1;
        answered_ = false;
    }
}

void InputRelay::OnKeyboardKey(const SDL_KeyboardEvent& key) {
    if (key.type == SDL_KEYUP) {
        keyboardKeys_.erase(key.keysym.scancode);
        return;
    }
    keyboardKeys_.insert(key.keysym.scancode);
    if (answered_) {
        return;
    }
    const SDL_Keycode code = key.keysym.sym;
    if (code == SDLK_RETURN || code == SDLK_KP_ENTER) {
        const std::uint64_t frame = NextFrame();
        if (typing_->empty()) {
            session_.AnswerKeyboard({KeyboardAnswer::Kind::Empty, {}, frame});
            Record("empty");
        } else {
            session_.AnswerKeyboard({KeyboardAnswer::Kind::Text, *typing_, frame});
            Record("type " + Quoted(*typing_));
        }
        answered_ = true;
    } else if (code == SDLK_ESCAPE) {
        session_.AnswerKeyboard({KeyboardAnswer::Kind::Cancel, {}, NextFrame()});
        Record("cancel");
        answered_ = true;
    } else if (code == SDLK_BACKSPACE) {
        PopCharacter(*typing_);
    }
}

void InputRelay::OnEvent(const SDL_Event& e, std::vector<Change>& batch, bool& quit) {
    switch (e.type) {
        case SDL_QUIT:
            quit = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                quit = true;
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                       e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                SetFocus(e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_KeyboardEvent& key = e.key;
            // A key that goes down while the on-screen keyboard is open is the keyboard's, up to
            // its release; a key held from before is let go in the game.
            const bool keyboards = key.type == SDL_KEYDOWN ? typing_.has_value()
                                                           : keyboardKeys_.count(key.keysym.scancode) != 0;
            if (keyboards) {
                OnKeyboardKey(key);
                break;
            }
            const int code = VirtualKeyOf(key.keysym.scancode, key.keysym.sym);
            if (code > 0) {
                batch.push_back({Change::Kind::Key, code, key.type == SDL_KEYDOWN, key.repeat != 0,
                                 (key.keysym.mod & KMOD_ALT) != 0});
            }
            break;
        }
        case SDL_TEXTINPUT:
            if (typing_ && !answered_) {
                *typing_ += e.text.text;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (const int code = VirtualKeyOfMouseButton(e.button.button); code > 0) {
                batch.push_back({Change::Kind::Mouse, code, e.type == SDL_MOUSEBUTTONDOWN});
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
                if (controllers_.count(id) == 0) {
                    controllers_[id] = pad;
                    controllerButtons_[id] = {};
                } else {
                    SDL_GameControllerClose(pad);
                }
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED: {
            const auto it = controllers_.find(e.cdevice.which);
            if (it == controllers_.end()) {
                break;
            }
            // Whatever it held is let go.
            auto& held = controllerButtons_[it->first];
            for (int b = 0; b < kControllerButtonCount; ++b) {
                if (held[static_cast<std::size_t>(b)]) {
                    held[static_cast<std::size_t>(b)] = false;
                    batch.push_back({Change::Kind::Button, b, false});
                }
            }
            SDL_GameControllerClose(it->second);
            controllerButtons_.erase(it->first);
            controllers_.erase(it);
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const auto it = controllerButtons_.find(e.cbutton.which);
            const int b = e.cbutton.button;
            if (it == controllerButtons_.end() || b < 0 || b >= SDL_CONTROLLER_BUTTON_MAX) {
                break;
            }
            const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            if (it->second[static_cast<std::size_t>(b)] != down) {
                it->second[static_cast<std::size_t>(b)] = down;
                batch.push_back({Change::Kind::Button, b, down});
            }
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const auto it = controllerButtons_.find(e.caxis.which);
            if (it != controllerButtons_.end() && e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
                SetSteering(e.caxis.value);
                break;
            }
            int b = -1;
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) {
                b = kLeftTriggerButton;
            } else if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
                b = kRightTriggerButton;
            }
            if (it == controllerButtons_.end() || b < 0) {
                break;
            }
            bool& held = it->second[static_cast<std::size_t>(b)];
            if (!held && e.caxis.value >= kTriggerDown) {
                held = true;
                batch.push_back({Change::Kind::Button, b, true});
            } else if (held && e.caxis.value < kTriggerUp) {
                held = false;
                batch.push_back({Change::Kind::Button, b, false});
            }
            break;
        }
        default:
            break;
    }
}

bool InputRelay::TakeEvents() {
    FollowKeyboard();
    std::vector<Change> batch = std::move(deferred_);
    deferred_.clear();
    bool quit = false;
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        OnEvent(e, batch, quit);
    }
    // Each key changes at most once a frame: a later change of a key that changed already, and
    // everything after it for that key, waits for the next frame.
    std::set<Id> changed, waiting;
    for (const Change& c : batch) {
        const Id id = IdOf(c);
        if (waiting.count(id) != 0 || changed.count(id) != 0) {
            waiting.insert(id);
            deferred_.push_back(c);
            continue;
        }
        if (Apply(c)) {
            changed.insert(id);
        }
    }
    return !quit;
}

void InputRelay::SetInputMethod(int method) {
    if (method != inputMethod_) {
        inputMethod_ = method;
        session_.At(NextFrame(), [&session = session_, method] { session.Ui().inputMethod = method; });
    }
}

void InputRelay::SetKey(int code, bool down, bool alt, bool messageOnly) {
    // Windows reports a left or right Shift, Ctrl or Alt also as the generic key, and sends its
    // messages under the generic code.
    const int generic = GenericModifierOf(code);
    const bool wasDown = generic > 0 ? keysDown_.count(generic) != 0 : keysDown_.count(code) != 0;
    if (!messageOnly) {
        if (down) {
            keysDown_.insert(code);
        } else {
            keysDown_.erase(code);
        }
        Record(std::string(down ? "down " : "up ") + ScriptKeyName(code));
    }
    bool genericDown = false;
    if (generic > 0) {
        for (int sided : {code & ~1, code | 1}) {
            genericDown = genericDown || keysDown_.count(sided) != 0;
        }
        if (genericDown) {
            keysDown_.insert(generic);
        } else {
            keysDown_.erase(generic);
        }
    }
    KeyboardMessage message;
    message.key = static_cast<std::uint32_t>(generic > 0 ? generic : code);
    message.isWithAlt = alt;
    message.wasDownBefore = wasDown;
    message.isUpNow = !down;
    session_.At(NextFrame(), [&session = session_, code, down, generic, genericDown, message, messageOnly] {
        if (!messageOnly) {
            session.SetKeyDown(code, down);
            if (generic > 0) {
                session.SetKeyDown(generic, genericDown);
            }
        }
        session.SendKeyboardMessage(message);
    });
}

void InputRelay::SetSteering(int axis) {
    // A small dead zone at rest, and steps of a twentieth, so that a resting stick's noise
    // neither steers nor fills the recorded input.
    float value = static_cast<float>(axis) / 32767.0f;
    value = std::fabs(value) < 0.1f ? 0.0f : std::round(std::clamp(value, -1.0f, 1.0f) * 20.0f) / 20.0f;
    if (value == steering_) {
        return;
    }
    steering_ = value;
    SetInputMethod(0);
    session_.At(NextFrame(), [&session = session_, value] { session.SetControlValue(Control::SteerAxis, value); });
    char statement[40];
    std::snprintf(statement, sizeof statement, "stick %d %.2f", Control::SteerAxis, static_cast<double>(value));
    Record(statement);
}

void InputRelay::SetButton(int button, bool down) {
    int& count = buttonsDown_[static_cast<std::size_t>(button)];
    const int before = count;
    count = std::max(0, count + (down ? 1 : -1));
    if ((before > 0) == (count > 0)) {
        return;
    }
    for (int control : ControlsOfButton(button)) {
        int& holding = controlsHeld_[control];
        const bool was = holding > 0;
        holding = std::max(0, holding + (down ? 1 : -1));
        if (was != (holding > 0)) {
            const bool held = holding > 0;
            session_.At(NextFrame(), [&session = session_, control, held] { session.SetControlHeld(control, held); });
            Record(std::string(held ? "button-down " : "button-up ") + std::to_string(control));
        }
    }
}

bool InputRelay::Apply(const Change& c) {
    switch (c.kind) {
        case Change::Kind::Key:
        case Change::Kind::Mouse: {
            const bool isDown = keysDown_.count(c.code) != 0;
            if (c.down && isDown) {
                // The key repeating: only a message, as Windows sends one for each repeat.
                if (c.kind == Change::Kind::Key && c.repeat) {
                    SetKey(c.code, true, c.alt, true);
                }
                return false;
            }
            if (!c.down && !isDown) {
                return false;
            }
            SetInputMethod(1);
            if (c.kind == Change::Kind::Key) {
                SetKey(c.code, c.down, c.alt, false);
            } else {
                // Mouse buttons are key states only; Windows sends them no keyboard message.
                if (c.down) {
                    keysDown_.insert(c.code);
                } else {
                    keysDown_.erase(c.code);
                }
                session_.At(NextFrame(),
                            [&session = session_, code = c.code, down = c.down] { session.SetKeyDown(code, down); });
                Record(std::string(c.down ? "down " : "up ") + ScriptKeyName(c.code));
            }
            return true;
        }
        case Change::Kind::Button:
            if (c.down) {
                SetInputMethod(0);
            }
            SetButton(c.code, c.down);
            return true;
    }
    return false;
}

void InputRelay::CloseControllers() {
    for (const auto& [id, pad] : controllers_) {
        SDL_GameControllerClose(pad);
    }
    controllers_.clear();
}

// The SDL subsystems for the window's life.
class SdlVideo {
public:
    SdlVideo() {
        // SDL turns Ctrl+C in the terminal into closing the window: the run still ends with its
        // report.
        ok_ = SDL_Init(SDL_INIT_VIDEO) == 0;
        if (!ok_) {
            error_ = SdlError("cannot open a window (is there a display? DISPLAY or WAYLAND_DISPLAY)");
            return;
        }
        // Without a desktop SDL falls back to drawing off screen, which no one would see.
        const std::string driver = SDL_GetCurrentVideoDriver();
        if (driver != "x11" && driver != "wayland") {
            error_ = "cannot open a window: no desktop display (DISPLAY or WAYLAND_DISPLAY), only SDL's \"" +
                     driver + "\" video driver";
            SDL_Quit();
            ok_ = false;
            return;
        }
        // On X11 the window's pixels go to the server as they are (shared memory), rather than
        // through an OpenGL texture: exact, and no window made anew behind SDL's back.
        if (driver == "x11") {
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        }
        // A controller is welcome, not needed.
        controllers_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    }
    ~SdlVideo() {
        if (ok_) {
            SDL_Quit();
        }
    }
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;
    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }

private:
    bool ok_ = false;
    bool controllers_ = false;
    std::string error_;
};

struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct CairoSurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// Copies 0xAARRGGBB rows into the surface at (x, y).
void CopyInto(SDL_Surface* surface, int x, int y, int width, int height, const std::uint32_t* pixels, int pitch) {
    const std::uint32_t format = surface->format->format;
    auto* target = static_cast<unsigned char*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch +
                   static_cast<std::size_t>(x) * surface->format->BytesPerPixel;
    if (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) {
        for (int row = 0; row < height; ++row) {
            std::memcpy(target + static_cast<std::size_t>(row) * surface->pitch,
                        reinterpret_cast<const unsigned char*>(pixels) + static_cast<std::size_t>(row) * pitch,
                        static_cast<std::size_t>(width) * 4);
        }
    } else {
        SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_ARGB8888, pixels, pitch, format, target, surface->pitch);
    }
}

// The help line: what opens the menu, or what the on-screen keyboard waits for; the frame on
// the right. Its surface is kept while the window keeps its width.
class HelpLine {
public:
    void Paint(SDL_Surface* target, int width, int y, const std::string& text, const std::string& right) {
        if (!surface_ || cairo_image_surface_get_width(surface_.get()) != width) {
            surface_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, kHelpLineHeight));
        }
        std::unique_ptr<cairo_t, CairoDeleter> context(cairo_create(surface_.get()));
        cairo_t* cr = context.get();
        cairo_set_source_rgb(cr, 0.11, 0.12, 0.14);
        cairo_paint(cr);
        cairo_set_font_face(cr, Fonts::Face(0));
        cairo_set_font_size(cr, 13.0);
        cairo_set_font_options(cr, Fonts::Options());
        const double baseline = kHelpLineHeight / 2.0 + 4.5;
        cairo_text_extents_t extents;
        cairo_text_extents(cr, right.c_str(), &extents);
        cairo_set_source_rgb(cr, 0.62, 0.66, 0.72);
        cairo_move_to(cr, width - 8 - extents.x_advance, baseline);
        cairo_show_text(cr, right.c_str());
        cairo_rectangle(cr, 0, 0, std::max(0.0, width - 20 - extents.x_advance), kHelpLineHeight);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, 0.90, 0.92, 0.95);
        cairo_move_to(cr, 8, baseline);
        cairo_show_text(cr, text.c_str());
        cairo_surface_flush(surface_.get());
        CopyInto(target, 0, y, width, kHelpLineHeight,
                 reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface_.get())),
                 cairo_image_surface_get_stride(surface_.get()));
    }

private:
    std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter> surface_;
};

// The help line's text, from the settings file, read again when the file changes.
class HelpSource {
public:
    explicit HelpSource(std::filesystem::path file) : file_(std::move(file)) { Refresh(); }
    void Refresh() {
        std::error_code error;
        const auto stamp = std::filesystem::last_write_time(file_, error);
        if (!read_ || (!error && stamp != stamp_) || (error && !missing_)) {
            text_ = HelpText(ReadMenuKeys(file_));
            stamp_ = stamp;
            missing_ = static_cast<bool>(error);
            read_ = true;
        }
    }
    const std::string& Text() const { return text_; }

private:
    std::filesystem::path file_;
    std::filesystem::file_time_type stamp_{};
    bool read_ = false, missing_ = false;
    std::string text_;
};

}  // namespace

Area PictureArea(int windowWidth, int windowHeight, int screenWidth, int screenHeight) {
    Area area;
    const int room = std::max(1, windowHeight - kHelpLineHeight);
    const double aspect = screenHeight > 0 ? static_cast<double>(screenWidth) / screenHeight : 16.0 / 9.0;
    area.width = std::max(1, windowWidth);
    area.height = static_cast<int>(std::lround(area.width / aspect));
    if (area.height > room) {
        area.height = room;
        area.width = std::max(1, static_cast<int>(std::lround(room * aspect)));
    }
    area.x = (windowWidth - area.width) / 2;
    area.y = (room - area.height) / 2;
    return area;
}

WindowRun PlayInWindow(Session& session, const WindowOptions& options) {
    WindowRun run;
    SdlVideo video;
    if (!video.Ok()) {
        run.error = video.Error();
        return run;
    }
    const Screen& screen = session.Ui().screen;
    const int pictureHeight = std::clamp(options.pictureHeight, 90, 4320);
    const int startWidth =
        static_cast<int>(std::lround(pictureHeight * static_cast<double>(screen.width) / screen.height));
    std::unique_ptr<SDL_Window, WindowDeleter> window(
        SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, startWidth,
                         pictureHeight + kHelpLineHeight, SDL_WINDOW_RESIZABLE));
    if (!window) {
        run.error = SdlError("cannot open a window");
        return run;
    }
    SDL_SetWindowMinimumSize(window.get(), 320, 180 + kHelpLineHeight);
    NameTheWindow(window.get());

    InputRelay input(session);
    input.SetFocus((SDL_GetWindowFlags(window.get()) & SDL_WINDOW_INPUT_FOCUS) != 0);
    HelpSource help(options.menuSettings);
    std::uint64_t nextHelpRefresh = 0;  // the settings file is looked at again about once a second

    const auto frameLength = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(session.Options().frameMs));
    auto due = Clock::now();
    auto lastShown = Clock::now() - kLongestWithoutPicture;
    double paintMsTotal = 0.0, showMsTotal = 0.0, lastPaintMs = 0.0;
    Picture picture;  // reused, so that a frame's pixels cost no fresh memory
    HelpLine helpLine;
    SDL_Surface* lastSurface = nullptr;
    int lastWidth = 0, lastHeight = 0;

    while (true) {
        std::this_thread::sleep_until(due);
        if (!input.TakeEvents()) {
            run.closed = true;
            break;
        }
        if (options.frames > 0 && session.Frame() >= options.frames) {
            break;
        }
        if (!session.RunFrame()) {
            break;
        }
        due += frameLength;
        auto now = Clock::now();
        if (due < now - kLongestCatchUp) {
            due = now;
        }
        const bool inTime = now + std::chrono::duration<double, std::milli>(lastPaintMs) <= due;
        if (!inTime && now - lastShown < kLongestWithoutPicture) {
            ++run.framesSkipped;
            continue;
        }

        const auto paintStart = Clock::now();
        SDL_Surface* surface = SDL_GetWindowSurface(window.get());
        if (surface == nullptr) {
            run.error = SdlError("cannot paint the window");
            break;
        }
        const int width = surface->w, height = surface->h;
        if (surface != lastSurface || width != lastWidth || height != lastHeight) {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
            lastSurface = surface;
            lastWidth = width;
            lastHeight = height;
        }
        const FrameRecord& record = session.LastRecord();
        const Area area = PictureArea(width, height, record.screenWidth, record.screenHeight);
        RenderOptions render = options.render;
        render.width = area.width;
        render.height = area.height;
        // What the player has typed shows in the keyboard's own field, as in the game.
        render.keyboardText = input.Typing();
        RenderFrameInto(record, render, picture);
        if (record.frame >= nextHelpRefresh) {
            help.Refresh();
            nextHelpRefresh = record.frame + 64;
        }
        const auto& typing = input.Typing();
        const std::string line =
            typing ? "On-screen keyboard: type, Return confirms, Escape cancels:   " + *typing + "_" : help.Text();
        const auto painted = Clock::now();
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
            run.error = SdlError("cannot paint the window");
            break;
        }
        CopyInto(surface, area.x, area.y, picture.width, picture.height, picture.pixels.data(), picture.width * 4);
        if (height >= kHelpLineHeight) {
            helpLine.Paint(surface, width, height - kHelpLineHeight, line, "frame " + std::to_string(record.frame));
        }
        if (SDL_MUSTLOCK(surface)) {
            SDL_UnlockSurface(surface);
        }
        if (SDL_UpdateWindowSurface(window.get()) != 0) {
            run.error = SdlError("cannot show the window's picture");
            break;
        }
        lastShown = Clock::now();
        lastPaintMs = std::chrono::duration<double, std::milli>(lastShown - paintStart).count();
        const double paintMs = std::chrono::duration<double, std::milli>(painted - paintStart).count();
        paintMsTotal += paintMs;
        showMsTotal += lastPaintMs - paintMs;
        run.paintMsLongest = std::max(run.paintMsLongest, paintMs);
        ++run.framesShown;
        if (options.onShown) {
            options.onShown(record.frame);
        }
    }
    input.CloseControllers();
    if (run.framesShown > 0) {
        run.paintMsMean = paintMsTotal / static_cast<double>(run.framesShown);
        run.showMsMean = showMsTotal / static_cast<double>(run.framesShown);
    }
    run.input = input.Script();
    run.ran = run.error.empty() && !session.Failed();
    return run;
}

}  // namespace Sim::Window
