#pragma once
// What flags.json and notes.json share: reading the file, the version text and its order.

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "info/remote.h"

namespace Info {

// Local info files get the cap of downloads.
inline constexpr std::size_t kMaxFileBytes = kMaxAnswerBytes;

// The whole file, or nothing (with an ERROR line "{tag} Failed to open file '{path}'"). A path
// that is not a regular file (after following links) is not opened, and a file larger than
// kMaxFileBytes is not read; each logs its own ERROR line.
std::string ReadWholeFile(const std::string& path, std::string_view tag);

// Reads "major.minor" as the scan format "%d.%d" does: white space and a sign before each number,
// the point right after the first, anything after the second ignored. False when fewer than two
// numbers were read. Numbers beyond the 32-bit range saturate.
bool ScanVersion(std::string_view text, int& major, int& minor);

// The document's "version" ("0.0" when it has none), logged as "{tag} Version '...'", into major
// and minor. False, with the ERROR line "{tag} File version unknown: '...'", when it is not a
// version; the caller then keeps nothing of the document.
bool ReadVersion(const nlohmann::json& document, std::string_view tag, int& major, int& minor);

// Whether (major, minor) is a later version than (otherMajor, otherMinor).
inline bool IsNewer(int major, int minor, int otherMajor, int otherMinor) {
    return major > otherMajor || (major == otherMajor && minor > otherMinor);
}

}  // namespace Info
