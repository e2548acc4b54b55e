#include "memory/current_handling.h"

#include <cstdint>
#include <cstring>
#include <iterator>

#include <fmt/format.h>

#include "handling/handling_data.h"
#include "handling/original_handling.h"
#include "memory/vehicle_natives.h"
#include "memory/vehicle_offsets.h"
#include "script/log.h"
#include "script/platform.h"

bool EditOriginal = true;

namespace {

// True in the low byte of the result when Rebinder has replaced the vehicle's record; the first
// slot then holds the original record or null. Only the low byte is defined.
using RebinderGetHandlingData = std::uint8_t(VARN_GAMECALL*)(std::int32_t vehicle, VARN::CHandlingData** original,
                                                              VARN::CHandlingData** replacement);

constexpr const char* kRebinderModule = "Rebinder.asi";

void* g_rebinder = nullptr;
void* g_enable = nullptr;
void* g_disable = nullptr;
void* g_getHandlingData = nullptr;

void* Resolve(const char* name) {
    void* address = Platform::FindExport(g_rebinder, name);
    if (address != nullptr) {
        Logger::Writef(LogLevel::Debug, "[Compat] Found function [%s]", name);
    } else {
        Logger::Writef(LogLevel::Error, "[Compat] Couldn't get function [%s]", name);
    }
    return address;
}

// Whether Rebinder has replaced the vehicle's record; `original` receives the record it names as
// the original, or null.
bool AskRebinder(std::int32_t vehicle, VARN::CHandlingData*& original) {
    original = nullptr;
    if (g_getHandlingData == nullptr) {
        return false;
    }
    VARN::CHandlingData* replacement = nullptr;
    auto getHandlingData = reinterpret_cast<RebinderGetHandlingData>(g_getHandlingData);
    if (getHandlingData(vehicle, &original, &replacement) != 0) {
        return true;
    }
    original = nullptr;
    return false;
}

}  // namespace

void SetupRebinder() {
    Logger::Write(LogLevel::Info, "[Compat] Setting up Rebinder");
    void* const loaded = Platform::FindLoadedModule(kRebinderModule);
    // Skips the work only when the module sits at the same address and all three exports were
    // found. A module loaded elsewhere, or an export missing last time, leads to a new lookup.
    if (g_rebinder != nullptr && g_rebinder == loaded && g_enable != nullptr && g_disable != nullptr &&
        g_getHandlingData != nullptr) {
        Logger::Write(LogLevel::Info, "[Compat] Rebinder.asi already loaded");
        return;
    }
    g_rebinder = loaded;
    if (g_rebinder == nullptr) {
        // Addresses from an earlier start would point into a library that is no longer there.
        g_enable = g_disable = g_getHandlingData = nullptr;
        Logger::Write(LogLevel::Info, "[Compat] Rebinder.asi not found");
        return;
    }
    g_enable = Resolve("RB_Enable");
    g_disable = Resolve("RB_Disable");
    // If this export is missing the pointer stays null, and GetCurrentHandling goes on with the
    // record the vehicle points to.
    g_getHandlingData = Resolve("RB_GetHandlingData");
}

void ResetRebinder() {
    g_rebinder = g_enable = g_disable = g_getHandlingData = nullptr;
    EditOriginal = true;
}

void AssignModelDisplayName(std::uint32_t model, std::string& name) {
    const char* label = Natives::VehicleDisplayNameLabel(model);
    const char* text = label != nullptr ? Natives::LabelText(label) : nullptr;
    // The game answers an unknown label with the text "NULL".
    if (text == nullptr || *text == '\0' || std::strcmp(text, "NULL") == 0) {
        name.clear();
        fmt::format_to(std::back_inserter(name), "{:08X}", model);
        return;
    }
    name.assign(text);
}

std::string ModelDisplayName(std::uint32_t model) {
    std::string name;
    AssignModelDisplayName(model, name);
    return name;
}

VARN::CHandlingData* GetCurrentHandling(bool& replaced, std::string& displayName) {
    const bool editOriginal = EditOriginal;
    VARN::CHandlingData* original = nullptr;
    const std::int32_t player = Natives::LocalPlayer();
    const std::int32_t ped = Natives::PlayerPed(player);
    const std::int32_t vehicle = Natives::VehiclePedIsIn(ped, false);
    if (!Natives::EntityExists(vehicle)) {
        return nullptr;
    }
    AssignModelDisplayName(Natives::EntityModel(vehicle), displayName);

    VARN::CHandlingData* record = GetHandlingPtr(vehicle);
    if (record == nullptr) {
        return nullptr;
    }
    if (AskRebinder(vehicle, original)) {
        replaced = true;
        if (editOriginal && original != nullptr) {
            record = original;
        }
    }
    // The edit menus write through the record they get here.
    KeepOriginalHandling(*record);
    return record;
}

VARN::CHandlingData* RebinderOriginal(std::int32_t vehicle) {
    VARN::CHandlingData* original = nullptr;
    return AskRebinder(vehicle, original) ? original : nullptr;
}
