/*
 * Turns the text of a notes file into a table from field name to note, and answers lookups against
 * the table in use. Parse builds a separate result, and nothing it reads shows up in Lookup until
 * SetActiveInfo puts that result in place. Lookup first maps a component's name to its parent
 * field through FieldAliases, then searches the active table.
 */
#include "info/notes.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "info/info_file.h"
#include "info/remote.h"
#include "script/data_folder.h"
#include "script/log.h"
#include "script/log_safe.h"
#include "script/paths.h"

namespace Notes {

namespace {

constexpr const char* kTag = "[Notes]";

// Built on first use, so it doesn't depend on the order in which globals are initialised. Later
// access takes no lock: replacing the info while another thread reads it would be a data race.
SNotesInfo& Active() {
    static SNotesInfo info;
    return info;
}

void Error(const std::string& message) { Logger::Write(LogLevel::Error, fmt::format("{} {}", kTag, message)); }
void Info(const std::string& message) { Logger::Write(LogLevel::Info, fmt::format("{} {}", kTag, message)); }

// Accepts a lone string as a single line, and a missing member as no lines. Any other type, or an
// array holding something besides strings, throws and so ends the reading in Parse.
std::vector<std::string> ReadExtra(const nlohmann::json& note) {
    const auto it = note.find("extra");
    if (it == note.end()) {
        return {};
    }
    if (it->is_string()) {
        return {it->get<std::string>()};
    }
    return it->get<std::vector<std::string>>();
}

}  // namespace

const std::map<std::string, std::string, std::less<>>& FieldAliases() {
    static const std::map<std::string, std::string, std::less<>> aliases = {
        {"vecCentreOfMassOffset.x", "vecCentreOfMassOffset"},
        {"vecCentreOfMassOffset.y", "vecCentreOfMassOffset"},
        {"vecCentreOfMassOffset.z", "vecCentreOfMassOffset"},
        {"vecInertiaMultiplier.x", "vecInertiaMultiplier"},
        {"vecInertiaMultiplier.y", "vecInertiaMultiplier"},
        {"vecInertiaMultiplier.z", "vecInertiaMultiplier"},
        {"vecSeatOffsetDistX", "vecSeatOffsetDist"},
        {"vecSeatOffsetDistY", "vecSeatOffsetDist"},
        {"vecSeatOffsetDistZ", "vecSeatOffsetDist"},
        // The notes give this vector one note, where the other damping vectors have one per component.
        {"vecLinearDampingMin.x", "vecLinearDampingMin"},
        {"vecLinearDampingMin.y", "vecLinearDampingMin"},
        {"vecLinearDampingMin.z", "vecLinearDampingMin"},
    };
    return aliases;
}

std::string ReadFile(const std::string& path) { return Info::ReadWholeFile(path, kTag); }

SNotesInfo Parse(const std::string& text, bool* complete) {
    // Declared outside the try block so that what was read before an exception is still returned.
    // If the second of three notes lacks its description, the first is kept, the third is never
    // reached, and `complete` stays false.
    SNotesInfo result;
    if (complete != nullptr) {
        *complete = false;
    }
    try {
        const nlohmann::json json = nlohmann::json::parse(text);
        if (!Info::ReadVersion(json, kTag, result.Major, result.Minor)) {
            return {};
        }

        const nlohmann::json& notes = json.at("notes");
        if (!notes.is_object()) {
            throw std::runtime_error("member \"notes\" is not an object");
        }
        // nlohmann keeps object members sorted by name, the order the notes are taken in.
        for (const auto& [key, note] : notes.items()) {
            SNote entry;
            entry.Description = note.at("description").get<std::string>();
            entry.Extra = ReadExtra(note);
            result.Notes.emplace(key, std::move(entry));
        }
        Info("Finished reading notes info");
        if (complete != nullptr) {
            *complete = true;
        }
    } catch (const std::exception& e) {
        Error(fmt::format("Failed to parse notes file. Error: '{}'", LogSafe(e.what())));
        Error(fmt::format("Raw json content: {}", LogSafe(text)));
    }
    return result;
}

std::string GetVersionString() { return fmt::format("{}.{}", Active().Major, Active().Minor); }

const SNote* Lookup(std::string_view fieldName) {
    const auto& aliases = FieldAliases();
    const auto alias = aliases.find(fieldName);
    // The view points into the static alias table or the caller's text, and both outlive the
    // search. "vecSeatOffsetDistX" becomes "vecSeatOffsetDist"; a note stored under the
    // component's own name would not be found, because the alias wins.
    const std::string_view key = alias != aliases.end() ? std::string_view(alias->second) : fieldName;
    const auto& notes = Active().Notes;
    // The map's std::less<> comparator lets a string_view be searched for without building a
    // std::string.
    const auto it = notes.find(key);
    return it != notes.end() ? &it->second : nullptr;
}

const SNotesInfo& ActiveInfo() { return Active(); }

void SetActiveInfo(SNotesInfo info) { Active() = std::move(info); }

std::string LocalPath() {
    return JoinPath(JoinPath(ModuleFolder(GetModuleHandleValue()), kDataFolderName), Info::kNotesFileName);
}

}  // namespace Notes
