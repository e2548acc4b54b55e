#pragma once
// Outside text (from files, downloads, the game) as it may enter a log line: one message stays
// one line, and nothing in it can pass for a line of its own.

#include <string>
#include <string_view>

// `text` with line breaks, tabs and every other control character written as escapes
// ("\n", "\r", "\t", "\x1B"); all other bytes, UTF-8 included, stay as they are.
std::string LogSafe(std::string_view text);
