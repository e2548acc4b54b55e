#include "scan/pattern_set.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numeric>

#include "scan/byte_commonness.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define VARN_PATTERN_SET_SIMD 1
#include <immintrin.h>
#endif

namespace {

constexpr std::size_t kWidth = PatternSet::kWidth;
constexpr std::size_t kGroups = PatternSet::kGroups;

// The share of positions of machine code that hold each byte value, from the commonness scale.
const std::array<double, 256>& ByteShares() {
    static const std::array<double, 256> shares = [] {
        std::array<double, 256> result{};
        double total = 0;
        for (std::size_t v = 0; v < 256; ++v) {
            result[v] = std::exp2((static_cast<double>(PatternStats::kByteCommonness[v]) - 255.0) / 16.0);
            total += result[v];
        }
        for (double& share : result) {
            share /= total;
        }
        return result;
    }();
    return shares;
}

// Which low and which high nibbles the fingerprints of a group admit at each of its places.
struct Nibbles {
    std::uint16_t low[kWidth] = {};
    std::uint16_t high[kWidth] = {};
};

// How often the nibble tables let a group through at a position: the tables only know nibbles,
// so every byte made of an admitted low and an admitted high nibble passes.
double PassRate(const Nibbles& nibbles) {
    const auto& shares = ByteShares();
    double rate = 1.0;
    for (std::size_t j = 0; j < kWidth; ++j) {
        double place = 0;
        for (unsigned high = nibbles.high[j]; high != 0; high &= high - 1) {
            const unsigned top = static_cast<unsigned>(std::countr_zero(high)) << 4;
            for (unsigned low = nibbles.low[j]; low != 0; low &= low - 1) {
                place += shares[top | static_cast<unsigned>(std::countr_zero(low))];
            }
        }
        rate *= place;
    }
    return rate;
}

}  // namespace

std::size_t PatternSet::Add(const Pattern& pattern) {
    Entry entry;
    entry.size = pattern.size();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (!pattern.wildcard[i]) {
            entry.checks.push_back({static_cast<std::uint32_t>(i), pattern.bytes[i]});
        }
    }
    // Rarest first, so that the full comparison of a candidate fails as early as it can; the
    // order cannot change whether a position matches.
    std::stable_sort(entry.checks.begin(), entry.checks.end(), [](const Check& a, const Check& b) {
        return PatternStats::kByteCommonness[a.value] < PatternStats::kByteCommonness[b.value];
    });

    // The fingerprint goes where its fixed bytes are least likely to occur together; the
    // earliest such place when several are as good.
    const auto& shares = ByteShares();
    const std::size_t places = entry.size >= kWidth ? entry.size - kWidth + 1 : 1;
    double best = 2.0;
    for (std::size_t at = 0; at < places; ++at) {
        double rate = 1.0;
        for (std::size_t j = 0; j < kWidth && at + j < entry.size; ++j) {
            if (!pattern.wildcard[at + j]) {
                rate *= shares[pattern.bytes[at + j]];
            }
        }
        if (rate < best) {
            best = rate;
            entry.at = at;
        }
    }
    entry.rate = best;
    for (std::size_t j = 0; j < kWidth; ++j) {
        const std::size_t i = entry.at + j;
        entry.fixed[j] = i < entry.size && !pattern.wildcard[i];
        entry.bytes[j] = entry.fixed[j] ? pattern.bytes[i] : 0;
    }

    entries_.push_back(std::move(entry));
    AssignGroups();
    return entries_.size() - 1;
}

// Patterns that share a group make each other's candidates, so the groups are filled greedily,
// the weakest fingerprints first: each pattern joins the group whose pass rate it raises least.
// Fingerprints alike (as the F3 0F prefixes of the vehicle code are) end up together.
void PatternSet::AssignGroups() {
    std::vector<std::size_t> order(entries_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return entries_[a].rate > entries_[b].rate; });
    std::array<Nibbles, kGroups> groups{};
    std::array<bool, kGroups> used{};
    for (const std::size_t index : order) {
        Entry& entry = entries_[index];
        Nibbles own;
        for (std::size_t j = 0; j < kWidth; ++j) {
            own.low[j] = entry.fixed[j] ? static_cast<std::uint16_t>(1u << (entry.bytes[j] & 15)) : 0xFFFF;
            own.high[j] = entry.fixed[j] ? static_cast<std::uint16_t>(1u << (entry.bytes[j] >> 4)) : 0xFFFF;
        }
        std::size_t chosen = 0;
        double cheapest = 0;
        for (std::size_t g = 0; g < kGroups; ++g) {
            Nibbles joined = groups[g];
            for (std::size_t j = 0; j < kWidth; ++j) {
                joined.low[j] |= own.low[j];
                joined.high[j] |= own.high[j];
            }
            const double cost = PassRate(joined) - (used[g] ? PassRate(groups[g]) : 0.0);
            if (g == 0 || cost < cheapest) {
                cheapest = cost;
                chosen = g;
            }
        }
        for (std::size_t j = 0; j < kWidth; ++j) {
            groups[chosen].low[j] |= own.low[j];
            groups[chosen].high[j] |= own.high[j];
        }
        used[chosen] = true;
        entry.group = chosen;
    }
}

