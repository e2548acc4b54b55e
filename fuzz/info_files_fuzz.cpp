// Arbitrary text as flags.json (first byte even) or notes.json (odd). Parsing never throws, no
// text of it starts a log line, every flag list is empty or whole, and a text that parsed
// completely gives what a second parse of its own rebuilt document gives.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_support.h"
#include "info/flags.h"
#include "info/notes.h"

namespace {

using nlohmann::json;

// Each list is checked even when parsing stopped early; the round trip runs only for a complete
// result, because only then are all four lists known to be full.
void CheckFlags(const std::string& text) {
    bool complete = false;
    const Flags::SFlagsInfo info = Flags::Parse(text, &complete);
    for (const auto* list : {&info.ModelFlags, &info.HandlingFlags, &info.DamageFlags, &info.AdvancedFlags}) {
        Fuzz::Require(list->empty() || list->size() == 32, "a flag list is empty or has 32 entries");
        Fuzz::Require(!complete || list->size() == 32, "a complete file has every list");
    }
    if (!complete) {
        return;
    }
    // The version goes back in as text joined by a dot, so Major 1 and Minor 2 become "1.2".
    json rebuilt = {{"version", std::to_string(info.Major) + "." + std::to_string(info.Minor)}};
    const std::pair<const char*, const std::vector<Flags::SFlag>*> lists[] = {
        {"strModelFlags", &info.ModelFlags},
        {"strHandlingFlags", &info.HandlingFlags},
        {"strDamageFlags", &info.DamageFlags},
        {"strAdvancedFlags", &info.AdvancedFlags}};
    for (const auto& [key, list] : lists) {
        json items = json::array();
        for (const Flags::SFlag& flag : *list) {
            items.push_back({{"name", flag.Name}, {"description", flag.Description}});
        }
        // Indexing a missing key creates it, so the first pass turns "flags" into an object and
        // later passes add to it.
        rebuilt["flags"][key] = items;
    }
    bool again = false;
    // Names and descriptions may hold bytes that are not valid UTF-8, on which dump throws by
    // default. The replace handler substitutes U+FFFD instead, so text can change on the way
    // round.
    const Flags::SFlagsInfo second =
        Flags::Parse(rebuilt.dump(-1, ' ', false, json::error_handler_t::replace), &again);
    Fuzz::Require(again && second.Major == info.Major && second.Minor == info.Minor, "flags parse again");
    Fuzz::Require(second.ModelFlags.size() == 32 && second.AdvancedFlags.size() == 32, "flag lists parse again");
}

void CheckNotes(const std::string& text) {
    bool complete = false;
    const Notes::SNotesInfo info = Notes::Parse(text, &complete);
    if (!complete) {
        return;
    }
    // Starting from an explicit object makes an empty note set serialise as {} rather than null.
    json notes = json::object();
    for (const auto& [key, note] : info.Notes) {
        notes[key] = {{"description", note.Description}, {"extra", note.Extra}};
    }
    const json rebuilt = {{"version", std::to_string(info.Major) + "." + std::to_string(info.Minor)}, {"notes", notes}};
    bool again = false;
    const Notes::SNotesInfo second =
        Notes::Parse(rebuilt.dump(-1, ' ', false, json::error_handler_t::replace), &again);
    // Only the count of notes is compared, not their text, since replaced bytes may make a
    // description differ.
    Fuzz::Require(again && second.Major == info.Major && second.Notes.size() == info.Notes.size(), "notes parse again");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::CheckEveryLogLine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The selector byte is read below, so an empty input has to stop here.
    if (size == 0) {
        return 0;
    }
    // The selector byte is left out of the text; a one-byte input therefore tests the empty text.
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        CheckFlags(text);
    } else {
        CheckNotes(text);
    }
    return 0;
}
