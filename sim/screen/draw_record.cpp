/*
 * Finders over one frame's recorded draw calls; the pointers they return point into the record's
 * own draws, so they go stale once that vector changes.
 */
#include "sim/screen/draw_record.h"

namespace Sim {

const TextDraw* FrameRecord::FindText(std::string_view text) const {
    for (const TextDraw* t : Texts()) {
        if (t->text == text) {
            return t;
        }
    }
    return nullptr;
}

std::vector<const SpriteDraw*> FrameRecord::SpritesNamed(std::string_view name) const {
    std::vector<const SpriteDraw*> out;
    for (const SpriteDraw* s : Sprites()) {
        if (s->name == name) {
            out.push_back(s);
        }
    }
    return out;
}

}  // namespace Sim
