/*
 * Turns pattern notation into bytes plus wildcards and finds the first place in a memory range
 * that fits. Both notations end in a Pattern; a PatternScanner sorts its fixed bytes by rarity and
 * takes the two rarest as anchors. FindIn then runs the widest vector loop the processor has, the
 * narrower one and the scalar loop over one shared position, so that together they visit the start
 * positions once, in ascending order. FindPatternLiteral does the same search without any of this.
 */
#include "scan/pattern.h"

#include <algorithm>
#include <string>

#include "scan/byte_commonness.h"
#include "script/log.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// Without this macro FindIn goes straight to the scalar loop, which gives the same result more
// slowly.
#define VARN_PATTERN_SIMD 1
#include <immintrin.h>
#endif

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The low 8 bits of a hexadecimal number of any length, or nothing when it is not one.
std::optional<std::uint8_t> HexByte(std::string_view token) {
    // An empty token never enters the loop and returns 0.
    unsigned value = 0;
    for (const char c : token) {
        const int digit = HexDigit(c);
        if (digit < 0) {
            return std::nullopt;
        }
        // Masking at each digit keeps the low byte and prevents overflow: "123" goes 0x01, 0x12,
        // 0x23.
        value = ((value << 4) | static_cast<unsigned>(digit)) & 0xFF;
    }
    return static_cast<std::uint8_t>(value);
}

}  // namespace

std::optional<Pattern> ParsePattern(std::string_view text, std::string* badToken) {
    Pattern pattern;
    std::size_t start = 0;
    // The comparison includes text.size() so that a trailing space still yields its empty token:
    // "48 " gives 0x48 and then 0x00. An empty text likewise gives a single 0x00.
    while (start <= text.size()) {
        // When no space is left, find returns npos, and min turns that into the end of the text.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string_view token = text.substr(start, end - start);
        if (token == "?" || token == "??") {
            pattern.bytes.push_back(0);
            pattern.wildcard.push_back(true);
        } else {
            // An empty token has no digits and so stands for 0x00.
            const std::optional<std::uint8_t> value = HexByte(token);
            if (!value) {
                if (badToken != nullptr) {
                    *badToken = std::string(token);
                }
                return std::nullopt;
            }
            pattern.bytes.push_back(*value);
            pattern.wildcard.push_back(false);
        }
        if (end == text.size()) {
            break;
        }
        start = end + 1;
    }
    return pattern;
}

// The mask alone sets the length, so `bytes` must hold a value at each position not marked "?".
// Any character other than "?" counts as a fixed byte.
Pattern PatternFromMask(const std::uint8_t* bytes, std::string_view mask) {
    Pattern pattern;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        pattern.bytes.push_back(mask[i] == '?' ? 0 : bytes[i]);
        pattern.wildcard.push_back(mask[i] == '?');
    }
    return pattern;
}

const std::uint8_t* FindPatternLiteral(Platform::ImageRange range, const Pattern& pattern) {
    // Rejecting a pattern longer than the range also keeps the unsigned subtraction below from
    // wrapping round.
    if (range.begin == nullptr || pattern.size() == 0 || pattern.size() > range.size) {
        return nullptr;
    }
    const std::size_t last = range.size - pattern.size();
    for (std::size_t at = 0; at <= last; ++at) {
        bool match = true;
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            if (!pattern.wildcard[i] && range.begin[at + i] != pattern.bytes[i]) {
                match = false;
                break;
            }
        }
        if (match) {
            return range.begin + at;
        }
    }
    return nullptr;
}

namespace {


#if defined(VARN_PATTERN_SIMD)
// The processor is asked once; later calls read the stored answer.
bool CpuHasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

}  // namespace

