#pragma once
// Reading one handling definition from a handling XML file.

#include <cstddef>
#include <string>
#include <vector>

#include "handling/handling_item.h"

// Reads the handling file at `path` (full path, narrow string). A file that cannot be used gives
// a default item, recognisable by its empty Name; the log says why.
VARN::CHandlingDataItem ReadHandlingFile(const std::string& path);

// Every definition the file at `path` holds, in file order: the one of a file with a top-level
// Item (read exactly as ReadHandlingFile reads it), or, for a file in the game's own layout (root
// CHandlingDataMgr, or its HandlingData list as the root), one per HandlingData/Item of type
// "CHandlingData". Empty when the file holds no usable definition; the log says why.
// `positions`, when given, gets each definition's place among the list's Items (1 for a file of
// one definition); in a pack, the lines about each Item begin with the DEBUG line
// "[Parse] [file] Item N".
std::vector<VARN::CHandlingDataItem> ReadHandlingEntries(const std::string& path,
                                                         std::vector<std::size_t>* positions = nullptr);

// What a handling file may hold. Real ones are a few kilobytes with a few hundred tags and at
// most four attributes on one; anything beyond these is refused before it is parsed, so that no
// file can hold the game up.
inline constexpr std::size_t kMaxHandlingFileBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxHandlingFileNodes = 4096;
inline constexpr std::size_t kMaxHandlingFileAttributes = 16;

// What a file in the game's own layout may hold: the game's own handling.meta is some 1.9 MB with
// 664 Items and about 44,000 tags. Each of its Items is held to kMaxHandlingFileNodes tags.
inline constexpr std::size_t kMaxHandlingPackBytes = std::size_t{4} << 20;
inline constexpr std::size_t kMaxHandlingPackNodes = 131072;

// The lines of WARNING or worse one file's read writes; the log counts the others in one line
// "… and N more". A broken field costs two lines, so a file with a few faults shows them all.
inline constexpr std::size_t kMostProblemLinesPerFile = 10;
