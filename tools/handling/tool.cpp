/*
 * Runs the commands of a command-line tool that shows, checks, rewrites, compares, splits and
 * merges handling files. RunTool takes the options common to all commands out of the line, looks
 * the command up in kCommands, opens the log and hands the rest to RunCommand, which parses it and
 * calls the command's function. Show, check, rewrite and diff choose a definition through Pick,
 * while split and merge work on all definitions of their input. A command function returns an exit
 * code, or -1 for wrong arguments, which RunTool turns into the usage text. The reader's reasons
 * for refusing a file arrive as log records, so a command collects the log after reading and
 * before it words the error.
 */
#include "tools/handling/tool.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <system_error>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include <tinyxml2.h>

#include "files/field_values.h"
#include "files/handling_diff.h"
#include "files/handling_reader.h"
#include "script/log_safe.h"
#include "script/platform.h"
#include "script/safe_file.h"
#include "tools/handling/item_json.h"
#include "tools/handling/lint.h"
#include "tools/handling/merge.h"
#include "tools/handling/rewrite.h"
#include "tools/handling/split.h"
#include "tools/handling/tool_input.h"
#include "tools/handling/tool_log.h"

namespace HandlingTool {

namespace {

// Each command's line and what it does, for its usage line and `CMD --help`.
struct Command {
    // The word typed on the command line; RunCommand compares against the same spelling.
    const char* name;
    const char* usage;
    // Printed as it stands after the usage line, so it has to end with a line break of its own.
    const char* help;
};

// The order here is the order in both usage texts. A new entry also needs its own branch in
// RunCommand: a name that has none there ends up in Split.
constexpr Command kCommands[] = {
    {"show", "show [--json] [--item NAME] FILE",
     "Reads FILE and prints what the plug-in reads from it, as a listing or with --json as JSON.\n"},
    {"check", "check [--item NAME] FILE...",
     "Reads each FILE as the game and the plug-in read it and reports every problem on standard error,\n"
     "one a line, as FILE:LINE: error: TEXT or FILE:LINE: warning: TEXT. Errors are what the modder must\n"
     "mend (a field name within two letters of a known one, a sub-handling type the reader does not take,\n"
     "a value that cannot be read, an unknown AI class, XML that is not well-formed, an Item where it is\n"
     "never read); warnings are worth a look (an element Varnwright does not edit, which rewrite and merge\n"
     "keep; a field given twice, of which the first is used; a second record of one type; a flying record\n"
     "without handlingType). Then one line per FILE on standard output: usable or not, the fields it sets,\n"
     "the count of errors and warnings. Exit 0 without errors, 1 with errors, 2 when a FILE cannot be read.\n"},
    {"rewrite", "rewrite [--item NAME] IN OUT",
     "Reads IN and writes it to OUT as the plug-in writes handling files. What the plug-in does not edit\n"
     "(records of other types, elements it does not know) is copied through; a field that could not be read\n"
     "is left out, with a warning. OUT may be IN only when IN holds one definition. Prints nothing on success.\n"},
    {"diff", "diff [--item NAME] A [--item NAME] B",
     "Prints every field in which B differs from A, with both values; exit 0 when none does, 1 when some do,\n"
     "2 on an error.\n"},
    {"split", "split FILE OUTDIR",
     "Writes every CHandlingData Item of FILE to its own file in OUTDIR, named for its handlingName. A file\n"
     "already there with the same content is left as it is; another file keeps its name, and the new one takes\n"
     "the next free name (NAME_2.xml). Prints nothing on success.\n"},
    {"merge", "merge [--place N] [-o OUT] TUNE PACK",
     "Puts each definition of TUNE (a file the plug-in saved, \"Save changes only\" included) into PACK: the\n"
     "first Item of PACK with the same handlingName, in either case (--place N: the Nth), gets each field\n"
     "TUNE sets, in place; a field it lacks is added where the field order puts it. Every other byte of PACK\n"
     "stays. A PACK without that name gets a complete TUNE added at the end of its HandlingData; a partial one\n"
     "is refused. PACK is kept as PACK.bak, or with -o the result goes to OUT. A link is never written through.\n"
     "Prints nothing on success; exit 2 on any trouble.\n"},
};

// Shown by PrintUsage alone; `COMMAND --help` prints just the command's own usage and help.
constexpr const char* kOptions =
    "Options of every command: -v, --verbose: every line of the parse on standard error;\n"
    "--log FILE: the log's warnings and errors (every line with -v) appended to FILE, a regular file.\n"
    "A file in the game's own layout (CHandlingDataMgr, or HandlingData alone) holds many definitions:\n"
    "the commands act on the first, or with --item NAME on the first whose handlingName is NAME in either case.\n"
    "Any trouble (arguments, a file that cannot be read or written, the log) exits 2.\n";

// Matches the whole name in its exact case, so neither "Show" nor "sho" finds "show". The pointer
// leads into kCommands and stays valid for the whole run, whatever happens to the argument it was
// looked up with.
const Command* FindCommand(std::string_view name) {
    for (const Command& command : kCommands) {
        if (name == command.name) {
            return &command;
        }
    }
    return nullptr;
}

void PrintUsage(std::ostream& stream) {
    stream << "usage: varnwright-handling [-v] [--log FILE] COMMAND ...\n";
    for (const Command& command : kCommands) {
        stream << "  varnwright-handling " << command.usage << '\n';
    }
    stream << "varnwright-handling COMMAND --help describes COMMAND.\n" << kOptions;
}

// Reports a wrong command line and gives back kExitTrouble, so that a caller can return the call
// itself. With a command the usage line is that command's; without one it ends in the list of
// names, "(show, check, rewrite, diff, split, merge)".
int Usage(std::ostream& err, std::string_view problem, const Command* command = nullptr) {
    err << "varnwright-handling: " << problem << '\n';
    if (command != nullptr) {
        err << "usage: varnwright-handling " << command->usage << '\n';
    } else {
        err << "usage: varnwright-handling [-v] [--log FILE] COMMAND ... (" ;
        for (const Command& c : kCommands) {
            // The loop variable is a reference into kCommands, so comparing addresses tells the
            // last entry, which closes the parenthesis in place of a comma.
            err << c.name << (&c == &kCommands[std::size(kCommands) - 1] ? ")\n" : ", ");
        }
    }
    return kExitTrouble;
}

// What a command was given: its options with their values, and the rest in order.
struct Arguments {
    // In the order given, repeats included. A flag is stored with an empty value.
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> operands;
    std::string problem;  // why the line is wrong; empty when it is not

