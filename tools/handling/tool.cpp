#include "tools/handling/tool.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "files/handling_diff.h"
#include "files/handling_reader.h"
#include "files/handling_writer.h"
#include "script/log_safe.h"
#include "tools/handling/item_json.h"
#include "tools/handling/split.h"
#include "tools/handling/tool_log.h"

namespace HandlingTool {

namespace {

constexpr const char* kUsage =
    "usage: varnwright-handling [--log FILE] [-v|--verbose] COMMAND ...\n"
    "  show [--json] [--item NAME] FILE   read FILE and print what the plug-in reads from it\n"
    "  check [--item NAME] FILE...        read each FILE and report whether it is usable and its problems;\n"
    "                                     exit 0 when all are usable without problems, 1 when not\n"
    "  rewrite [--item NAME] IN OUT       read IN and write it to OUT as the plug-in writes handling files;\n"
    "                                     OUT may be IN only when IN holds one definition\n"
    "  diff [--item NAME] A [--item NAME] B\n"
    "                                     print every field in which B differs from A, with both values;\n"
    "                                     exit 0 when none does, 1 when some do, 2 on an error\n"
    "  split FILE OUTDIR                  write every CHandlingData Item of FILE to its own file in OUTDIR\n"
    "A file in the game's own layout (CHandlingDataMgr, or HandlingData alone) holds many definitions,\n"
    "as the library reads it: the commands act on the first, or with --item NAME on the first whose\n"
    "handlingName is NAME.\n"
    "Warnings and errors go to standard error, or with --log to the end of FILE (a regular file);\n"
    "--verbose adds every line of the parse. Any trouble (arguments, a file that cannot be read or\n"
    "written, the log) exits 2.\n";

int Usage(std::ostream& err, std::string_view problem) {
    if (!problem.empty()) {
        err << "varnwright-handling: " << problem << '\n';
    }
    err << kUsage;
    return kExitTrouble;
}

// The definition of a file that a command acts on.
struct Picked {
    VARN::CHandlingDataItem item;
    std::size_t index = 0;  // from 1; 0 when none was found
    std::size_t count = 0;  // definitions in the file
    std::size_t position = 0;  // the picked one's place among the Items of a pack's list
    std::vector<std::string> names;
};

// The first definition of `file`, or the first named `name`.
Picked Pick(const std::string& file, const std::optional<std::string>& name) {
    Picked picked;
    std::vector<std::size_t> positions;
    std::vector<VARN::CHandlingDataItem> items = ReadHandlingEntries(file, &positions);
    picked.count = items.size();
    for (std::size_t i = 0; i < items.size(); ++i) {
        picked.names.push_back(items[i].Name);
        if (picked.index == 0 && (!name || items[i].Name == *name)) {
            picked.index = i + 1;
            picked.position = i < positions.size() ? positions[i] : 0;
            picked.item = std::move(items[i]);
        }
    }
    return picked;
}

// The Item a pack's line is about, from the DEBUG line "[Parse] [file] Item N" that begins each
// Item's lines; nothing for any other line.
std::optional<std::size_t> ItemMarker(const LogRecord& record) {
    if (record.level != LogLevel::Debug || record.text.rfind("[Parse] [", 0) != 0) {
        return std::nullopt;
    }
    const std::size_t at = record.text.rfind("] Item ");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    std::size_t number = 0;
    std::size_t i = at + 7;
    if (i >= record.text.size()) {
        return std::nullopt;
    }
    for (; i < record.text.size(); ++i) {
        const char c = record.text[i];
        if (c < '0' || c > '9' || number > 100000000) {
            return std::nullopt;
        }
        number = number * 10 + static_cast<std::size_t>(c - '0');
    }
    return number;
}

// Whether the file's path and `other` lead to the same file, through links included.
bool SameFile(const std::string& file, const std::string& other) {
    std::error_code error;
    return std::filesystem::equivalent(file, other, error) && !error;
}

// ", item K of N" for a file of several definitions, nothing for a file of one.
std::string PlaceText(const Picked& picked) {
    return picked.count > 1 ? fmt::format(", item {} of {}", picked.index, picked.count) : std::string();
}

// Why nothing was picked, for the error message.
std::string PickFailure(const std::string& file, const Picked& picked, const std::optional<std::string>& name) {
    if (picked.count == 0) {
        return fmt::format("{} is not a usable handling file", file);
    }
    return fmt::format("{} holds no item {}", file, LogSafe(name.value_or("")));
}

// Takes "--item NAME" at args[i]; false on a missing NAME.
bool TakeItem(const std::vector<std::string>& args, std::size_t& i, std::optional<std::string>& item) {
    if (args[i] != "--item") {
        return true;
    }
    if (i + 1 >= args.size()) {
        return false;
    }
    item = args[++i];
    return true;
}

int Show(const std::vector<std::string>& args, ToolLog& log, std::ostream& out, std::ostream& err) {
    bool json = false;
    std::optional<std::string> itemName;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--json") {
            json = true;
        } else if (args[i] == "--item") {
            if (!TakeItem(args, i, itemName)) {
                return -1;
            }
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 1) {
        return -1;
    }
    const Picked picked = Pick(files.front(), itemName);
    log.Collect();
    if (picked.index == 0) {
        err << fmt::format("varnwright-handling: {}\n", PickFailure(files.front(), picked, itemName));
        return kExitTrouble;
    }
    if (json) {
        nlohmann::ordered_json shown = ItemToJson(picked.item);
        if (picked.count > 1) {
            shown["Item"] = picked.index;
            shown["Items"] = picked.count;
        }
        out << shown.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    } else {
        if (picked.count > 1) {
            out << fmt::format("Item         {} of {}\n", picked.index, picked.count);
        }
        out << ItemListing(picked.item);
    }
    return kExitOk;
}

int Check(const std::vector<std::string>& args, ToolLog& log, std::ostream& out) {
    std::optional<std::string> itemName;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--item") {
            if (!TakeItem(args, i, itemName)) {
                return -1;
            }
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.empty()) {
        return -1;
    }
    bool allGood = true;
    for (const std::string& file : files) {
        const Picked picked = Pick(file, itemName);
        std::vector<LogRecord> problems;
        // With --item, only the lines of the file and of that Item: a pack's lines about each Item
        // follow its marker.
        std::optional<std::size_t> inItem;
        for (LogRecord& record : log.Collect()) {
            if (const auto marker = ItemMarker(record)) {
                inItem = marker;
                continue;
            }
            const bool theirs = !itemName || picked.index == 0 || !inItem || *inItem == picked.position;
            if (theirs && static_cast<int>(record.level) >= static_cast<int>(LogLevel::Warning)) {
                problems.push_back(std::move(record));
            }
        }
        const bool usable = picked.index != 0;
        allGood = allGood && usable && problems.empty();
        out << fmt::format("{}: {}", file, usable ? "usable" : "unusable");
        if (usable && (itemName || picked.count == 1)) {
            const std::string sets = SetsText(picked.item);
            out << fmt::format(" (handling {}{}{})", LogSafe(picked.item.Name), PlaceText(picked),
                               sets.empty() ? "" : ", " + sets);
        } else if (usable) {
            std::string names;
            for (const std::string& name : picked.names) {
                names += (names.empty() ? "" : ", ") + LogSafe(name);
            }
            out << fmt::format(" ({} items: {})", picked.count, names);
        } else if (itemName && picked.count > 0) {
            out << fmt::format(" (no item {})", LogSafe(*itemName));
        }
        out << fmt::format(", {} problem{}\n", problems.size(), problems.size() == 1 ? "" : "s");
        for (const LogRecord& problem : problems) {
            std::string text = problem.text;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
                text.pop_back();
            }
            for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
                text.replace(at, 1, "\n      ");
            }
            out << fmt::format("  [{}] {}\n", Logger::LevelName(problem.level), text);
        }
    }
    return allGood ? kExitOk : kExitFailed;
}