// One scan of a set over a range: which patterns are still looked for, their tables, and what was
// found so far.
struct PatternSetScan {
    using Entry = PatternSet::Entry;

    PatternSetScan(const std::vector<Entry>& entries, Platform::ImageRange range)
        : entries(entries), begin(range.begin), size(range.size), found(entries.size(), nullptr) {}

    const std::vector<Entry>& entries;
    const std::uint8_t* begin;
    std::size_t size;
    std::vector<const std::uint8_t*> found;
    std::vector<std::size_t> members[kGroups];  // the patterns each group still looks for
    std::size_t open = 0;                       // patterns still looked for

    // Per fingerprint place: the groups a byte value admits (the loop without vectors), and the
    // groups a low and a high nibble admit (the vector loops, which look nibbles up).
    std::uint8_t exact[kWidth][256] = {};
    alignas(16) std::uint8_t low[kWidth][16] = {};
    alignas(16) std::uint8_t high[kWidth][16] = {};

    bool MatchesAt(const Entry& entry, const std::uint8_t* at) const {
        for (const auto& check : entry.checks) {
            if (at[check.offset] != check.value) {
                return false;
            }
        }
        return true;
    }

    void BuildTables() {
        std::fill(&exact[0][0], &exact[0][0] + sizeof exact, std::uint8_t{0});
        std::fill(&low[0][0], &low[0][0] + sizeof low, std::uint8_t{0});
        std::fill(&high[0][0], &high[0][0] + sizeof high, std::uint8_t{0});
        for (std::size_t g = 0; g < kGroups; ++g) {
            const auto bit = static_cast<std::uint8_t>(1u << g);
            for (const std::size_t index : members[g]) {
                const Entry& entry = entries[index];
                for (std::size_t j = 0; j < kWidth; ++j) {
                    if (!entry.fixed[j]) {
                        for (auto& cell : exact[j]) {
                            cell |= bit;
                        }
                        for (std::size_t n = 0; n < 16; ++n) {
                            low[j][n] |= bit;
                            high[j][n] |= bit;
                        }
                        continue;
                    }
                    exact[j][entry.bytes[j]] |= bit;
                    low[j][entry.bytes[j] & 15] |= bit;
                    high[j][entry.bytes[j] >> 4] |= bit;
                }
            }
        }
    }

    // The fingerprints of the groups in `groups` may start at position `c`: compares the
    // patterns of those groups in full there. True when one was found, and the tables changed.
    bool Candidate(std::size_t c, std::uint8_t groups) {
        bool changed = false;
        while (groups != 0) {
            const int g = std::countr_zero(groups);
            groups = static_cast<std::uint8_t>(groups & (groups - 1));
            auto& list = members[static_cast<std::size_t>(g)];
            for (std::size_t k = 0; k < list.size();) {
                const Entry& entry = entries[list[k]];
                const std::size_t start = c - entry.at;
                if (c >= entry.at && start + entry.size <= size && MatchesAt(entry, begin + start)) {
                    found[list[k]] = begin + start;
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
                    --open;
                    changed = true;
                } else {
                    ++k;
                }
            }
        }
        if (changed) {
            BuildTables();
        }
        return changed;
    }