    // The first of repeated options counts: `--item A --item B` yields A. A flag yields an empty
    // string, not nullopt, so test a flag with has_value() and not by its text.
    std::optional<std::string> Option(std::string_view name) const {
        for (const auto& [option, value] : options) {
            if (option == name) {
                return value;
            }
        }
        return std::nullopt;
    }
};

// Splits a command's arguments: `valued` options take the next argument, `flags` none; anything
// else that starts with '-' is an unknown option, not a file name.
Arguments ParseArguments(const std::vector<std::string>& args, std::initializer_list<std::string_view> valued,
                         std::initializer_list<std::string_view> flags) {
    Arguments parsed;
    // Stops at the first problem, and the caller must look at `problem` before it uses the rest,
    // which is then incomplete.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (std::find(valued.begin(), valued.end(), arg) != valued.end()) {
            if (i + 1 >= args.size()) {
                parsed.problem = fmt::format("{} needs a value", arg);
                return parsed;
            }
            // The next argument is taken whatever it looks like, so `--item --json` asks for an
            // item named "--json" and sets no flag. The increment keeps the value from being read
            // again as an operand.
            parsed.options.emplace_back(arg, args[++i]);
        } else if (std::find(flags.begin(), flags.end(), arg) != flags.end()) {
            // The size test lets a lone "-" through as an operand; "-x" is an unknown option.
            parsed.options.emplace_back(arg, "");
        } else if (arg.size() > 1 && arg[0] == '-') {
            parsed.problem = fmt::format("unknown option '{}'", LogSafe(arg));
            return parsed;
        } else {
            parsed.operands.push_back(arg);
        }
    }
    return parsed;
}

