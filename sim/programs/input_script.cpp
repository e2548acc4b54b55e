/*
 * Turns the text of an input script into a list of actions ordered by frame, and queues such a
 * list on a session. Split cuts the text into statements, and Parser reads them one after another
 * with a frame cursor that carries over from each to the next. ApplyInputScript then shifts the
 * frames by an offset and passes the actions on. A mistake in the text throws InputScriptError
 * with its line, so a script that is only partly valid yields no actions at all.
 */
#include "sim/programs/input_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <map>

#include "sim/host/session.h"

namespace Sim {

namespace {

// Far beyond any run, and small enough that a cursor plus a hold never overflows.
constexpr std::uint64_t kMaxFrame = 100'000'000;

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // toupper is undefined for negative values other than EOF, which a plain char can hold,
        // hence the cast to unsigned char first.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

const std::map<std::string, int>& KeyNames() {
    // Built on the first call and shared from then on, so the returned reference stays valid. The
    // names are in upper case, and a lookup must pass its text through Upper first.
    static const std::map<std::string, int> names = [] {
        std::map<std::string, int> m = {
            {"LMB", 1},        {"RMB", 2},          {"CANCEL", 3},    {"MMB", 4},         {"XB1", 5},
            {"XB2", 6},        {"BACKSPACE", 8},    {"TAB", 9},       {"CLEAR", 12},      {"RETURN", 13},
            {"ENTER", 13},     {"SHIFT", 16},       {"CTRL", 17},     {"ALT", 18},        {"PAUSE", 19},
            {"CAPSLOCK", 20},  {"ESCAPE", 27},      {"ESC", 27},      {"SPACE", 32},      {"PAGEUP", 33},
            {"PAGEDOWN", 34},  {"END", 35},         {"HOME", 36},     {"LEFT", 37},       {"UP", 38},
            {"RIGHT", 39},     {"DOWN", 40},        {"SELECT", 41},   {"PRINT", 42},      {"EXECUTE", 43},
            {"PRINTSCREEN", 44}, {"INSERT", 45},    {"DELETE", 46},   {"HELP", 47},       {"LWIN", 91},
            {"RWIN", 92},      {"APPS", 93},        {"SLEEP", 95},    {"MULTIPLY", 106},  {"ADD", 107},
            {"SEPARATOR", 108}, {"SUBTRACT", 109},  {"DECIMAL", 110}, {"DIVIDE", 111},    {"NUMLOCK", 144},
            {"SCROLL", 145},   {"LSHIFT", 160},     {"RSHIFT", 161},  {"LCTRL", 162},     {"RCTRL", 163},
            {"LMENU", 164},    {"RMENU", 165},      {"VK_OEM_1", 186}, {"VK_OEM_PLUS", 187}, {"VK_OEM_COMMA", 188},
            {"VK_OEM_MINUS", 189}, {"VK_OEM_PERIOD", 190}, {"VK_OEM_2", 191}, {"VK_OEM_3", 192},
            {"VK_OEM_4", 219}, {"VK_OEM_5", 220},   {"VK_OEM_6", 221}, {"VK_OEM_7", 222},  {"VK_OEM_8", 223},
            {"VK_OEM_102", 226},
        };
        for (int i = 0; i <= 9; ++i) {
            // The number pad runs from 96 to 105, so NUM7 is 103.
            m["NUM" + std::to_string(i)] = 96 + i;
        }
        for (int i = 1; i <= 24; ++i) {
            // F1 is 112 and F24 is 135; both spellings lead to the same code.
            m["F" + std::to_string(i)] = 111 + i;
            m["VK_F" + std::to_string(i)] = 111 + i;
        }
        return m;
    }();
    return names;
}

// Succeeds only if the whole text is one number in range: "12x", " 12" and "+12" fail, and so does
// a minus sign for an unsigned type. A failed call may already have written to `out` ("12x" leaves
// 12 there), so test the result before using the value.
template <typename T>
bool ParseNumber(std::string_view text, T& out, int base = 10) {
    if (text.empty()) {
        return false;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return ec == std::errc{} && end == text.data() + text.size();
}

// One statement cut into words; a quoted word keeps its spaces and may hold \" and \\.
struct Statement {
    std::vector<std::string> words;
    // Where the first word begins; the parser's errors name this line.
    int line = 0;
};

std::vector<Statement> Split(std::string_view text) {
    std::vector<Statement> out;
    Statement current;
    std::string word;
    bool inWord = false, quoted = false, comment = false;
    int line = 1, quoteLine = 0;
    // Tests the flag and not the word's length, so that a quoted empty text still counts as a
    // word.
    auto endWord = [&] {
        if (inWord) {
            current.words.push_back(std::move(word));
            word.clear();
            inWord = false;
        }
    };
    auto endStatement = [&] {
        endWord();
        // Blank lines, comment lines and doubled semicolons leave no words and produce no
        // statement.
        if (!current.words.empty()) {
            out.push_back(std::move(current));
        }
        current = Statement{};
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (comment) {
            if (c == '\n') {
                comment = false;
                // The newline that ends a comment also ends the statement in front of it.
                endStatement();
                ++line;
            }
            continue;  // a ";" in a comment is part of the comment
        }
        if (quoted) {
            // Only these two pairs are escapes. A backslash before any other character stays in
            // the text, so a quoted C:\dir needs no doubling.
            if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
                word += text[++i];
            } else if (c == '"') {
                // Closing the quote does not end the word: ab"c d"e is the single word abc de.
                quoted = false;
            } else if (c == '\n') {
                throw InputScriptError(quoteLine, "a quoted text does not end on its line");
            } else {
                word += c;
            }
            continue;
        }
        if (c == '\n' || c == ';') {
            endStatement();
            if (c == '\n') {
                ++line;
            }
            continue;
        }
        // Carriage returns count as spaces, so files with Windows line ends read the same.
        if (c == ' ' || c == '\t' || c == '\r') {
            endWord();
            continue;
        }
        // Inside a word "#" is an ordinary character; a comment has to start where a word could.
        if (c == '#' && !inWord) {
            comment = true;
            continue;
        }
        if (current.words.empty() && !inWord) {
            current.line = line;
        }
        if (c == '"') {
            quoted = true;
            quoteLine = line;
            // Set at the opening quote, so "" becomes an empty word and does not vanish.
            inWord = true;
            continue;
        }
        inWord = true;
        word += c;
    }
    if (quoted) {
        throw InputScriptError(quoteLine, "a quoted text does not end on its line");
    }
    // The last statement needs neither a newline nor a semicolon.
    endStatement();
    return out;
}

// Good for a single Run: the cursor and the collected actions are not reset, and the result is
// moved out at the end.
class Parser {
public:
    InputScript Run(std::string_view text) {
        // The loop keeps Split's result alive until it finishes, which is what lets `statement_`
        // point into it.
        for (const Statement& s : Split(text)) {
            statement_ = &s;
            next_ = 0;
            Parse();
        }
        // Statements may jump backwards with "at", so the list is sorted here; ShotFrames and
        // LastFrame rely on that order. The sort must be stable to keep actions of the same frame
        // in the order written.
        std::stable_sort(script_.actions.begin(), script_.actions.end(),
                         [](const InputAction& a, const InputAction& b) { return a.frame < b.frame; });
        return std::move(script_);
    }

private:
    [[noreturn]] void Fail(const std::string& message) const { throw InputScriptError(statement_->line, message); }

