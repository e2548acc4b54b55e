#pragma once
// What `check` tells a modder about a handling file: every element the game or the plug-in would
// read otherwise than the modder meant, each with its line.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace HandlingTool {

struct LintProblem {
    int line = 0;
    bool error = false;  // an error the file must lose; else a warning
    std::string text;
};

// The problems of a handling file's text, in line order: typos of field names (an error naming
// the field meant), other elements unknown here (a warning: rewrite and merge keep them),
// sub-handling types the reader does not take, fields given twice, unknown AI classes, flying
// records without handlingType, values that cannot be read, XML that is not well-formed, and
// definitions where the reader never looks. With `item`, only the definitions of that handling
// name (in either case) and what lies inside them.
std::vector<LintProblem> LintHandlingText(std::string_view text, const std::optional<std::string>& item);

// The known name within two letters of `name` (added, dropped or changed), the nearest first;
// empty when there is none. `known` are the names to try.
std::string NearestName(std::string_view name, const std::vector<std::string_view>& known);

}  // namespace HandlingTool
