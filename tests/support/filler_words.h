#pragma once
// Text of ordinary words, as long as a test or benchmark needs, so that wrapping has spaces to
// break at.

#include <cstddef>
#include <string>

namespace Test {

// Words repeated up to exactly `bytes` bytes.
inline std::string FillerWords(std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) {
        text += "lorem ipsum dolor sit amet ";
    }
    text.resize(bytes);
    return text;
}

}  // namespace Test
