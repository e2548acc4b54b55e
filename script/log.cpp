#include "script/log.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <mutex>
#include <utility>

#include "script/platform.h"

namespace {

struct LoggerState {
    std::mutex mutex;
    std::string file;
    // Lines go to the sink alone (SetSinkOnly): no file is opened or written.
    bool sinkOnly = false;
    // Opened by the first line after SetFile, and again after a failed open.
    Platform::AppendFile* handle = nullptr;
    bool error = false;

    ~LoggerState() {
        CloseLocked();
        RemoveRetiredLocked();
    }

    void CloseLocked() {
        if (handle != nullptr && !Platform::CloseAppendFile(std::exchange(handle, nullptr))) {
            error = true;
        }
        unchecked.clear();
    }

    // A file deleted by someone else is replaced by a new one of the same name, as it would be if
    // the file were opened for every line. Asking the system costs as much as writing a line, so
    // it is asked at most once a millisecond; the lines written since it was last asked, which
    // may have gone to the deleted file, are kept until then and written again into the new one,
    // so that none is lost. A text too large to keep is followed by the question at once.
    // `pieces`: complete lines, written one after the other as one text.
    void AppendLocked(std::span<const std::string_view> pieces) {
        const auto now = std::chrono::steady_clock::now();
        if (handle != nullptr && now - checked >= kCheckEvery) {
            RenewIfDeletedLocked(now, {});
        }
        const std::size_t total = WriteLocked(pieces);
        if (handle == nullptr) {
            return;
        }
        if (unchecked.size() + total <= kMostUnchecked) {
            for (const std::string_view piece : pieces) {
                unchecked.append(piece);
            }
        } else {
            RenewIfDeletedLocked(now, pieces);
        }
    }
    void AppendLocked(std::string_view text) { AppendLocked(std::span<const std::string_view>(&text, 1)); }

    // `alsoWritten`: written since, and not among the kept lines.
    void RenewIfDeletedLocked(std::chrono::steady_clock::time_point now, std::span<const std::string_view> alsoWritten) {
        checked = now;
        if (Platform::AppendFileDeleted(handle)) {
            std::string lines = std::move(unchecked);
            for (const std::string_view piece : alsoWritten) {
                lines.append(piece);
            }
            CloseLocked();
            const std::string_view text = lines;
            WriteLocked(std::span<const std::string_view>(&text, 1));
        }
        unchecked.clear();
    }

    // Gives the size of all the pieces together.
    std::size_t WriteLocked(std::span<const std::string_view> pieces) {
        std::size_t total = 0;
        for (const std::string_view piece : pieces) {
            total += piece.size();
        }
        if (sinkOnly) {
            return total;
        }
        if (handle == nullptr) {
            OpenLocked(false);
        }
        if (handle != nullptr && size > 0 && size + total > kMostBytes) {
            RotateLocked();
        }
        const bool written = handle != nullptr && (pieces.size() == 1
                                                       ? Platform::AppendToFile(handle, pieces[0].data(), pieces[0].size())
                                                       : Platform::AppendPiecesToFile(handle, pieces));
        if (!written) {
            error = true;
            return total;
        }
        size += total;
        return total;
    }

    void OpenLocked(bool truncate) {
        handle = Platform::OpenAppendFile(file, truncate);
        unchecked.clear();
        checked = std::chrono::steady_clock::now();
        std::error_code ec;
        const std::uintmax_t existing = truncate ? 0 : std::filesystem::file_size(Platform::PathFromNarrow(file), ec);
        size = ec ? 0 : existing;
    }

    // Moves the full file to its old name and starts a new one; defined after Line.
    void RotateLocked();

    // Removing a file of 32 MiB frees its thousands of pages, some milliseconds of work: the
    // older old log is moved out of the way at the rotation (a rename, cheap) and removed by
    // Tidy in a later frame, not in the frame whose lines filled the log, which is a menu
    // opening's, the plug-in's costliest.
    void RemoveRetiredLocked() {
        if (!retired.empty()) {
            std::error_code ignored;
            std::filesystem::remove(Platform::PathFromNarrow(std::exchange(retired, {})), ignored);
        }
    }
    // The older old log, moved aside to be removed; empty when there is none.
    std::string retired;

