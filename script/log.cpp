#include "script/log.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "script/platform.h"

namespace {

constexpr std::array<std::string_view, 5> kLevelNames = {" DEBUG ", " INFO  ", "WARNING", " ERROR ",
                                                         " FATAL "};

// Writes `width` decimal digits of a value known to fit them.
char* PutDigits(char* at, int value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        at[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return at + width;
}

// "[hh:mm:ss.mmm] [" into `stamp`; its length.
std::size_t PutStamp(char (&stamp)[64], const Platform::LocalTime& now) {
    std::size_t size = 0;
    if (now.hour >= 0 && now.hour < 100 && now.minute >= 0 && now.minute < 100 && now.second >= 0 &&
        now.second < 100 && now.millisecond >= 0 && now.millisecond < 1000) {
        char* at = stamp;
        *at++ = '[';
        at = PutDigits(at, now.hour, 2);
        *at++ = ':';
        at = PutDigits(at, now.minute, 2);
        *at++ = ':';
        at = PutDigits(at, now.second, 2);
        *at++ = '.';
        at = PutDigits(at, now.millisecond, 3);
        *at++ = ']';
        *at++ = ' ';
        *at++ = '[';
        size = static_cast<std::size_t>(at - stamp);
    } else {
        const int written = std::snprintf(stamp, sizeof stamp, "[%02d:%02d:%02d.%03d] [", now.hour, now.minute,
                                          now.second, now.millisecond);
        size = written > 0 ? std::min(static_cast<std::size_t>(written), sizeof stamp - 1) : 0;
    }
    return size;
}

// The last stamp this thread made: lines come in bursts within one millisecond, and the digits
// then are the same. Plain data, so the thread-local needs no destructor (see Write).
struct StampCache {
    Platform::LocalTime time{-1, -1, -1, -1};
    char text[64]{};
    std::size_t size = 0;
};
thread_local StampCache t_stamp;

// "[hh:mm:ss.mmm] [" for `now`, valid until this thread's next stamp.
std::string_view Stamp(const Platform::LocalTime& now) {
    StampCache& cache = t_stamp;
    if (now.millisecond != cache.time.millisecond || now.second != cache.time.second ||
        now.minute != cache.time.minute || now.hour != cache.time.hour) {
        cache.size = PutStamp(cache.text, now);
        cache.time = now;
    }
    return {cache.text, cache.size};
}

// One line "[hh:mm:ss.mmm] [LEVEL] message\n", put together on the stack when it fits, which is
// the usual case. Not in a reused thread-local string: a thread-local with a destructor makes
// MinGW's runtime pin the library, which then could never be unloaded.
class Line {
public:
    Line(LogLevel level, std::string_view message) {
        const std::string_view stamp = Stamp(Platform::CurrentLocalTime());
        const std::string_view name = Logger::LevelName(level);
        size_ = stamp.size() + name.size() + 2 + message.size() + 1;
        char* at = onStack_;
        if (size_ > sizeof onStack_) {
            onHeap_.resize(size_);
            at = onHeap_.data();
        }
        text_ = at;
        at = std::copy(stamp.begin(), stamp.end(), at);
        at = std::copy(name.begin(), name.end(), at);
        *at++ = ']';
        *at++ = ' ';
        at = std::copy(message.begin(), message.end(), at);
        *at = '\n';
    }
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    std::string_view Text() const { return {text_, size_}; }

private:
    char onStack_[512];
    std::string onHeap_;
    const char* text_ = nullptr;
    std::size_t size_ = 0;
};


// A long session logs every file read at start-up and at each rescan that finds it new or
// changed: past this, the lines so far move to the old log (see OldLogFile) and a new file begins.
constexpr std::uintmax_t kMostBytes = 32ull * 1024 * 1024;

struct LoggerState {
    std::mutex mutex;
    // Lines go to the sink alone (SetSinkOnly): no file is opened or written.
    bool sinkOnly = false;
    AppendedFile file;
    // The messages every file the log starts begins with (WriteHeader).
    std::vector<std::pair<LogLevel, std::string>> header;
    LogSink sink = nullptr;
    void* sinkContext = nullptr;

    void AppendLocked(std::string_view text) {
        if (!sinkOnly) {
            file.Append(text);
        }
    }

    // The header, stamped anew, and after a rotation the line that says where the earlier
    // lines went.
    static std::string Beginning(void* context, const AppendedFile::NewFile& start) {
        const auto& state = *static_cast<const LoggerState*>(context);
        std::string text;
        for (const auto& [level, message] : state.header) {
            if (start.empty) {
                text.append(Line(level, message).Text());
            }
        }
        if (start.rotated) {
            const std::string fileName(start.oldName);
            const std::string message =
                start.moved ? "Log reached 32 MiB; the earlier lines are in [" + fileName + "]"
                            : "Log reached 32 MiB and could not be moved to [" + fileName + "] (" + std::string(start.why) +
                                  "); the earlier lines are gone";
            text.append(Line(start.moved ? LogLevel::Info : LogLevel::Warning, message).Text());
        }
        return text;
    }
};

// Read by every line, so kept apart from the state: plain atomics are ready before any code runs
// and need no check that they are, as the state's first use does.
std::atomic<int> g_minLevel{static_cast<int>(LogLevel::Debug)};
// Lets every line skip the lock while no sink is set, the usual case.
std::atomic<bool> g_hasSink{false};

LoggerState& State() {
    static LoggerState state;
    return state;
}

// The lines of the batch collecting on this thread, if one is.
thread_local std::string* t_batch = nullptr;
// The problem limit in force on this thread, if one is.
thread_local Logger::ProblemLimit* t_limit = nullptr;
// This thread's lines of WARNING or above. Plain data, so the thread-local needs no destructor.
thread_local std::size_t t_problems = 0;

// Hands finished lines to the batch collecting on this thread, or else to the file.
void Append(std::string_view lines) {
    if (t_batch != nullptr) {
        t_batch->append(lines);
        return;
    }
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    state.AppendLocked(lines);
}

// Hands the message to the sink, if one is set.
void Sink(LogLevel level, std::string_view message) {
    if (g_hasSink.load(std::memory_order_acquire)) {
        LoggerState& state = State();
        std::lock_guard lock(state.mutex);
        if (state.sink != nullptr) {
            state.sink(state.sinkContext, level, message);
        }
    }
}

}  // namespace

std::string_view Logger::LevelName(LogLevel level) {
    const auto index = static_cast<std::size_t>(level);
    return index < kLevelNames.size() ? kLevelNames[index] : std::string_view("  ???  ");
}

bool Logger::Enabled(LogLevel level) {
    return static_cast<int>(level) >= g_minLevel.load(std::memory_order_relaxed);
}

std::size_t Logger::ProblemCount() { return t_problems; }

void Logger::Write(LogLevel level, std::string_view message) {
    if (!Enabled(level)) {
        return;
    }
    Sink(level, message);
    if (level >= LogLevel::Warning) {
        ++t_problems;
        if (ProblemLimit* limit = t_limit; limit != nullptr && limit->written_++ >= limit->most_) {
            ++limit->held_;
            limit->worst_ = std::max(limit->worst_, level);
            return;
        }
    }
    Append(Line(level, message).Text());
}

void Logger::Writef(LogLevel level, const char* format, ...) {
    if (!Enabled(level)) {
        return;
    }
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (written < 0) {
        buffer[0] = '\0';
    }
    Write(level, buffer);
}

void Logger::WriteHeader(LogLevel level, std::string_view message) {
    if (!Enabled(level)) {
        return;
    }
    {
        LoggerState& state = State();
        std::lock_guard lock(state.mutex);
        state.header.emplace_back(level, std::string(message));
    }
    Write(level, message);
}

void Logger::WriteLines(std::string_view lines) {
    if (!lines.empty()) {
        Append(lines);
    }
}

void Logger::Clear() {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    state.file.Close();
    if (state.sinkOnly) {
        return;
    }
    state.file.Open(true);
}

void Logger::SetFile(const std::string& path) {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    state.sinkOnly = false;
    state.header.clear();
    // The error flag speaks of the file: a new one starts without the old one's trouble, or a
    // plug-in loaded again would take a game folder that works for one that did not.
    state.file.SetFile(path, OldLogFile(path), kMostBytes, &LoggerState::Beginning, &state);
}

void Logger::SetSinkOnly() {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    state.file.SetFile({}, {}, kMostBytes, &LoggerState::Beginning, &state);
    state.sinkOnly = true;
    state.header.clear();
}

std::string Logger::OldLogFile(const std::string& path) {
    constexpr std::string_view kExtension = ".log";
    const bool hasExtension = path.size() >= kExtension.size() && path.compare(path.size() - kExtension.size(), kExtension.size(), kExtension) == 0;
    return (hasExtension ? path.substr(0, path.size() - kExtension.size()) : path) + ".old.log";
}

std::string Logger::File() {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    return state.file.Path();
}

LogLevel Logger::MinLevel() { return static_cast<LogLevel>(g_minLevel.load(std::memory_order_relaxed)); }

void Logger::SetMinLevel(LogLevel level) { g_minLevel.store(static_cast<int>(level), std::memory_order_relaxed); }

bool Logger::HasError() {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    return state.file.HasError();
}

void Logger::ClearError() {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    state.file.ClearError();
}

Logger::Batch::Batch() {
    if (t_batch == nullptr) {
        t_batch = &lines_;
        collecting_ = true;
    }
}

Logger::Batch::~Batch() {
    if (collecting_) {
        t_batch = nullptr;
        WriteLines(lines_);
    }
}

std::string Logger::Batch::Take() {
    if (collecting_) {
        t_batch = nullptr;
        collecting_ = false;
    }
    return std::move(lines_);
}

Logger::ProblemLimit::ProblemLimit(std::size_t most, std::string prefix) : prefix_(std::move(prefix)), most_(most) {
    if (t_limit == nullptr) {
        t_limit = this;
        active_ = true;
    }
}

Logger::ProblemLimit::~ProblemLimit() {
    if (!active_) {
        return;
    }
    t_limit = nullptr;
    if (held_ > 0) {
        const std::string message = prefix_ + "\xE2\x80\xA6 and " + std::to_string(held_) + " more";
        // Written past the sink, which had every line held back already.
        Append(Line(worst_, message).Text());
    }
}

void Logger::SetSink(LogSink sink, void* context) {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    state.sink = sink;
    state.sinkContext = context;
    g_hasSink.store(sink != nullptr, std::memory_order_release);
}

// ---- AppendedFile ---------------------------------------------------------------------------

namespace {

// Asking the system whether the file was deleted costs as much as writing a line.
constexpr std::chrono::milliseconds kCheckEvery{1};
constexpr std::size_t kMostUnchecked = 64 * 1024;

}  // namespace

void AppendedFile::SetFile(std::string path, std::string oldPath, std::uintmax_t mostBytes, Beginning beginning,
                           void* context) {
    Close();
    path_ = std::move(path);
    oldPath_ = std::move(oldPath);
    mostBytes_ = mostBytes;
    beginning_ = beginning;
    context_ = context;
    error_ = false;
}

void AppendedFile::Close() {
    if (handle_ != nullptr && !Platform::CloseAppendFile(std::exchange(handle_, nullptr))) {
        error_ = true;
    }
    unchecked_.clear();
}

// A file deleted by someone else is replaced by a new one of the same name, as it would be if
// the file were opened for every line. Asking the system costs as much as writing a line, so
// it is asked at most once a millisecond; the lines written since it was last asked, which
// may have gone to the deleted file, are kept until then and written again into the new one,
// so that none is lost. A text too large to keep is followed by the question at once.
bool AppendedFile::Append(std::string_view text) {
    const auto now = std::chrono::steady_clock::now();
    if (handle_ != nullptr && now - checked_ >= kCheckEvery) {
        RenewIfDeleted(now, {});
    }
    const bool before = error_;
    error_ = false;
    const std::string_view inFile = Write(text);
    const bool failed = error_;
    error_ = error_ || before;
    if (handle_ == nullptr) {
        return false;
    }
    if (unchecked_.size() + inFile.size() <= kMostUnchecked) {
        unchecked_.append(inFile);
    } else {
        RenewIfDeleted(now, inFile);
    }
    return !failed;
}

// `alsoWritten`: written since, and not among the kept lines.
void AppendedFile::RenewIfDeleted(std::chrono::steady_clock::time_point now, std::string_view alsoWritten) {
    checked_ = now;
    if (Platform::AppendFileDeleted(handle_)) {
        std::string lines = std::move(unchecked_);
        lines.append(alsoWritten);
        Close();
        Write(lines);
    }
    unchecked_.clear();
}

// Writes complete lines, moving the file aside between two of them whenever the next would
// take it past the cap; gives the part of the text that went into the file open now.
std::string_view AppendedFile::Write(std::string_view text) {
    std::size_t inFileFrom = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (handle_ == nullptr && !Open(false)) {
            return {};
        }
        const std::string_view rest = text.substr(at);
        const std::uintmax_t room = size_ < mostBytes_ ? mostBytes_ - size_ : 0;
        if (rest.size() <= room) {
            return AppendOrFail(rest) ? text.substr(inFileFrom) : std::string_view();
        }
        const std::size_t lastEnd = room == 0 ? std::string_view::npos : rest.rfind('\n', static_cast<std::size_t>(room - 1));
        if (lastEnd != std::string_view::npos) {
            if (!AppendOrFail(rest.substr(0, lastEnd + 1))) {
                return {};
            }
            at += lastEnd + 1;
        } else if (size_ > started_) {
            Rotate();
            inFileFrom = at;
        } else {
            // One line longer than a whole file: as much of it as fits, and the line ends.
            const std::size_t lineEnd = rest.find('\n');
            if (room > 1 && (!AppendOrFail(rest.substr(0, static_cast<std::size_t>(room - 1))) || !AppendOrFail("\n"))) {
                return {};
            }
            at += lineEnd == std::string_view::npos ? rest.size() : lineEnd + 1;
        }
    }
    return text.substr(inFileFrom);
}

