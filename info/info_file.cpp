/*
 * Reads a whole file into a string and extracts the "major.minor" version of a parsed document,
 * logging under the caller's tag. ReadWholeFile answers every failure with an empty string, so
 * callers can't tell it from an empty file. ReadVersion fetches the version string and passes it
 * to ScanVersion, which makes two ScanInt calls that share one position.
 */
#include "info/info_file.h"

#include <fmt/format.h>

#include <cctype>
#include <climits>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "script/log.h"
#include "script/log_safe.h"
#include "script/platform.h"

namespace fs = std::filesystem;

namespace Info {

namespace {

// Skips whitespace, takes an optional sign, then digits, and leaves `pos` on the first character
// after them. Without a digit it returns false and `out` is untouched, though `pos` may have
// moved.
bool ScanInt(std::string_view text, std::size_t& pos, int& out) {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t digits = pos;
    long long value = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        // Growth stops once the value exceeds 2147483648, so `long long` can't overflow:
        // 99999999999 stays at 9999999999 and is clamped to INT_MAX below. The surplus digits are
        // still consumed, so `pos` ends after the number.
        if (value <= static_cast<long long>(INT_MAX) + 1) {
            value = value * 10 + (text[pos] - '0');
        }
        ++pos;
    }
    if (pos == digits) {
        return false;
    }
    value = negative ? -value : value;
    out = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
    return true;
}

}  // namespace

std::string ReadWholeFile(const std::string& path, std::string_view tag) {
    // Opening a FIFO or a device would wait for a writer that never comes; the published files
    // are small, so a huge one is not one of ours and is not read into the log on a parse error.
    std::error_code ec;
    // With an error code this doesn't throw; a missing path passes the check and is reported after
    // the read.
    const fs::file_status status = fs::status(path, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        Logger::Write(LogLevel::Error, fmt::format("{} Failed to open file '{}': not a regular file", tag, LogSafe(path)));
        return {};
    }
    std::string text;
    switch (Platform::ReadRegularFile(path, kMaxFileBytes, text)) {
        case Platform::ReadOutcome::Read:
            return text;
        case Platform::ReadOutcome::Folder:
        case Platform::ReadOutcome::NotRegular:
            // Swapped in after the check above: opened without waiting, and refused.
            Logger::Write(LogLevel::Error,
                          fmt::format("{} Failed to open file '{}': not a regular file", tag, LogSafe(path)));
            return {};
        case Platform::ReadOutcome::TooLarge:
            Logger::Write(LogLevel::Error, fmt::format("{} File '{}' is larger than {} bytes, not read", tag,
                                                       LogSafe(path), kMaxFileBytes));
            return {};
        case Platform::ReadOutcome::Missing:
        case Platform::ReadOutcome::Failed:
            break;
    }
    Logger::Write(LogLevel::Error, fmt::format("{} Failed to open file '{}'", tag, LogSafe(path)));
    return {};
}

bool ScanVersion(std::string_view text, int& major, int& minor) {
    std::size_t pos = 0;
    int first = 0;
    int second = 0;
    if (!ScanInt(text, pos, first) || pos >= text.size() || text[pos] != '.') {
        return false;
    }
    ++pos;
    if (!ScanInt(text, pos, second)) {
        return false;
    }
    // Written only once both numbers are read. Text after the minor number is ignored: "1.12.3"
    // gives 1 and 12.
    major = first;
    minor = second;
    return true;
}

// A document without a version counts as "0.0" and succeeds; a version that isn't a string throws
// to the caller.
bool ReadVersion(const nlohmann::json& document, std::string_view tag, int& major, int& minor) {
    const std::string version = document.is_object() && document.contains("version")
                                    ? document.at("version").get<std::string>()
                                    : "0.0";
    Logger::Write(LogLevel::Info, fmt::format("{} Version '{}'", tag, LogSafe(version)));
    if (!ScanVersion(version, major, minor)) {
        Logger::Write(LogLevel::Error, fmt::format("{} File version unknown: '{}'", tag, LogSafe(version)));
        return false;
    }
    return true;
}

}  // namespace Info
