#pragma once
// Text forms of handling values, shared by the handling file reader, its writer and the tool.
// The readers are deliberately lenient in the way handling files in the wild need: leading
// white space is skipped and anything after the number is ignored. They never throw and never
// depend on the process's locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tinyxml2 {
class XMLDocument;
}

namespace FieldValues {

// A decimal number: optional sign, digits with an optional fraction, optional exponent.
// Nothing when there are no digits or the value does not fit a float (a value too small for
// one reads as zero).
std::optional<float> ParseFloat(std::string_view text);
// A signed decimal number that fits 32 bits.
std::optional<std::int32_t> ParseInt(std::string_view text);
// An unsigned decimal number that fits 32 bits (a leading '+' is allowed, a '-' is not).
std::optional<std::uint32_t> ParseUnsigned(std::string_view text);
// A hexadecimal number with an optional 0x prefix that fits 32 bits.
std::optional<std::uint32_t> ParseHex(std::string_view text);

// "{:.6f}" of the value widened to double when that reads back as the same float, else the
// shortest text that does (an exponent included, as in 1.49e-09).
std::string FormatFloat(float value);
// The shortest text that reads back as the same float, for showing two values a float tells apart.
std::string FormatExact(float value);
// Eight upper-case hexadecimal digits.
std::string FormatFlags(std::uint32_t value);

// The AI class name the writer puts for a stored class-name hash.
const char* AIHandlingName(std::uint32_t hash);
// Whether the hash is one of the four names the writer knows (AVERAGE among them).
bool IsKnownAIHandling(std::uint32_t hash);
// The AI class name for showing: the text as the file wrote it (`written`, empty when not known),
// and for a name the game does not know what the writer puts instead, as in
// "SPORTSBIKE (not a name the game knows; written as AVERAGE)".
std::string AIHandlingShown(std::uint32_t hash, std::string_view written);

// What the XML library says about its last error, for the "Error details" log lines.
std::string XmlErrorDetails(const tinyxml2::XMLDocument& document);

// The last component of a path, after the last backslash or slash.
std::string_view FileNameOf(std::string_view path);

}  // namespace FieldValues
