#include "files/autoload_marks.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "script/data_folder.h"
#include "script/log.h"
#include "script/log_safe.h"
#include "script/paths.h"
#include "script/platform.h"
#include "script/safe_file.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace Autoload {

namespace {

// The document is an object of a list of objects of plain values; anything nested deeper is not
// a file of marks, and is refused before a parser builds it.
constexpr int kMaxNesting = 8;

// One pass over the characters counts open brackets outside strings, with no recursion and nothing
// built. Eight levels pass and a ninth is refused; a document as FormatMarks writes it needs three
// (object, list, object). Stray closing brackets can take the depth below zero, but the parser
// then rejects the text at that bracket.
bool NestedTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The character after a backslash is stepped over, so an escaped quote does not end
            // the string. Without this, brackets inside a file name could be counted as nesting.
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNesting) {
                return true;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// File names are kept in the narrow code page, as the library lists them, and written as UTF-8.
// Every code page spells ASCII as ASCII, so most names need no conversion, which would cost a
// file of thousands of marks most of its reading.
std::string FileNameForJson(const std::string& narrow) {
    if (IsAscii(narrow)) {
        return narrow;
    }
    const std::u8string utf8 = Platform::PathFromNarrow(narrow).u8string();
    return std::string(utf8.begin(), utf8.end());
}
std::optional<std::string> FileNameFromJson(const std::string& utf8) {
    if (IsAscii(utf8)) {
        return utf8;
    }
    try {
        return Platform::NarrowFromPath(fs::path(std::u8string(utf8.begin(), utf8.end())));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<Mark> ReadMark(const json& entry) {
    if (!entry.is_object()) {
        return std::nullopt;
    }
    const auto model = entry.find("model");
    const auto file = entry.find("file");
    const auto item = entry.find("item");
    const auto place = entry.find("place");
    if (model == entry.end() || !model->is_number_integer() || file == entry.end() || !file->is_string() ||
        (item != entry.end() && !item->is_string()) || (place != entry.end() && !place->is_number_unsigned())) {
        return std::nullopt;
    }
    if (place != entry.end() && (place->get<std::uint64_t>() == 0 || place->get<std::uint64_t>() > 0xFFFFFFFFull)) {
        return std::nullopt;
    }
    if (!model->is_number_unsigned() && model->get<std::int64_t>() < 0) {
        return std::nullopt;
    }
    const std::uint64_t hash = model->get<std::uint64_t>();
    if (hash > 0xFFFFFFFFull) {
        return std::nullopt;
    }
    std::optional<std::string> name = FileNameFromJson(file->get<std::string>());
    if (!name || !IsPlainFileName(*name)) {
        return std::nullopt;
    }
    Mark mark;
    mark.model = static_cast<std::uint32_t>(hash);
    mark.file = std::move(*name);
    mark.item = item != entry.end() ? item->get<std::string>() : std::string();
    // Without a name the mark means the file's first entry, whatever its place says.
    if (place != entry.end() && !mark.item.empty()) {
        mark.place = static_cast<std::uint32_t>(place->get<std::uint64_t>());
    }
    return mark;
}

// The run's marks and what is known of the file they came from.
struct State {
    std::vector<Mark> marks;
    std::unordered_map<std::uint32_t, std::size_t> byModel;  // where each model's mark is in `marks`
    std::uint64_t version = 0;
    // The file on disk is not one these marks were read from whole: keep it when replacing it.
    bool keepOldFile = false;
    // The file as this run last read or wrote it, to tell an edit made while the game runs.
    int knownReading = 0;  // a Reading
    std::string knownText;
};
// Built on first use, so it does not depend on the order in which other files' globals are set up.
State& Run() {
    static State state;
    return state;
}

void Reindex(State& run) {
    run.byModel.clear();
    run.byModel.reserve(run.marks.size());
    for (std::size_t i = 0; i < run.marks.size(); ++i) {
        run.byModel.emplace(run.marks[i].model, i);
    }
    ++run.version;
}

// A text as a JSON string. A name that is not UTF-8 cannot be written as it is; its mark is then
// lost, not the file.
void AppendJsonString(std::string& out, const std::string& text) {
    out += json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Absent is a normal first run and stays silent; Refused makes LoadMarks log the problem and keep
// the file.
enum class Reading { Absent, Read, Refused };

Reading ReadMarksFile(const std::string& path, std::string& text, std::string& problem) {
    std::error_code ec;
    const fs::file_status status = fs::status(Platform::PathFromNarrow(path), ec);
    if (!fs::exists(status)) {
        return Reading::Absent;
    }
    // A pipe or a device would hold the game until someone writes to it.
    if (!fs::is_regular_file(status)) {
        problem = "not a regular file";
        return Reading::Refused;
    }
    // Asked again of what was opened: a pipe swapped in after the check would hold the game.
    switch (Platform::ReadRegularFile(path, kMaxMarksFileBytes, text)) {
        case Platform::ReadOutcome::Read:
            return Reading::Read;
        case Platform::ReadOutcome::Missing:
            return Reading::Absent;
        case Platform::ReadOutcome::Folder:
        case Platform::ReadOutcome::NotRegular:
            problem = "not a regular file";
            return Reading::Refused;
        case Platform::ReadOutcome::TooLarge:
            problem = fmt::format("larger than {} bytes", kMaxMarksFileBytes);
            return Reading::Refused;
        case Platform::ReadOutcome::Failed:
            break;
    }
    problem = "cannot be opened";
    return Reading::Refused;
}

void Remember(State& run, Reading reading, std::string text) {
    run.knownReading = static_cast<int>(reading);
    run.knownText = std::move(text);
}

// Why the marks in `text` cannot be used, logged as a start-up logs it; false then.
bool Usable(State& run, const std::string& path, Reading reading, const std::string& text, std::string problem,
            ParsedMarks& parsed) {
    if (reading == Reading::Read) {
        parsed = ParseMarks(text);
        problem = parsed.problem;
    }
    if (!parsed.usable) {
        run.keepOldFile = true;
        Logger::Write(LogLevel::Error,
                      fmt::format("[Autoload] Couldn't read the marks in '{}': {}. No file is applied by itself; the "
                                  "file stays until a mark changes, then it is kept as {}",
                                  LogSafe(path), problem, kMarksBackupName));
        return false;
    }
    if (parsed.skipped != 0) {
        run.keepOldFile = true;
        Logger::Write(LogLevel::Warning,
                      fmt::format("[Autoload] Skipped {} marks in '{}' that are not a model hash and a file name, or "
                                  "mark a model marked before",
                                  parsed.skipped, LogSafe(path)));
    }
    return true;
}

// A file edited (or removed) while the game runs would be overwritten by the next change of a
// mark: it is read again first, its marks replace the run's, and the edited file is kept as the
// backup. A file that cannot be read now keeps the run's marks, and is kept as the backup too.
void ReadAgainIfChangedIn(State& run) {
    const std::string path = MarksFilePath();
    std::string text;
    std::string problem;
    const Reading reading = ReadMarksFile(path, text, problem);
    if (static_cast<int>(reading) == run.knownReading && (reading != Reading::Read || text == run.knownText)) {
        return;
    }
    Logger::Write(LogLevel::Info,
                  fmt::format("[Autoload] '{}' changed since the game read it: its marks are read again", LogSafe(path)));
    ParsedMarks parsed;
    if (reading == Reading::Absent) {
        parsed.usable = true;
    } else if (reading == Reading::Refused) {
        run.keepOldFile = true;
        Logger::Write(LogLevel::Error,
                      fmt::format("[Autoload] Couldn't read the marks in '{}': {}. The marks stay as they were; the "
                                  "file is kept as {}",
                                  LogSafe(path), problem, kMarksBackupName));
    } else if (Usable(run, path, reading, text, problem, parsed)) {
        run.keepOldFile = true;
    }
    if (parsed.usable) {
        run.marks = std::move(parsed.marks);
        Reindex(run);
        Logger::Write(LogLevel::Info, fmt::format("[Autoload] Marks read: {}", run.marks.size()));
    }
    Remember(run, reading, std::move(text));
}

bool SaveMarks(const std::string& text) {
    State& run = Run();
    const std::string path = MarksFilePath();
    std::string backup;
    std::error_code ec;
    // What a link leads to is the player's and stays where it is: the link is only replaced.
    const bool link = Platform::IsLink(path);
    if (run.keepOldFile && !link) {
        backup = JoinPath(GetDataFolder(), kMarksBackupName);
        // An older backup makes way for the file it is now time to keep.
        fs::remove(Platform::PathFromNarrow(backup), ec);
    }
    SafeFile::Outcome outcome;
    const fs::file_status status = fs::status(Platform::PathFromNarrow(path), ec);
    if (link || (fs::exists(status) && !fs::is_regular_file(status))) {
        // Never written through: a pipe would wait for a reader, and a link may lead to any file
        // of the player's, outside the data folder too. The new file takes its name.
        SafeFile::TemporaryFile file =
            SafeFile::TemporaryFile::Write(GetDataFolder(), kMarksFileName, text, SafeFile::Mode::Binary);
        outcome = file.Ready() ? file.PlaceAs(path, Platform::ExistingFile::Replace, backup) : file.Result();
    } else {
        outcome = SafeFile::WriteFile(path, text, SafeFile::Mode::Binary, backup);
    }
    if (!outcome) {
        Logger::Write(LogLevel::Error, fmt::format("[Autoload] Couldn't save the marks to '{}': {}", LogSafe(path),
                                                   LogSafe(outcome.error)));
        return false;
    }
    if (!backup.empty()) {
        Logger::Write(LogLevel::Info, fmt::format("[Autoload] The replaced marks file is kept as '{}'", LogSafe(backup)));
    }
    run.keepOldFile = false;
    Remember(run, Reading::Read, text);
    return true;
}

}  // namespace

// The 255 limit counts bytes of the narrow name. Refusing both slashes and the colon keeps a name
// from leading to another folder or drive ("..\a.xml", "C:a.xml").
bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..") {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](char c) {
        // A plain char may be signed, and an accented letter would then be negative and fail the
        // test for control characters.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == ':';
    });
}

