#pragma once
// Where the tool's log lines go: the plug-in's log is pointed at a file, and what it wrote is
// collected after every operation, so that `check` can report the problems of each file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "script/log.h"

namespace HandlingTool {

// One log message; `text` is everything after the level tag, line feeds included.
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
    std::filesystem::path file_;
    bool temporary_ = false;
    bool ready_ = false;
    std::uintmax_t offset_ = 0;
    std::ostream& errors_;
};

// Splits log text into messages; a line without the time and level prefix continues the last one.
std::vector<LogRecord> ParseLog(const std::string& text);

}  // namespace HandlingTool
