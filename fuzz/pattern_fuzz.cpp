// A pattern text (up to the first line feed) and the memory to scan (the rest). A text that
// parses gives a pattern whose fast scan finds exactly what the byte-by-byte scan finds, at every
// start offset; a text that does not parse names the token that failed.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "scan/pattern.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::CheckEveryLogLine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find('\n');
    const std::string_view text = input.substr(0, cut);
    const std::string_view memory = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

    // Tokens are separated by spaces, so no token is a single space.
    const std::string unset = " ";
    std::string badToken = unset;
    const auto pattern = ParsePattern(text, &badToken);
    if (!pattern) {
        Fuzz::Require(badToken != unset && text.find(badToken) != std::string_view::npos, "the bad token is named");
        return 0;
    }
    Fuzz::Require(pattern->bytes.size() == pattern->wildcard.size(), "bytes and wildcards agree");
    // A copy of its own, so that reading past the range is caught by the address sanitizer.
    const std::string owned(memory);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(owned.data());
    const PatternScanner scanner(*pattern);
    for (std::size_t start = 0; start <= owned.size() && start < 64; ++start) {
        const Platform::ImageRange range{bytes + start, owned.size() - start};
        const std::uint8_t* literal = FindPatternLiteral(range, *pattern);
        Fuzz::Require(scanner.FindIn(range) == literal, "the fast scan agrees with the byte-by-byte scan");
        Fuzz::Require(FindPatternIn(range, *pattern) == literal, "the one-off scan agrees");
    }
    return 0;
}
