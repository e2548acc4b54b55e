/*
 * Receives log messages through a callback, keeps a copy of each until it is collected, and writes
 * out those that pass the level filter. The constructor picks the destination and registers the
 * object as the logger's sink, and the destructor unregisters it, so the object must stay at one
 * address in between.
 */
#include "tools/handling/tool_log.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

namespace HandlingTool {

void ToolLog::Take(void* context, LogLevel level, std::string_view message) {
    auto* log = static_cast<ToolLog*>(context);
    log->records_.push_back({level, std::string(message)});
    log->Show(level, message);
}

// With neither a file nor verbose nothing is written, yet records are still kept. A file alone
// gets warnings and up; verbose lowers the threshold to Debug for either destination.
ToolLog::ToolLog(const std::optional<std::string>& file, std::ostream& errors, bool verbose)
    : shown_(verbose ? LogLevel::Debug : LogLevel::Warning), showNothing_(!verbose && !file), errors_(errors) {
    if (file) {
        useFile_ = true;
        // Something there that is not a regular file is not even opened for writing: a device
        // such as /dev/zero is left alone. The open checks again, for what appears meanwhile.
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(*file, error);
        if (!std::filesystem::exists(status) || std::filesystem::is_regular_file(status)) {
            file_ = Platform::OpenAppendFile(*file, false);
        }
        ready_ = file_ != nullptr;
    } else {
        ready_ = true;
    }
    Logger::SetSinkOnly();
    // The filter for shown lines is applied in Show, so the logger itself must let Debug through
    // for Collect to have it.
    Logger::SetMinLevel(LogLevel::Debug);
    Logger::SetSink(&ToolLog::Take, this);
}

ToolLog::~ToolLog() {
    // Detached before the file closes, so a later message cannot reach a closed file or a dead
    // object.
    Logger::SetSink(nullptr, nullptr);
    if (file_ != nullptr && !Platform::CloseAppendFile(file_)) {
        writeFailed_ = true;
    }
}

void ToolLog::Show(LogLevel level, std::string_view message) {
    if (showNothing_ || static_cast<int>(level) < static_cast<int>(shown_)) {
        return;
    }
    std::string line = "[";
    line += Logger::LevelName(level);
    line += "] ";
    line += message;
    line += '\n';
    if (useFile_) {
        if (file_ == nullptr || !Platform::AppendToFile(file_, line.data(), line.size())) {
            writeFailed_ = true;
        }
    } else {
        errors_ << line;
        errors_.flush();
    }
}

std::vector<LogRecord> ToolLog::Collect() {
    std::vector<LogRecord> records = std::move(records_);
    records_.clear();
    return records;
}

}  // namespace HandlingTool
