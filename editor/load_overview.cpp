/*
 * Formats a handling item as five lines of text, leaving the item unchanged.
 */
#include "editor/load_overview.h"

#include <fmt/format.h>

std::vector<std::string> LoadMenuOverview(const VARN::CHandlingDataItem& item) {
    // The game's own gauge factors, in single precision as it computes them.
    const float kph = item.fInitialDriveMaxFlatVel * 1.3333334f;
    // Chained to the line above, so a new kph factor moves both speeds: a stored 45 gives 60.00
    // kph and 37.28 mph.
    const float mph = kph * 0.6213712f;
    return {
        fmt::format("File: {}", item.FileName),
        fmt::format("Description: {}", item.Description),
        fmt::format("Top speed: {:.2f} kph / {:.2f} mph", kph, mph),
        fmt::format("Drive bias (front): {:.2f}", item.fDriveBiasFront),
        fmt::format("Traction: max {:.2f}, min {:.2f}", item.fTractionCurveMax, item.fTractionCurveMin),
    };
}
