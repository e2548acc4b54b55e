// The number readers behind typed values, without the game.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "prompt/entry_parsing.h"

namespace {

// Feeds a table of texts to ParseFloatEntry and compares the status and, where that is Ok, the
// value. A number is read from the start of the text after any blanks, and what follows it is
// ignored.
TEST(FloatEntryText, ReadsTheLeadingNumberAndRejectsWhatAFloatCannotHold) {
    using S = FloatEntry::Status;
    struct Case {
        const char* text;
        S status;
        float value;
    };
    // An exponent without digits is dropped, so "1e-" is 1, and "0x10" stops at the x and gives 0.
    // The two 39-digit numbers lie either side of the midpoint between the largest float and
    // 2^128: the lower rounds down to that float, the higher is out of range. Too small a number
    // is still Ok, as 0 or a subnormal.
    const Case cases[] = {
        {"12abc", S::Ok, 12.0f},       {" \t7", S::Ok, 7.0f},          {"-0.5", S::Ok, -0.5f},
        {"5.", S::Ok, 5.0f},           {".25", S::Ok, 0.25f},          {"1e3x", S::Ok, 1000.0f},
        {"1e+2", S::Ok, 100.0f},       {"2E-1", S::Ok, 0.2f},          {"1e", S::Ok, 1.0f},
        {"1e-", S::Ok, 1.0f},          {"0x10", S::Ok, 0.0f},          {"1,5", S::Ok, 1.0f},
        {"3.4028234e38", S::Ok, std::numeric_limits<float>::max()},
        // The largest float's shortest text lies just above it and rounds down to it.
        {"3.4028235e38", S::Ok, std::numeric_limits<float>::max()},
        {"340282356779733661637539395458142568447", S::Ok, std::numeric_limits<float>::max()},
        {"340282356779733661637539395458142568449", S::OutOfRange, 0},
        {"1e-50", S::Ok, 0.0f},        {"1e-40", S::Ok, 1e-40f},
        {"", S::NoNumber, 0},          {"abc", S::NoNumber, 0},        {"+", S::NoNumber, 0},
        {".", S::NoNumber, 0},         {"e5", S::NoNumber, 0},         {"inf", S::NoNumber, 0},
        {"nan", S::NoNumber, 0},
        {"3.5e38", S::OutOfRange, 0},  {"-1e39", S::OutOfRange, 0},    {"1e400", S::OutOfRange, 0},
    };
    for (const Case& c : cases) {
        const FloatEntry entry = ParseFloatEntry(c.text);
        EXPECT_EQ(entry.status, c.status) << '"' << c.text << '"';
        if (c.status == S::Ok) {
            EXPECT_FLOAT_EQ(entry.value, c.value) << '"' << c.text << '"';
            EXPECT_TRUE(std::isfinite(entry.value));
        }
    }
    // A long run of digits is still one number.
    EXPECT_EQ(ParseFloatEntry(std::string(300, '0') + "1").status, S::Ok);
    // This is 1e300, which a double can hold but a float cannot.
    EXPECT_EQ(ParseFloatEntry("1" + std::string(300, '0')).status, S::OutOfRange);
}

}  // namespace
