#include "mainmenu/autoload_apply.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "prompt/value_entry.h"
#include "files/handling_library.h"
#include "memory/current_handling.h"
#include "memory/handling_access.h"
#include "memory/vehicle_natives.h"
#include "memory/vehicle_offsets.h"
#include "editor/edit_menu.h"
#include "script/log.h"
#include "script/log_safe.h"
#include "script/paths.h"
#include "script/platform.h"

namespace {

// The version of one entry last applied to one record, by its mark or by the load menu.
struct Applied {
    const VARN::CHandlingData* record = nullptr;
    std::string file;
    std::string name;
    std::uint32_t place = 1;
    std::uint64_t fingerprint = 0;
};

std::vector<Applied>& AppliedFiles() {
    static std::vector<Applied> applied;
    return applied;
}
// Marks that could not be honoured and were reported, until they can be.
std::vector<Autoload::Mark>& Reported() {
    static std::vector<Autoload::Mark> reported;
    return reported;
}

// A 64-bit FNV-1a hash, fed piece by piece. The order of the calls counts, so a value added
// elsewhere in the sequence gives another result.
class Fingerprint {
public:
    void Add(const void* bytes, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(bytes);
        for (std::size_t i = 0; i < size; ++i) {
            hash_ = (hash_ ^ p[i]) * 0x100000001B3ull;
        }
    }
    void Add(const std::string& text) {
        // The length goes in first, so that "ab" then "c" differs from "a" then "bc".
        const std::uint64_t size = text.size();
        Add(&size, sizeof size);
        Add(text.data(), text.size());
    }
    // The values of a mirror, past its table pointer; items keep no pointers in them.
    template <typename Record>
    void AddValues(const Record& record) {
        Add(reinterpret_cast<const std::uint8_t*>(&record) + sizeof(VARN::CHandlingObject),
            sizeof(Record) - sizeof(VARN::CHandlingObject));
    }
    std::uint64_t Value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

template <typename Record, typename Item>
void AddSubs(Fingerprint& f, const std::vector<Item>& items) {
    const std::uint64_t count = items.size();
    f.Add(&count, sizeof count);
    for (const Item& item : items) {
        f.AddValues(static_cast<const Record&>(item));
        f.Add(&item.Absent, sizeof item.Absent);
    }
}

// What a file's entry holds, so that a rescan that read it changed is told from one that did not.
std::uint64_t FingerprintOf(const VARN::CHandlingDataItem& item) {
    Fingerprint f;
    f.Add(item.Name);
    f.Add(item.FileName);
    f.Add(item.Description);
    f.AddValues(static_cast<const VARN::CHandlingData&>(item));
    // Which fields it sets, too: a field added at 0 where the file had none is a change.
    f.Add(&item.Absent, sizeof item.Absent);
    AddSubs<VARN::CBikeHandlingData>(f, item.BikeItems);
    AddSubs<VARN::CFlyingHandlingData>(f, item.FlyingItems);
    AddSubs<VARN::CSpecialFlightHandlingData>(f, item.SpecialFlightItems);
    AddSubs<VARN::CBoatHandlingData>(f, item.BoatItems);
    AddSubs<VARN::CSeaPlaneHandlingData>(f, item.SeaPlaneItems);
    AddSubs<VARN::CSubmarineHandlingData>(f, item.SubmarineItems);
    AddSubs<VARN::CTrailerHandlingData>(f, item.TrailerItems);
    AddSubs<VARN::CCarHandlingData>(f, item.CarItems);
    for (const VARN::CCarHandlingDataItem& car : item.CarItems) {
        const std::uint64_t count = car.AdvancedDataItems.size();
        f.Add(&count, sizeof count);
        for (const VARN::CAdvancedData& entry : car.AdvancedDataItems) {
            f.Add(&entry.Slot, sizeof entry.Slot);
            f.Add(&entry.Index, sizeof entry.Index);
            f.Add(&entry.Value, sizeof entry.Value);
        }
    }
    return f.Value();
}

// Which of its file's entries of its name an entry is, from 1.
std::uint32_t PlaceAmongSameNamed(const std::vector<VARN::CHandlingDataItem>& library, const VARN::CHandlingDataItem& item) {
    std::uint32_t place = 1;
    for (const VARN::CHandlingDataItem& other : library) {
        if (&other == &item) {
            return place;
        }
        if (other.FileName == item.FileName && other.Name == item.Name) {
            ++place;
        }
    }
    return 1;
}

// What a mark resolves to in the library as it stands, worked out once per scan and mark: the
// library is only read again when the menu opens, so a frame of the closed menu costs a few
// comparisons whatever the marked file holds.
struct Resolved {
    std::uint64_t generation = ~std::uint64_t{0};
    const void* libraryData = nullptr;
    std::size_t librarySize = 0;
    std::uint64_t marksVersion = ~std::uint64_t{0};
    std::uint32_t model = 0;
    MarkTarget target;
    std::uint64_t fingerprint = 0;
};

Resolved& LastResolved() {
    static Resolved resolved;
    return resolved;
}

MarkTarget FindTarget(const Autoload::Mark& mark) {
    MarkTarget target;
    std::uint32_t named = 0;
    bool inLibrary = false;
    for (const VARN::CHandlingDataItem& item : HandlingLibrary()) {
        if (item.FileName != mark.file) {
            continue;
        }
        inLibrary = true;
        if (mark.item.empty()) {
            target.entry = &item;
            return target;
        }
        if (item.Name == mark.item && ++named == mark.place) {
            target.entry = &item;
            return target;
        }
    }
    if (!inLibrary) {
        // The mark's name is a plain file name, so this looks inside the library's folder only.
        std::error_code ec;
        const bool exists =
            std::filesystem::exists(Platform::PathFromNarrow(JoinPath(HandlingLibraryFolder(), mark.file)), ec);
        target.problem = exists ? "the file can't be used" : "the file is missing";
    } else if (named == 0) {
        target.problem = fmt::format("the file holds no {}", ShownMarkName(mark.item));
    } else {
        target.problem = fmt::format("the file holds {} {} only, the mark is for number {}", named,
                                     ShownMarkName(mark.item), mark.place);
    }
    return target;
}

const Resolved& Resolve(const Autoload::Mark& mark) {
    Resolved& last = LastResolved();
    const std::vector<VARN::CHandlingDataItem>& library = HandlingLibrary();
    if (last.generation != HandlingLibraryGeneration() || last.libraryData != library.data() ||
        last.librarySize != library.size() || last.marksVersion != Autoload::MarksVersion() ||
        last.model != mark.model) {
        last.target = FindTarget(mark);
        last.fingerprint = last.target.entry != nullptr ? FingerprintOf(*last.target.entry) : 0;
        last.generation = HandlingLibraryGeneration();
        last.libraryData = library.data();
        last.librarySize = library.size();
        last.marksVersion = Autoload::MarksVersion();
        last.model = mark.model;
    }
    return last;
}

Applied* AppliedOf(const VARN::CHandlingData* record, const std::string& file, const std::string& name,
                   std::uint32_t place) {
    for (Applied& a : AppliedFiles()) {
        if (a.record == record && a.place == place && a.file == file && a.name == name) {
            return &a;
        }
    }
    return nullptr;
}

void NoteApplied(const VARN::CHandlingData* record, const VARN::CHandlingDataItem& item, std::uint32_t place,
                 std::uint64_t fingerprint) {
    if (Applied* applied = AppliedOf(record, item.FileName, item.Name, place)) {
        applied->fingerprint = fingerprint;
    } else {
        AppliedFiles().push_back({record, item.FileName, item.Name, place, fingerprint});
    }
}

std::string MarkName(const Autoload::Mark& mark) { return mark.item.empty() ? "first Item" : ShownMarkName(mark.item); }

void ReportUnusable(const Autoload::Mark& mark, const std::string& problem) {
    std::vector<Autoload::Mark>& reported = Reported();
    if (std::find(reported.begin(), reported.end(), mark) != reported.end()) {
        return;
    }
    reported.push_back(mark);
    Logger::Write(LogLevel::Warning, fmt::format("[Autoload] Handling file [{}] ({}) marked for [{}] can't be applied: {}",
                                                 LogSafe(mark.file), LogSafe(MarkName(mark)),
                                                 LogSafe(ModelDisplayName(mark.model)), LogSafe(problem)));
    Notify(fmt::format("Couldn't apply {} ({}) automatically: {}", mark.file, MarkName(mark), problem));
}

}  // namespace

std::string ShownMarkName(std::string_view name) {
    // A handling name is a few dozen characters; a name from a hostile file is cut where a
    // character begins, so that a notification or a row stays one of a normal size.
    constexpr std::size_t kMostShown = 64;
    if (name.size() <= kMostShown) {
        return std::string(name);
    }
    std::size_t cut = kMostShown;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return std::string(name.substr(0, cut)) + "...";
}

const MarkTarget& MarkedTarget(const Autoload::Mark& mark) { return Resolve(mark).target; }

const VARN::CHandlingDataItem* MarkedEntry(const Autoload::Mark& mark) { return Resolve(mark).target.entry; }

std::uint32_t LibraryPlaceAmongSameNamed(const VARN::CHandlingDataItem& item) {
    return PlaceAmongSameNamed(HandlingLibrary(), item);
}

bool ApplyMarkedHandling(const std::string& lead) {
    if (Autoload::Marks().empty()) {
        return false;
    }
    const std::int32_t vehicle = Natives::VehiclePedIsIn(Natives::PlayerPed(Natives::LocalPlayer()), false);
    if (!Natives::EntityExists(vehicle)) {
        return false;
    }
    const std::uint32_t model = Natives::EntityModel(vehicle);
    const Autoload::Mark* mark = Autoload::MarkOf(model);
    if (mark == nullptr) {
        return false;
    }
    const VARN::CHandlingData* record = GetHandlingPtr(vehicle);
    if (record == nullptr) {
        return false;
    }
    const Resolved& resolved = Resolve(*mark);
    const VARN::CHandlingDataItem* entry = resolved.target.entry;
    if (entry == nullptr) {
        ReportUnusable(*mark, resolved.target.problem);
        return false;
    }
    if (!Reported().empty()) {
        std::erase(Reported(), *mark);
    }
    // Without a name the mark means the file's first entry, which no entry of its name comes before.
    const std::uint32_t place = mark->item.empty() ? 1 : mark->place;
    const Applied* applied = AppliedOf(record, entry->FileName, entry->Name, place);
    const std::uint64_t fingerprint = resolved.fingerprint;
    if (applied != nullptr && applied->fingerprint == fingerprint) {
        return false;
    }
    // Copied before the write: a rescan cannot run in between, but the names are kept for the texts.
    const std::string name = entry->Name;
    const std::string file = entry->FileName;
    std::vector<std::string> skipped;
    if (!SetHandling(vehicle, *entry, &skipped)) {
        return false;
    }
    // A value the file writes again as the game had it leaves the game's own word.
    if (VARN::CHandlingData* written = GetHandlingPtr(vehicle)) {
        SettleUnchangedFields(*written);
    }
    NoteApplied(record, *entry, place, fingerprint);
    Logger::Write(LogLevel::Info,
                  fmt::format("[Autoload] Applied [{}] to [{}]", LogSafe(file), LogSafe(ModelDisplayName(model))));
    const std::string text = WithSkippedParts(fmt::format("Applied {} handling (automatic)", name), skipped);
    Notify(lead.empty() ? text : lead + "\n" + text);
    return true;
}

void NoteHandlingApplied(std::int32_t vehicle, const VARN::CHandlingDataItem& item) {
    if (const VARN::CHandlingData* record = GetHandlingPtr(vehicle)) {
        NoteApplied(record, item, PlaceAmongSameNamed(HandlingLibrary(), item), FingerprintOf(item));
    }
}

void ForgetAppliedHandling() {
    AppliedFiles().clear();
    Reported().clear();
    LastResolved() = Resolved();
}
