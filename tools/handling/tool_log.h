#pragma once
// Where the tool's log lines go: the plug-in's log is pointed at a file, and every message is
// also taken as the log is handed it, so that `check` reports the problems of each file as the
// reader stated them. The log's text is never read back: a file's own text could pass for a line.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "script/log.h"

namespace HandlingTool {

// One log message as the plug-in's code wrote it.
struct LogRecord {
    LogLevel level = LogLevel::Debug;
    std::string text;
};

class ToolLog {
public:
    // With a file, lines are appended to it; without one, they go to `errors` (standard error).
    ToolLog(const std::optional<std::string>& file, std::ostream& errors);
    ~ToolLog();
    ToolLog(const ToolLog&) = delete;
    ToolLog& operator=(const ToolLog&) = delete;

    // False when the log file cannot be written.
    bool Ready() const { return ready_; }
    // The messages logged since the last call.
    std::vector<LogRecord> Collect();

private:
    static void Take(void* context, LogLevel level, std::string_view message);
    std::filesystem::path file_;
    bool temporary_ = false;
    bool ready_ = false;
    std::uintmax_t offset_ = 0;
    std::ostream& errors_;
    std::vector<LogRecord> records_;
};

}  // namespace HandlingTool
