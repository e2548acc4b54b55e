#pragma once
// The file `rewrite` writes: the definition as the plug-in writes it, with what the plug-in does
// not edit copied through from the file it came from, so that nothing a modder wrote is lost.

#include <string>

#include "handling/handling_item.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}

namespace HandlingTool {

// The text of the file for `item`, read from `source`: the writer's elements, then each element of
// `source` the reader passes over (unknown fields, records of types it does not edit), at the
// place it had among the known ones. A field the item could not read is left out. Empty when the
// XML library fails.
std::string RewrittenText(const VARN::CHandlingDataItem& item, const tinyxml2::XMLElement& source);

// The definition element the reader read as the item of place `position` (ReadHandlingEntries),
// in the parsed `document`'s text; null when there is none.
const tinyxml2::XMLElement* DefinitionElement(const tinyxml2::XMLDocument& document, std::size_t position);

}  // namespace HandlingTool
