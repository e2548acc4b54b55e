/*
 * Turns the text of handling files into numbers and back, and words AI class names and XML errors
 * for logs and display. ParseInt and ParseUnsigned share ReadDecimal and then apply their own
 * range, while ParseFloat scans the number itself before std::from_chars converts it. FormatFloat
 * checks its own output by passing it through ParseFloat, so a change to what the reader accepts
 * can change what is written. The functions keep no state between calls, and a failed read is an
 * empty optional.
 */
#include "files/field_values.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>
#include <tinyxml2.h>

#include "script/ascii.h"
#include "script/joaat.h"
#include "script/log_safe.h"

namespace FieldValues {

namespace {

using Ascii::HexDigit;
using Ascii::IsDigit;
using Ascii::IsSpace;

// Gives the index of the first character that is not white space, or the size of the text when
// there is none, so callers test the index before they use it.
std::size_t SkipSpace(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    return i;
}

// Reads a sign and decimal digits into a 64-bit value that saturates far beyond 32 bits, so
// that a long run of digits is still recognised as out of range.
struct DecimalPrefix {
    bool negative = false;
    bool hasSign = false;
    std::uint64_t magnitude = 0;
    std::size_t digits = 0;
};

DecimalPrefix ReadDecimal(std::string_view text) {
    DecimalPrefix result;
    std::size_t i = SkipSpace(text);
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        result.hasSign = true;
        result.negative = text[i] == '-';
        ++i;
    }
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        ++result.digits;
        // Past 2^40 further digits are counted but no longer added, so the magnitude stays below
        // about 1.1e13. That cannot overflow, fits a signed 64-bit value when negated, and is
        // still far outside 32 bits.
        if (result.magnitude < (1ull << 40)) {
            result.magnitude = result.magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
        }
    }
    return result;
}

}  // namespace

