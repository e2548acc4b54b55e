#include "memory/save_flow.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <unordered_set>

#include <fmt/format.h>

#include "files/handling_library.h"
#include "files/handling_writer.h"
#include "files/onscreen_keyboard.h"
#include "files/safe_file_name.h"
#include "memory/handling_access.h"
#include "memory/handling_changes.h"
#include "handling/handling_names.h"
#include "memory/vehicle_natives.h"
#include "script/log.h"

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// The file name without its extension; a period in first position does not start one.
std::string Stem(const std::string& fileName) {
    const auto dot = fileName.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

// Every stem in the folder, lower-cased, from one listing: a folder of thousands of files
// listed again for every candidate tried held the game up for seconds.
std::unordered_set<std::string> TakenStems(const std::string& folder) {
    std::unordered_set<std::string> stems;
    std::error_code error;
    fs::directory_iterator it(fs::path(folder), error);
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        std::string name;
        try {
            name = it->path().filename().string();
        } catch (const std::exception&) {
            // A name the narrow code page cannot hold is no narrow candidate either.
            continue;
        }
        stems.insert(Lower(Stem(name)));
    }
    return stems;
}

void Notify(const PlayerUi& ui, const std::string& message) {
    if (ui.notify) {
        ui.notify(message);
    }
}

// Opens the keyboard and yields to the game until the player is done; nothing when cancelled.
std::optional<std::string> Prompt(const PlayerUi& ui, const std::string& defaultText) {
    const int keyboardType = Natives::InputMethod() == 0 ? 1 : 0;
    if (ui.showKeyboard) {
        ui.showKeyboard(keyboardType, defaultText);
    }
    while (Natives::OnScreenKeyboardStatus() == 0) {
        scriptWait(0);
    }
    const char* text = Natives::OnScreenKeyboardText();
    if (text == nullptr) {
        return std::nullopt;
    }
    return std::string(text);
}

}  // namespace

std::string UniqueFileStem(const std::string& folder, const std::string& base) {
    const std::unordered_set<std::string> taken = TakenStems(folder);
    std::string candidate = base;
    for (int counter = 0; taken.count(Lower(candidate)) != 0; ++counter) {
        candidate = fmt::format("{}_{:02d}", base, counter);
    }
    return candidate;
}

namespace {

// Asks for the names, then writes what `take` gives then (nothing: the save is off, `take`
// told the player why).
template <class Take>
void SaveToFile(std::int32_t vehicle, std::uint32_t handlingNameHash, const PlayerUi& ui, Take&& take) {
    const HandlingNameMap& names = GetHandlingNameMap();
    const auto byHandling = names.find(handlingNameHash);
    const auto byModel = names.find(Natives::EntityModel(vehicle));
    std::string proposal;
    bool guess = false;
    if (byHandling != names.end()) {
        proposal = byHandling->second;
    } else if (byModel != names.end()) {
        proposal = byModel->second;
        guess = !proposal.empty();
    }

    Notify(ui, guess ? "Enter handling name. This is a guess. Check and fix if needed." : "Enter handling name.");
    const std::optional<std::string> handlingName = Prompt(ui, proposal);
    if (!handlingName) {
        Notify(ui, "Cancelled save");
        return;
    }
    // A name of only spaces or tabs is saved as an empty one, which the library never lists.
    if (handlingName->find_first_not_of(" \t\r\n\v\f") == std::string::npos) {
        Notify(ui, "Cancelled save - No handling name entered");
        return;
    }

    Notify(ui, "Enter file name");
    const std::optional<std::string> fileName = Prompt(ui, proposal);
    if (!fileName) {
        Notify(ui, "Cancelled save");
        return;
    }
    if (fileName->empty()) {
        Notify(ui, "Cancelled save - No file name entered");
        return;
    }

    // The typed name goes into a path: made safe, it can only name a file in the library folder.
    const std::string folder = HandlingLibraryFolder();
    std::error_code error;
    fs::create_directories(fs::path(folder), error);
    if (error) {
        Logger::Write(LogLevel::Error, fmt::format("[Save] Couldn't create [{}]: {}", folder, error.message()));
    }
    const std::string stem = UniqueFileStem(folder, SafeFileStem(*fileName));

    std::optional<VARN::CHandlingDataItem> taken = take();
    if (!taken) {
        return;
    }
    VARN::CHandlingDataItem& snapshot = *taken;
    snapshot.Name = *handlingName;
    // A value the file cannot hold would be written as "inf" and read back as missing: the
    // file would not be what the vehicle has.
    if (const std::string field = UnreadableField(snapshot); !field.empty()) {
        Logger::Write(LogLevel::Error,
                      fmt::format("[Save] Not saving: {} is not a finite number, a file cannot hold it", field));
        Notify(ui, fmt::format("Save failed - {} is not a finite number", field));
        return;
    }
    std::string path = fmt::format("{}/{}.xml", folder, stem);
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    // Only a new file: should the folder's listing have missed a file of that name, it is kept
    // and the save reports a failure instead of replacing it.
    if (!WriteHandlingFile(snapshot, path, true)) {
        Notify(ui, fmt::format("Save failed - couldn't write {}.xml", stem));
        return;
    }
    Notify(ui, fmt::format("Saved as {}", stem));
}

}  // namespace

void SaveHandlingToFile(std::int32_t vehicle, std::uint32_t handlingNameHash, const PlayerUi& ui) {
    SaveToFile(vehicle, handlingNameHash, ui, [&] { return std::optional(GetHandling(vehicle)); });
}

void SaveChangesToFile(std::int32_t vehicle, const VARN::CHandlingData& record, const std::string& name,
                       const PlayerUi& ui) {
    const std::string nothing = fmt::format("Nothing to save: {} is as the game loaded it", name);
    if (!ChangedHandling(record)) {
        Notify(ui, nothing);
        return;
    }
    // Taken again once the names are typed: the keyboard lets the game, and marks, run meanwhile.
    SaveToFile(vehicle, record.handlingName, ui, [&] {
        std::optional<VARN::CHandlingDataItem> changes = ChangedHandling(record);
        if (!changes) {
            Notify(ui, nothing);
        }
        return changes;
    });
}
