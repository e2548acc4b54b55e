#pragma once
// varnwright-handling: the plug-in's handling file reader and writer on the command line.

#include <ostream>

namespace HandlingTool {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Runs one command line; output goes to `out`, messages and (without --log) log lines to `err`.
int RunTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace HandlingTool
