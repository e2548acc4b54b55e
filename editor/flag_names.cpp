/*
 * Rebuilds an underscored flag name as one run of capitalised words for a table cell, leaving out
 * the kind prefixes wherever they stand in the name.
 */
#include "editor/flag_names.h"

#include <cctype>

std::vector<std::string> SplitString(std::string_view text, char delimiter) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(delimiter, start);
        if (end == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            break;
        }
        parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string FlagDisplayName(const std::string& name) {
    if (name.empty() || name == "N/A") {
        return name;
    }
    std::string result;
    for (const std::string& part : SplitString(name, '_')) {
        if (part.empty() || part == "MF" || part == "HF" || part == "DF" || part == "CF") {
            continue;
        }
        for (std::size_t i = 0; i < part.size(); ++i) {
            const auto c = static_cast<unsigned char>(part[i]);
            result += static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
        }
    }
    // Splitting loses a leading underscore, so it is put back here: "_HF_SOME_BIT" gives an empty
    // part, HF, SOME and BIT, which join as "SomeBit" and end as "_SomeBit".
    if (name.front() == '_') {
        result.insert(result.begin(), '_');
    }
    return result;
}
