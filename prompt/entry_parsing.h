#pragma once
// Typed values from the on-screen keyboard, as pure functions of the text (no game, no state).

#include <cstdint>
#include <string_view>

// A float typed for a value option: leading white space, an optional sign, digits with an
// optional decimal point and exponent; whatever follows the number is ignored ("12abc" is 12).
struct FloatEntry {
    enum class Status { Ok, NoNumber, OutOfRange };
    Status status = Status::NoNumber;
    float value = 0.0f;
};
FloatEntry ParseFloatEntry(std::string_view text);

// A flag word typed in hexadecimal: leading white space, an optional sign, an optional 0x or 0X,
// then hexadecimal digits up to the first other character; a minus negates modulo 2^32.
struct FlagsEntry {
    enum class Status { Ok, Empty, NoDigits, OutOfRange };
    Status status = Status::Empty;
    std::uint32_t value = 0;
};
FlagsEntry ParseFlagsEntry(std::string_view text);
