#pragma once
// The handling file library: every usable handling file of the data folder's "HandlingFiles"
// folder, read into model items, for the load menu.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "handling/handling_item.h"

// The folder the library is read from and saved into: "HandlingFiles" in the data folder.
std::string HandlingLibraryFolder();

// The library's entries, in the order the folder listing gave the files. Only ScanHandlingFiles
// changes it.
std::vector<VARN::CHandlingDataItem>& HandlingLibrary();

// Where an entry sits in its file: item `index` (from 1) of `count`. A file of one definition
// gives 1 of 1; so does an index the library does not hold. `problems`: reading the file logged
// a WARNING or worse; the lines are in the log from when it was read, not repeated.
struct LibraryPlace {
    std::size_t index = 1;
    std::size_t count = 1;
    bool problems = false;
};
LibraryPlace HandlingLibraryPlace(std::size_t entry);

// Builds the library afresh from the folder, on this thread (at start-up). A file whose name, size and last write time in the
// folder listing are those of the last scan, and whose write was already older than that scan by
// more than the file system's time resolution, keeps its entries without being opened and logs
// nothing. The log gets the lines of the files read, one line per file gone since the last scan,
// and "[Files] Configs loaded: N", with how many files were read, kept and removed after the
// first scan.
void ScanHandlingFiles();

// The scan of a menu opening, which must not hold the frame: the listing and the reading of the
// files that changed run on a worker thread (holding the module, logging nothing, calling no
// native), while the library stays as last read; FinishHandlingScan, on the script thread once a
// frame, installs the result as ScanHandlingFiles would and writes its lines in the same order.
// While one runs, false: another follows it, since files may have changed after its listing.
// Script thread only.
bool StartHandlingScan();
// Whether a background scan was started and is not installed yet.
bool HandlingScanRunning();
// Whether the running background scan has finished, so that the next FinishHandlingScan
// installs it; true when none runs. Any thread may ask.
bool HandlingScanDone();
// Installs a finished background scan; true in the call that did. False while it runs, when
// none runs, and when the library was filled from outside meanwhile (a new scan then starts).
bool FinishHandlingScan();
// Ends a running background scan without installing it; ScanHandlingFiles and
// ForgetHandlingFileCache do so first.
void StopHandlingScan();
// The same as the library unloads (the entry point's detach): in the game only at the end of the
// process, when a worker still running is left to end with it.
void StopHandlingScanAtUnload();

// Counts the scans: a reader of the library that keeps something derived from it (the load
// menu's filtered list) knows by it when to derive afresh.
std::uint64_t HandlingLibraryGeneration();

// Counts the scans that changed what the library holds or its order: a scan that kept every file
// of the last one, in the same order, and read none leaves it as it was. A reader that derives
// something costly from the library (the load menu's sorted order) keeps it while this stays.
std::uint64_t HandlingLibraryContentGeneration();

// Forgets what the last scan read, so that the next one reads every file, as the first does.
void ForgetHandlingFileCache();
