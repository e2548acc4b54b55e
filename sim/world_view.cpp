/*
 * Leaves the picture untouched; context and frame both go unused.
 */
#include "sim/world_view.h"

#include <cairo.h>

namespace Sim {

void PaintWorldLines(cairo_t* cr, const FrameRecord& frame) {
    (void)cr;
    (void)frame;
}

}  // namespace Sim
