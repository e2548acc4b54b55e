#pragma once
// The edit menus' part of the undo history: each frame of an edit menu is a write of the record
// it edits, and a frame that changed a field is a step named after that field, "fMass 1450 ->
// 1455". Steps of one field with nothing in between (a held arrow key) are one step; the highlight
// leaving the field's row, or the menu, comes in between.

#include <cstdint>
#include <string>

#include "handling/handling_data.h"

// Takes the record's bytes before the frame's options run; `model` owns the history.
void BeginEdits(std::uint32_t model, VARN::CHandlingData& record);

// Names the field an option changed, with its value before and after as the row shows it.
void NoteEdit(const std::string& name, float before, float after);
void NoteEdit(const std::string& name, std::int32_t before, std::int32_t after);
void NoteFlagsEdit(const std::string& name, std::uint32_t before, std::uint32_t after);

// Ends the frame's write: a change becomes a step, or joins the step of the same field before it.
void EndEdits();
