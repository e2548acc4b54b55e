#pragma once
// Readable names for handling-name and model hashes, borrowed from the hash cache that the
// vehicle-spawner plug-in Carvault keeps beside the game. The editor never hashes names for this
// lookup and never adds names of its own: the map holds exactly what the cache file held.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <unordered_map>

// A cache file larger than this is not read (an ERROR line, and no names).
inline constexpr std::size_t kMostHashCacheBytes = 2 * 1024 * 1024;

// Hash to name.
using HandlingNameMap = std::unordered_map<std::uint32_t, std::string>;

// The process-wide map, loaded from the cache file when it is still empty on entry; so a
// missing or empty cache is looked for again on every call. Script thread only.
HandlingNameMap& GetHandlingNameMap();

// The cache file: "Carvault\hashes.cache" in the folder of the plug-in's module file; empty when
// the module's folder is not known yet.
std::string HandlingNameCachePath();

// Reads "number name" pairs separated by any whitespace into `map`, the first occurrence of a
// number winning, and stops at the first pair that cannot be read whole: end of input, or a first
// token that is not an unsigned 32-bit decimal number. Pairs before it stay.
void ReadHandlingNameCache(std::istream& in, HandlingNameMap& map);
