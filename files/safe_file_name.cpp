/*
 * Turns any text into a usable file name stem by replacing, trimming, shortening and finally
 * checking for device names. The order matters, since each step works on what the one before left:
 * "../a:b" becomes ".._a_b" and then "_a_b".
 */
#include "files/safe_file_name.h"

#include <array>
#include <cstring>

namespace {

constexpr std::size_t kMaxStem = 100;

bool IsReservedDeviceName(std::string_view stem) {
    // Windows reserves these names with any extension, in any case, and ignores spaces before
    // the extension ("NUL .xml" is the device too).
    std::string_view base = stem.substr(0, stem.find('.'));
    while (!base.empty() && base.back() == ' ') {
        base.remove_suffix(1);
    }
    std::string upper(base);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    static constexpr std::array<std::string_view, 6> kNames = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (std::string_view name : kNames) {
        if (upper == name) {
            return true;
        }
    }
    // Exactly four characters are needed, so "com1.xml" matches through its base "COM1" but
    // "COM10" does not.
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '0' &&
           upper[3] <= '9';
}

}  // namespace

std::string SafeFileStem(std::string_view name) {
    std::string stem;
    for (const char raw : name) {
        const auto c = static_cast<unsigned char>(raw);
        const bool printable = c >= 0x20 && c < 0x7F;
        const bool refused = std::strchr("<>:\"/\\|?*", raw) != nullptr;
        stem += printable && !refused ? raw : '_';
    }
    while (!stem.empty() && (stem.front() == '.' || stem.front() == ' ')) {
        stem.erase(stem.begin());
    }
    if (stem.size() > kMaxStem) {
        stem.resize(kMaxStem);
    }
    // Trimming the end comes after the cut, because cutting can leave a dot or space as the last
    // character.
    while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) {
        stem.pop_back();
    }
    if (stem.empty()) {
        return "unnamed";
    }
    // Checked last, on the final text: "nul.txt" becomes "_nul.txt".
    if (IsReservedDeviceName(stem)) {
        stem.insert(stem.begin(), '_');
    }
    return stem;
}