// The vector loops compare the two anchor bytes at a block of consecutive start positions at
// once; each position where both agree is then checked in full, in ascending order, so the first
// one that holds is the first match. A loop only takes blocks whose every load stays below the
// last start position plus the pattern's length, i.e. inside the range; `from` tells the caller
// where it stopped, and the last few positions are left to the scalar loop.
struct PatternKernels {
    // `last` is inclusive, and `from` may already be past it when the vector loops covered
    // everything, in which case the result is null.
    static const std::uint8_t* Scalar(const PatternScanner& s, const std::uint8_t* begin,
                                      std::size_t from, std::size_t last) {
        for (std::size_t at = from; at <= last; ++at) {
            if (begin[at + s.anchor1_] == s.byte1_ && begin[at + s.anchor2_] == s.byte2_ &&
                s.MatchesAt(begin + at)) {
                return begin + at;
            }
        }
        return nullptr;
    }

#if defined(VARN_PATTERN_SIMD)
    static __m128i Load16(const std::uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    __attribute__((target("avx2"))) static __m256i Load32(const std::uint8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }

    // Tests 32 start positions per round as two halves of 16. On a null result `from` holds the
    // first position not yet tested; on a match it is left alone, since the caller returns at
    // once.
    static const std::uint8_t* Sse2(const PatternScanner& s, const std::uint8_t* begin,
                                    std::size_t& from, std::size_t last) {
        const __m128i want1 = _mm_set1_epi8(static_cast<char>(s.byte1_));
        const __m128i want2 = _mm_set1_epi8(static_cast<char>(s.byte2_));
        const std::uint8_t* first = begin + s.anchor1_;
        const std::uint8_t* second = begin + s.anchor2_;
        std::size_t at = from;
        // A block covers starts at..at+31, so all of them must be at most `last`. With last = 40
        // the block at 0 runs, then 40 - 32 = 8 stops the loop with `from` at 32. Testing at <=
        // last first keeps the unsigned difference from wrapping.
        for (; at <= last && last - at >= 31; at += 32) {
            const __m128i lo = _mm_and_si128(_mm_cmpeq_epi8(Load16(first + at), want1),
                                              _mm_cmpeq_epi8(Load16(second + at), want2));
            const __m128i hi = _mm_and_si128(_mm_cmpeq_epi8(Load16(first + at + 16), want1),
                                              _mm_cmpeq_epi8(Load16(second + at + 16), want2));
            // Bit t of `hits` stands for start position at + t; the second half fills bits 16 to
            // 31.
            std::uint32_t hits = static_cast<std::uint32_t>(_mm_movemask_epi8(lo)) |
                                 (static_cast<std::uint32_t>(_mm_movemask_epi8(hi)) << 16);
            while (hits != 0) {
                // The lowest set bit is the lowest address, which keeps the first match first.
                const std::size_t candidate = at + static_cast<std::size_t>(__builtin_ctz(hits));
                if (s.MatchesAt(begin + candidate)) {
                    return begin + candidate;
                }
                // Clears the lowest set bit, moving on to the next candidate.
                hits &= hits - 1;
            }
        }
        from = at;
        return nullptr;
    }

    // Compiled for AVX2 whatever the build's own target is, so it may be called only after
    // CpuHasAvx2 has returned true. It works as Sse2 does, with 64 positions per round.
    __attribute__((target("avx2"))) static const std::uint8_t* Avx2(
        const PatternScanner& s, const std::uint8_t* begin, std::size_t& from, std::size_t last) {
        const __m256i want1 = _mm256_set1_epi8(static_cast<char>(s.byte1_));
        const __m256i want2 = _mm256_set1_epi8(static_cast<char>(s.byte2_));
        const std::uint8_t* first = begin + s.anchor1_;
        const std::uint8_t* second = begin + s.anchor2_;
        std::size_t at = from;
        for (; at <= last && last - at >= 63; at += 64) {
            const __m256i lo = _mm256_and_si256(_mm256_cmpeq_epi8(Load32(first + at), want1),
                                                 _mm256_cmpeq_epi8(Load32(second + at), want2));
            const __m256i hi = _mm256_and_si256(_mm256_cmpeq_epi8(Load32(first + at + 32), want1),
                                                 _mm256_cmpeq_epi8(Load32(second + at + 32), want2));
            // Most rounds can end here when the anchors are rare, without building the bit masks.
            if (_mm256_testz_si256(_mm256_or_si256(lo, hi), _mm256_or_si256(lo, hi))) {
                continue;
            }
            // Each mask passes through a 32-bit unsigned type first; widening a negative int
            // directly would set the upper 32 bits and invent hits in the other half.
            std::uint64_t hits =
                static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(lo))) |
                (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hi))) << 32);
            while (hits != 0) {
                const std::size_t candidate = at + static_cast<std::size_t>(__builtin_ctzll(hits));
                if (s.MatchesAt(begin + candidate)) {
                    return begin + candidate;
                }
                hits &= hits - 1;
            }
        }
        from = at;
        return nullptr;
    }
