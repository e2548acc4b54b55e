#pragma once
// The wire-frame overlay the edit menu draws on the player's vehicle: the model's bounding box,
// the centre of mass from the handling record and the front and rear roll-centre heights.
// Nothing is kept between frames, so an edit shows in the next frame.

#include <cstdint>

#include "handling/handling_data.h"
#include "script/host.h"

// Draws the overlay for this frame; nothing at all for a null record.
void DrawHandlingOverlay(std::int32_t vehicle, const VARN::CHandlingData* record);

// A world line for this frame, opaque.
void DrawLine3D(const Native::Vector3& from, const Native::Vector3& to, std::int32_t r, std::int32_t g,
                std::int32_t b);
