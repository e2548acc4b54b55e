#include "script/log.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>

#include "script/platform.h"

namespace {

struct LoggerState {
    std::mutex mutex;
    std::string file;
    // Opened by the first line after SetFile, and again after a failed open.
    Platform::AppendFile* handle = nullptr;
    std::atomic<int> minLevel{static_cast<int>(LogLevel::Debug)};
    bool error = false;

    ~LoggerState() { CloseLocked(); }

    void CloseLocked() {
        if (handle != nullptr && !Platform::CloseAppendFile(std::exchange(handle, nullptr))) {
            error = true;
        }
    }

    void AppendLocked(std::string_view text) {
        // Deleted by someone else: the lines go to a new file of the same name, as they would if
        // the file were opened for every line.
        if (handle != nullptr && Platform::AppendFileDeleted(handle)) {
            CloseLocked();
        }
        if (handle == nullptr) {
            handle = Platform::OpenAppendFile(file, false);
        }
        if (handle == nullptr || !Platform::AppendToFile(handle, text.data(), text.size())) {
            error = true;
        }
    }
    LogSink sink = nullptr;
    void* sinkContext = nullptr;
    // Lets every line skip the lock while no sink is set, the usual case.
    std::atomic<bool> hasSink{false};
};

LoggerState& State() {
    static LoggerState state;
    return state;
}

// The lines of the batch collecting on this thread, if one is.
thread_local std::string* t_batch = nullptr;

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

// "[hh:mm:ss.mmm] [LEVEL] message\n" appended to `out`.
void AppendLine(std::string& out, const Platform::LocalTime& now, LogLevel level, std::string_view message) {
    char stamp[64];
    const std::size_t size = PutStamp(stamp, now);
    const std::string_view name = Logger::LevelName(level);
    out.reserve(out.size() + size + name.size() + message.size() + 3);
    out.append(stamp, size);
    out += name;
    out += "] ";
    out += message;
    out += '\n';
}

}  // namespace

std::string_view Logger::LevelName(LogLevel level) {
    const auto index = static_cast<std::size_t>(level);
    return index < kLevelNames.size() ? kLevelNames[index] : std::string_view("  ???  ");
}

bool Logger::Enabled(LogLevel level) {
    return static_cast<int>(level) >= State().minLevel.load(std::memory_order_relaxed);
}

void Logger::Write(LogLevel level, std::string_view message) {
    if (!Enabled(level)) {
        return;
    }
    if (LoggerState& state = State(); state.hasSink.load(std::memory_order_acquire)) {
        std::lock_guard lock(state.mutex);
        if (state.sink != nullptr) {
            state.sink(state.sinkContext, level, message);
        }
    }
    const Platform::LocalTime now = Platform::CurrentLocalTime();
    if (t_batch != nullptr) {
        AppendLine(*t_batch, now, level, message);
        return;
    }
    // A usual line is put together on the stack. Not in a reused thread-local string: a
    // thread-local with a destructor makes MinGW's runtime pin the library, which then could
    // never be unloaded.
    char stamp[64];
    const std::size_t stampSize = PutStamp(stamp, now);
    const std::string_view name = LevelName(level);
    char onStack[512];
    const std::size_t size = stampSize + name.size() + 2 + message.size() + 1;
    std::string onHeap;
    std::string_view line;
    if (size <= sizeof onStack) {
        char* at = onStack;
        at = std::copy_n(stamp, stampSize, at);
        at = std::copy(name.begin(), name.end(), at);
        *at++ = ']';
        *at++ = ' ';
        at = std::copy(message.begin(), message.end(), at);
        *at = '\n';
        line = std::string_view(onStack, size);
    } else {
        AppendLine(onHeap, now, level, message);
        line = onHeap;
    }
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    state.AppendLocked(line);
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
    if (lines.empty()) {
        return;
    }
    if (t_batch != nullptr) {
        t_batch->append(lines);
        return;
    }
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    state.AppendLocked(lines);
}

void Logger::Clear() {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    state.CloseLocked();
    state.handle = Platform::OpenAppendFile(state.file, true);
    if (state.handle == nullptr) {
        state.error = true;
    }
}

void Logger::SetFile(const std::string& path) {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    state.CloseLocked();
    state.file = path;
}

std::string Logger::File() {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    return state.file;
}

void Logger::SetMinLevel(LogLevel level) { State().minLevel.store(static_cast<int>(level), std::memory_order_relaxed); }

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

void Logger::SetSink(LogSink sink, void* context) {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    state.sink = sink;
    state.sinkContext = context;
    state.hasSink.store(sink != nullptr, std::memory_order_release);
}