// The reason the reader gave for a file it could not use, from its last error line.
std::string ReaderReason(const std::vector<LogRecord>& records) {
    // The last error says it: the details after a load's failure, or the pack's own last word.
    std::string reason;
    // Later errors overwrite earlier ones, so the reason is the last error's; other levels are
    // passed over.
    for (const LogRecord& record : records) {
        constexpr std::string_view kDetails = "[Parse] Error details: ";
        constexpr std::string_view kParse = "[Parse] ";
        if (record.level != LogLevel::Error) {
            continue;
        }
        // The longer prefix has to be tested first, because it begins with the shorter one:
        // "[Parse] Error details: bad tag" gives "bad tag", where the shorter test would leave
        // "Error details: bad tag".
        if (record.text.starts_with(kDetails)) {
            reason = record.text.substr(kDetails.size());
        } else {
            reason = record.text.starts_with(kParse) ? record.text.substr(kParse.size()) : record.text;
        }
    }
    // Joins a reason of several lines into one, for messages that take one line each: "a\nb\n"
    // becomes "a; b; ", and the loop below cuts the tail to "a; b".
    for (std::size_t at = reason.find('\n'); at != std::string::npos; at = reason.find('\n', at)) {
        reason.replace(at, 1, "; ");
    }
    while (reason.ends_with("; ")) {
        reason.resize(reason.size() - 2);
    }
    return reason.empty() ? std::string("the reader could not use it") : reason;
}

// The definition of a file that a command acts on.
struct Picked {
    // Holds a definition from the file only when `index` is not 0; otherwise it is a default item,
    // so check `index` first.
    VARN::CHandlingDataItem item;
    std::size_t index = 0;  // from 1; 0 when none was found
    std::size_t count = 0;  // definitions in the file
    std::size_t position = 0;  // the picked one's place among the Items of a pack's list
    // The names of all definitions in the file, in order, the picked one included; Check lists
    // them.
    std::vector<std::string> names;
};

// The first definition of `file`, or the first named `name` in either case, as the game matches.
Picked Pick(const std::string& file, const std::optional<std::string>& name) {
    // The reader's failure shows as an empty list, so `count` 0 means that nothing usable was
    // read, and `index` 0 with a `count` above 0 means that the name was not found. PickFailure
    // and Check tell the two apart this way.
    Picked picked;
    std::vector<std::size_t> positions;
    std::vector<VARN::CHandlingDataItem> items = ReadHandlingEntries(file, &positions);
    picked.count = items.size();
    // Goes on after the match, since `names` must cover the whole file; the test for index 0 keeps
    // the first match. For items A, B and b with the name "b", `index` becomes 2 and stays there.
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Copied before the item may be moved from below; afterwards its name could be gone.
        picked.names.push_back(items[i].Name);
        if (picked.index == 0 && (!name || EqualsIgnoringCase(items[i].Name, *name))) {
            picked.index = i + 1;
            // The reader's own place for the item, which Rewrite hands back to DefinitionElement.
            // `index` cannot stand in for it, as it counts the definitions read and not the Items
            // of the list.
            picked.position = i < positions.size() ? positions[i] : 0;
            picked.item = std::move(items[i]);
        }
    }
    return picked;
}

// Whether the file's path and `other` lead to the same file, through links included.
bool SameFile(const std::string& file, const std::string& other) {
    // With an error_code a path that does not exist makes no exception: the answer is false, as
    // for an OUT that is still to be created.
    std::error_code error;
    return std::filesystem::equivalent(file, other, error) && !error;
}

// ", item K of N" for a file of several definitions, nothing for a file of one.
std::string PlaceText(const Picked& picked) {
    return picked.count > 1 ? fmt::format(", item {} of {}", picked.index, picked.count) : std::string();
}

// Why nothing was picked, for the error message; the reader's reason from the log's `records`.
std::string PickFailure(const std::string& file, const Picked& picked, const std::optional<std::string>& name,
                        const std::vector<LogRecord>& records) {
    if (picked.count == 0) {
        return fmt::format("{} is not a usable handling file: {}", file, ReaderReason(records));
    }
    // Reached only with a name given: without one, Pick takes the first definition of any file
    // that has one.
    return fmt::format("{} holds no item {}", file, LogSafe(name.value_or("")));
}

