#include "script/log.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <mutex>

#include "script/platform.h"

namespace {

struct LoggerState {
    std::mutex mutex;
    std::string file;
    LogLevel minLevel = LogLevel::Debug;
    bool error = false;
    LogSink sink = nullptr;
    void* sinkContext = nullptr;
};

LoggerState& State() {
    static LoggerState state;
    return state;
}

constexpr std::array<std::string_view, 5> kLevelNames = {" DEBUG ", " INFO  ", "WARNING", " ERROR ",
                                                         " FATAL "};

}  // namespace

std::string_view Logger::LevelName(LogLevel level) {
    const auto index = static_cast<std::size_t>(level);
    return index < kLevelNames.size() ? kLevelNames[index] : std::string_view("  ???  ");
}

void Logger::Write(LogLevel level, std::string_view message) {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    if (static_cast<int>(level) < static_cast<int>(state.minLevel)) {
        return;
    }
    if (state.sink != nullptr) {
        state.sink(state.sinkContext, level, message);
    }
    const Platform::LocalTime now = Platform::CurrentLocalTime();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%02d:%02d:%02d.%03d] [", now.hour, now.minute, now.second,
                  now.millisecond);
    std::string line;
    line.reserve(message.size() + 32);
    line += stamp;
    line += LevelName(level);
    line += "] ";
    line += message;
    line += '\n';

    std::ofstream out(state.file, std::ios::binary | std::ios::app);
    if (out) {
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        out.close();
    }
    if (out.fail()) {
        state.error = true;
    }
}

void Logger::Writef(LogLevel level, const char* format, ...) {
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

void Logger::Clear() {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    std::ofstream out(state.file, std::ios::binary | std::ios::trunc);
    if (out) {
        out.close();
    }
    if (out.fail()) {
        state.error = true;
    }
}

void Logger::SetFile(const std::string& path) {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    state.file = path;
}

std::string Logger::File() {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    return state.file;
}

void Logger::SetMinLevel(LogLevel level) {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    state.minLevel = level;
}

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

void Logger::SetSink(LogSink sink, void* context) {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    state.sink = sink;
    state.sinkContext = context;
}