    bool More() const { return next_ < statement_->words.size(); }
    // Takes the next word of the statement, or fails naming what was expected. The reference
    // points into the statement, so it holds as long as Split's result does.
    const std::string& Word(const char* what) {
        if (!More()) {
            Fail(std::string("missing ") + what);
        }
        return statement_->words[next_++];
    }

    std::uint64_t Frames(const char* what, std::uint64_t minimum) {
        const std::string& word = Word(what);
        std::uint64_t value = 0;
        // The number is parsed first, as `value` means nothing when that fails.
        if (!ParseNumber(word, value) || value < minimum || value > kMaxFrame) {
            Fail(std::string(what) + " must be a whole number from " + std::to_string(minimum) + " to " +
                 std::to_string(kMaxFrame) + ", not \"" + word + "\"");
        }
        return value;
    }

    int Key() {
        const std::string& word = Word("key name");
        const int code = ScriptKeyCode(word);
        if (code < 0) {
            Fail("unknown key \"" + word + "\"");
        }
        return code;
    }

    int Control() {
        const std::string& word = Word("control number");
        int value = 0;
        if (!ParseNumber(word, value) || value < 0 || value > 1000) {
            Fail("a control is a game control number from 0 to 1000, not \"" + word + "\"");
        }
        return value;
    }