ParsedMarks ParseMarks(std::string_view text) {
    ParsedMarks parsed;
    if (NestedTooDeep(text)) {
        parsed.problem = fmt::format("nested deeper than {} levels", kMaxNesting);
        return parsed;
    }
    const json document = json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        parsed.problem = "not valid JSON";
        return parsed;
    }
    if (!document.is_object()) {
        parsed.problem = "not a JSON object";
        return parsed;
    }
    parsed.usable = true;
    const auto marks = document.find("marks");
    if (marks == document.end()) {
        return parsed;
    }
    if (!marks->is_array()) {
        parsed.usable = false;
        parsed.problem = "\"marks\" is not a list";
        return parsed;
    }
    std::unordered_set<std::uint32_t> models;
    models.reserve(marks->size());
    for (const json& entry : *marks) {
        std::optional<Mark> mark = ReadMark(entry);
        if (!mark || !models.insert(mark->model).second) {
            ++parsed.skipped;
            continue;
        }
        parsed.marks.push_back(std::move(*mark));
    }
    return parsed;
}

std::string FormatMarks(const std::vector<Mark>& marks) {
    // Compact: the file must stay within what it is read back with, and indenting would double it.
    std::string text = "{\"marks\":[";
    for (const Mark& mark : marks) {
        if (text.back() != '[') {
            text += ',';
        }
        text += fmt::format("{{\"model\":{},\"file\":", mark.model);
        AppendJsonString(text, FileNameForJson(mark.file));
        text += ",\"item\":";
        AppendJsonString(text, mark.item);
        if (mark.place != 1) {
            text += fmt::format(",\"place\":{}", mark.place);
        }
        text += '}';
    }
    text += "]}\n";
    return text;
}

