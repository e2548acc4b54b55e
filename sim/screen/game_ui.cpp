/*
 * Holds the simulated interface's state between native calls and works out what each query reads
 * from it. Nothing here keeps a clock: callers pass in the frame number or the milliseconds, and
 * streaming, keyboard answers and feed expiry are decided by comparing against those. Controls
 * compare the present input with a snapshot, so BeginFrame has to run before a frame's new input
 * is applied. The keyboard and the feed move on only when their Update is called.
 */
#include "sim/screen/game_ui.h"

#include <algorithm>

namespace Sim {

// Width follows from the fixed height, for example 1080 * 16 / 9 = 1920. An unknown name returns
// before anything is written, so the old size stays.
bool Screen::SetAspectByName(const std::string& name) {
    if (name == "16:9") {
        width = 1920;
    } else if (name == "21:9") {
        width = 2520;
    } else if (name == "4:3") {
        width = 1440;
    } else {
        return false;
    }
    height = 1080;
    return true;
}

// ---- Text commands -----------------------------------------------------------------------------

void TextCommand::Begin(Kind kind) {
    kind_ = kind;
    text_.clear();
}

void TextCommand::Add(const char* text) {
    if (kind_ != Kind::None && text != nullptr) {
        text_ += text;
    }
}

std::string TextCommand::End() {
    kind_ = Kind::None;
    // The moved-from text needs no clearing here: Add ignores input while no command is open, and
    // Begin clears it.
    return std::move(text_);
}

TextCommand::Style TextCommand::TakeStyle() {
    Style style = style_;
    style_ = Style{};
    return style;
}

// ---- Streaming -------------------------------------------------------------------------------------

void TextureDictionaries::Request(const std::string& dict, std::uint64_t frame) {
    requests_.push_back(dict);
    if (never_.count(dict) == 0) {
        // try_emplace keeps the first ready frame: requested at frame 10 and again at 11, the
        // dictionary is still ready at 12.
        readyAt_.try_emplace(dict, frame + kStreamingFrames);
    }
}

bool TextureDictionaries::Loaded(const std::string& dict, std::uint64_t frame) const {
    const auto it = readyAt_.find(dict);
    return it != readyAt_.end() && frame >= it->second;
}

int Movies::Request(const std::string& name, std::uint64_t frame) {
    readyAt_.try_emplace(name, frame + kStreamingFrames);
    // Each request gets its own handle, even for the same name, while readiness is shared by name.
    const int handle = nextHandle_++;
    handles_[handle].name = name;
    return handle;
}

bool Movies::Loaded(int handle, std::uint64_t frame) const {
    const auto h = handles_.find(handle);
    if (h == handles_.end() || h->second.released) {
        return false;
    }
    const auto it = readyAt_.find(h->second.name);
    return it != readyAt_.end() && frame >= it->second;
}

void Movies::Release(int handle) {
    // A released handle is forgotten; its movie stays resident.
    if (handles_.erase(handle) != 0) {
        ++releases_;
    }
}

// The pointer goes into the map's node, so it holds until this handle is released.
const std::string* Movies::Name(int handle) const {
    const auto it = handles_.find(handle);
    return it == handles_.end() ? nullptr : &it->second.name;
}

// ---- Controller --------------------------------------------------------------------------------

void Controls::SetValue(int control, float value) {
    // Zero and NaN both fail this test and erase the entry, so presence in pad_ alone means held.
    if (!(value > 0.0f || value < 0.0f)) {
        pad_.erase(control);
        return;
    }
    pad_[control] = value > 1.0f ? 1.0f : value < -1.0f ? -1.0f : value;
}

void Controls::SetKeyDown(int virtualKey, bool down) {
    for (const KeyControl& key : KeyboardControls()) {
        if (key.virtualKey == virtualKey) {
            if (down) {
                keys_.insert(virtualKey);
            } else {
                keys_.erase(virtualKey);
            }
            // One match is enough, because the set stores the key and readers look up its controls
            // in the table.
            return;
        }
    }
}

bool Controls::Held(int control) const {
    if (pad_.count(control) != 0) {
        return true;
    }
    for (const KeyControl& key : KeyboardControls()) {
        if (key.control == control && keys_.count(key.virtualKey) != 0) {
            return true;
        }
    }
    return false;
}

// Opposite keys cancel out: -1 and +1 read as 0 though Held is still true. Pad 0.5 plus a key's 1
// gives 1.5, cut to 1.
float Controls::Value(int control) const {
    const auto pad = pad_.find(control);
    float value = pad != pad_.end() ? pad->second : 0.0f;
    for (const KeyControl& key : KeyboardControls()) {
        if (key.control == control && keys_.count(key.virtualKey) != 0) {
            value += key.value;
        }
    }
    return value > 1.0f ? 1.0f : value < -1.0f ? -1.0f : value;
}

void Controls::BeginFrame() {
    before_.clear();
    for (const auto& [control, value] : pad_) {
        before_.insert(control);
    }
    for (const KeyControl& key : KeyboardControls()) {
        if (keys_.count(key.virtualKey) != 0) {
            before_.insert(key.control);
        }
    }
    disabled_.clear();
}

// ---- On-screen keyboard -------------------------------------------------------------------------

void OnScreenKeyboard::Open(KeyboardPrompt prompt) {
    // Copied into the history before the move below empties the prompt. Queued answers are kept,
    // so one may be queued before the keyboard opens.
    openings_.push_back(prompt);
    prompt_ = std::move(prompt);
    status_ = Editing;
    hasResult_ = false;
    result_.clear();
}

void OnScreenKeyboard::Update(std::uint64_t frame) {
    if (status_ != Editing || !prompt_ || answers_.empty()) {
        return;
    }
    const KeyboardAnswer& answer = answers_.front();
    // Only the oldest answer is looked at, so one not yet due holds back those behind it. Opened
    // at frame 10, the keyboard takes an answer at 11 at the earliest.
    if (frame < answer.notBeforeFrame || frame <= prompt_->openedFrame) {
        return;
    }
    switch (answer.kind) {
        case KeyboardAnswer::Kind::Text:
            // The keyboard takes no more characters than its limit.
            result_ = answer.text.substr(0, static_cast<std::size_t>(std::max(0, prompt_->maxLength)));
            hasResult_ = true;
            status_ = Finished;
            break;
        case KeyboardAnswer::Kind::Empty:
            result_.clear();
            hasResult_ = true;
            status_ = Finished;
            break;
        case KeyboardAnswer::Kind::Cancel:
            // No result is set, so Result stays null as Open left it.
            status_ = Cancelled;
            break;
    }
    // Popped last, since answer refers to the queue's front element.
    answers_.pop_front();
    prompt_.reset();
}

const char* OnScreenKeyboard::Result() const { return hasResult_ ? result_.c_str() : nullptr; }

// ---- Feed ------------------------------------------------------------------------------------------

int NotificationFeed::Post(const std::string& text, std::uint64_t frame, std::uint64_t nowMs) {
    Notification note{nextId_++, text, frame};
    posted_.push_back(note);
    visible_.push_back({note, nowMs});
    // A sixth notification pushes out the oldest visible one; posted_ keeps them all.
    while (visible_.size() > kFeedRows) {
        visible_.pop_front();
    }
    return note.id;
}

void NotificationFeed::Remove(int id) {
    std::erase_if(visible_, [id](const Entry& e) { return e.note.id == id; });
}

void NotificationFeed::Update(std::uint64_t nowMs) {
    // Posted at 1000 ms, an entry is dropped from 9000 ms on.
    std::erase_if(visible_, [nowMs](const Entry& e) { return nowMs >= e.postedMs + kNotificationMs; });
}

std::vector<Notification> NotificationFeed::Visible() const {
    std::vector<Notification> out;
    for (const Entry& e : visible_) {
        out.push_back(e.note);
    }
    return out;
}

}  // namespace Sim
