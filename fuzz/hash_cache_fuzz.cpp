// Arbitrary text as the hash cache. Reading never throws; every name it keeps is one whole token
// of the text, and the first pair for a number wins.
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "handling/handling_names.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    HandlingNameMap map;
    std::istringstream in(text);
    ReadHandlingNameCache(in, map);
    for (const auto& [hash, name] : map) {
        Fuzz::Require(!name.empty(), "a name is never empty");
        for (const char c : name) {
            Fuzz::Require(c != ' ' && c != '\n' && c != '\t' && c != '\r' && c != '\v' && c != '\f', "a name is one token");
        }
        Fuzz::Require(text.find(name) != std::string::npos, "a name comes from the text");
        Fuzz::Require(text.find(std::to_string(hash)) != std::string::npos, "a number comes from the text");
    }
    // A second reading over the same map adds nothing new for numbers it already has.
    HandlingNameMap again = map;
    std::istringstream second(text);
    ReadHandlingNameCache(second, again);
    Fuzz::Require(again == map, "reading the same cache twice changes nothing");
    return 0;
}