void LoadMarks() {
    State& run = Run();
    run.marks.clear();
    Reindex(run);
    run.keepOldFile = false;
    const std::string path = MarksFilePath();
    std::string text;
    std::string problem;
    const Reading reading = ReadMarksFile(path, text, problem);
    if (reading == Reading::Absent) {
        Remember(run, reading, {});
        return;
    }
    ParsedMarks parsed;
    const bool usable = Usable(run, path, reading, text, problem, parsed);
    Remember(run, reading, std::move(text));
    if (!usable) {
        return;
    }
    run.marks = std::move(parsed.marks);
    Reindex(run);
    Logger::Write(LogLevel::Info, fmt::format("[Autoload] Marks read: {}", run.marks.size()));
}

void ReadAgainIfChanged() { ReadAgainIfChangedIn(Run()); }

const std::vector<Mark>& Marks() { return Run().marks; }

const Mark* MarkOf(std::uint32_t model) {
    const State& run = Run();
    const auto at = run.byModel.find(model);
    return at != run.byModel.end() ? &run.marks[at->second] : nullptr;
}

std::uint64_t MarksVersion() { return Run().version; }

Change ChangeMark(std::uint32_t model, const std::string& file, const std::string& item, std::uint32_t place) {
    State& run = Run();
    ReadAgainIfChangedIn(run);
    const auto at = run.byModel.find(model);
    Mark mark{model, file, item, item.empty() ? 1u : place};
    if (file.empty()) {
        if (at != run.byModel.end()) {
            run.marks.erase(run.marks.begin() + static_cast<std::ptrdiff_t>(at->second));
        }
    } else if (at != run.byModel.end()) {
        std::swap(run.marks[at->second], mark);  // `mark` holds the old one until it is known to fit
    } else {
        run.marks.push_back(mark);
    }
    const std::string text = FormatMarks(run.marks);
    // A removal only shrinks the file, and must be possible from a file at its cap.
    if (text.size() > kMaxMarksFileBytes && !file.empty()) {
        if (at != run.byModel.end()) {
            std::swap(run.marks[at->second], mark);
        } else {
            run.marks.pop_back();
        }
        // The same marks, but the list may have moved: what was derived from it is made again.
        Reindex(run);
        Logger::Write(LogLevel::Warning,
                      fmt::format("[Autoload] Not marked [{}] for {:08X}: the marks file would pass {} bytes",
                                  LogSafe(file), model, kMaxMarksFileBytes));
        return Change::TooLarge;
    }
    Reindex(run);
    return SaveMarks(text) ? Change::Saved : Change::SaveFailed;
}

std::string MarksFilePath() { return JoinPath(GetDataFolder(), kMarksFileName); }

void ForgetMarks() {
    State& run = Run();
    run.marks.clear();
    Reindex(run);
    run.keepOldFile = false;
    Remember(run, Reading::Absent, {});
}

}  // namespace Autoload