    void Add(InputAction::Kind kind, std::uint64_t frame, int code = 0, std::string text = {}, bool on = true) {
        // Catches a release that falls too late although its press does not: a tap at frame
        // 100000000 would let go one frame beyond the limit.
        if (frame > kMaxFrame) {
            Fail("the action falls after frame " + std::to_string(kMaxFrame));
        }
        InputAction action;
        action.frame = frame;
        action.kind = kind;
        action.code = code;
        action.text = std::move(text);
        action.on = on;
        action.line = statement_->line;
        script_.actions.push_back(std::move(action));
    }

    // A press that lets go again: down now, up `hold` frames later.
    void Tap(InputAction::Kind down, InputAction::Kind up, int code) {
        // "at 10 tap A 5" presses at frame 10 and releases at 15; without the 5 it releases at 11.
        // The cursor itself stays at 10, so the next statement starts there unless it moves the
        // cursor.
        const std::uint64_t hold = More() ? Frames("hold in frames", 1) : 1;
        Add(down, cursor_, code);
        Add(up, cursor_ + hold, code);
    }

    void Parse() {
        const std::string verb = Upper(Word("action"));
        if (verb == "AT") {
            cursor_ = Frames("frame", 1);
        } else if (verb == "WAIT" || verb == "AFTER") {
            // Relative to the statement before: "at 10 tap A; wait 5 tap B" presses B at 15. The
            // limit is checked after each move, so repeated waits cannot add up to an overflow.
            cursor_ += Frames("frame count", 0);
            if (cursor_ > kMaxFrame) {
                Fail("the cursor moves past frame " + std::to_string(kMaxFrame));
            }
        } else {
            // The word was no cursor move, so it is put back and read again as the action.
            --next_;
        }
        // A statement may consist of a cursor move alone, which then sets the frame for those that
        // follow.
        if (More()) {
            Action(Upper(Word("action")));
        }
        if (More()) {
            Fail("unexpected \"" + statement_->words[next_] + "\" after the action (one action per statement)");
        }
    }

    void Action(const std::string& verb) {
        using Kind = InputAction::Kind;
        if (verb == "TAP") {
            // The key is read before Tap is called, because the optional hold comes after it in
            // the statement.
            const int key = Key();
            Tap(Kind::KeyDown, Kind::KeyUp, key);
        } else if (verb == "DOWN") {
            Add(Kind::KeyDown, cursor_, Key());
        } else if (verb == "UP") {
            Add(Kind::KeyUp, cursor_, Key());
        } else if (verb == "BUTTON") {
            const int control = Control();
            Tap(Kind::ButtonDown, Kind::ButtonUp, control);
        } else if (verb == "BUTTON-DOWN") {
            Add(Kind::ButtonDown, cursor_, Control());
        } else if (verb == "BUTTON-UP") {
            Add(Kind::ButtonUp, cursor_, Control());
        } else if (verb == "STICK") {
            const int control = Control();
            const std::string& word = Word("stick value");
            char* end = nullptr;
            const float value = std::strtof(word.c_str(), &end);
            // Rejects a word that is no number or has something after it. The range test is
            // written as a negation so that "nan" fails too, since comparisons with NaN are false.
            if (end == word.c_str() || *end != '\0' || !(value >= -1.0f && value <= 1.0f)) {
                Fail("a stick value is a number from -1 to 1, not \"" + word + "\"");
            }
            Add(Kind::Stick, cursor_, control);
            // Add takes no stick value, so it is filled in on the action just appended; nothing
            // may be added in between.
            script_.actions.back().value = value;
        } else if (verb == "CHEAT") {
            const std::string& text = Word("cheat text");
            if (text.empty()) {
                Fail("a cheat text cannot be empty");
            }
            Add(Kind::Cheat, cursor_, 0, text);
        } else if (verb == "TYPE") {
            // Unlike a cheat, the text may be empty here.
            Add(Kind::KeyboardText, cursor_, 0, Word("text to type"));
        } else if (verb == "EMPTY") {
            Add(Kind::KeyboardEmpty, cursor_);
        } else if (verb == "CANCEL") {
            Add(Kind::KeyboardCancel, cursor_);
        } else if (verb == "FOCUS") {
            const std::string state = Upper(Word("on or off"));
            if (state != "ON" && state != "OFF") {
                Fail("focus is \"on\" or \"off\", not \"" + state + "\"");
            }
            Add(Kind::Focus, cursor_, 0, {}, state == "ON");
        } else if (verb == "SHOT") {
            Add(Kind::Shot, cursor_);
        } else if (verb == "AT" || verb == "WAIT" || verb == "AFTER") {
            // Without this case "at 5 wait 3 tap A" would be reported as an unknown action.
            Fail("one cursor move per statement; separate statements with \";\"");
        } else {
            Fail("unknown action \"" + verb + "\"");
        }
    }

