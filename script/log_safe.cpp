/*
 * Builds the result in one pass over the bytes, swapping control bytes for visible escapes.
 */
#include "script/log_safe.h"

std::string LogSafe(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char raw : text) {
        // Where char is signed, UTF-8 bytes would be negative and fail the 0x20 test.
        const auto c = static_cast<unsigned char>(raw);
        if (c >= 0x20 && c != 0x7F) {
            out += raw;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += "\\x";
            // High digit first: 0x1B gives 1, then B.
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}
