/*
 * Divides, then passes the quotient through a finiteness check that logs a warning and substitutes
 * zero.
 */
#include "handling/finite_ratio.h"

#include <cmath>

#include <fmt/format.h>

#include "script/log.h"

float FiniteValue(float value, std::string_view context, std::string_view what) {
    if (std::isfinite(value)) {
        return value;
    }
    Logger::Write(LogLevel::Warning, fmt::format("{} {} is not finite; 0 written instead", context, what));
    return 0.0f;
}

float FiniteRatio(float numerator, float divisor, std::string_view context, std::string_view what) {
    // The quotient is checked, not the divisor, so overflow from a tiny divisor is caught too.
    return FiniteValue(numerator / divisor, context, what);
}
