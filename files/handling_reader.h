#pragma once
// Reading one handling definition from a handling XML file.

#include <cstddef>
#include <string>

#include "handling/handling_item.h"

// Reads the handling file at `path` (full path, narrow string). A file that cannot be used gives
// a default item, recognisable by its empty Name; the log says why.
VARN::CHandlingDataItem ReadHandlingFile(const std::string& path);

// What a handling file may hold. Real ones are a few kilobytes with a few hundred tags and at
// most four attributes on one; anything beyond these is refused before it is parsed, so that no
// file can hold the game up.
inline constexpr std::size_t kMaxHandlingFileBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxHandlingFileNodes = 4096;
inline constexpr std::size_t kMaxHandlingFileAttributes = 16;
