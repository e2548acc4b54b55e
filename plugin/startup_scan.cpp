/*
 * Appends the selector's two patterns last, so the offset scan's patterns keep their own indices.
 */
#include "plugin/startup_scan.h"

#include "memory/vehicle_offsets.h"

std::vector<ScanPattern> StartupImagePatterns(int gameVersion) {
    std::vector<ScanPattern> patterns = StartupScanPatterns(gameVersion);
    patterns.push_back(kSelectorGlobalsCell);
    patterns.push_back(kSelectorProgramTable);
    return patterns;
}
