// Arbitrary bytes against the structure limits: whatever the look before parsing lets through
// parses, if at all, into no more nodes and no more attributes on one element than the limits
// allow. This is what keeps the parser's cost bounded.
#include <cstdint>
#include <string>

#include <tinyxml2.h>

#include "files/xml_structure.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr XmlStructure::Limits kLimits{24, 3};

struct Counts {
    std::size_t nodes = 0;
    std::size_t mostAttributes = 0;
};

void Count(const tinyxml2::XMLNode& node, Counts& counts) {
    for (const tinyxml2::XMLNode* child = node.FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (child->ToText() == nullptr || child->ToText()->CData()) {
            ++counts.nodes;
        }
        if (const tinyxml2::XMLElement* element = child->ToElement()) {
            std::size_t attributes = 0;
            for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
                ++attributes;
            }
            counts.mostAttributes = std::max(counts.mostAttributes, attributes);
        }
        Count(*child, counts);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (XmlStructure::Problem(text, kLimits)) {
        return 0;
    }
    tinyxml2::XMLDocument document;
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        return 0;
    }
    Counts counts;
    Count(document, counts);
    Fuzz::Require(counts.nodes <= kLimits.maxNodes, "no more nodes than allowed");
    Fuzz::Require(counts.mostAttributes <= kLimits.maxAttributes, "no more attributes than allowed");
    return 0;
}