    InputScript script_;
    const Statement* statement_ = nullptr;
    std::size_t next_ = 0;
    // Frames count from 1, so actions before any cursor move happen in the first frame.
    std::uint64_t cursor_ = 1;
};

}  // namespace

InputScriptError::InputScriptError(int line, const std::string& message)
    : std::runtime_error("input script line " + std::to_string(line) + ": " + message), line_(line) {}

std::vector<std::uint64_t> InputScript::ShotFrames() const {
    std::vector<std::uint64_t> frames;
    for (const InputAction& a : actions) {
        // The actions are sorted, so comparing with the last frame kept is enough to drop
        // duplicates: shots at 5, 5 and 9 give 5 and 9.
        if (a.kind == InputAction::Kind::Shot && (frames.empty() || frames.back() != a.frame)) {
            frames.push_back(a.frame);
        }
    }
    return frames;
}

// Walks back from the end past the shots, which feed nothing to the game. As frames start at 1, a
// result of 0 means there is no other action.
std::uint64_t InputScript::LastFrame() const {
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        if (it->kind != InputAction::Kind::Shot) {
            return it->frame;
        }
    }
    return 0;
}

// A single character is the key itself, so "5" gives 53, the digit key; code 5 has to be written
// "0x5" or "05". Longer text is tried as a number first and then as a name, and -1 means no such
// key.
int ScriptKeyCode(std::string_view name) {
    if (name.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(name[0])));
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) {
            return c;
        }
        return -1;
    }
    int code = -1;
    const bool hex = name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X');
    if (hex ? ParseNumber(name.substr(2), code, 16) : ParseNumber(name, code)) {
        // A number outside 1 to 254 is refused at once and not looked up as a name.
        return code >= 1 && code <= 254 ? code : -1;
    }
    const auto it = KeyNames().find(Upper(name));
    return it == KeyNames().end() ? -1 : it->second;
}

// A new parser for each call, so the cursor begins at frame 1 again.
InputScript ParseInputScript(std::string_view text) { return Parser().Run(text); }

// Frame 10 with an offset of 100 is queued for frame 110. The queued functions copy the code and
// value they need but hold the session by reference, so the session must outlive them.
void ApplyInputScript(Session& session, const InputScript& script, std::uint64_t offset) {
    for (const InputAction& a : script.actions) {
        const std::uint64_t frame = a.frame + offset;
        switch (a.kind) {
            case InputAction::Kind::KeyDown:
            case InputAction::Kind::KeyUp: {
                const bool down = a.kind == InputAction::Kind::KeyDown;
                session.At(frame, [&session, key = a.code, down] { session.PressKey(key, down); });
                break;
            }
            case InputAction::Kind::ButtonDown:
            case InputAction::Kind::ButtonUp: {
                const bool held = a.kind == InputAction::Kind::ButtonDown;
                session.At(frame, [&session, control = a.code, held] { session.SetControlHeld(control, held); });
                break;
            }
            case InputAction::Kind::Stick:
                session.At(frame, [&session, control = a.code, value = a.value] { session.SetControlValue(control, value); });
                break;
            case InputAction::Kind::Cheat:
                // Cheats and keyboard answers carry their frame as an argument instead of being
                // wrapped in a function for At.
                session.TypeCheat(a.text, frame);
                break;
            case InputAction::Kind::KeyboardText:
                session.AnswerKeyboard({KeyboardAnswer::Kind::Text, a.text, frame});
                break;
            case InputAction::Kind::KeyboardEmpty:
                session.AnswerKeyboard({KeyboardAnswer::Kind::Empty, {}, frame});
                break;
            case InputAction::Kind::KeyboardCancel:
                session.AnswerKeyboard({KeyboardAnswer::Kind::Cancel, {}, frame});
                break;
            case InputAction::Kind::Focus:
                session.At(frame, [&session, on = a.on] { session.SetWindowFocus(on); });
                break;
            case InputAction::Kind::Shot:
                // Nothing is queued for a shot; its frame is available from ShotFrames.
                break;
        }
    }
}

}  // namespace Sim
