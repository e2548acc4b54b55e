/*
 * Catches log messages in two ways at once: as records through the Logger's sink, and as text in a
 * file the Logger writes. Collect returns the records and, when the file is a temporary one,
 * copies its new text to the error stream. The Logger is set through static calls, so only one
 * ToolLog should be alive at a time.
 */
#include "tools/handling/tool_log.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <utility>
#include <system_error>

namespace fs = std::filesystem;

namespace HandlingTool {

namespace {

// A new file no one else has opened, in the system's temporary folder.
std::optional<fs::path> CreateTemporaryFile() {
    std::error_code error;
    const fs::path folder = fs::temp_directory_path(error);
    if (error) {
        return std::nullopt;
    }
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        // Mode "wx" makes fopen fail if the file exists, so a name already in use leads to another
        // random one.
        const fs::path candidate = folder / ("varnwright-handling-" + std::to_string(random()) + ".log");
        if (std::FILE* file = std::fopen(candidate.string().c_str(), "wx")) {
            std::fclose(file);
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace

void ToolLog::Take(void* context, LogLevel level, std::string_view message) {
    static_cast<ToolLog*>(context)->records_.push_back({level, std::string(message)});
}

ToolLog::ToolLog(const std::optional<std::string>& file, std::ostream& errors) : errors_(errors) {
    if (file) {
        file_ = *file;
        // Append mode creates a missing file and keeps the content of an existing one.
        std::ofstream touch(file_, std::ios::binary | std::ios::app);
        ready_ = static_cast<bool>(touch);
    } else if (const auto temporary = CreateTemporaryFile()) {
        file_ = *temporary;
        temporary_ = true;
        ready_ = true;
    }
    std::error_code error;
    // Text from earlier runs is skipped: a log of 500 bytes starts at offset 500.
    offset_ = ready_ ? fs::file_size(file_, error) : 0;
    if (error) {
        offset_ = 0;
    }
    Logger::SetFile(file_.string());
    Logger::SetMinLevel(LogLevel::Debug);
    Logger::SetSink(&ToolLog::Take, this);
}

ToolLog::~ToolLog() {
    // Collects before the file is removed, and the sink is cleared because it holds a pointer to
    // this object.
    Collect();
    Logger::SetSink(nullptr, nullptr);
    if (temporary_) {
        std::error_code error;
        fs::remove(file_, error);
    }
}

std::vector<LogRecord> ToolLog::Collect() {
    std::vector<LogRecord> records = std::move(records_);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    records_.clear();
    if (!ready_) {
        return records;
    }
    std::ifstream in(file_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset_));
    std::ostringstream text;
    text << in.rdbuf();
    const std::string written = text.str();
    offset_ += written.size();
    if (temporary_) {
        errors_ << written;
        errors_.flush();
        // Keeps the temporary file small over a long `check`.
        Logger::Clear();
        offset_ = 0;
    }
    return records;
}

}  // namespace HandlingTool
