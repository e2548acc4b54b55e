#pragma once
// The handling tool run as a modder runs it, through a shell: its exit code, what it printed and
// what it said on standard error. Standard input is an empty file of the test's own.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_game.h"

namespace ToolCommand {

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Runs varnwright-handling with `args`, its output kept in files of `folder`. `shell` runs first in
// the same shell, for limits the program inherits. The time limit ends a run that hangs (on a
// pipe, say), so that it fails instead.
inline ToolRun RunTool(const std::filesystem::path& folder, const std::vector<std::string>& args,
                       const std::string& shell = "") {
    const std::filesystem::path out = folder / "stdout.txt";
    const std::filesystem::path err = folder / "stderr.txt";
    const std::filesystem::path in = folder / "stdin.txt";
    ::Test::WriteFile(in, "");
    std::string command = shell + "timeout 60 " + ShellQuote(std::string(VARN_BIN_DIR) + "/varnwright-handling");
    for (const std::string& arg : args) {
        command += " " + ShellQuote(arg);
    }
    command += " >" + ShellQuote(out.string()) + " 2>" + ShellQuote(err.string()) + " <" + ShellQuote(in.string());
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ::Test::ReadFile(out), ::Test::ReadFile(err)};
}

}  // namespace ToolCommand
