#pragma once
// The game's own handling, kept from before the plug-in's first write to a record, so that the
// player can have it back.
//
// Every path that writes a handling record gets the record from one of two places,
// GetCurrentHandling (the edit menus and the flags editor) or SetHandling (the load menu and the
// automatic apply), and both hand it here before anything is written. The first time a record
// comes by in a run, its values are copied: the main record and every sub-handling record of a
// type the plug-in writes, the car records' advanced data included. Later calls only find the
// copy. A sub-handling record is kept by its own address, once, whichever main record led to it
// first: records may share one (Rebinder's replacement shares its original's).

#include "handling/handling_data.h"

// Keeps a copy of `record` as it stands now, unless one is kept already.
void KeepOriginalHandling(const VARN::CHandlingData& record);

// Writes the kept values back into `record` (never its table pointers, arrays or counts) and
// returns true; false, writing nothing, when no copy is kept or nothing differs from it.
bool RestoreOriginalHandling(VARN::CHandlingData& record);

// Drops every copy: the records of an unloaded game are gone.
void ForgetOriginalHandling();