#endif
};

// Keeps only the fixed bytes with their offsets; wildcards survive solely through size_, which
// still counts them when the match must fit the range.
PatternScanner::PatternScanner(const Pattern& pattern) : size_(pattern.size()) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (!pattern.wildcard[i]) {
            checks_.push_back({static_cast<std::uint32_t>(i), pattern.bytes[i]});
        }
    }
    // Rarest first, so that the full check of a candidate fails as early as it can; the order
    // cannot change whether a position matches.
    std::stable_sort(checks_.begin(), checks_.end(), [](const Check& a, const Check& b) {
        return PatternStats::kByteCommonness[a.value] < PatternStats::kByteCommonness[b.value];
    });
    // With no fixed byte the anchors stay at zero, and FindIn returns before it would use them.
    if (checks_.empty()) {
        return;
    }
    // Anchors follow rarity, not position. For 48 8B 05 the table gives 197, 176 and 133, so the
    // first anchor is 05 at offset 2 and the second 8B at offset 1.
    anchor1_ = anchor2_ = checks_[0].offset;
    byte1_ = byte2_ = checks_[0].value;
    if (checks_.size() > 1) {
        anchor2_ = checks_[1].offset;
        byte2_ = checks_[1].value;
    }
}

// Does no bounds check: the caller must pass a start from which the whole pattern lies inside the
// range.
bool PatternScanner::MatchesAt(const std::uint8_t* at) const {
    for (const Check& check : checks_) {
        if (at[check.offset] != check.value) {
            return false;
        }
    }
    return true;
}

const std::uint8_t* PatternScanner::FindIn(Platform::ImageRange range) const {
    if (range.begin == nullptr || size_ == 0 || size_ > range.size) {
        return nullptr;
    }
    // Past the last position the pattern would stick out of the range.
    const std::size_t last = range.size - size_;
    // Shared by the loops below, each resuming where the one before stopped. With last = 100 and
    // AVX2, Avx2 covers 0 to 63, Sse2 64 to 95 and Scalar 96 to 100.
    std::size_t from = 0;
    if (checks_.empty()) {
        return range.begin;  // nothing but wildcards
    }
#if defined(VARN_PATTERN_SIMD)
    if (CpuHasAvx2()) {
        if (const std::uint8_t* found = PatternKernels::Avx2(*this, range.begin, from, last)) {
            return found;
        }
    }
    if (const std::uint8_t* found = PatternKernels::Sse2(*this, range.begin, from, last)) {
        return found;
    }
#endif
    return PatternKernels::Scalar(*this, range.begin, from, last);
}

// Sorts the pattern anew on each call; to search several ranges for one pattern, keep a
// PatternScanner instead.
const std::uint8_t* FindPatternIn(Platform::ImageRange range, const Pattern& pattern) {
    return PatternScanner(pattern).FindIn(range);
}

void LogInvalidPattern(std::string_view text, std::string_view badToken) {
    Logger::Write(LogLevel::Error, "[Pattern] Invalid pattern \"" + std::string(text) + "\": \"" +
                                       std::string(badToken) + "\" is neither a hexadecimal byte nor a wildcard");
}

// Null means either a malformed text or no match; only the malformed text is logged here.
const std::uint8_t* FindPattern(std::string_view text) {
    std::string badToken;
    const std::optional<Pattern> pattern = ParsePattern(text, &badToken);
    if (!pattern) {
        LogInvalidPattern(text, badToken);
        return nullptr;
    }
    return FindPatternIn(Platform::MainModuleImage(), *pattern);
}

// Has no text to reject, so null here means that nothing matched or that the pattern or image gave
// nothing to search.
const std::uint8_t* FindPattern(const std::uint8_t* bytes, std::string_view mask) {
    return FindPatternIn(Platform::MainModuleImage(), PatternFromMask(bytes, mask));
}
