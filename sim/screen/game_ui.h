#pragma once
// The game's user interface as the simulated game keeps it between native calls: the screen,
// the text command being built, texture dictionaries, movies, the controller, the on-screen
// keyboard and the notification feed. The natives that use each part live in files named for
// their area (drawing_natives.cpp, input_natives.cpp, keyboard_feed_natives.cpp); what they
// leave behind for tests is the frame's record (draw_record.h).
//
// Contents
//   1. Screen
//   2. Text commands: displayed texts, width queries, movie text arguments, feed entries
//   3. Texture dictionaries and movies: requested, loaded a couple of frames later
//   4. Controller
//   5. On-screen keyboard
//   6. Notification feed
//   7. GameUi: all of it

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "sim/screen/draw_record.h"

namespace Sim {

class Session;

// ---- 1. Screen -----------------------------------------------------------------------------------

struct Screen {
    int width = 1920, height = 1080;
    // The physical display's aspect ratio when it differs from the game's picture.
    std::optional<float> physicalAspect;

    float Aspect() const { return static_cast<float>(width) / static_cast<float>(height); }
    // "16:9", "21:9" or "4:3" at 1080 lines; false for anything else.
    bool SetAspectByName(const std::string& name);
};

// ---- 2. Text commands ------------------------------------------------------------------------------

// The game builds texts in commands: begin, add components, end. The same "add" native serves
// every kind of command, so one command is open at a time and the kind says where the text goes.
class TextCommand {
public:
    enum class Kind { None, Display, Width, MovieArgument, FeedEntry };

    void Begin(Kind kind);
    void Add(const char* text);
    Kind Open() const { return kind_; }
    // Ends the command: its concatenated text, and no command open.
    std::string End();

    // The style the text natives set for the next displayed text or width query; the game
    // forgets it after each one.
    struct Style {
        int font = 0;
        float scale = 1.0f;
        Rgba color;
        TextAlign align = TextAlign::Left;
        float wrapStart = 0.0f, wrapEnd = 1.0f;
    };
    Style& NextStyle() { return style_; }
    // The style in force, reset for the next text.
    Style TakeStyle();

private:
    Kind kind_ = Kind::None;
    std::string text_;
    Style style_;
};

// ---- 3. Texture dictionaries and movies ---------------------------------------------------------

// The game streams resources in: a request is served a couple of frames later.
inline constexpr std::uint64_t kStreamingFrames = 2;

class TextureDictionaries {
public:
    void Request(const std::string& dict, std::uint64_t frame);
    bool Loaded(const std::string& dict, std::uint64_t frame) const;
    // This dictionary is never served (a missing game file).
    void NeverLoad(const std::string& dict) { never_.insert(dict); }
    // Requests received so far, in order, repeats included.
    const std::vector<std::string>& Requests() const { return requests_; }

private:
    std::map<std::string, std::uint64_t> readyAt_;
    std::set<std::string> never_;
    std::vector<std::string> requests_;
};

class Movies {
public:
    // A fresh handle for the movie (never 0); the movie is loaded a couple of frames after its
    // first request and stays resident, so a movie released and requested again is loaded at once.
    int Request(const std::string& name, std::uint64_t frame);
    bool Loaded(int handle, std::uint64_t frame) const;
    void Release(int handle);
    const std::string* Name(int handle) const;
    // Method calls since the movie was last drawn.
    std::vector<MovieMethod>& Pending(int handle) { return handles_[handle].pending; }
    int Releases() const { return releases_; }

private:
    struct Handle {
        std::string name;
        std::vector<MovieMethod> pending;
        bool released = false;
    };
    std::map<std::string, std::uint64_t> readyAt_;
    std::map<int, Handle> handles_;
    int nextHandle_ = 1;
    int releases_ = 0;
};

// ---- 4. Controller -------------------------------------------------------------------------------

// A keyboard key as the game maps it onto its controls: while the key is down, the control
// reads as held, with this value (an axis's side: A steers -1, D +1).
struct KeyControl {
    int virtualKey = 0;
    int control = 0;
    float value = 1.0f;
    const char* what = "";  // for the help line and the documentation
};
// Every key the game maps onto a control, in one table (keyboard_controls.cpp).
std::span<const KeyControl> KeyboardControls();

// Game control numbers the simulated game itself acts on.
namespace Control {
inline constexpr int SteerAxis = 59, Accelerate = 71, Brake = 72, Handbrake = 76;
inline constexpr int FrontendLeftShoulder = 205, FrontendRightShoulder = 206;
}  // namespace Control

// Game controls on pad 0, by control number: held by the pad (a button, or an axis or trigger
// away from rest) or by a keyboard key mapped onto it. Held state changes between frames
// (scripted input); "just pressed" and "just released" compare with the end of the previous
// frame.
class Controls {
public:
    // A pad button: the control at 1, or let go.
    void SetHeld(int control, bool held) { SetValue(control, held ? 1.0f : 0.0f); }
    // A pad axis or trigger, -1 to 1 (0 at rest); values beyond are taken as the nearest end.
    void SetValue(int control, float value);
    // A keyboard key going down or up; only the mapped keys hold controls.
    void SetKeyDown(int virtualKey, bool down);
    bool Held(int control) const;
    // What the control reads, -1 to 1: the pad's value and every mapped key down, added.
    float Value(int control) const;
    // A control disabled for the frame still reads as held, but never as just pressed or
    // released.
    bool JustPressed(int control) const {
        return Held(control) && before_.count(control) == 0 && !Disabled(control);
    }
    // Pressed since the previous frame, whether or not the control is disabled.
    bool PressedThisFrame(int control) const { return Held(control) && before_.count(control) == 0; }
    bool JustReleased(int control) const {
        return !Held(control) && before_.count(control) != 0 && !Disabled(control);
    }
    void Disable(int control) { disabled_.insert(control); }
    bool Disabled(int control) const { return disabled_.count(control) != 0; }
    // At the start of a frame: the state then is what "just" compares with, and nothing is
    // disabled yet.
    void BeginFrame();

private:
    std::map<int, float> pad_;   // controls away from rest on the pad
    std::set<int> keys_;         // mapped keys down
    std::set<int> before_;
    std::set<int> disabled_;
};

// ---- 5. On-screen keyboard ------------------------------------------------------------------------

// What the player does with the keyboard: type a text and confirm, confirm it empty, or cancel.
struct KeyboardAnswer {
    enum class Kind { Text, Empty, Cancel };
    Kind kind = Kind::Text;
    std::string text;
    // Not before this frame, and always at least a frame after the keyboard opened.
    std::uint64_t notBeforeFrame = 0;
};

class OnScreenKeyboard {
public:
    // The status the game reports.
    enum Status : int { Editing = 0, Finished = 1, Cancelled = 2, NotShown = 3 };

