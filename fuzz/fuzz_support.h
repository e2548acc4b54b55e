#pragma once
// What every fuzz target shares: a failed property ends the run at once, so that libFuzzer keeps
// the input, and the log is checked line by line for text that escaped its own line.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "script/log.h"

namespace Fuzz {

// Ends the run with a message when a property does not hold.
inline void Require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}

// Whether a message holds a control character outside the lines it may span on purpose: the XML
// library's error details are the only messages of several lines, each starting with its label.
inline bool HasForeignControl(std::string_view message) {
    static constexpr std::string_view kDetailLabels[] = {"Error ID: ", "Error line: ", "Error name: ", "Error text: "};
    std::size_t start = 0;
    bool first = true;
    while (start <= message.size()) {
        const std::size_t end = message.find('\n', start);
        const std::string_view line = message.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        bool labelled = first || line.empty();
        for (const std::string_view label : kDetailLabels) {
            labelled = labelled || line.substr(0, label.size()) == label;
        }
        if (!labelled) {
            return true;
        }
        for (const char c : line) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                return true;
            }
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
        first = false;
    }
    return false;
}

// Sends every log message through the check above instead of into a file.
inline void CheckEveryLogLine() {
    Logger::SetSinkOnly();
    Logger::SetMinLevel(LogLevel::Debug);
    Logger::SetSink([](void*, LogLevel, std::string_view message) { Require(!HasForeignControl(message), "log line"); },
                    nullptr);
}

}  // namespace Fuzz