int Rewrite(const std::vector<std::string>& args, ToolLog& log, std::ostream& out, std::ostream& err) {
    std::optional<std::string> itemName;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--item") {
            if (!TakeItem(args, i, itemName)) {
                return -1;
            }
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2) {
        return -1;
    }
    const Picked picked = Pick(files[0], itemName);
    log.Collect();
    if (picked.index == 0) {
        err << fmt::format("varnwright-handling: {}\n", PickFailure(files[0], picked, itemName));
        return kExitTrouble;
    }
    // A file holds one definition once written: over its own input of several, the others would
    // be lost.
    if (picked.count > 1 && SameFile(files[0], files[1])) {
        err << fmt::format(
            "varnwright-handling: {} is {} itself, which holds {} definitions; writing one over it would lose the "
            "others (use split, or another OUT)\n",
            files[1], files[0], picked.count);
        return kExitTrouble;
    }
    const bool written = WriteHandlingFile(picked.item, files[1]);
    log.Collect();
    if (!written) {
        err << fmt::format("varnwright-handling: writing {} failed\n", files[1]);
        return kExitTrouble;
    }
    out << fmt::format("{} -> {} (handling {}{})\n", files[0], files[1], picked.item.Name, PlaceText(picked));
    return kExitOk;
}

constexpr int kExitSame = kExitOk;
constexpr int kExitDiffer = kExitFailed;

