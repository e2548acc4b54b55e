#pragma once
// Where the tool's log lines go. The plug-in's log hands every message to the tool as it is
// written and keeps no file of its own, so that `check` reports the problems of each file as the
// reader stated them, and the tool writes the lines it shows: warnings and errors, and with
// --verbose every parse line, to standard error or to the end of the --log file. The log's text is
// never read back: a file's own text could pass for a line.

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "script/log.h"
#include "script/platform.h"

namespace HandlingTool {

// One log message as the plug-in's code wrote it.
struct LogRecord {
    LogLevel level = LogLevel::Debug;
    std::string text;
};

class ToolLog {
public:
    // With a file, lines are appended to it (a regular file only: a pipe would hold the tool up
    // and a device would be written into); without one, with `verbose`, they go to `errors`
    // (standard error).
    ToolLog(const std::optional<std::string>& file, std::ostream& errors, bool verbose);
    ~ToolLog();
    ToolLog(const ToolLog&) = delete;
    ToolLog& operator=(const ToolLog&) = delete;

    // False when the log file cannot be opened.
    bool Ready() const { return ready_; }
    // Whether every line shown so far reached its file.
    bool WritesFailed() const { return writeFailed_; }
    // The messages logged since the last call, DEBUG ones included whatever is shown.
    std::vector<LogRecord> Collect();

private:
    static void Take(void* context, LogLevel level, std::string_view message);
    void Show(LogLevel level, std::string_view message);

    Platform::AppendFile* file_ = nullptr;
    bool useFile_ = false;
    bool ready_ = false;
    bool writeFailed_ = false;
    LogLevel shown_ = LogLevel::Warning;
    bool showNothing_ = false;
    std::ostream& errors_;
    std::vector<LogRecord> records_;
};

}  // namespace HandlingTool
