#pragma once
// Speed units, written once: the handling files give speeds in km/h, the game and its motion
// reports in metres per second, and the player reads mph beside km/h.

namespace Units {

// The factor in double precision, for measurements; in single precision, as the game computes
// with it (1 / 3.6 in floats is the game's 0.2777778).
inline constexpr double kKmhPerMetrePerSecondExact = 3.6;
inline constexpr float kKmhPerMetrePerSecond = static_cast<float>(kKmhPerMetrePerSecondExact);
inline constexpr float kMetresPerSecondPerKmh = 1.0f / kKmhPerMetrePerSecond;
inline constexpr float kMphPerKmh = 0.6213712f;

}  // namespace Units