int Diff(const std::vector<std::string>& args, ToolLog& log, std::ostream& out, std::ostream& err) {
    std::optional<std::string> pending;
    std::vector<std::pair<std::string, std::optional<std::string>>> sides;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--item") {
            if (!TakeItem(args, i, pending)) {
                return -1;
            }
        } else {
            sides.emplace_back(args[i], std::exchange(pending, std::nullopt));
        }
    }
    if (sides.size() != 2 || pending) {
        return -1;
    }
    Picked picked[2];
    for (int side = 0; side < 2; ++side) {
        picked[side] = Pick(sides[side].first, sides[side].second);
        log.Collect();
        if (picked[side].index == 0) {
            err << fmt::format("varnwright-handling: {}\n", PickFailure(sides[side].first, picked[side], sides[side].second));
            return kExitTrouble;
        }
    }
    const bool otherName = picked[0].item.Name != picked[1].item.Name;
    if (otherName) {
        out << fmt::format("handlingName: {} -> {}\n", LogSafe(picked[0].item.Name), LogSafe(picked[1].item.Name));
    }
    const std::vector<HandlingDiff::Difference> differences =
        HandlingDiff::Differences(picked[0].item, picked[1].item, HandlingDiff::Sameness::Stored);
    for (const HandlingDiff::Difference& difference : differences) {
        out << fmt::format("{}: {} -> {}\n", difference.field, difference.left, difference.right);
    }
    return differences.empty() && !otherName ? kExitSame : kExitDiffer;
}

int Split(const std::vector<std::string>& args, ToolLog& log, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) {
        return -1;
    }
    const SplitResult result = SplitHandlingFile(args[0], args[1]);
    log.Collect();
    if (!result.loaded) {
        err << fmt::format("varnwright-handling: cannot read {}:\n{}\n", args[0], result.error);
        return kExitTrouble;
    }
    if (!result.error.empty()) {
        err << fmt::format("varnwright-handling: {}\n", result.error);
        return kExitTrouble;
    }
    for (const SplitFile& file : result.written) {
        out << fmt::format("{}: {}\n", file.handlingName, file.path.string());
    }
    for (const std::string& problem : result.problems) {
        err << fmt::format("varnwright-handling: {}\n", problem);
    }
    if (result.written.empty() && result.problems.empty()) {
        err << fmt::format("varnwright-handling: {} holds no Item of type CHandlingData below its root\n", args[0]);
        return kExitTrouble;
    }
    return result.problems.empty() ? kExitOk : kExitTrouble;
}

// The command's exit code; -1 for wrong arguments.
int RunCommand(const std::string& command, const std::vector<std::string>& args, ToolLog& log, std::ostream& out,
               std::ostream& err) {
    if (command == "show") {
        return Show(args, log, out, err);
    }
    if (command == "diff") {
        return Diff(args, log, out, err);
    }
    if (command == "check") {
        return Check(args, log, out);
    }
    if (command == "rewrite") {
        return Rewrite(args, log, out, err);
    }
    if (command == "split") {
        return Split(args, log, out, err);
    }
    return Usage(err, fmt::format("unknown command '{}'", command));
}

}  // namespace

int RunTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    std::optional<std::string> logFile;
    bool verbose = false;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--log") {
            if (i + 1 >= argc) {
                return Usage(err, "--log needs a file");
            }
            logFile = argv[++i];
        } else if (arg == "-v" || arg == "--verbose") {
            verbose = true;
        } else if (arg == "--help" || arg == "-h") {
            out << kUsage;
            return kExitOk;
        } else {
            args.emplace_back(arg);
        }
    }
    if (args.empty()) {
        return Usage(err, "no command given");
    }
    const std::string command = args.front();
    args.erase(args.begin());

    // Log lines appended to a handling file would spoil it.
    if (logFile) {
        for (const std::string& arg : args) {
            if (SameFile(*logFile, arg)) {
                err << fmt::format("varnwright-handling: the log file {} is also a file of the command\n", *logFile);
                return kExitTrouble;
            }
        }
    }
    ToolLog log(logFile, err, verbose);
    if (!log.Ready()) {
        err << fmt::format("varnwright-handling: cannot open the log file {} (it must be a regular file that can be written)\n",
                           logFile.value_or(""));
        return kExitTrouble;
    }
    int result = RunCommand(command, args, log, out, err);
    if (result == kExitTrouble || result < 0) {
        return result < 0 ? Usage(err, fmt::format("wrong arguments for {}", command)) : result;
    }
    if (log.WritesFailed()) {
        err << fmt::format("varnwright-handling: writing the log file {} failed\n", logFile.value_or(""));
        return kExitTrouble;
    }
    return result;
}

}  // namespace HandlingTool
