#pragma once
// varnwright-handling: the plug-in's handling file reader and writer on the command line.

#include <ostream>

namespace HandlingTool {

// Exit codes as diff(1) has them: 0 yes, 1 no (the files differ, a file checked is not clean),
// 2 trouble of any kind.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitTrouble = 2;

// Runs one command line; output goes to `out`, messages and (without --log) log lines to `err`.
int RunTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace HandlingTool