// Reads one file and prints one definition. Any other number of operands gives -1, for which
// RunTool prints the usage.
int Show(const Arguments& args, ToolLog& log, std::ostream& out, std::ostream& err) {
    const bool json = args.Option("--json").has_value();
    const std::optional<std::string> itemName = args.Option("--item");
    if (args.operands.size() != 1) {
        return -1;
    }
    const std::string& file = args.operands.front();
    const Picked picked = Pick(file, itemName);
    if (picked.index == 0) {
        err << fmt::format("varnwright-handling: {}\n", PickFailure(file, picked, itemName, log.Collect()));
        return kExitTrouble;
    }
    log.Collect();
    if (json) {
        nlohmann::ordered_json shown = ItemToJson(picked.item);
        // The two extra keys appear only for a file of several definitions, so the JSON of a
        // single one holds just what ItemToJson made.
        if (picked.count > 1) {
            shown["Item"] = picked.index;
            shown["Items"] = picked.count;
        }
        // The `replace` handler puts a replacement character where a string is not valid UTF-8;
        // the default handler would throw there. The `false` leaves other non-ASCII characters
        // unescaped.
        out << shown.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    } else {
        if (picked.count > 1) {
            out << fmt::format("Item         {} of {}\n", picked.index, picked.count);
        }
        out << ItemListing(picked.item);
    }
    return kExitOk;
}

// Goes through all the files even after a failure. Two readings are put together for each: the
// lint works on the text and gives the problems with their lines, and Pick reads the file as the
// other commands do and decides whether it is usable.
int Check(const Arguments& args, ToolLog& log, std::ostream& out, std::ostream& err) {
    const std::optional<std::string> itemName = args.Option("--item");
    if (args.operands.empty()) {
        return -1;
    }
    int result = kExitOk;
    for (const std::string& file : args.operands) {
        std::string readError;
        const std::optional<std::string> text = ReadToolInput(file, readError);
        if (!text) {
            err << fmt::format("varnwright-handling: cannot read {}: {}\n", file, readError);
            // Such a file gets no summary line on `out`, and the remaining files are still
            // checked.
            result = kExitTrouble;
            continue;
        }
        std::vector<LintProblem> problems = LintHandlingText(*text, itemName);
        const Picked picked = Pick(file, itemName);
        const std::vector<LogRecord> records = log.Collect();
        const bool usable = picked.index != 0;
        std::size_t errors = static_cast<std::size_t>(
            std::count_if(problems.begin(), problems.end(), [](const LintProblem& p) { return p.error; }));
        if (!usable && errors == 0) {
            // Unusable for a reason of the reader's own (its limits): the file's first line says it.
            problems.insert(problems.begin(), {1, true,
                                               itemName && picked.count > 0
                                                   ? fmt::format("no Item is named {}", LogSafe(*itemName))
                                                   : ReaderReason(records)});
            ++errors;
        }
        for (const LintProblem& problem : problems) {
            err << fmt::format("{}:{}: {}: {}\n", file, problem.line, problem.error ? "error" : "warning", problem.text);
        }
        out << fmt::format("{}: {}", file, usable ? "usable" : "unusable");
        // One definition is described when it was asked for by name or is the only one, as in
        // "(handling X, item 2 of 3" followed by the fields it sets. Several without a name are
        // just listed.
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
        // Cannot wrap below zero: `errors` counts entries of `problems`, and the one inserted
        // above raised both.
        const std::size_t warnings = problems.size() - errors;
        out << fmt::format(", {} error{}, {} warning{}\n", errors, errors == 1 ? "" : "s", warnings,
                           warnings == 1 ? "" : "s");
        // kExitTrouble outranks kExitFailed: once a file could not be read, errors in a later one
        // leave the code alone, and an unreadable file after one with errors replaces it.
        if (errors != 0 && result == kExitOk) {
            result = kExitFailed;
        }
    }
    return result;
}

