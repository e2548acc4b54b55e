#pragma once
// Every pattern start-up looks for in the game's image, found in one pass: the offset scan's and
// the code that leads to the phone-block global. Each subsystem reads its matches from the set.

#include <vector>

#include "scan/scan_pattern.h"
#include "menu/selector_patterns.h"

// The selector's code patterns in the start-up scan's notation.
inline constexpr ScanPattern kSelectorGlobalsCell{
    {}, SelectorPattern::kGlobalsCell.bytes, SelectorPattern::kGlobalsCell.mask};
inline constexpr ScanPattern kSelectorProgramTable{
    {}, SelectorPattern::kProgramTable.bytes, SelectorPattern::kProgramTable.mask};

// The whole set for this game version: StartupScanPatterns, then the selector's two.
std::vector<ScanPattern> StartupImagePatterns(int gameVersion);
