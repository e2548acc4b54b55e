// Values typed on the on-screen keyboard. Both readers are meant to read as the C library reads
// a number at the start of a text; outside the forms the library has and ours lacks (hexadecimal
// floats, "inf", "nan") the two must agree exactly, and nothing may throw or read past the text.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "prompt/entry_parsing.h"
#include "fuzz/fuzz_support.h"

namespace {

bool HasAny(const std::string& text, const char* characters) {
    return text.find_first_of(characters) != std::string::npos;
}

void CheckFloat(const std::string& text) {
    const FloatEntry entry = ParseFloatEntry(text);
    if (entry.status == FloatEntry::Status::Ok) {
        Fuzz::Require(std::isfinite(entry.value), "a read float is finite");
    }
    if (HasAny(text, "xXiInN") || text.find('\0') != std::string::npos || text.size() > 400) {
        return;
    }
    char* end = nullptr;
    errno = 0;
    const float reference = std::strtof(text.c_str(), &end);
    const bool overflow = errno == ERANGE && std::isinf(reference);
    if (end == text.c_str()) {
        Fuzz::Require(entry.status == FloatEntry::Status::NoNumber, "no number where the C library reads none");
    } else if (overflow) {
        Fuzz::Require(entry.status == FloatEntry::Status::OutOfRange, "too large for a float is out of range");
    } else if (std::fpclassify(reference) == FP_NORMAL || (reference == 0.0f && errno == 0)) {
        Fuzz::Require(entry.status == FloatEntry::Status::Ok && std::memcmp(&entry.value, &reference, sizeof reference) == 0,
                      "a float reads as strtof reads it");
    }
}

void CheckFlags(const std::string& text) {
    const FlagsEntry entry = ParseFlagsEntry(text);
    if (text.find('\0') != std::string::npos) {
        return;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long reference = std::strtoull(text.c_str(), &end, 16);
    if (end == text.c_str()) {
        Fuzz::Require(entry.status != FlagsEntry::Status::Ok, "no flag word where the C library reads none");
        return;
    }
    // The library's range is 64 bits: within 32 of them the two agree, sign included.
    std::size_t digits = 0;
    const char* p = end;
    while (p > text.c_str() && std::strchr("0123456789abcdefABCDEF", p[-1]) != nullptr && p[-1] != '\0') {
        --p;
        ++digits;
    }
    if (errno == 0 && digits <= 8) {
        Fuzz::Require(entry.status == FlagsEntry::Status::Ok && entry.value == static_cast<std::uint32_t>(reference),
                      "a flag word reads as strtoull reads it");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckFloat(text);
    CheckFlags(text);
    return 0;
}
