#include "mainmenu/autoload_apply.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "prompt/value_entry.h"
#include "files/handling_library.h"
#include "memory/handling_access.h"
#include "memory/vehicle_natives.h"
#include "memory/vehicle_offsets.h"
#include "script/log.h"
#include "script/log_safe.h"
#include "script/paths.h"
#include "script/platform.h"

namespace {

// One file's version applied to one record.
struct Applied {
    const VARN::CHandlingData* record = nullptr;
    std::string file;
    std::uint64_t fingerprint = 0;
};

std::vector<Applied>& AppliedFiles() {
    static std::vector<Applied> applied;
    return applied;
}
// Marks whose file was reported missing or unusable, until it is found.
std::vector<Autoload::Mark>& Reported() {
    static std::vector<Autoload::Mark> reported;
    return reported;
}

class Fingerprint {
public:
    void Add(const void* bytes, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(bytes);
        for (std::size_t i = 0; i < size; ++i) {
            hash_ = (hash_ ^ p[i]) * 0x100000001B3ull;
        }
    }
    void Add(const std::string& text) {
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

bool WasApplied(const VARN::CHandlingData* record, const VARN::CHandlingDataItem& item) {
    const std::uint64_t fingerprint = FingerprintOf(item);
    return std::any_of(AppliedFiles().begin(), AppliedFiles().end(), [&](const Applied& a) {
        return a.record == record && a.file == item.FileName && a.fingerprint == fingerprint;
    });
}

void NoteApplied(const VARN::CHandlingData* record, const VARN::CHandlingDataItem& item) {
    if (!WasApplied(record, item)) {
        AppliedFiles().push_back({record, item.FileName, FingerprintOf(item)});
    }
}

void ReportUnusable(const Autoload::Mark& mark) {
    std::vector<Autoload::Mark>& reported = Reported();
    if (std::find(reported.begin(), reported.end(), mark) != reported.end()) {
        return;
    }
    reported.push_back(mark);
    // The mark's name is a plain file name, so this looks inside the library's folder only.
    std::error_code ec;
    const bool exists =
        std::filesystem::exists(Platform::PathFromNarrow(JoinPath(HandlingLibraryFolder(), mark.file)), ec);
    const char* why = exists ? "can't be used" : "is missing";
    Logger::Write(LogLevel::Warning, fmt::format("[Autoload] Handling file [{}] marked for [{}] {}", LogSafe(mark.file),
                                                 LogSafe(ModelDisplayName(mark.model)), why));
    Notify(fmt::format("Couldn't apply {} automatically: the file {}", mark.file, why));
}

}  // namespace

const VARN::CHandlingDataItem* MarkedEntry(const Autoload::Mark& mark) {
    const VARN::CHandlingDataItem* first = nullptr;
    for (const VARN::CHandlingDataItem& item : HandlingLibrary()) {
        if (item.FileName != mark.file) {
            continue;
        }
        if (item.Name == mark.item) {
            return &item;
        }
        if (first == nullptr) {
            first = &item;
        }
    }
    return first;
}

void ApplyMarkedHandling() {
    if (Autoload::Marks().empty()) {
        return;
    }
    const std::int32_t vehicle = Natives::VehiclePedIsIn(Natives::PlayerPed(Natives::LocalPlayer()), false);
    if (!Natives::EntityExists(vehicle)) {
        return;
    }
    const std::uint32_t model = Natives::EntityModel(vehicle);
    const Autoload::Mark* mark = Autoload::MarkOf(model);
    if (mark == nullptr) {
        return;
    }
    const VARN::CHandlingData* record = GetHandlingPtr(vehicle);
    if (record == nullptr) {
        return;
    }
    const VARN::CHandlingDataItem* entry = MarkedEntry(*mark);
    if (entry == nullptr) {
        ReportUnusable(*mark);
        return;
    }
    std::erase(Reported(), *mark);
    if (WasApplied(record, *entry)) {
        return;
    }
    if (!SetHandling(vehicle, *entry)) {
        return;
    }
    NoteApplied(record, *entry);
    Logger::Write(LogLevel::Info, fmt::format("[Autoload] Applied [{}] to [{}]", LogSafe(entry->FileName),
                                              LogSafe(ModelDisplayName(model))));
    Notify(fmt::format("Applied {} handling (automatic)", entry->Name));
}

void NoteHandlingApplied(std::int32_t vehicle, const VARN::CHandlingDataItem& item) {
    if (const VARN::CHandlingData* record = GetHandlingPtr(vehicle)) {
        NoteApplied(record, item);
    }
}

std::string ModelDisplayName(std::uint32_t model) {
    const char* label = Natives::VehicleDisplayNameLabel(model);
    const char* text = label != nullptr ? Natives::LabelText(label) : nullptr;
    // The game answers an unknown label with the text "NULL".
    if (text == nullptr || *text == '\0' || std::strcmp(text, "NULL") == 0) {
        return fmt::format("{:08X}", model);
    }
    return text;
}

void ForgetAppliedHandling() {
    AppliedFiles().clear();
    Reported().clear();
}
