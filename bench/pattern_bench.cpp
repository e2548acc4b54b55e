// The pattern scanner over a real x86-64 image of game size: the whole set of patterns scanned at
// every script start, and random patterns cut from the image, each by the fast scan and by the
// byte-by-byte scan. Both must find the same first matches; the run aborts when they do not.
//
// "OnePass" hands the whole set to a PatternSet, as the start-up scan does; "Fast" scans pattern
// after pattern with FindPatternIn; "Memchr" is one plain pass over the image, the floor. The
// printed summary takes the best of the repetitions (--benchmark_repetitions=N).
//
// The image is libLLVM-14.so.1 from the system's library folders when it is installed, else a
// generated image of the same size. VARN_BENCH_IMAGE names another file, or "generated".

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <cstring>

#include "scan/pattern.h"
#include "scan/pattern_set.h"
#include "scan/scan_pattern.h"
#include "memory/vehicle_offsets.h"
#include "plugin/startup_scan.h"

namespace {

namespace fs = std::filesystem;

// The game version whose start-up pattern set is measured: the simulated game's default, where
// each version choice takes its latest form.
constexpr int kBenchGameVersion = 80;

constexpr std::size_t kGeneratedImageSize = 110 * 1000 * 1000;
constexpr int kRandomPatterns = 48;

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "pattern_bench: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

// The folders the dynamic linker searches, from its configuration, then the usual defaults.
std::vector<fs::path> LibraryFolders() {
    std::vector<fs::path> folders;
    std::vector<fs::path> pending = {"/etc/ld.so.conf"};
    while (!pending.empty() && pending.size() < 256) {
        const fs::path file = pending.back();
        pending.pop_back();
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            line = line.substr(0, line.find('#'));
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
                line.pop_back();
            }
            if (line.rfind("include ", 0) == 0) {
                // Only the "folder/*.conf" form is used in practice.
                const fs::path glob = line.substr(8);
                std::error_code error;
                for (const auto& entry : fs::directory_iterator(glob.parent_path(), error)) {
                    if (entry.path().extension() == ".conf") {
                        pending.push_back(entry.path());
                    }
                }
            } else if (!line.empty()) {
                folders.emplace_back(line);
            }
        }
    }
    for (const char* folder : {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib64", "/usr/lib64",
                               "/lib", "/usr/lib"}) {
        folders.emplace_back(folder);
    }
    return folders;
}

std::optional<fs::path> FindLlvmImage() {
    for (const fs::path& folder : LibraryFolders()) {
        std::error_code error;
        const fs::path candidate = folder / "libLLVM-14.so.1";
        if (fs::is_regular_file(candidate, error)) {
            return candidate;
        }
    }
    return std::nullopt;
}

// Bytes drawn with the frequencies of compiled x86-64 code, so that the anchors and the
// partial matches are as common as in a real image.
std::vector<std::uint8_t> GeneratedImage() {
    // Rough shares in per mille of the most common bytes of x86-64 code; the rest share evenly.
    const std::pair<int, double> common[] = {{0x00, 136}, {0x48, 83}, {0x89, 44}, {0x24, 37}, {0xFF, 34},
                                             {0x8B, 33},  {0x0F, 26}, {0x4C, 19}, {0x01, 19}, {0xE8, 18},
                                             {0x8D, 16},  {0x84, 15}, {0x83, 15}, {0x41, 14}, {0x44, 14},
                                             {0x49, 13},  {0x08, 12}, {0x74, 11}, {0x85, 11}, {0x10, 11}};
    double rest = 1000;
    for (const auto& [byte, share] : common) {
        rest -= share;
    }
    std::vector<double> weights(256, rest / static_cast<double>(256 - std::size(common)));
    for (const auto& [byte, share] : common) {
        weights[byte] = share;
    }
    std::mt19937_64 random(0x5eed1e55);
    std::discrete_distribution<int> draw(weights.begin(), weights.end());
    std::vector<std::uint8_t> image(kGeneratedImageSize);
    for (auto& b : image) {
        b = static_cast<std::uint8_t>(draw(random));
    }
    return image;
}

struct Image {
    std::string source;
    std::vector<std::uint8_t> bytes;

    Platform::ImageRange Range() const { return {bytes.data(), bytes.size()}; }
};

const Image& TheImage() {
    static const Image image = [] {
        Image result;
        const char* chosen = std::getenv("VARN_BENCH_IMAGE");
        std::optional<fs::path> file;
        if (chosen != nullptr && std::string(chosen) != "generated") {
            file = fs::path(chosen);
        } else if (chosen == nullptr) {
            file = FindLlvmImage();
        }
        if (file) {
            std::ifstream in(*file, std::ios::binary);
            result.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (result.bytes.empty()) {
                Fail("cannot read the image " + file->string());
            }
            result.source = file->string();
        } else {
            result.bytes = GeneratedImage();
            result.source = "generated";
        }
        return result;
    }();
    return image;
}

