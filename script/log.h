#pragma once
// The process-wide log: one text file, opened, appended to and closed for every line, so that
// it stays readable (and deletable) by others while the game runs.

#include <string>
#include <string_view>

// Severity of a log line; lines below the minimum level are dropped.
enum class LogLevel : int { Debug = 0, Info = 1, Warning = 2, Error = 3, Fatal = 4 };

// Receives every message written (not dropped by the minimum level) as it was given, under the
// log's lock, so it must not log itself. The command-line tool lists a file's problems this way.
using LogSink = void (*)(void* context, LogLevel level, std::string_view message);

class Logger {
public:
    // Writes one line "[hh:mm:ss.mmm] [LEVEL] message".
    static void Write(LogLevel level, std::string_view message);
    // Formats printf-style into 1024 bytes (longer results are cut to 1023 characters) and writes.
    static void Writef(LogLevel level, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // Empties the log file.
    static void Clear();
    // Sets the file every later line goes to.
    static void SetFile(const std::string& path);
    // The file lines go to.
    static std::string File();
    // Lines below this level are dropped.
    static void SetMinLevel(LogLevel level);
    // Set when opening, writing or closing the file failed.
    static bool HasError();
    // Forgets an earlier failure; only the data-folder set-up does this.
    static void ClearError();
    // The seven-character name a line shows for the level.
    static std::string_view LevelName(LogLevel level);
    // Also hands every message to `sink` (null: no longer).
    static void SetSink(LogSink sink, void* context);
};
