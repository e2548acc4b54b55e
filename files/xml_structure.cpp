#include "files/xml_structure.h"

#include <fmt/format.h>
#include <tinyxml2.h>

namespace XmlStructure {

namespace {

bool StartsWith(std::string_view text, std::size_t at, std::string_view prefix) {
    return text.compare(at, prefix.size(), prefix) == 0;
}

// Where the markup that opens at `at` with `open` ends: just past `close`, or the end of the text.
std::size_t Past(std::string_view text, std::size_t at, std::string_view open, std::string_view close) {
    const std::size_t end = text.find(close, at + open.size());
    return end == std::string_view::npos ? text.size() : end + close.size();
}

}  // namespace

std::optional<std::string> Problem(std::string_view xml, const Limits& limits) {
    std::size_t nodes = 0;
    std::size_t at = 0;
    while ((at = xml.find('<', at)) != std::string_view::npos) {
        ++nodes;
        if (limits.maxNodes != 0 && nodes > limits.maxNodes) {
            return fmt::format("the file holds more than {} tags", limits.maxNodes);
        }
        if (StartsWith(xml, at, "<!--")) {
            at = Past(xml, at, "<!--", "-->");
        } else if (StartsWith(xml, at, "<![CDATA[")) {
            at = Past(xml, at, "<![CDATA[", "]]>");
        } else if (StartsWith(xml, at, "<?")) {
            at = Past(xml, at, "<?", "?>");
        } else if (StartsWith(xml, at, "<!")) {
            at = Past(xml, at, "<!", ">");
        } else {
            // A tag. The library parses an end tag as it parses a start tag, attributes and all,
            // and takes "</a/>" for an empty element, so end tags count like any other. Every
            // attribute has its "=" outside the quoted values.
            std::size_t attributes = 0;
            char quote = 0;
            ++at;
            for (; at < xml.size(); ++at) {
                const char c = xml[at];
                if (quote != 0) {
                    quote = c == quote ? 0 : quote;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                } else if (c == '=' && limits.maxAttributes != 0 && ++attributes > limits.maxAttributes) {
                    return fmt::format("an element holds more than {} attributes", limits.maxAttributes);
                }
            }
        }
    }
    return std::nullopt;
}

bool MoreTagsThan(const tinyxml2::XMLElement& element, std::size_t most) {
    std::size_t tags = 0;
    const tinyxml2::XMLNode* node = &element;
    while (node != nullptr) {
        if (node->ToText() == nullptr) {
            tags += node->FirstChild() != nullptr ? 2 : 1;
            if (tags > most) {
                return true;
            }
        }
        if (node->FirstChild() != nullptr) {
            node = node->FirstChild();
            continue;
        }
        while (node != &element && node->NextSibling() == nullptr) {
            node = node->Parent();
        }
        node = node == &element ? nullptr : node->NextSibling();
    }
    return false;
}

}  // namespace XmlStructure
