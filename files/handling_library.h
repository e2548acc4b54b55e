#pragma once
// The handling file library: every usable handling file of the data folder's "HandlingFiles"
// folder, read into model items, for the load menu.

#include <string>
#include <vector>

#include "handling/handling_item.h"

// The folder the library is read from and saved into: "HandlingFiles" in the data folder.
std::string HandlingLibraryFolder();

// The library's entries, in the order the folder listing gave the files. Only ScanHandlingFiles
// changes it.
std::vector<VARN::CHandlingDataItem>& HandlingLibrary();

// Empties the library and reads it afresh from the folder.
void ScanHandlingFiles();