    static constexpr std::chrono::milliseconds kCheckEvery{1};
    // A long session logs every menu opening's parse of the whole library: past this, the
    // lines so far move to the old log (see OldLogFile) and a new file begins.
    static constexpr std::uintmax_t kMostBytes = 32ull * 1024 * 1024;
    // The file's size as this process last knew it: what it had when opened plus what was written.
    std::uintmax_t size = 0;
    static constexpr std::size_t kMostUnchecked = 64 * 1024;
    // The lines written since the system was last asked whether the file was deleted.
    std::string unchecked;
    std::chrono::steady_clock::time_point checked;
    LogSink sink = nullptr;
    void* sinkContext = nullptr;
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
// The lines of the copy taken on this thread, if one is.
thread_local std::string* t_copy = nullptr;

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

void LoggerState::RotateLocked() {
    // Only a file of the log's own is moved aside: a path that leads to a device or a pipe (which
    // the platforms refuse to open, but a path may change under an open log) would be renamed,
    // and the system's device replaced by a file of log lines.
    std::error_code statusError;
    if (std::filesystem::status(Platform::PathFromNarrow(file), statusError).type() !=
        std::filesystem::file_type::regular) {
        size = 0;
        return;
    }
    CloseLocked();
    const std::string old = Logger::OldLogFile(file);
    std::string why;
    // The older one goes first: a move that replaces a file makes some file systems (ext4) write
    // the moved file's 32 MiB out before the move returns, which holds the frame for many
    // milliseconds, where a move to a free name only renames. It goes out of the way for Tidy
    // to remove; only when it cannot move is it removed now.
    RemoveRetiredLocked();
    const std::string retiring = Logger::RetiredLogFile(file);
    std::string retireWhy;
    std::error_code removeError;
    if (Platform::MoveFileIntoPlace(old, retiring, Platform::ExistingFile::Keep, {}, retireWhy) ==
        Platform::MoveOutcome::Moved) {
        retired = retiring;
    } else {
        std::filesystem::remove(Platform::PathFromNarrow(old), removeError);
    }
    const bool moved =
        Platform::MoveFileIntoPlace(file, old, Platform::ExistingFile::Replace, {}, why) == Platform::MoveOutcome::Moved;
    // Kept growing, the file would take the disk: when it cannot move aside it starts again. A
    // file moved aside leaves its name free, and a new file needs no emptying: emptying makes the
    // same file systems write the file out when it is closed.
    OpenLocked(!moved);
    if (handle == nullptr) {
        return;
    }
    const std::string fileName = old.substr(old.find_last_of(Platform::PathSeparator == '/' ? "/" : "/\\") + 1);
    const std::string message =
        moved ? "Log reached 32 MiB; the earlier lines are in [" + fileName + "]"
              : "Log reached 32 MiB and could not be moved to [" + fileName + "] (" + why + "); the earlier lines are gone";
    const Line line(moved ? LogLevel::Info : LogLevel::Warning, message);
    if (!Platform::AppendToFile(handle, line.Text().data(), line.Text().size())) {
        error = true;
        return;
    }
    size += line.Text().size();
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

void Logger::Write(LogLevel level, std::string_view message) {
    if (!Enabled(level)) {
        return;
    }
    Sink(level, message);
    const Line line(level, message);
    if (t_batch != nullptr) {
        t_batch->append(line.Text());
        return;
    }
    if (t_copy != nullptr) {
        t_copy->append(line.Text());
    }
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    state.AppendLocked(line.Text());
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

void Logger::WriteLines(std::string_view lines) {
    if (!lines.empty()) {
        WritePieces(std::span<const std::string_view>(&lines, 1));
    }
}

void Logger::WritePieces(std::span<const std::string_view> pieces) {
    if (pieces.empty()) {
        return;
    }
    if (t_batch != nullptr) {
        for (const std::string_view piece : pieces) {
            t_batch->append(piece);
        }
        return;
    }
    if (t_copy != nullptr) {
        for (const std::string_view piece : pieces) {
            t_copy->append(piece);
        }
    }
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    state.AppendLocked(pieces);
}

void Logger::WriteAgain(std::string_view lines) {
    std::string again;
    AppendRestamped(again, KeptLines(lines));
    WriteLines(again);
}

namespace {

// Where the line's stamp "[hh:mm:ss.mmm] [" ends: at its first "] ["; 0 for a line without one
// (none the log writes), which is stamped like the others.
std::size_t StampEnd(std::string_view line) {
    const std::size_t end = line.find("] [");
    return end == std::string_view::npos ? 0 : end + 3;
}

// Hands each kept line's message to the sink as if it were written now.
void SinkKept(std::string_view text, const std::vector<std::uint32_t>& starts) {
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
        std::string_view line = text.substr(starts[i], end - starts[i]);
        line.remove_prefix(StampEnd(line));
        if (line.size() < kLevelNames[0].size() + 2) {
            continue;
        }
        const auto level = std::find(kLevelNames.begin(), kLevelNames.end(), line.substr(0, kLevelNames[0].size()));
        std::string_view message = line.substr(kLevelNames[0].size() + 2);
        if (!message.empty() && message.back() == '\n') {
            message.remove_suffix(1);
        }
        if (level != kLevelNames.end()) {
            Sink(static_cast<LogLevel>(level - kLevelNames.begin()), message);
        }
    }
}

}  // namespace

Logger::KeptLines::KeptLines(std::string_view lines) : text_(lines) {
    std::size_t at = 0;
    while (at < lines.size()) {
        std::size_t end = lines.find('\n', at);
        end = end == std::string_view::npos ? lines.size() : end + 1;
        const std::size_t stampSize = StampEnd(lines.substr(at, end - at));
        if (starts_.empty()) {
            stampSize_ = stampSize;
        }
        sameStampSize_ = sameStampSize_ && stampSize != 0 && stampSize == stampSize_;
        starts_.push_back(static_cast<std::uint32_t>(at));
        at = end;
    }
}

namespace {

// Puts the stamp over each line's own, all of them the stamp's size.
void PutStamps(char* text, const std::vector<std::uint32_t>& starts, std::string_view stamp) {
    // A library's lines are some tens of thousands: a copy of a size known here is a few moves.
    constexpr std::size_t kUsualStampSize = std::string_view("[hh:mm:ss.mmm] [").size();
    if (stamp.size() == kUsualStampSize) {
        for (const std::uint32_t at : starts) {
            std::memcpy(text + at, stamp.data(), kUsualStampSize);
        }
    } else {
        for (const std::uint32_t at : starts) {
            std::memcpy(text + at, stamp.data(), stamp.size());
        }
    }
}

}  // namespace

void Logger::Restamp(KeptLines& lines) {
    if (lines.Empty()) {
        return;
    }
    const std::string_view stamp = Stamp(Platform::CurrentLocalTime());
    if (!lines.sameStampSize_ || stamp.size() != lines.stampSize_) {
        std::string again;
        AppendRestamped(again, lines);
        lines = KeptLines(again);
        return;
    }
    PutStamps(lines.text_.data(), lines.starts_, stamp);
    if (g_hasSink.load(std::memory_order_acquire)) {
        SinkKept(lines.text_, lines.starts_);
    }
}

void Logger::AppendRestamped(std::string& again, const KeptLines& lines) {
    if (lines.Empty()) {
        return;
    }
    const std::string_view stamp = Stamp(Platform::CurrentLocalTime());
    const std::size_t start = again.size();
    if (lines.sameStampSize_ && stamp.size() == lines.stampSize_) {
        // Copying the whole text at once and each stamp of a fixed size is far cheaper than
        // copying line by line.
        again.append(lines.text_);
        PutStamps(again.data() + start, lines.starts_, stamp);
    } else {
        const std::string_view text = lines.text_;
        for (std::size_t i = 0; i < lines.starts_.size(); ++i) {
            const std::size_t end = i + 1 < lines.starts_.size() ? lines.starts_[i + 1] : text.size();
            std::string_view line = text.substr(lines.starts_[i], end - lines.starts_[i]);
            line.remove_prefix(StampEnd(line));
            again.append(stamp);
            again.append(line);
        }
    }
    if (g_hasSink.load(std::memory_order_acquire)) {
        SinkKept(lines.text_, lines.starts_);
    }
}

void Logger::Clear() {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    state.CloseLocked();
    if (state.sinkOnly) {
        return;
    }
    state.OpenLocked(true);
    if (state.handle == nullptr) {
        state.error = true;
    }
}

void Logger::SetFile(const std::string& path) {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    state.CloseLocked();
    state.file = path;
    state.sinkOnly = false;
    // One a run ended before Tidy came to it: removed like one of this run's.
    state.RemoveRetiredLocked();
    const std::string retiring = RetiredLogFile(path);
    std::error_code error;
    if (std::filesystem::symlink_status(Platform::PathFromNarrow(retiring), error).type() ==
        std::filesystem::file_type::regular) {
        state.retired = retiring;
    }
}

void Logger::Tidy() {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    state.RemoveRetiredLocked();
}

std::string Logger::RetiredLogFile(const std::string& path) { return OldLogFile(path) + ".removing"; }

void Logger::SetSinkOnly() {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    state.CloseLocked();
    state.file.clear();
    state.sinkOnly = true;
}

std::string Logger::OldLogFile(const std::string& path) {
    constexpr std::string_view kExtension = ".log";
    const bool hasExtension = path.size() >= kExtension.size() && path.compare(path.size() - kExtension.size(), kExtension.size(), kExtension) == 0;
    return (hasExtension ? path.substr(0, path.size() - kExtension.size()) : path) + ".old.log";
}

std::string Logger::File() {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    return state.file;
}

LogLevel Logger::MinLevel() { return static_cast<LogLevel>(g_minLevel.load(std::memory_order_relaxed)); }

void Logger::SetMinLevel(LogLevel level) { g_minLevel.store(static_cast<int>(level), std::memory_order_relaxed); }

bool Logger::HasError() {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    return state.error;
}

void Logger::ClearError() {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    state.error = false;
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

Logger::Copy::Copy() : outer_(t_copy) {
    t_copy = outer_ == nullptr ? &lines_ : outer_;
}

Logger::Copy::~Copy() {
    if (outer_ == nullptr) {
        t_copy = nullptr;
    }
}

std::string Logger::Copy::Take() { return std::exchange(lines_, {}); }

void Logger::SetSink(LogSink sink, void* context) {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    state.sink = sink;
    state.sinkContext = context;
    g_hasSink.store(sink != nullptr, std::memory_order_release);
}
