#pragma once
// The process-wide log: one text file, kept open for appending and shared with other programs, so
// that it stays readable (and deletable) by others while the game runs. Every line reaches the
// system before Write returns, except inside a Batch, which hands its lines over together.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Platform {
struct AppendFile;
}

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

// A file that whole lines are appended to as the log appends its own: held open and shared with
// other programs, opened only when it is a regular file and never through a link, made again
// when someone else deletes it without losing a line, and moved aside to another name before a
// write would take it past its cap (an older file there is removed first), as often as a large
// write takes. A file it starts, or opens empty, begins with what its owner's `Beginning` gives.
// Not locked: its owner serialises the calls.
class AppendedFile {
public:
    // How the file about to begin came to be.
    struct NewFile {
        // The last one reached the cap: it moved aside (`moved`), or could not and the file starts
        // again, emptied (`why` then holds the system's text).
        bool rotated = false;
        bool moved = false;
        std::string_view why;
        // The file name the earlier lines moved to.
        std::string_view oldName;
        // Whether the file is empty: one someone else made at the name after a move may not be.
        bool empty = true;
    };
    // Whole lines that a new file begins with; empty for none.
    using Beginning = std::string (*)(void* context, const NewFile& file);

    AppendedFile() = default;
    ~AppendedFile() { Close(); }
    AppendedFile(const AppendedFile&) = delete;
    AppendedFile& operator=(const AppendedFile&) = delete;

    // The file and its rules; closes the one before and forgets its error.
    void SetFile(std::string path, std::string oldPath, std::uintmax_t mostBytes, Beginning beginning, void* context);
    const std::string& Path() const { return path_; }
    // Writes whole lines (each ending in a line feed); false when they did not all reach the file.
    bool Append(std::string_view lines);
    // Opens the file now, emptied when `truncate`; false when it cannot be opened.
    bool Open(bool truncate);
    // Closes the file; the next Append opens it again.
    void Close();
    // Set when opening, writing or closing failed since SetFile or ClearError.
    bool HasError() const { return error_; }
    void ClearError() { error_ = false; }

private:
    void RenewIfDeleted(std::chrono::steady_clock::time_point now, std::string_view alsoWritten);
    std::string_view Write(std::string_view text);
    bool AppendOrFail(std::string_view text);
    void Begin(const NewFile& file);
    void Rotate();

    std::string path_;
    std::string oldPath_;
    std::uintmax_t mostBytes_ = 0;
    Beginning beginning_ = nullptr;
    void* context_ = nullptr;
    // Opened by the first write, and again after a failed open.
    Platform::AppendFile* handle_ = nullptr;
    bool error_ = false;
    // The file's size as this process last knew it: what it had when opened plus what was written.
    std::uintmax_t size_ = 0;
    // The size of what the file began with: a line that does not fit after that alone would not
    // fit in any file.
    std::uintmax_t started_ = 0;
    // The lines written since the system was last asked whether the file was deleted.
    std::string unchecked_;
    std::chrono::steady_clock::time_point checked_;
};
