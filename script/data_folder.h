#pragma once
// Where the plug-in keeps its data and its log: "Varnwright" beside the plug-in file, or a copy
// of it in the user's local application-data folder when the game folder cannot be written.

#include <string>

// The data folder's name, in both places.
inline constexpr const char* kDataFolderName = "Varnwright";

// Chooses the data folder, points the log at it and empties the log; falls back to the local
// folder (with a copy of the module-side folder) when the log cannot be created there. False
// when the system cannot tell the module's file name: the plug-in then stays off, and one line
// in the local folder's "Varnwright.log" says so.
bool SetupDataFolder(void* module);
// The data folder chosen by SetupDataFolder, without a trailing separator.
std::string GetDataFolder();
// The module handle SetupDataFolder was given.
void* GetModuleHandleValue();
// The module's full path cut before its last separator (the whole path when it has none).
std::string ModuleFolder(void* module);
// The module's file name: the part of its path after the last separator.
std::string ModuleFileName(void* module);
// ModuleFileName without its last extension.
std::string ModuleBaseName(void* module);
