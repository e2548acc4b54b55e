#pragma once
// Where each element of an XML text lies, byte by byte, so that an edit can change one value and
// leave every other byte of a modder's file as it was (tinyxml2 keeps lines, not offsets).

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace HandlingTool {

// One element: [start, end) holds it whole; its start tag ends at startTagEnd; its content runs
// from startTagEnd to contentEnd (both equal startTagEnd for an element written as <a/>).
struct ElementSpan {
    std::size_t start = 0;
    std::size_t startTagEnd = 0;
    std::size_t contentEnd = 0;
    std::size_t end = 0;
    bool selfClosing = false;
};

// Every element of a well-formed text in document order (the order of a depth-first walk of its
// elements, as tinyxml2 builds them); nothing when the text's tags do not nest.
std::optional<std::vector<ElementSpan>> ElementSpans(std::string_view text);

// Where the value of attribute `name` lies in the element's start tag (between its quotes);
// nothing when the tag has no such attribute.
std::optional<std::pair<std::size_t, std::size_t>> AttributeValueSpan(std::string_view text, const ElementSpan& element,
                                                                      std::string_view name);

}  // namespace HandlingTool
