#pragma once
// The process-wide log: one text file, kept open for appending and shared with other programs, so
// that it stays readable (and deletable) by others while the game runs. Every line reaches the
// system before Write returns, except inside a Batch, which hands its lines over together.

#include <cstddef>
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
    // Writes the line and keeps it for the top of every file the log starts later (at its cap,
    // or when someone deleted its file), stamped anew there: the plug-in's version, the game's
    // and the data folder, which a bug report needs, stay in the current file. SetFile forgets
    // what was kept.
    static void WriteHeader(LogLevel level, std::string_view message);
    // Whether a line of this level would be written; lets a caller skip formatting a dropped one.
    static bool Enabled(LogLevel level);
    // Empties the log file.
    static void Clear();
    // Sets the file every later line goes to, with no error yet (HasError speaks of this file).
    static void SetFile(const std::string& path);
    // No file from now on, until the next SetFile: every line goes to the sink alone. For a
    // program that reads the lines but keeps no log (the fuzz targets).
    static void SetSinkOnly();
    // The file lines go to.
    static std::string File();
    // Where the lines go when the file reaches its cap of 32 MiB: the log's name with ".old.log"
    // in place of ".log" (or added), so the default "Varnwright.log" keeps "Varnwright.old.log".
    // An older one there is replaced, and the new file begins with the header and a line that
    // says so. The cap holds for any write, however large: a text larger than what is left
    // moves the file aside between two lines, as often as it takes.
    static std::string OldLogFile(const std::string& path);
    // Lines below this level are dropped.
    static void SetMinLevel(LogLevel level);
    // The level below which lines are dropped.
    static LogLevel MinLevel();
    // Set when opening, writing or closing the current file failed.
    static bool HasError();
    // Forgets an earlier failure; only the data-folder set-up does this.
    static void ClearError();
    // The seven-character name a line shows for the level.
    static std::string_view LevelName(LogLevel level);
    // How many lines of WARNING or above this thread has written so far, those a ProblemLimit
    // held back included: the library tells by it which files had problems when read.
    static std::size_t ProblemCount();

    // Collects the lines this thread writes while it lives and hands them to the system in one
    // write when it ends: a burst of lines, such as one file's parse, then costs one system call
    // instead of one per line. Each line keeps the time it was written at. Inside another batch on
    // the same thread it collects nothing itself: the outer one holds the lines.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // Ends the batch without writing and returns its complete lines, for a caller that hands
        // them to WriteLines later (lines collected on several threads, written in a fixed order).
        std::string Take();

    private:
        std::string lines_;
        bool collecting_ = false;
    };
    // Writes at most `most` of the lines of WARNING or above this thread writes while it lives;
    // the others are held back and counted (the sink still gets them), and when it ends one line
    // "<prefix>… and N more", at the highest level held back, says how many. One file full of
    // faults then cannot flood the log. Inside another on the same thread it holds nothing back
    // itself: the outer one counts.
    class ProblemLimit {
    public:
        ProblemLimit(std::size_t most, std::string prefix);
        ~ProblemLimit();
        ProblemLimit(const ProblemLimit&) = delete;
        ProblemLimit& operator=(const ProblemLimit&) = delete;

    private:
        friend class Logger;
        std::string prefix_;
        std::size_t most_ = 0;
        std::size_t written_ = 0;
        std::size_t held_ = 0;
        LogLevel worst_ = LogLevel::Warning;
        bool active_ = false;
    };
    // Hands complete lines, as a batch collected them, to the system in one write.
    static void WriteLines(std::string_view lines);
    // Also hands every message to `sink` (null: no longer).
    static void SetSink(LogSink sink, void* context);
};
