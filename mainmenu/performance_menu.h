#pragma once
// The Performance menu, "PerformanceMenu": the vehicle's speed as it drives, the best of every run
// measured on the current handling beside the best of the last earlier handling that has one,
// and what the game and the load menu's rule of thumb estimate.

inline constexpr const char* kPerformanceMenuName = "PerformanceMenu";

// The menu function of "PerformanceMenu". A steady frame allocates nothing.
void UpdatePerformanceMenu();
