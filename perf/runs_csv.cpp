/*
 * Turns finished runs into CSV rows and appends them to the file chosen by SetRunsFolder. RunLines
 * builds the five columns that describe the drive once, and PutLine adds run, value and unit to
 * them for each row. The file and its logged-failure flag live in one static object, and until a
 * folder is set AppendRun writes nothing and returns false.
 */
#include "perf/runs_csv.h"

#include <fmt/format.h>

#include "script/log.h"
#include "script/paths.h"

namespace Perf {

namespace {

// Charting a few thousand runs needs no more; past it the older lines move aside.
constexpr std::uintmax_t kMostRunsBytes = 1024 * 1024;

struct RunsFile {
    AppendedFile file;
    bool failureLogged = false;
};

RunsFile& Runs() {
    static RunsFile runs;
    return runs;
}

std::string Header(void*, const AppendedFile::NewFile&) { return std::string(kRunsHeader); }

// A field as CSV keeps it: quoted when it holds a separator or a quote, and on one line, since a
// model's or a handling's name comes from outside.
void PutField(std::string& line, std::string_view text) {
    // With a quote and a comma inside, a"b,c becomes "a""b,c".
    const bool quote = text.find_first_of(",\"") != std::string_view::npos;
    if (quote) {
        line += '"';
    }
    for (const char c : text) {
        if (c == '"') {
            // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would
            // be negative and turn into spaces.
            line += "\"\"";
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            line += ' ';
        } else {
            line += c;
        }
    }
    if (quote) {
        line += '"';
    }
    // The separator is part of every field written here, so the last column, the unit, is written
    // without this function.
    line += ',';
}

void PutLine(std::string& lines, std::string_view start, const char* run, double value, int decimals, const char* unit) {
    lines += start;
    PutField(lines, run);
    lines += fmt::format("{:.{}f},{}\n", value, decimals, unit);
}

}  // namespace

void SetRunsFolder(const std::string& folder) {
    RunsFile& runs = Runs();
    // A new folder may log its own first failure.
    runs.failureLogged = false;
    if (folder.empty()) {
        runs.file.SetFile({}, {}, kMostRunsBytes, &Header, nullptr);
    } else {
        runs.file.SetFile(JoinPath(folder, kRunsFileName), JoinPath(folder, kOldRunsFileName), kMostRunsBytes, &Header,
                          nullptr);
    }
}

std::string RunLines(const DrivenOn& on, const RunResult& result, const Platform::LocalTime& now) {
    std::string start = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02},", now.year, now.month, now.day, now.hour,
                                    now.minute, now.second);
    PutField(start, on.model);
    PutField(start, on.handling);
    // Padded to 16 digits, so 0x1A is written as 000000000000001A. A missing value still writes
    // its comma, which keeps the later columns under their headings; a count of 0 is written as 0
    // and stays distinct from a missing one.
    start += on.fingerprint ? fmt::format("{:016X},", *on.fingerprint) : std::string(",");
    start += on.fieldsChanged ? fmt::format("{},", *on.fieldsChanged) : std::string(",");
    std::string lines;
    // Top speed gets one decimal, the 100 to 0 run two and the others three, so 12.3456 is written
    // as 12.3, 12.35 or 12.346.
    const int decimals = result.run == Run::TopSpeed ? 1 : result.run == Run::HundredToZero ? 2 : 3;
    PutLine(lines, start, RunLabel(result.run), result.value, decimals, RunUnit(result.run));
    if (result.run == Run::QuarterMile) {
        PutLine(lines, start, "402 m speed", result.speedKmh, 1, "km/h");
    }
    return lines;
}

bool AppendRun(const DrivenOn& on, const RunResult& result) {
    RunsFile& runs = Runs();
    if (runs.file.Path().empty()) {
        return false;
    }
    // Both rows of a 402 m result go out in a single append, stamped with the time of writing.
    const bool written = runs.file.Append(RunLines(on, result, Platform::CurrentLocalTime()));
    if (!written && !runs.failureLogged) {
        // A later success does not clear the flag; only SetRunsFolder does.
        runs.failureLogged = true;
        Logger::Write(LogLevel::Warning,
                      fmt::format("[Runs] Could not write [{}]: only a regular file is written, never through a link",
                                  runs.file.Path()));
    }
    return written;
}

}  // namespace Perf