    // Positions c..last, one at a time.
    void Scalar(std::size_t c, std::size_t last) {
        for (; c <= last && open != 0; ++c) {
            const std::uint8_t* p = begin + c;
            const std::uint8_t groups = exact[0][p[0]] & exact[1][p[1]] & exact[2][p[2]] & exact[3][p[3]];
            if (groups != 0) {
                Candidate(c, groups);
            }
        }
    }

#if defined(VARN_PATTERN_SET_SIMD)
    // The groups admitted at place j of the fingerprints starting at p .. p + 31.
    __attribute__((target("avx2"))) static __m256i Place(const std::uint8_t* p, std::size_t j, __m256i lo,
                                                         __m256i hi) {
        const __m256i nibble = _mm256_set1_epi8(0x0F);
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + j));
        return _mm256_and_si256(_mm256_shuffle_epi8(lo, _mm256_and_si256(v, nibble)),
                                _mm256_shuffle_epi8(hi, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble)));
    }

    __attribute__((target("avx2"))) static __m256i Table(const std::uint8_t (&table)[16]) {
        return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
    }

    // Positions from c on, 32 at a time, as long as every load stays inside the range; returns
    // where it stopped.
    __attribute__((target("avx2"))) std::size_t Avx2(std::size_t c, std::size_t last) {
        static_assert(kWidth == 4, "the loop looks up four places");
        const __m256i zero = _mm256_setzero_si256();
        __m256i lo0 = Table(low[0]), lo1 = Table(low[1]), lo2 = Table(low[2]), lo3 = Table(low[3]);
        __m256i hi0 = Table(high[0]), hi1 = Table(high[1]), hi2 = Table(high[2]), hi3 = Table(high[3]);
        alignas(32) std::uint8_t groups[32];
        // The block at c reads up to c + 31 + kWidth - 1, the last position of the range at most.
        for (; open != 0 && c <= last && last - c >= 31; c += 32) {
            const std::uint8_t* p = begin + c;
            const __m256i hits = _mm256_and_si256(_mm256_and_si256(Place(p, 0, lo0, hi0), Place(p, 1, lo1, hi1)),
                                                  _mm256_and_si256(Place(p, 2, lo2, hi2), Place(p, 3, lo3, hi3)));
            if (_mm256_testz_si256(hits, hits)) {
                continue;
            }
            std::uint32_t where = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hits, zero)));
            _mm256_store_si256(reinterpret_cast<__m256i*>(groups), hits);
            bool changed = false;
            while (where != 0) {
                const unsigned t = static_cast<unsigned>(__builtin_ctz(where));
                where &= where - 1;
                // Tables narrowed inside the block still let every open pattern's candidates
                // through; Candidate looks only at the open ones.
                changed |= Candidate(c + t, groups[t]);
            }
            if (changed) {
                lo0 = Table(low[0]), lo1 = Table(low[1]), lo2 = Table(low[2]), lo3 = Table(low[3]);
                hi0 = Table(high[0]), hi1 = Table(high[1]), hi2 = Table(high[2]), hi3 = Table(high[3]);
            }
        }
        return c;
    }
#endif

    void Run() {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Entry& entry = entries[i];
            if (begin == nullptr || entry.size == 0 || entry.size > size) {
                continue;
            }
            if (entry.checks.empty()) {
                found[i] = begin;  // nothing but wildcards
                continue;
            }
            members[entry.group].push_back(i);
            ++open;
        }
        if (open == 0) {
            return;
        }
        BuildTables();
        std::size_t c = 0;
        if (size >= kWidth) {
            // The last position whose fingerprint lies inside the range.
            const std::size_t last = size - kWidth;
#if defined(VARN_PATTERN_SET_SIMD)
            if (CpuHasAvx2()) {
                c = Avx2(c, last);
            }
#endif
            Scalar(c, last);
            c = last + 1;
        }
        // A pattern shorter than the fingerprint may still start where the fingerprint would
        // stick out of the range.
        for (std::size_t g = 0; g < kGroups; ++g) {
            for (const std::size_t index : members[g]) {
                const Entry& entry = entries[index];
                for (std::size_t start = c; start + entry.size <= size; ++start) {
                    if (MatchesAt(entry, begin + start)) {
                        found[index] = begin + start;
                        break;
                    }
                }
            }
        }
    }

#if defined(VARN_PATTERN_SET_SIMD)
    static bool CpuHasAvx2() {
        static const bool has = [] {
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2") != 0;
        }();
        return has;
    }
#endif
};

std::vector<const std::uint8_t*> PatternSet::FindIn(Platform::ImageRange range) const {
    PatternSetScan scan(entries_, range);
    scan.Run();
    return std::move(scan.found);
}
