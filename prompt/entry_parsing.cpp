#include "prompt/entry_parsing.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "script/ascii.h"

namespace {

using Ascii::HexDigit;
using Ascii::IsDigit;
using Ascii::IsSpace;

}  // namespace

FloatEntry ParseFloatEntry(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return {};
    }
    // An exponent counts only when it has digits; "1e" is the number 1 followed by text.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            ++j;
        }
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j])) {
                ++j;
            }
            i = j;
        }
    }

    // from_chars takes no plus sign and reads no locale.
    std::string number(text.substr(start, i - start));
    if (number.front() == '+') {
        number.erase(0, 1);
    }
    const char* first = number.data();
    const char* last = first + number.size();
    // A float first: a number that rounds to the largest float, as that float's own shortest
    // text does, is that float and not out of range.
    float value = 0.0f;
    const auto narrow = std::from_chars(first, last, value);
    if (narrow.ec == std::errc() && narrow.ptr == last) {
        return {FloatEntry::Status::Ok, value};
    }
    double wide = 0.0;
    const auto [end, error] = std::from_chars(first, last, wide);
    if (error != std::errc() || end != last || std::fabs(wide) >= 1.0) {
        return {FloatEntry::Status::OutOfRange, 0.0f};
    }
    // Too small for a float: rounded to the nearest one it can hold.
    value = static_cast<float>(wide);
    return {FloatEntry::Status::Ok, value};
}

FlagsEntry ParseFlagsEntry(std::string_view text) {
    if (text.empty()) {
        return {FlagsEntry::Status::Empty, 0};
    }
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // "0x" counts as a prefix only when a digit follows; alone it is the digit 0.
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        HexDigit(text[i + 2]) >= 0) {
        i += 2;
    }
    std::uint64_t value = 0;
    bool tooLarge = false;
    std::size_t digits = 0;
    for (; i < text.size() && HexDigit(text[i]) >= 0; ++i, ++digits) {
        value = value * 16 + static_cast<std::uint64_t>(HexDigit(text[i]));
        if (value > 0xFFFFFFFFull) {
            tooLarge = true;
            value = 0xFFFFFFFFull + 1;  // keeps reading the digits without overflowing
        }
    }
    if (digits == 0) {
        return {FlagsEntry::Status::NoDigits, 0};
    }
    if (tooLarge) {
        return {FlagsEntry::Status::OutOfRange, 0};
    }
    const auto word = static_cast<std::uint32_t>(value);
    return {FlagsEntry::Status::Ok, negative ? static_cast<std::uint32_t>(0u - word) : word};
}
