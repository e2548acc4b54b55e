#include "sim/programs/frame_timings.h"

#include <algorithm>

#include <cstdarg>
#include <cstdio>

namespace Sim {

namespace {

std::string Printed(const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

std::string Micros(std::chrono::nanoseconds time) {
    return Printed("%.1f us", static_cast<double>(time.count()) / 1000.0);
}

unsigned long long Number(std::uint64_t n) { return static_cast<unsigned long long>(n); }

}  // namespace

void FrameTimings::Add(const FrameRecord& record) {
    const Frame frame{record.frame, record.scriptTime};
    frames_.push_back(frame);
    // An open menu turns the game's feature switch off in every frame it runs (waits for the
    // keyboard or a model do not run it); closing turns it back on.
    bool opened = false;
    for (const bool on : record.featureSwitch) {
        opened = opened || (!on && !open_);
        open_ = !on;
    }
    if (opened) {
        openings_.push_back(frame);
    }
}

std::string FrameTimings::Report() const {
    std::string out = Printed("Plug-in time per frame (%zu frames):\n", frames_.size());
    if (frames_.empty()) {
        return out;
    }
    std::vector<std::chrono::nanoseconds> sorted;
    sorted.reserve(frames_.size());
    for (const Frame& frame : frames_) {
        sorted.push_back(frame.time);
    }
    std::sort(sorted.begin(), sorted.end());
    // Nearest rank: the smallest time that at least p percent of the frames do not exceed.
    const auto percentile = [&](std::size_t p) {
        const std::size_t rank = (p * sorted.size() + 99) / 100;
        return sorted[std::max<std::size_t>(rank, 1) - 1];
    };
    const auto slowest = std::max_element(frames_.begin(), frames_.end(),
                                          [](const Frame& a, const Frame& b) { return a.time < b.time; });
    out += "  median           " + Micros(percentile(50)) + "\n";
    out += "  99th percentile  " + Micros(percentile(99)) + "\n";
    out += "  slowest          " + Micros(slowest->time) + Printed(" (frame %llu)\n", Number(slowest->number));
    // Start-up reads the whole library in the first frame; the frames after it are the game's.
    const auto later = std::max_element(frames_.begin(), frames_.end(), [](const Frame& a, const Frame& b) {
        return (a.number > 1 ? a.time : std::chrono::nanoseconds(-1)) < (b.number > 1 ? b.time : std::chrono::nanoseconds(-1));
    });
    if (later->number > 1) {
        out += "  slowest later    " + Micros(later->time) + Printed(" (frame %llu)\n", Number(later->number));
    }
    out += Printed("  menu openings    %zu\n", openings_.size());
    for (const Frame& frame : openings_) {
        out += Printed("    frame %llu: ", Number(frame.number)) + Micros(frame.time) + "\n";
    }
    return out;
}

}  // namespace Sim
