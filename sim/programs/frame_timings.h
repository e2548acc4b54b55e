#pragma once
// The plug-in's own time in each frame of a run (the turn its script held, natives included),
// for varnwright-sim --timings: median, 99th percentile, the slowest frame and every frame in
// which the menu opened.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/screen/draw_record.h"

namespace Sim {

class FrameTimings {
public:
    // Takes one frame's record as the frame ends.
    void Add(const FrameRecord& record);
    // The summary printed after the run.
    std::string Report() const;

private:
    struct Frame {
        std::uint64_t number = 0;
        std::chrono::nanoseconds time{0};
    };
    std::vector<Frame> frames_;
    // Frames in which the menu opened.
    std::vector<Frame> openings_;
    bool open_ = false;
};

}  // namespace Sim
