#pragma once
// Writing one handling definition as a handling XML file.

#include <string>

#include "handling/handling_item.h"

// Writes `item` to the file at `path`, replacing an existing one. True when the whole file was
// written; on failure the log says why.
bool WriteHandlingFile(const VARN::CHandlingDataItem& item, const std::string& path);
