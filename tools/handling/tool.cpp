#include "tools/handling/tool.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "files/handling_reader.h"
#include "files/handling_writer.h"
#include "script/log_safe.h"
#include "tools/handling/item_json.h"
#include "tools/handling/split.h"
#include "tools/handling/tool_log.h"

namespace HandlingTool {

namespace {

constexpr const char* kUsage =
    "usage: varnwright-handling [--log FILE] COMMAND ...\n"
    "  show [--json] FILE     read FILE and print what the plug-in reads from it\n"
    "  check FILE...          read each FILE and report whether it is usable and its problems\n"
    "  rewrite IN OUT         read IN and write it to OUT as the plug-in writes handling files\n"
    "  split FILE OUTDIR      write every CHandlingData Item of FILE to its own file in OUTDIR\n"
    "Log lines go to standard error, or with --log to the end of FILE.\n";

int Usage(std::ostream& err, std::string_view problem) {
    if (!problem.empty()) {
        err << "varnwright-handling: " << problem << '\n';
    }
    err << kUsage;
    return kExitUsage;
}

int Show(const std::vector<std::string>& args, ToolLog& log, std::ostream& out) {
    bool json = false;
    std::vector<std::string> files;
    for (const std::string& arg : args) {
        if (arg == "--json") {
            json = true;
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 1) {
        return -1;
    }
    const VARN::CHandlingDataItem item = ReadHandlingFile(files.front());
    log.Collect();
    if (json) {
        out << ItemToJson(item).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    } else {
        out << ItemListing(item);
    }
    return item.Name.empty() ? kExitFailed : kExitOk;
}

int Check(const std::vector<std::string>& files, ToolLog& log, std::ostream& out) {
    if (files.empty()) {
        return -1;
    }
    bool allGood = true;
    for (const std::string& file : files) {
        const VARN::CHandlingDataItem item = ReadHandlingFile(file);
        std::vector<LogRecord> problems;
        for (LogRecord& record : log.Collect()) {
            if (static_cast<int>(record.level) >= static_cast<int>(LogLevel::Warning)) {
                problems.push_back(std::move(record));
            }
        }
        const bool usable = !item.Name.empty();
        allGood = allGood && usable && problems.empty();
        out << fmt::format("{}: {}", file, usable ? "usable" : "unusable");
        if (usable) {
            out << fmt::format(" (handling {})", LogSafe(item.Name));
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
    if (args.size() != 2) {
        return -1;
    }
    const VARN::CHandlingDataItem item = ReadHandlingFile(args[0]);
    log.Collect();
    if (item.Name.empty()) {
        err << fmt::format("varnwright-handling: {} is not a usable handling file\n", args[0]);
        return kExitFailed;
    }
    const bool written = WriteHandlingFile(item, args[1]);
    log.Collect();
    if (!written) {
        err << fmt::format("varnwright-handling: writing {} failed\n", args[1]);
        return kExitFailed;
    }
    out << fmt::format("{} -> {} (handling {})\n", args[0], args[1], item.Name);
    return kExitOk;
}

int Split(const std::vector<std::string>& args, ToolLog& log, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) {
        return -1;
    }
    const SplitResult result = SplitHandlingFile(args[0], args[1]);
    log.Collect();
    if (!result.loaded) {
        err << fmt::format("varnwright-handling: cannot read {}:\n{}\n", args[0], result.error);
        return kExitFailed;
    }
    if (!result.error.empty()) {
        err << fmt::format("varnwright-handling: {}\n", result.error);
        return kExitFailed;
    }
    for (const SplitFile& file : result.written) {
        out << fmt::format("{}: {}\n", file.handlingName, file.path.string());
    }
    for (const std::string& problem : result.problems) {
        err << fmt::format("varnwright-handling: {}\n", problem);
    }
    if (result.written.empty() && result.problems.empty()) {
        err << fmt::format("varnwright-handling: {} holds no Item of type CHandlingData below its root\n", args[0]);
        return kExitFailed;
    }
    return result.problems.empty() ? kExitOk : kExitFailed;
}

}  // namespace

int RunTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    std::optional<std::string> logFile;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--log") {
            if (i + 1 >= argc) {
                return Usage(err, "--log needs a file");
            }
            logFile = argv[++i];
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

    ToolLog log(logFile, err);
    if (!log.Ready()) {
        err << fmt::format("varnwright-handling: cannot write the log file {}\n", logFile.value_or("(temporary)"));
        return kExitFailed;
    }
    int result = -1;
    if (command == "show") {
        result = Show(args, log, out);
    } else if (command == "check") {
        result = Check(args, log, out);
    } else if (command == "rewrite") {
        result = Rewrite(args, log, out, err);
    } else if (command == "split") {
        result = Split(args, log, out, err);
    } else {
        return Usage(err, fmt::format("unknown command '{}'", command));
    }
    return result < 0 ? Usage(err, fmt::format("wrong arguments for {}", command)) : result;
}

}  // namespace HandlingTool