bool AppendedFile::AppendOrFail(std::string_view text) {
    if (!Platform::AppendToFile(handle_, text.data(), text.size())) {
        error_ = true;
        return false;
    }
    size_ += text.size();
    return true;
}

// Opens the file; one that is empty begins with the owner's beginning.
bool AppendedFile::Open(bool truncate) {
    Close();
    handle_ = path_.empty() ? nullptr : Platform::OpenAppendFile(path_, truncate);
    checked_ = std::chrono::steady_clock::now();
    if (handle_ == nullptr) {
        error_ = true;
        return false;
    }
    std::error_code ec;
    const std::uintmax_t existing = truncate ? 0 : std::filesystem::file_size(Platform::PathFromNarrow(path_), ec);
    size_ = ec ? 0 : existing;
    started_ = 0;
    if (size_ == 0) {
        Begin({});
    }
    return true;
}

void AppendedFile::Begin(const NewFile& file) {
    if (beginning_ == nullptr) {
        return;
    }
    const std::string text = beginning_(context_, file);
    if (AppendOrFail(text)) {
        started_ = size_;
    }
}

// Moves the full file to its old name and starts a new one.
void AppendedFile::Rotate() {
    // Only a file of the owner's own is moved aside: a path that leads to a device or a pipe
    // (which the platforms refuse to open, but a path may change under an open file) would be
    // renamed, and the system's device replaced by a file of lines.
    std::error_code statusError;
    if (std::filesystem::status(Platform::PathFromNarrow(path_), statusError).type() !=
        std::filesystem::file_type::regular) {
        size_ = 0;
        started_ = 0;
        return;
    }
    Close();
    // The older one goes first: a move that replaces a file makes some file systems (ext4)
    // write the moved file out before the move returns, where a move to a free name only renames.
    std::error_code removeError;
    std::filesystem::remove(Platform::PathFromNarrow(oldPath_), removeError);
    std::string why;
    const bool moved = Platform::MoveFileIntoPlace(path_, oldPath_, Platform::ExistingFile::Replace, {}, why) ==
                       Platform::MoveOutcome::Moved;
    // Kept growing, the file would take the disk: when it cannot move aside it starts again. A
    // file moved aside leaves its name free, and a new file needs no emptying: emptying makes
    // the same file systems write the file out when it is closed.
    const bool truncate = !moved;
    handle_ = Platform::OpenAppendFile(path_, truncate);
    checked_ = std::chrono::steady_clock::now();
    if (handle_ == nullptr) {
        error_ = true;
        return;
    }
    std::error_code ec;
    const std::uintmax_t existing = truncate ? 0 : std::filesystem::file_size(Platform::PathFromNarrow(path_), ec);
    size_ = ec ? 0 : existing;
    started_ = 0;
    const std::string oldName = oldPath_.substr(oldPath_.find_last_of(Platform::PathSeparator == '/' ? "/" : "/\\") + 1);
    Begin({true, moved, why, oldName, size_ == 0});
}