std::optional<float> ParseFloat(std::string_view text) {
    std::size_t i = SkipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The sign stays outside the range given to std::from_chars, which takes no leading '+'. It is
    // put back at the end, so "-0" keeps its sign.
    const std::size_t begin = i;
    // Decimal position of the first significant digit, to tell overflow from underflow.
    long long leadPosition = 0;
    bool seenSignificant = false;
    std::size_t mantissaDigits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++mantissaDigits) {
        if (!seenSignificant && text[i] != '0') {
            seenSignificant = true;
            leadPosition = 0;
        }
        if (seenSignificant) {
            ++leadPosition;
        }
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        long long fractionIndex = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i, ++mantissaDigits) {
            if (!seenSignificant && text[i] != '0') {
                seenSignificant = true;
                // With the point moved in front of the first significant digit, leadPosition is
                // the power of ten left over: 1200 is 0.12e4 and gives 4, 0.5 gives 0, 0.05 gives
                // -1.
                leadPosition = -fractionIndex;
            }
            ++fractionIndex;
        }
    }
    // Either side of the point may be empty, but not both: ".5" gets past here, "." and "-" do
    // not.
    if (mantissaDigits == 0) {
        return std::nullopt;
    }
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool negativeExponent = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            negativeExponent = text[j] == '-';
            ++j;
        }
        // An 'e' with no digits behind it is trailing text: "1.5em" reads as 1.5, because i still
        // stands at the 'e'.
        if (j < text.size() && IsDigit(text[j])) {
            for (; j < text.size() && IsDigit(text[j]); ++j) {
                // The cap keeps a long run of exponent digits from overflowing; what it lets
                // through is already far beyond a float's range.
                if (exponent < 1000000) {
                    exponent = exponent * 10 + (text[j] - '0');
                }
            }
            if (negativeExponent) {
                exponent = -exponent;
            }
            i = j;
        }
    }
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data() + begin, text.data() + i, value);
    if (error == std::errc::result_out_of_range) {
        // std::from_chars reports too large and too small alike. For "1e39" the sum is 1 + 39, so
        // there is no value; for "1e-50" it is 1 - 50, so the result is zero.
        if (seenSignificant && leadPosition + exponent > 0) {
            return std::nullopt;
        }
        value = 0.0f;
    } else if (error != std::errc() || end != text.data() + i || !std::isfinite(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<std::int32_t> ParseInt(std::string_view text) {
    const DecimalPrefix number = ReadDecimal(text);
    if (number.digits == 0) {
        return std::nullopt;
    }
    // The sign is applied in 64 bits before the range check, so -2147483648 is accepted while
    // 2147483648 is not.
    const long long value =
        number.negative ? -static_cast<long long>(number.magnitude) : static_cast<long long>(number.magnitude);
    if (value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::optional<std::uint32_t> ParseUnsigned(std::string_view text) {
    const DecimalPrefix number = ReadDecimal(text);
    // The sign alone is enough to refuse, so "-0" gives nothing as well.
    if (number.digits == 0 || number.negative || number.magnitude > UINT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(number.magnitude);
}

std::optional<std::uint32_t> ParseHex(std::string_view text) {
    std::size_t i = SkipSpace(text);
    // The prefix is skipped only when a hexadecimal digit follows it. A bare "0x" therefore reads
    // as 0, from its first character.
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        HexDigit(text[i + 2]) >= 0) {
        i += 2;
    }
    std::uint32_t value = 0;
    std::size_t digits = 0;
    std::size_t significant = 0;
    for (; i < text.size() && HexDigit(text[i]) >= 0; ++i, ++digits) {
        const int digit = HexDigit(text[i]);
        // Leading zeros count as digits but not towards the limit of eight: "000000001F" is 0x1F,
        // while nine significant digits are refused instead of losing their top bits.
        if (significant == 0 && digit == 0) {
            continue;
        }
        if (++significant > 8) {
            return std::nullopt;
        }
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    if (digits == 0) {
        return std::nullopt;
    }
    return value;
}

std::string FormatFloat(float value) {
    std::string fixed = fmt::format("{:.6f}", static_cast<double>(value));
    if (!std::isfinite(value)) {
        return fixed;
    }
    // Six decimals turn 0.0001465 into 0.000146 and -1.49e-09 into -0: such a value gets the
    // shortest text that reads back as the same float instead.
    const std::optional<float> back = ParseFloat(fixed);
    // Since 0 == -0 holds, the signs are compared as well. For 0.1f the text "0.100000" reads back
    // as the same float and is kept.
    if (back && *back == value && std::signbit(*back) == std::signbit(value)) {
        return fixed;
    }
    return fmt::format("{}", value);
}

std::string FormatExact(float value) { return fmt::format("{}", value); }

std::string FormatFlags(std::uint32_t value) { return fmt::format("{:08X}", value); }

// Keep this list in step with AIHandlingName: the hash that has no case there is the one its
// default stands for, and without it here that name would be shown as unknown.
bool IsKnownAIHandling(std::uint32_t hash) {
    return hash == 0x428100C5 || hash == 0x856B2468 || hash == 0xA4A256CF || hash == 0xBE32B83A;
}

std::string AIHandlingShown(std::uint32_t hash, std::string_view written) {
    if (IsKnownAIHandling(hash)) {
        // The written text is shown only if it hashes to the stored value; otherwise it does not
        // describe this hash, and the writer's name is used.
        return written.empty() || Joaat(written) != hash ? AIHandlingName(hash) : LogSafe(written);
    }
    const std::string what = !written.empty() && Joaat(written) == hash ? LogSafe(written) : fmt::format("hash {:08X}", hash);
    return fmt::format("{} (not a name the game knows; written as {})", what, AIHandlingName(hash));
}

const char* AIHandlingName(std::uint32_t hash) {
    switch (hash) {
        case 0x428100C5: return "TRUCK";
        case 0x856B2468: return "CRAP";
        case 0xA4A256CF: return "SPORTS_CAR";
        default: return "AVERAGE";
    }
}

std::string XmlErrorDetails(const tinyxml2::XMLDocument& document) {
    if (!document.Error()) {
        return "No error";
    }
    const char* text = document.ErrorStr();
    return fmt::format("tinyxml2 encountered an error:\nError ID: {}\nError line: {}\nError name: {}\nError text: {}\n",
                       static_cast<int>(document.ErrorID()), document.ErrorLineNum(), document.ErrorName(),
                       LogSafe(text != nullptr ? text : ""));
}

// The result points into the path given, which has to outlive it. A path that ends in a separator
// gives an empty name.
std::string_view FileNameOf(std::string_view path) {
    const auto cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace FieldValues
