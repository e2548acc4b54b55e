#pragma once
// Explanations of the handling fields, read from notes.json in the "Varnwright" folder beside
// the plug-in file, the process-wide notes table and the lookup the field options use.
//
// notes.json: { "version": "major.minor",
//               "notes": { "<field>": { "description": "...", "extra": ["...", ...] }, ... } }

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Notes {

// One field's note: the one-line detail and the lines of the "Info" panel (both may be empty).
struct SNote {
    std::string Description;
    std::vector<std::string> Extra;
};

// The contents of one notes.json. Keys compare byte for byte, so case matters.
struct SNotesInfo {
    int Major = 0;
    int Minor = 0;
    std::map<std::string, SNote, std::less<>> Notes;
};

// Component options of the main record that share the note of their parent field.
const std::map<std::string, std::string, std::less<>>& FieldAliases();

// The whole file, or "" (logged) when it cannot be opened.
std::string ReadFile(const std::string& path);
// Never fails: errors are logged and leave what was read before them. `complete`, when given,
// tells whether the text parsed without error.
SNotesInfo Parse(const std::string& text, bool* complete = nullptr);
// The active info's version as "major.minor"; "0.0" until something was read.
std::string GetVersionString();
// The active note for a field option's name (through FieldAliases), or null. The pointer stays
// valid until the active info is replaced.
const SNote* Lookup(std::string_view fieldName);

// The notes in use; valid until the next Update or SetActiveInfo.
const SNotesInfo& ActiveInfo();
// Replaces the notes in use.
void SetActiveInfo(SNotesInfo info);
// Where the local notes.json lives: the "Varnwright" folder beside the plug-in file, even when
// the data folder is the local application-data copy.
std::string LocalPath();

// Reads the local file, downloads the published one, keeps the newer (replacing the local file,
// with a backup, when the download wins) and makes it the active info.
void Update();

}  // namespace Notes
