// Where each element of a text lies: what merge edits by, so a wrong offset would edit the wrong
// bytes of a modder's pack.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tools/handling/xml_spans.h"

namespace {

using HandlingTool::ElementSpans;

// The text puts a byte order mark, a declaration, a doctype, a comment and CDATA around three real
// elements.
TEST(ElementSpans, FindEachElementPastMarkupThatHoldsAngleBrackets) {
    const std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<!DOCTYPE a>\r\n<a x='>'><!-- <b/> --><![CDATA[<c>]]>"
                             "<b value=\"1\" /><d>t</d></a>";
    const auto spans = ElementSpans(text);
    ASSERT_TRUE(spans.has_value());
    // The <b/> in the comment and the <c> in the CDATA don't count, which leaves a, b and d, in
    // the order of their start tags.
    ASSERT_EQ(spans->size(), 3u);
    // The offsets count bytes of the whole text, byte order mark included, and end lies one past
    // the last byte.
    const auto whole = [&](std::size_t i) {
        return text.substr((*spans)[i].start, (*spans)[i].end - (*spans)[i].start);
    };
    EXPECT_EQ(whole(0).substr(0, 9), "<a x='>'>");
    EXPECT_TRUE(whole(0).ends_with("</a>"));
    EXPECT_EQ(whole(1), "<b value=\"1\" />");
    EXPECT_TRUE((*spans)[1].selfClosing);
    EXPECT_EQ(whole(2), "<d>t</d>");
    EXPECT_EQ(text.substr((*spans)[2].startTagEnd, (*spans)[2].contentEnd - (*spans)[2].startTagEnd), "t");
    // The span leaves out the quotes, so an edit between its offsets keeps them.
    const auto value = HandlingTool::AttributeValueSpan(text, (*spans)[1], "value");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(text.substr(value->first, value->second - value->first), "1");
    // x stands on a, not on b: the search keeps to the element given.
    EXPECT_FALSE(HandlingTool::AttributeValueSpan(text, (*spans)[1], "x").has_value());
}

TEST(ElementSpans, RefuseTagsThatDoNotNestOrEnd) {
    // In the last text the open quote takes in the rest, so the start tag has no end.
    for (const std::string_view text : {"<a>", "</a>", "<a><!-- open", "<a><![CDATA[ open", "<a><? open", "<!DOCTYPE",
                                        "<a x=\"1></a>"}) {
        EXPECT_FALSE(ElementSpans(text).has_value()) << text;
    }
}

}  // namespace
