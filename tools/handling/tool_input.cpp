/*
 * Loads one input file whole into a string, and compares names by ASCII case folding. Reading goes
 * in stages: the path's type is checked before opening, the announced size is held to the cap
 * before anything is allocated, and the bytes that really arrived are held to it again. Every
 * refusal fills the caller's message and returns nothing.
 */
#include "tools/handling/tool_input.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "files/handling_reader.h"

namespace fs = std::filesystem;

namespace HandlingTool {

std::optional<std::string> ReadToolInput(const std::string& input, std::string& error) {
    std::error_code code;
    // With an error_code passed, a failed lookup does not throw. A missing path gives a status
    // that does not exist and ends in the first message.
    const fs::file_status status = fs::status(fs::path(input), code);
    if (!fs::exists(status)) {
        error = fmt::format("cannot open {}", input);
        return std::nullopt;
    }
    if (!fs::is_regular_file(status)) {
        error = fs::is_directory(status) ? "the path is a folder, not a file" : "the path is not a regular file";
        return std::nullopt;
    }
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        error = fmt::format("cannot open {}", input);
        return std::nullopt;
    }
    // Sized by the file, as the library reads it: filling the cap's 4 MiB for every file would
    // cost more than reading it. One byte more than announced shows a file that grew meanwhile.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0 || !in) {
        error = "the file cannot be read";
        return std::nullopt;
    }
    if (static_cast<std::uintmax_t>(size) > kMaxHandlingPackBytes) {
        error = fmt::format("the file is larger than {} bytes", kMaxHandlingPackBytes);
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Asking for one byte too many normally ends in a short read, which sets eofbit and failbit,
    // so only badbit counts as failure. A 10-byte file gets an 11-byte buffer, and gcount() then
    // trims the text to 10.
    if (in.bad()) {
        error = "the file cannot be read";
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxHandlingPackBytes) {
        error = fmt::format("the file is larger than {} bytes", kMaxHandlingPackBytes);
        return std::nullopt;
    }
    return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace HandlingTool