    void Open(KeyboardPrompt prompt);
    // Queues the player's next answer; each opening takes the oldest.
    void Answer(KeyboardAnswer answer) { answers_.push_back(std::move(answer)); }
    // Applies an answer that is due; once a frame.
    void Update(std::uint64_t frame);
    Status State() const { return status_; }
    // The entered text, or null when there is none (cancelled, never shown, still editing).
    const char* Result() const;
    // The keyboard as opened, while it is open.
    const std::optional<KeyboardPrompt>& Prompt() const { return prompt_; }
    // Every opening, in order.
    const std::vector<KeyboardPrompt>& Openings() const { return openings_; }

private:
    Status status_ = NotShown;
    std::optional<KeyboardPrompt> prompt_;
    std::deque<KeyboardAnswer> answers_;
    std::string result_;
    bool hasResult_ = false;
    std::vector<KeyboardPrompt> openings_;
};

// ---- 6. Notification feed -------------------------------------------------------------------------

// How long a notification stays in the feed, in virtual milliseconds, and how many show at once.
inline constexpr std::uint64_t kNotificationMs = 8000;
inline constexpr std::size_t kFeedRows = 5;

class NotificationFeed {
public:
    // Posts and returns the new id (never 0).
    int Post(const std::string& text, std::uint64_t frame, std::uint64_t nowMs);
    void Remove(int id);
    // Drops what has timed out; once a frame.
    void Update(std::uint64_t nowMs);
    // Visible now, oldest first.
    std::vector<Notification> Visible() const;
    // Every notification ever posted, in order.
    const std::vector<Notification>& Posted() const { return posted_; }

private:
    struct Entry {
        Notification note;
        std::uint64_t postedMs;
    };
    std::deque<Entry> visible_;
    std::vector<Notification> posted_;
    int nextId_ = 1;
};

// ---- 7. All of it ----------------------------------------------------------------------------------

struct GameUi {
    Screen screen;
    TextCommand text;
    TextureDictionaries textures;
    Movies movies;
    Controls controls;
    OnScreenKeyboard keyboard;
    NotificationFeed feed;
    // What the input-method query reports: nonzero for keyboard and mouse.
    int inputMethod = 1;
    // The game feature switch, as last set (starts on).
    bool featureSwitch = true;
};

// The natives of each area, registered by the session.
void RegisterDrawingNatives(Session& session);
void RegisterInputNatives(Session& session);
void RegisterKeyboardFeedNatives(Session& session);

}  // namespace Sim
