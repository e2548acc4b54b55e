#pragma once
// How the flags editor turns flags.json's bit names into the short names of its table cells.

#include <string>
#include <string_view>
#include <vector>

// The parts of `text` between `delimiter` characters, empty parts kept, no empty last part after
// a trailing delimiter.
std::vector<std::string> SplitString(std::string_view text, char delimiter);

// How a flag name shows in a cell: the kind prefixes dropped, each word capitalised, the words
// joined; a guessed name keeps its leading underscore. MF_IS_VAN becomes IsVan, _HF_SOME_BIT
// becomes _SomeBit; "N/A" and the empty name stay as they are.
std::string FlagDisplayName(const std::string& name);