// The very set the start-up scan looks for, taken from start-up itself.
const std::vector<Pattern>& StartupPatterns() {
    static const std::vector<Pattern> patterns = [] {
        std::vector<Pattern> result;
        for (const ScanPattern& scan : StartupImagePatterns(kBenchGameVersion)) {
            const std::optional<Pattern> pattern = ToPattern(scan);
            if (!pattern) {
                Fail("invalid start-up pattern \"" + std::string(scan.text) + "\"");
            }
            result.push_back(*pattern);
        }
        return result;
    }();
    return patterns;
}

// Cut from random places of the image, 5 to 32 bytes long, about one byte in five a wildcard.
const std::vector<Pattern>& RandomPatterns() {
    static const std::vector<Pattern> patterns = [] {
        const Image& image = TheImage();
        std::mt19937_64 random(20240517);
        std::vector<Pattern> result;
        for (int i = 0; i < kRandomPatterns; ++i) {
            const std::size_t length = 5 + random() % 28;
            const std::size_t at = random() % (image.bytes.size() - length);
            Pattern pattern;
            for (std::size_t k = 0; k < length; ++k) {
                const bool wildcard = random() % 5 == 0;
                pattern.bytes.push_back(wildcard ? 0 : image.bytes[at + k]);
                pattern.wildcard.push_back(wildcard);
            }
            result.push_back(pattern);
        }
        return result;
    }();
    return patterns;
}

using Scan = const std::uint8_t* (*)(Platform::ImageRange, const Pattern&);

std::vector<const std::uint8_t*> ScanAll(Scan scan, const std::vector<Pattern>& patterns) {
    std::vector<const std::uint8_t*> found;
    for (const Pattern& pattern : patterns) {
        found.push_back(scan(TheImage().Range(), pattern));
    }
    return found;
}

// The byte-by-byte scan's results, computed once per pattern set and checked against the fast
// scan's before anything is timed.
const std::vector<const std::uint8_t*>& Expected(const std::vector<Pattern>& patterns) {
    static std::map<const std::vector<Pattern>*, std::vector<const std::uint8_t*>> cache;
    auto it = cache.find(&patterns);
    if (it == cache.end()) {
        it = cache.emplace(&patterns, ScanAll(FindPatternLiteral, patterns)).first;
        const std::vector<const std::uint8_t*> fast = ScanAll(FindPatternIn, patterns);
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            if (fast[i] != it->second[i]) {
                const auto offset = [](const std::uint8_t* p) {
                    return p == nullptr ? std::string("none") : std::to_string(p - TheImage().bytes.data());
                };
                Fail("the scanners disagree on pattern " + std::to_string(i) + ": fast " + offset(fast[i]) +
                     ", byte by byte " + offset(it->second[i]));
            }
        }
    }
    return it->second;
}

// Bytes a scan has to look at: up to the end of the match, or the whole image.
std::int64_t BytesScanned(const std::vector<Pattern>& patterns) {
    const auto& expected = Expected(patterns);
    const Image& image = TheImage();
    std::int64_t total = 0;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        total += expected[i] == nullptr ? static_cast<std::int64_t>(image.bytes.size())
                                        : static_cast<std::int64_t>(expected[i] - image.bytes.data() +
                                                                    static_cast<std::ptrdiff_t>(patterns[i].size()));
    }
    return total;
}

