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

#include <cstddef>
#include <cstdint>
#include <vector>

#include "handling/handling_data.h"

// Keeps a copy of `record` as it stands now, unless one is kept already.
void KeepOriginalHandling(const VARN::CHandlingData& record);

// Writes the kept values back into `record` (never its table pointers, arrays or counts) and
// returns true; false, writing nothing, when nothing differs from a kept copy. The record's
// sub-handling records are put back by their own kept copies even when the record itself has
// none.
bool RestoreOriginalHandling(VARN::CHandlingData& record);

// Drops every copy: the records of an unloaded game are gone.
void ForgetOriginalHandling();

// The kept values as records of their own: copies of a record and of its sub-handling records
// as they stand, with the kept values laid over them and the copies linked as the game links
// the originals, so that they read as the record would have read before the plug-in wrote it.
// Values of a sub-handling record kept for no record are as they stand. Taking again reuses the
// storage, so that a menu can take one every frame without allocating.
class OriginalHandlingCopy {
public:
    // False, taking nothing, when no copy of `record` is kept.
    bool Take(const VARN::CHandlingData& record);
    const VARN::CHandlingData& Record() const { return main_; }
    // The copy of the record's sub-handling record at `live`; null for one it does not have.
    const VARN::CBaseSubHandlingData* SubOf(const VARN::CBaseSubHandlingData* live) const;

private:
    VARN::CHandlingData main_;
    std::vector<VARN::CBaseSubHandlingData*> subPointers_;
    std::vector<const VARN::CBaseSubHandlingData*> liveSubs_;
    std::vector<std::vector<std::uint64_t>> subBytes_;  // eight-byte words keep the records aligned
    std::vector<std::vector<std::uint64_t>> entryBytes_;
};
