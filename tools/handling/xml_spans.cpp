/*
 * Scans XML text once from '<' to '<' and records byte offsets for its elements, then finds an
 * attribute's value inside one recorded start tag. Spans are stored when a start tag is met, which
 * gives document order, and a stack of indices of open elements lets each end tag complete the
 * innermost one. Offsets refer to the text scanned, so a changed text needs new spans.
 */
#include "tools/handling/xml_spans.h"

namespace HandlingTool {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The end of the start or end tag whose '<' is at `at`, past its '>'; quoted values may hold '>'.
std::optional<std::size_t> TagEnd(std::string_view text, std::size_t at) {
    char quote = 0;
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            // Only the character that opened a value closes it, so an apostrophe within double
            // quotes is plain text. For <a b="x>y"> at 0, the '>' at 7 is passed over and the
            // result is 11.
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<ElementSpan>> ElementSpans(std::string_view text) {
    std::vector<ElementSpan> spans;
    // Indices into spans rather than pointers, since push_back may move the elements.
    std::vector<std::size_t> open;
    std::size_t at = 0;
    while ((at = text.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = text.substr(at);
        const auto skipPast = [&](std::string_view close) -> bool {
            const std::size_t end = text.find(close, at);
            if (end == std::string_view::npos) {
                return false;
            }
            at = end + close.size();
            return true;
        };
        // Comments and CDATA are tested before the general "<!" because they begin with it too,
        // and they may hold '<' and '>' that are not tags.
        if (rest.starts_with("<!--")) {
            if (!skipPast("-->")) return std::nullopt;
        } else if (rest.starts_with("<![CDATA[")) {
            if (!skipPast("]]>")) return std::nullopt;
        } else if (rest.starts_with("<?")) {
            if (!skipPast("?>")) return std::nullopt;
        } else if (rest.starts_with("<!")) {
            if (!skipPast(">")) return std::nullopt;
        } else if (rest.starts_with("</")) {
            const auto end = TagEnd(text, at);
            if (!end || open.empty()) {
                return std::nullopt;
            }
            // In <a><b/></a> the end tag at 7 closes span 0: its content runs from 3 to 7 and the
            // element ends at 11.
            ElementSpan& element = spans[open.back()];
            element.contentEnd = at;
            element.end = *end;
            open.pop_back();
            at = *end;
        } else {
            const auto end = TagEnd(text, at);
            if (!end) {
                return std::nullopt;
            }
            ElementSpan element;
            element.start = at;
            element.startTagEnd = *end;
            // The slash must stand directly before the '>': for <a/> at 0 the end is 4 and text[2]
            // is '/'.
            element.selfClosing = *end >= 2 && text[*end - 2] == '/';
            if (element.selfClosing) {
                element.contentEnd = element.end = *end;
                spans.push_back(element);
            } else {
                open.push_back(spans.size());
                spans.push_back(element);
            }
            at = *end;
        }
    }
    if (!open.empty()) {
        return std::nullopt;
    }
    return spans;
}

std::optional<std::pair<std::size_t, std::size_t>> AttributeValueSpan(std::string_view text, const ElementSpan& element,
                                                                      std::string_view name) {
    std::size_t at = element.start + 1;
    const std::size_t end = element.startTagEnd;
    while (at < end && !IsSpace(text[at]) && text[at] != '/' && text[at] != '>') {
        ++at;  // the element's name
    }
    while (at < end) {
        while (at < end && IsSpace(text[at])) {
            ++at;
        }
        const std::size_t nameStart = at;
        while (at < end && !IsSpace(text[at]) && text[at] != '=' && text[at] != '/' && text[at] != '>') {
            ++at;
        }
        const std::string_view attribute = text.substr(nameStart, at - nameStart);
        // No name is left once the scan stands on the '/' or '>' that ends the tag, so the
        // attribute is absent.
        if (attribute.empty()) {
            return std::nullopt;
        }
        while (at < end && IsSpace(text[at])) {
            ++at;
        }
        if (at >= end || text[at] != '=') {
            return std::nullopt;
        }
        ++at;
        while (at < end && IsSpace(text[at])) {
            ++at;
        }
        if (at >= end || (text[at] != '"' && text[at] != '\'')) {
            return std::nullopt;
        }
        const char quote = text[at++];
        const std::size_t valueStart = at;
        while (at < end && text[at] != quote) {
            ++at;
        }
        if (at >= end) {
            return std::nullopt;
        }
        // The span covers the raw bytes, with entities left undecoded. In <m value="1.5"/>
        // starting at 0, asking for value gives 10 and 13, the second being the closing quote's
        // offset. An empty value gives two equal offsets.
        if (attribute == name) {
            return std::make_pair(valueStart, at);
        }
        ++at;
    }
    return std::nullopt;
}

}  // namespace HandlingTool