void RunSet(benchmark::State& state, Scan scan, const std::vector<Pattern>& patterns) {
    const auto& expected = Expected(patterns);
    for (auto _ : state) {
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            const std::uint8_t* found = scan(TheImage().Range(), patterns[i]);
            benchmark::DoNotOptimize(found);
            if (found != expected[i]) {
                Fail("pattern " + std::to_string(i) + " gave a different match while timed");
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * BytesScanned(patterns));
    std::int64_t matched = 0;
    for (const auto* p : expected) {
        matched += p != nullptr;
    }
    state.counters["patterns"] = static_cast<double>(patterns.size());
    state.counters["matched"] = static_cast<double>(matched);
    state.SetLabel(TheImage().source + ", " + std::to_string(TheImage().bytes.size() / 1000000) + " MB");
}

// The whole set in one pass, prepared once outside the timed loop as the start-up scan prepares
// it once per start.
void RunOnePass(benchmark::State& state, const std::vector<Pattern>& patterns) {
    const auto& expected = Expected(patterns);
    PatternSet set;
    for (const Pattern& pattern : patterns) {
        set.Add(pattern);
    }
    for (auto _ : state) {
        const std::vector<const std::uint8_t*> found = set.FindIn(TheImage().Range());
        benchmark::DoNotOptimize(found.data());
        if (found != expected) {
            Fail("the one-pass scan gave a different match");
        }
    }
    state.SetBytesProcessed(state.iterations() * BytesScanned(patterns));
    state.SetLabel(TheImage().source + ", " + std::to_string(TheImage().bytes.size() / 1000000) + " MB");
}

// The floor: one plain pass over the image, memchr for its rarest byte value (one that does not
// occur when there is one), resumed after every hit until the end.
void BM_PlainPass_Memchr(benchmark::State& state) {
    const Image& image = TheImage();
    std::size_t counts[256] = {};
    for (const std::uint8_t b : image.bytes) {
        ++counts[b];
    }
    const int rarest = static_cast<int>(std::min_element(std::begin(counts), std::end(counts)) - std::begin(counts));
    for (auto _ : state) {
        std::size_t hits = 0;
        const std::uint8_t* at = image.bytes.data();
        const std::uint8_t* end = at + image.bytes.size();
        while (at < end) {
            const void* hit = std::memchr(at, rarest, static_cast<std::size_t>(end - at));
            if (hit == nullptr) {
                break;
            }
            ++hits;
            at = static_cast<const std::uint8_t*>(hit) + 1;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(image.bytes.size()));
    state.counters["occurrences"] = static_cast<double>(counts[rarest]);
}

void BM_StartupSet_OnePass(benchmark::State& state) { RunOnePass(state, StartupPatterns()); }
void BM_RandomCuts_OnePass(benchmark::State& state) { RunOnePass(state, RandomPatterns()); }
void BM_StartupSet_Fast(benchmark::State& state) { RunSet(state, FindPatternIn, StartupPatterns()); }
void BM_StartupSet_Literal(benchmark::State& state) { RunSet(state, FindPatternLiteral, StartupPatterns()); }
void BM_RandomCuts_Fast(benchmark::State& state) { RunSet(state, FindPatternIn, RandomPatterns()); }
void BM_RandomCuts_Literal(benchmark::State& state) { RunSet(state, FindPatternLiteral, RandomPatterns()); }

BENCHMARK(BM_PlainPass_Memchr)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartupSet_OnePass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartupSet_Fast)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartupSet_Literal)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RandomCuts_OnePass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RandomCuts_Fast)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RandomCuts_Literal)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Prints, after the table, how the fast scan compares with the byte-by-byte one.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
                auto& seconds = seconds_[run.run_name.function_name];
                seconds.push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const Image& image = TheImage();
        std::printf("\nimage: %s, %zu bytes\n", image.source.c_str(), image.bytes.size());
        if (const double plain = Best("BM_PlainPass_Memchr"); plain > 0) {
            std::printf("one plain pass (memchr): %.1f ms\n", plain * 1e3);
        }
        Compare("start-up set", "BM_StartupSet", StartupPatterns());
        Compare("random cuts", "BM_RandomCuts", RandomPatterns());
    }

private:
    // The best of the repetitions, as the least disturbed by other load; 0 when it did not run.
    double Best(const std::string& name) const {
        const auto it = seconds_.find(name);
        if (it == seconds_.end() || it->second.empty()) {
            return 0;
        }
        return *std::min_element(it->second.begin(), it->second.end());
    }

    void Compare(const char* what, const std::string& prefix, const std::vector<Pattern>& patterns) const {
        const double bytes = static_cast<double>(BytesScanned(patterns));
        const double literal = Best(prefix + "_Literal");
        std::printf("%s, %zu patterns:\n", what, patterns.size());
        const double plain = Best("BM_PlainPass_Memchr");
        for (const char* kind : {"Literal", "Fast", "OnePass"}) {
            const double seconds = Best(prefix + "_" + kind);
            if (seconds <= 0) {
                continue;
            }
            std::printf("  %-8s %8.1f ms, %6.2f GB/s per pattern", kind, seconds * 1e3, bytes / seconds / 1e9);
            if (literal > 0 && std::string(kind) != "Literal") {
                std::printf(", %5.1f times faster than byte by byte", literal / seconds);
            }
            if (plain > 0 && std::string(kind) != "Literal") {
                std::printf(", %4.1f times one plain pass", seconds / plain);
            }
            std::printf("\n");
        }
    }

    std::map<std::string, std::vector<double>> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
