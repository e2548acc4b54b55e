#pragma once
// The process-wide log: one text file, kept open for appending and shared with other programs, so
// that it stays readable (and deletable) by others while the game runs. Every line reaches the
// system before Write returns, except inside a Batch, which hands its lines over together.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
    // Whether a line of this level would be written; lets a caller skip formatting a dropped one.
    static bool Enabled(LogLevel level);
    // Empties the log file.
    static void Clear();
    // Sets the file every later line goes to.
    static void SetFile(const std::string& path);
    // No file from now on, until the next SetFile: every line goes to the sink alone. For a
    // program that reads the lines but keeps no log (the fuzz targets).
    static void SetSinkOnly();
    // The file lines go to.
    static std::string File();
    // Where the lines go when the file reaches its cap of 32 MiB: the log's name with ".old.log"
    // in place of ".log" (or added), so the default "Varnwright.log" keeps "Varnwright.old.log".
    // An older one there is replaced, and the new file begins with a line that says so.
    static std::string OldLogFile(const std::string& path);
    // Where the older old log waits at a rotation to be removed by Tidy: OldLogFile's name with
    // ".removing" added. One found there when the file is set is removed the same way.
    static std::string RetiredLogFile(const std::string& path);
    // Removes the older old log a rotation moved aside, if any. The script calls it once a frame,
    // first thing after the wait, so that the removal never falls in the frame that rotated.
    static void Tidy();
    // Lines below this level are dropped.
    static void SetMinLevel(LogLevel level);
    // The level below which lines are dropped.
    static LogLevel MinLevel();
    // Set when opening, writing or closing the file failed.
    static bool HasError();
    // Forgets an earlier failure; only the data-folder set-up does this.
    static void ClearError();
    // The seven-character name a line shows for the level.
    static std::string_view LevelName(LogLevel level);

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
    // Keeps a copy of every line this thread writes while it lives, as written (a batch's lines
    // when the batch hands them over), without holding any back: the library keeps a file's lines
    // to write them again when the file is kept unread at the next scan. Copies do not nest.
    class Copy {
    public:
        Copy();
        ~Copy();
        Copy(const Copy&) = delete;
        Copy& operator=(const Copy&) = delete;
        // The complete lines copied so far; the copy goes on.
        std::string Take();

    private:
        std::string lines_;
        std::string* outer_ = nullptr;
    };
    // Writes complete lines, as a batch or a copy collected them, once more, each stamped with
    // the time now instead of the time it was first written at, in one write (or into the batch
    // or copy collecting on this thread).
    static void WriteAgain(std::string_view lines);
    // Complete lines kept to be written again, taken apart once so that stamping them anew is
    // copying the whole text and putting the new stamp over each old one.
    class KeptLines {
    public:
        KeptLines() = default;
        explicit KeptLines(std::string_view lines);
        bool Empty() const { return starts_.empty(); }
        // The lines as last stamped.
        std::string_view Text() const { return text_; }

    private:
        friend class Logger;
        std::string text_;                   // the lines as first written, stamps included
        std::vector<std::uint32_t> starts_;  // where each line begins in the text
        std::size_t stampSize_ = 0;          // the size of every line's stamp
        bool sameStampSize_ = true;          // false: the sizes differ, or a line has no stamp
    };
    // What WriteAgain writes, appended to `out` for the caller to hand to WriteLines: many files'
    // lines then go in one write. Messages reach the sink as they are appended.
    static void AppendRestamped(std::string& out, const KeptLines& lines);
    // Stamps the kept lines anew where they are, for a caller that hands them to WritePieces
    // without copying them; their messages reach the sink.
    static void Restamp(KeptLines& lines);
    // Writes complete lines held in several texts, one after the other, as WriteLines writes one.
    static void WritePieces(std::span<const std::string_view> pieces);
    // Hands complete lines, as a batch collected them, to the system in one write.
    static void WriteLines(std::string_view lines);
    // Also hands every message to `sink` (null: no longer).
    static void SetSink(LogSink sink, void* context);
};
