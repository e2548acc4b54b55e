#pragma once
// Writing one handling definition as a handling XML file.

#include <string>
#include <string_view>

#include "handling/handling_item.h"

// Writes `item` to the file at `path`, replacing an existing one unless `onlyNew`, when a file
// already there is left alone and the write fails. True when the whole file was written; on
// failure the log says why.
bool WriteHandlingFile(const VARN::CHandlingDataItem& item, const std::string& path, bool onlyNew = false);

namespace tinyxml2 {
class XMLDocument;
}

// Fills the empty `document` with the file WriteHandlingFile writes for `item` (`fileName` names
// it in the log's lines); false, with the log's lines, when the XML library fails.
bool BuildHandlingDocument(const VARN::CHandlingDataItem& item, tinyxml2::XMLDocument& document,
                           std::string_view fileName);

// The name of the first value in `item` that a file cannot hold so that it reads back (a number
// that is infinite or not a number), as "fMass" or "CCarHandlingData.fToeFront"; empty when
// every value can.
std::string UnreadableField(const VARN::CHandlingDataItem& item);