// Takes the fields from the item Pick read and the unedited parts from the XML element at the same
// position, then writes both as one file.
int Rewrite(const Arguments& args, ToolLog& log, std::ostream& err) {
    const std::optional<std::string> itemName = args.Option("--item");
    if (args.operands.size() != 2) {
        return -1;
    }
    const std::string& in = args.operands[0];
    const std::string& target = args.operands[1];
    const Picked picked = Pick(in, itemName);
    if (picked.index == 0) {
        err << fmt::format("varnwright-handling: {}\n", PickFailure(in, picked, itemName, log.Collect()));
        return kExitTrouble;
    }
    log.Collect();
    // A file holds one definition once written: over its own input of several, the others would
    // be lost.
    if (picked.count > 1 && SameFile(in, target)) {
        err << fmt::format(
            "varnwright-handling: {} is {} itself, which holds {} definitions; writing one over it would lose the "
            "others (use split, or another OUT)\n",
            target, in, picked.count);
        return kExitTrouble;
    }
    std::string readError;
    // The file is read and parsed a second time because Pick returns the item without its XML.
    // `source` owns the element `definition` points to and has to live until RewrittenText is
    // done.
    const std::optional<std::string> text = ReadToolInput(in, readError);
    tinyxml2::XMLDocument source;
    const tinyxml2::XMLElement* definition = nullptr;
    if (text && source.Parse(text->data(), text->size()) == tinyxml2::XML_SUCCESS) {
        definition = DefinitionElement(source, picked.position);
    }
    // Covers a second read that failed, text that no longer parses and a position that holds no
    // definition any more. Pick had succeeded on the same path just before.
    if (definition == nullptr) {
        err << fmt::format("varnwright-handling: {} changed while it was read\n", in);
        return kExitTrouble;
    }
    const std::string fileName = LogSafe(FieldValues::FileNameOf(target));
    Logger::Writef(LogLevel::Debug, "[Write] Writing handling file [%s]", fileName.c_str());
    const std::string bytes = RewrittenText(picked.item, *definition);
    // An empty text stands for a failure of the XML library. It becomes a failed outcome here,
    // without calling WriteFile, so OUT is not replaced by an empty file.
    const SafeFile::Outcome written =
        bytes.empty() ? SafeFile::Outcome{SafeFile::Status::WriteFailed, "the XML library failed", {}}
                      : SafeFile::WriteFile(target, bytes, SafeFile::Mode::Text);
    if (!written) {
        err << fmt::format("varnwright-handling: writing {} failed: {}\n", target, LogSafe(written.error));
        return kExitTrouble;
    }
    Logger::Writef(LogLevel::Debug, "[Write] Finished writing [%s]", fileName.c_str());
    log.Collect();
    // Given only once the file is written, and without effect on the exit code.
    for (const std::string& field : picked.item.UnreadFields) {
        err << fmt::format("varnwright-handling: warning: {} of {} could not be read and is left out of {}\n",
                           LogSafe(field), in, target);
    }
    return kExitOk;
}

// For diff, a difference is a result and not trouble; it shares its code with the errors check
// finds.
constexpr int kExitSame = kExitOk;
constexpr int kExitDiffer = kExitFailed;

// Parses its own arguments, because an --item belongs to the file after it, and ParseArguments
// keeps options apart from operands. `--item A f --item B g` gives the sides (f, A) and (g, B); `f
// --item B g` gives (f, no name) and (g, B).
int Diff(const std::vector<std::string>& args, ToolLog& log, std::ostream& out, std::ostream& err) {
    std::optional<std::string> pending;
    std::vector<std::pair<std::string, std::optional<std::string>>> sides;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--item") {
            if (i + 1 >= args.size()) {
                return -1;
            }
            pending = args[++i];
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            return Usage(err, fmt::format("unknown option '{}'", LogSafe(args[i])), FindCommand("diff"));
        } else {
            // The exchange clears `pending`, so a name counts for one file and the next starts
            // without.
            sides.emplace_back(args[i], std::exchange(pending, std::nullopt));
        }
    }
    // A name still pending here came after the last file and belongs to none.
    if (sides.size() != 2 || pending) {
        return -1;
    }
    Picked picked[2];
    for (int side = 0; side < 2; ++side) {
        picked[side] = Pick(sides[side].first, sides[side].second);
        if (picked[side].index == 0) {
            err << fmt::format("varnwright-handling: {}\n",
                               PickFailure(sides[side].first, picked[side], sides[side].second, log.Collect()));
            return kExitTrouble;
        }
        log.Collect();
    }
    // Another name alone is enough for kExitDiffer, even when no field differs.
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

