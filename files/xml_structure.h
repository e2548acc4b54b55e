#pragma once
// A look at XML text before the XML library parses it. The library's cost grows with the square
// of the attributes on one element, and every lookup of a field walks all children of its record,
// so a small hostile file could hold the game for seconds; text past these limits is refused
// before it is parsed.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tinyxml2 {
class XMLElement;
}

namespace XmlStructure {

// How much structure a text may have. Zero means no limit.
struct Limits {
    // Tags (start and end tags alike), comments, declarations and CDATA sections together.
    std::size_t maxNodes = 0;
    // Attributes on any one element.
    std::size_t maxAttributes = 0;
};

// Why `xml` holds more than `limits` allow, or nothing. The count follows the XML library's own
// reading of markup (comments, CDATA, declarations, quoted attribute values), and never counts
// fewer nodes or attributes than the library would create; malformed text is left for the library
// to report.
std::optional<std::string> Problem(std::string_view xml, const Limits& limits);

// Whether a parsed element and what it holds come to more than `most` tags (an element with
// content has two), as one Item of a pack is held to one definition's limit.
bool MoreTagsThan(const tinyxml2::XMLElement& element, std::size_t most);

}  // namespace XmlStructure
