#pragma once
// Names and descriptions of the bits of the four handling flag words, read from flags.json in
// the data folder, and the process-wide flag info the flag editor shows.
//
// flags.json: { "version": "major.minor",
//               "flags": { "strModelFlags": [32 x { "name", "description" }],
//                          "strHandlingFlags": [...], "strDamageFlags": [...], "strAdvancedFlags": [...] } }
// A name that starts with an underscore is a guess.

#include <string>
#include <vector>

namespace Flags {

// One bit's description.
struct SFlag {
    std::string Name;
    std::string Description;
};

// The contents of one flags.json. Each list is empty or holds exactly 32 entries, entry i for
// the bit 1 << i.
struct SFlagsInfo {
    int Major = 0;
    int Minor = 0;
    std::vector<SFlag> ModelFlags;
    std::vector<SFlag> HandlingFlags;
    std::vector<SFlag> DamageFlags;
    std::vector<SFlag> AdvancedFlags;
};

// The whole file, or "" (logged) when it cannot be opened.
std::string ReadFile(const std::string& path);
// Never fails: errors are logged and leave what was read before them (see the log lines).
// `complete`, when given, tells whether the text parsed without error and every list is full.
SFlagsInfo Parse(const std::string& text, bool* complete = nullptr);
// The active info's version as "major.minor"; "0.0" until something was read.
std::string GetVersionString();

// The flag info in use; valid until the next Update or SetActiveInfo.
const SFlagsInfo& ActiveInfo();
// Replaces the flag info in use.
void SetActiveInfo(SFlagsInfo info);
// Where the local flags.json lives: the data folder.
std::string LocalPath();

// Reads the local file, downloads the published one, keeps the newer (replacing the local file,
// with a backup, when the download wins) and makes it the active info.
void Update();

}  // namespace Flags
