#pragma once
// Reading one handling definition from a handling XML file.

#include <string>

#include "handling/handling_item.h"

// Reads the handling file at `path` (full path, narrow string). A file that cannot be used gives
// a default item, recognisable by its empty Name; the log says why.
VARN::CHandlingDataItem ReadHandlingFile(const std::string& path);
