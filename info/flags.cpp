/*
 * Turns the text of flags.json into lists of bit names and descriptions, and holds the one set of
 * them that is in use. Parse fills a result of its own and hands it back; the shared object behind
 * Active changes only through SetActiveInfo.
 */
#include "info/flags.h"

#include <fmt/format.h>

#include <array>
#include <span>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "handling/handling_schema.h"
#include "info/info_file.h"
#include "info/remote.h"
#include "script/data_folder.h"
#include "script/log.h"
#include "script/log_safe.h"
#include "script/paths.h"

namespace Flags {

namespace {

constexpr const char* kTag = "[Flags]";

// Built on the first call, so until something is set the version reads "0.0" and the lists are
// empty.
SFlagsInfo& Active() {
    static SFlagsInfo info;
    return info;
}

void Error(const std::string& message) { Logger::Write(LogLevel::Error, fmt::format("{} {}", kTag, message)); }
void Info(const std::string& message) { Logger::Write(LogLevel::Info, fmt::format("{} {}", kTag, message)); }

// A list given as an object is read in the order of its member names, which is the order
// nlohmann keeps them in.
void ReadList(const nlohmann::json& flags, const char* key, std::vector<SFlag>& out) {
    const auto it = flags.find(key);
    // A list that is absent, of another kind or, say, 31 items long leaves `out` as it was, which
    // for Parse means empty.
    if (it == flags.end() || !(it->is_array() || it->is_object()) || it->size() != 32) {
        Error(fmt::format("Expected 32 items in {}", key));
        return;
    }
    // Filled aside because at() and get() throw on a missing or non-string member: `out` then
    // stays empty instead of holding fewer than 32 entries.
    std::vector<SFlag> list;
    list.reserve(32);
    for (const auto& item : *it) {
        list.push_back({item.at("name").get<std::string>(), item.at("description").get<std::string>()});
    }
    out = std::move(list);
}

}  // namespace

std::string ReadFile(const std::string& path) { return Info::ReadWholeFile(path, kTag); }

SFlagsInfo Parse(const std::string& text, bool* complete) {
    SFlagsInfo result;
    // Cleared first, so the early return and the catch below both leave it false.
    if (complete != nullptr) {
        *complete = false;
    }
    try {
        const nlohmann::json json = nlohmann::json::parse(text);
        if (!Info::ReadVersion(json, kTag, result.Major, result.Minor)) {
            return {};
        }

        const nlohmann::json& flags = json.at("flags");
        if (!flags.is_object()) {
            throw std::runtime_error("member \"flags\" is not an object");
        }
        // One list per flag word of the main and car records, under the word's field name.
        std::vector<SFlag>* const byKind[] = {&result.ModelFlags, &result.HandlingFlags, &result.DamageFlags,
                                              &result.AdvancedFlags};
        bool allLists = true;
        for (const std::span<const HandlingSchema::Field> table : {std::span<const HandlingSchema::Field>(HandlingSchema::kMain),
                                                                   std::span<const HandlingSchema::Field>(HandlingSchema::kCar)}) {
            for (const HandlingSchema::Field& field : table) {
                if (field.form == HandlingSchema::Form::Flags) {
                    // The enumerator's value is the index, so byKind must keep the order of the
                    // enumerators.
                    std::vector<SFlag>& list = *byKind[static_cast<std::size_t>(field.flags)];
                    ReadList(flags, field.name, list);
                    // ReadList reports failure only by leaving the list empty; the remaining lists
                    // are still read.
                    allLists = allLists && list.size() == 32;
                }
            }
        }
        Info("Finished reading flag info");
        if (complete != nullptr) {
            *complete = allLists;
        }
    } catch (const std::exception& e) {
        // The version and the lists finished before the exception stay in the result.
        Error(fmt::format("Failed to parse flags file. Error: '{}'", LogSafe(e.what())));
        Error(fmt::format("Raw json content: {}", LogSafe(text)));
    }
    return result;
}

std::string GetVersionString() { return fmt::format("{}.{}", Active().Major, Active().Minor); }

const SFlagsInfo& ActiveInfo() { return Active(); }

void SetActiveInfo(SFlagsInfo info) { Active() = std::move(info); }

std::string LocalPath() { return JoinPath(GetDataFolder(), Info::kFlagsFileName); }

}  // namespace Flags