// Turns the SplitResult into messages and an exit code. One skipped definition is enough for
// kExitTrouble, though the others are written: of three definitions, one without a handlingName,
// two files appear and one problem is reported.
int Split(const Arguments& args, ToolLog& log, std::ostream& err) {
    if (args.operands.size() != 2) {
        return -1;
    }
    const std::string& input = args.operands[0];
    const SplitResult result = SplitHandlingFile(input, args.operands[1]);
    log.Collect();
    if (!result.loaded) {
        err << fmt::format("varnwright-handling: cannot read {}: {}\n", input, result.error);
        return kExitTrouble;
    }
    // The input did load here, so the message goes without "cannot read": the error concerns the
    // output folder.
    if (!result.error.empty()) {
        err << fmt::format("varnwright-handling: {}\n", result.error);
        return kExitTrouble;
    }
    for (const std::string& problem : result.problems) {
        err << fmt::format("varnwright-handling: {}\n", problem);
    }
    // Without files written, files kept or problems, the input had no definition at all. A
    // repeated split that finds all its files in place has `kept` above 0 and succeeds.
    if (result.written.empty() && result.kept == 0 && result.problems.empty()) {
        err << fmt::format("varnwright-handling: {} holds no Item of type CHandlingData\n", input);
        return kExitTrouble;
    }
    return result.problems.empty() ? kExitOk : kExitTrouble;
}

// Works in memory until the single WriteFile at the end. The checks that can refuse the merge come
// before it, so a refusal leaves the text of PACK on disk as it was.
int Merge(const Arguments& args, ToolLog& log, std::ostream& err) {
    if (args.operands.size() != 2) {
        return -1;
    }
    const std::string& tuneFile = args.operands[0];
    const std::string& packFile = args.operands[1];
    const std::optional<std::string> output = args.Option("-o");
    std::size_t place = 1;
    if (const auto text = args.Option("--place")) {
        const auto number = FieldValues::ParseUnsigned(*text);
        // Places count from 1, so 0 is refused. The search for anything but digits also refuses
        // forms such as "+2" or " 2", whatever ParseUnsigned makes of them.
        if (!number || *number == 0 || text->find_first_not_of("0123456789") != std::string::npos) {
            return Usage(err, fmt::format("--place needs a number from 1, not '{}'", LogSafe(*text)), FindCommand("merge"));
        }
        place = *number;
    }
    // All definitions of TUNE are taken, unlike the commands that go through Pick.
    const std::vector<VARN::CHandlingDataItem> tunes = ReadHandlingEntries(tuneFile);
    if (tunes.empty()) {
        err << fmt::format("varnwright-handling: {} is not a usable handling file: {}\n", tuneFile,
                           ReaderReason(log.Collect()));
        return kExitTrouble;
    }
    log.Collect();
    std::string readError;
    // PACK is kept as text and not as items, since the merge has to preserve the bytes it does not
    // change.
    std::optional<std::string> pack = ReadToolInput(packFile, readError);
    if (!pack) {
        err << fmt::format("varnwright-handling: cannot read {}: {}\n", packFile, readError);
        return kExitTrouble;
    }
    const std::string target = output.value_or(packFile);
    // A link may lead anywhere; what it leads to is the modder's to replace, not the tool's.
    if (Platform::IsLink(target)) {
        err << fmt::format("varnwright-handling: {} is a link, and merge writes through none{}\n", target,
                           output ? "" : " (give -o OUT)");
        return kExitTrouble;
    }
    MergeResult merged = MergeDefinitions(*pack, tunes, place, packFile, tuneFile);
    if (!merged.merged) {
        err << fmt::format("varnwright-handling: {}\n", merged.error);
        return kExitTrouble;
    }
    pack = std::move(merged.text);
    std::string backup;
    // A backup is due whenever PACK itself is about to be replaced, also when -o names it by
    // another path, such as `-o ./pack.meta` for pack.meta. For a separate OUT the name stays
    // empty.
    if (!output || SameFile(*output, packFile)) {
        backup = packFile + ".bak";
        std::error_code error;
        // Looks at the entry itself without following a link, so a link to a folder is handled as
        // a link and not refused as a folder.
        const auto status = std::filesystem::symlink_status(backup, error);
        if (std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status)) {
            std::filesystem::remove(backup, error);  // the last merge's; a link goes, not what it leads to
        } else if (std::filesystem::exists(status)) {
            err << fmt::format("varnwright-handling: {} is in the way of the backup, and is not a file\n", backup);
            return kExitTrouble;
        }
    }
    // Binary, where Rewrite uses Text: a conversion of line ends would change bytes all over PACK.
    const SafeFile::Outcome written = SafeFile::WriteFile(target, *pack, SafeFile::Mode::Binary, backup);
    if (!written) {
        err << fmt::format("varnwright-handling: writing {} failed: {}\n", target, LogSafe(written.error));
        return kExitTrouble;
    }
    return kExitOk;
}

