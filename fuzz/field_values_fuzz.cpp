// Typed numbers as handling files and value entries hold them. A plain decimal reads as the
// C library reads it, a value goes through its text form and back, and nothing throws.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/field_values.h"
#include "fuzz/fuzz_support.h"

namespace {

// Optional sign, digits, optional fraction: the form both readers agree on exactly.
bool PlainDecimal(const std::string& text) {
    // Reads the first character without a length check; the caller has already ruled out empty
    // text.
    std::size_t i = text[0] == '+' || text[0] == '-' ? 1 : 0;
    std::size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            ++digits;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // At least one digit is required, so "1." and ".5" pass but "+." does not.
    return digits > 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto value = FieldValues::ParseFloat(text);
    // These three results are dropped: the calls only show that arbitrary text does not make the
    // parsers throw.
    FieldValues::ParseInt(text);
    FieldValues::ParseUnsigned(text);
    FieldValues::ParseHex(text);

    if (!text.empty() && text.size() < 400 && PlainDecimal(text)) {
        // strtof sets errno on a range error but does not clear it, so an old value would spoil
        // the test for a true zero.
        errno = 0;
        const float reference = std::strtof(text.c_str(), nullptr);
        if (std::isinf(reference)) {
            Fuzz::Require(!value, "a decimal too large for a float reads as nothing");
        } else if (std::fpclassify(reference) == FP_NORMAL || (reference == 0.0f && errno == 0)) {
            // Comparing bytes also tells -0 from 0. Subnormal results, and zeros reached by
            // underflow, are not compared.
            Fuzz::Require(value && std::memcmp(&*value, &reference, sizeof(float)) == 0, "a decimal reads as strtof reads it");
        }
    }
    if (value && std::isfinite(*value)) {
        const auto back = FieldValues::ParseFloat(FieldValues::FormatFloat(*value));
        // The absolute part covers rounding to six decimals: 0.0000004 may come back as 0, which
        // is off by less than 0.000001. The relative part covers large values.
        Fuzz::Require(back && std::fabs(*back - *value) <= 1e-6f + std::fabs(*value) * 1e-6f, "six decimals read back");
    }
    if (size >= 4) {
        std::uint32_t word = 0;
        // Copied bytewise because the input need not be aligned for a 32-bit read.
        std::memcpy(&word, data, sizeof word);
        Fuzz::Require(FieldValues::ParseHex(FieldValues::FormatFlags(word)) == word, "a flag word reads back");
        Fuzz::Require(FieldValues::ParseUnsigned(std::to_string(word)) == word, "an unsigned number reads back");
        // The same bits serve as a signed number: 4294967295 is tried again as -1.
        const auto signedWord = static_cast<std::int32_t>(word);
        Fuzz::Require(FieldValues::ParseInt(std::to_string(signedWord)) == signedWord, "a signed number reads back");
    }
    return 0;
}
