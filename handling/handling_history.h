#pragma once
// What the plug-in wrote into the game's handling records, step by step, so that the player can
// take a step back and take it again.
//
// Each place that writes a record (the edit menus through GetCurrentHandling, SetHandling,
// restore, a put-back) calls Begin with the records it may write, writes, and calls Commit with
// the step's name. Both take the bytes the plug-in may write (the main record's values, every
// sub-handling record's, a car record's advanced-data entries) into storage kept from call to
// call; a step keeps the bytes from before and after it. Undo writes the before bytes back, Redo
// the after bytes, each only into a record still at the same address with the same name and the
// same sub-handling records, so a record the game has since put elsewhere is never written.
//
// One history per model (all vehicles of a model share its record, and a respawned vehicle is
// the same model), in time order, at most kMostSteps steps or kMostBytes bytes of snapshots,
// the oldest dropped first. A steady frame allocates nothing: Begin and Commit reuse their
// storage, a step of the same field as the one before (a held arrow key) merges into it, and a
// dropped step's storage is reused by the next.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "handling/handling_data.h"

namespace HandlingHistory {

inline constexpr std::size_t kMostSteps = 100;
inline constexpr std::size_t kMostBytes = std::size_t{1} << 20;

// The records a step may write: one, or the one the vehicle drives on and the original behind a
// Rebinder replacement. Null entries, and the second when it is the first, are passed over.
struct Records {
    VARN::CHandlingData* first = nullptr;
    VARN::CHandlingData* second = nullptr;
};

// Takes the bytes of `records` before a write of the model's.
void Begin(std::uint32_t model, Records records);

// Takes the bytes after the write Begin opened and, when any differs, adds the step named
// `kept` + `rest` to the model's history, dropping the steps that could have been redone. A
// non-zero `mergeKey` equal to the last step's, with nothing recorded, undone or written in
// between, merges into that step instead: it keeps its before bytes and the first part of its
// name, and takes the new `rest`. True when the write changed a byte.
bool Commit(std::string_view kept, std::string_view rest = {}, std::uint64_t mergeKey = 0);

// Ends the open step, so that the next write of the same field is a step of its own.
void CloseStep();

enum class Outcome : std::uint8_t {
    Done,     // the step's bytes are back in its records
    Nothing,  // no step to take back (or again)
    Gone,     // none of the step's records is among `current` as it was
};

// Takes the model's last step back (Undo) or the next undone step again (Redo) on those of
// `current` that the step wrote; `label` receives the step's name.
Outcome Undo(std::uint32_t model, Records current, std::string& label);
Outcome Redo(std::uint32_t model, Records current, std::string& label);

// The name of the step Undo (Redo) would take, or null when there is none.
const std::string* NextUndo(std::uint32_t model);
const std::string* NextRedo(std::uint32_t model);

// The model's steps and the bytes their snapshots hold, for tests.
std::size_t StepCount(std::uint32_t model);
std::size_t ByteCount(std::uint32_t model);

// Drops every history: the records of an unloaded game are gone.
void Forget();

}  // namespace HandlingHistory
