#include "handling/finite_ratio.h"

#include <cmath>

#include <fmt/format.h>

#include "script/log.h"

float FiniteRatio(float numerator, float divisor, std::string_view context, std::string_view what) {
    const float value = numerator / divisor;
    if (std::isfinite(value)) {
        return value;
    }
    Logger::Write(LogLevel::Warning, fmt::format("{} {} is not finite; 0 written instead", context, what));
    return 0.0f;
}
