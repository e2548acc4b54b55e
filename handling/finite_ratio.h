#pragma once
// The one rule for the inverse values the game keeps beside a field (1 / steering lock,
// 1 / traction curve span, 100 / submerged percentage and the like).

#include <string_view>

// numerator / divisor when that is a finite number. The game divides by these inverses in its
// physics every frame, so an infinite or NaN value there would wreck the vehicle: a zero (or
// otherwise unusable) divisor gives 0 instead, and a WARNING line "{context} {what} is not
// finite; 0 written instead" names the field.
float FiniteRatio(float numerator, float divisor, std::string_view context, std::string_view what);

// `value` when it is a finite number, else 0 with the WARNING line above: the rule for every
// word derived from a file's value (the doubled bias shares), whose factor may overflow.
float FiniteValue(float value, std::string_view context, std::string_view what);
