#pragma once
// The world behind the menu in a frame's picture, as a fixed camera sees it. The renderer calls
// this after the backdrop and before anything the plug-in drew, so that the menu stays on top.

#include "sim/draw_record.h"

typedef struct _cairo cairo_t;

namespace Sim {

// Paints the frame's world lines (none are recorded yet, so nothing is painted) onto a picture
// the frame's screen size, in pixels.
void PaintWorldLines(cairo_t* cr, const FrameRecord& frame);

}  // namespace Sim