// The command's exit code; -1 for wrong arguments.
int RunCommand(const Command& command, const std::vector<std::string>& raw, ToolLog& log, std::ostream& out,
               std::ostream& err) {
    const std::string_view name = command.name;
    // Gets the raw arguments, since their order matters to it.
    if (name == "diff") {
        return Diff(raw, log, out, err);
    }
    // The options named here must match those the command's function asks for: one missing from
    // the list is refused as unknown before the function runs. Split takes none.
    Arguments args;
    if (name == "show") {
        args = ParseArguments(raw, {"--item"}, {"--json"});
    } else if (name == "check" || name == "rewrite") {
        args = ParseArguments(raw, {"--item"}, {});
    } else if (name == "merge") {
        args = ParseArguments(raw, {"--place", "-o"}, {});
    } else {
        args = ParseArguments(raw, {}, {});
    }
    if (!args.problem.empty()) {
        return Usage(err, args.problem, &command);
    }
    if (name == "show") {
        return Show(args, log, out, err);
    }
    if (name == "check") {
        return Check(args, log, out, err);
    }
    if (name == "rewrite") {
        return Rewrite(args, log, err);
    }
    if (name == "merge") {
        return Merge(args, log, err);
    }
    // What is left after the tests above is split.
    return Split(args, log, err);
}

}  // namespace

int RunTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    std::optional<std::string> logFile;
    bool verbose = false;
    bool help = false;
    std::vector<std::string> args;
    // The common options are recognised anywhere on the line, before or after the command, and are
    // not passed on to it. Of several --log options the last counts.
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
            help = true;
        } else {
            args.emplace_back(arg);
        }
    }
    // The first argument left over is the command, so `-v show FILE` and `show FILE -v` are the
    // same.
    const Command* command = args.empty() ? nullptr : FindCommand(args.front());
    // Help comes before the checks for a missing or unknown command, which makes a bare --help
    // succeed. With an unknown command it prints the general usage.
    if (help) {
        if (command != nullptr) {
            out << "usage: varnwright-handling " << command->usage << '\n' << command->help;
        } else {
            PrintUsage(out);
        }
        return kExitOk;
    }
    if (args.empty()) {
        return Usage(err, "no command given");
    }
    if (command == nullptr) {
        return Usage(err, fmt::format("unknown command '{}'", LogSafe(args.front())));
    }
    // `command` points into kCommands, not into `args`, and so survives this.
    args.erase(args.begin());

    // Log lines appended to a handling file would spoil it.
    if (logFile) {
        // The values of options are among these arguments too, so the OUT of merge's -o is
        // compared as well as the operands.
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
    const int result = RunCommand(*command, args, log, out, err);
    // No exit code is negative, so -1 is free to mean wrong arguments; Usage turns it into
    // kExitTrouble.
    if (result < 0) {
        return Usage(err, fmt::format("wrong arguments for {}", command->name), command);
    }
    if (result == kExitTrouble) {
        return result;
    }
    // A log that could not be written in full turns even a success or a found difference into
    // kExitTrouble. A command already in trouble has returned above with its own message.
    if (log.WritesFailed()) {
        err << fmt::format("varnwright-handling: writing the log file {} failed\n", logFile.value_or(""));
        return kExitTrouble;
    }
    return result;
}

}  // namespace HandlingTool
