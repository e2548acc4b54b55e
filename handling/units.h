#pragma once
// Speed units, written once: the handling files give speeds in km/h, the game and its motion
// reports in metres per second, and the player reads mph beside km/h.

namespace Units {

// Single precision, as the game computes with them: 1 / 3.6 in floats is the game's 0.2777778.
inline constexpr float kKmhPerMetrePerSecond = 3.6f;
inline constexpr float kMetresPerSecondPerKmh = 1.0f / kKmhPerMetrePerSecond;
inline constexpr float kMphPerKmh = 0.6213712f;

}  // namespace Units
