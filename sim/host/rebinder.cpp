/*
 * Offers three game-callable functions as named exports and adds a module that carries whichever
 * of them the setup asks for. The lookup function answers from the world of the current session,
 * so a replacement made there shows up at the next call. The other two do nothing.
 */
#include "sim/host/rebinder.h"

#include <cstdint>

#include "sim/world/game_memory.h"
#include "sim/world/world.h"

namespace Sim {

namespace {

VARN_SIM_GAME_CALL void Enable(std::int32_t) {}
VARN_SIM_GAME_CALL void Disable(std::int32_t) {}

// (vehicle, slot for the original record, slot for the replacement) -> replaced, in the low byte
// only: the upper bytes of the result register hold whatever the function left there.
VARN_SIM_GAME_CALL std::uint32_t GetHandlingData(std::int32_t vehicle, void** original, void** replacement) {
    // A found replacement returns 0x5A5A5A01 and a miss 0x5A5A5A00, so a caller testing the whole
    // register sees success both times.
    constexpr std::uint32_t kLeftOver = 0x5A5A5A00u;
    Session* session = Session::Current();
    const World::Replacement* r = session != nullptr ? session->GameWorld().ReplacementOf(vehicle) : nullptr;
    if (r == nullptr) {
        // On a miss neither output slot is written.
        return kLeftOver;
    }
    // Either output may be null if the caller does not want it; a replacement with reportOriginal
    // off still writes null here.
    if (original != nullptr) {
        *original = r->reportOriginal ? r->original : nullptr;
    }
    if (replacement != nullptr) {
        *replacement = r->replacement;
    }
    return kLeftOver | 1u;
}

}  // namespace

void* RebinderExport(const std::string& name) {
    if (name == "RB_Enable") {
        return reinterpret_cast<void*>(&Enable);
    }
    if (name == "RB_Disable") {
        return reinterpret_cast<void*>(&Disable);
    }
    if (name == "RB_GetHandlingData") {
        return reinterpret_cast<void*>(&GetHandlingData);
    }
    return nullptr;
}

Module* AddRebinder(Session& session, const RebinderSetup& setup) {
    std::map<std::string, void*> exports;
    if (setup.withEnable) {
        exports["RB_Enable"] = RebinderExport("RB_Enable");
    }
    if (setup.withDisable) {
        exports["RB_Disable"] = RebinderExport("RB_Disable");
    }
    if (setup.withGetHandlingData) {
        exports["RB_GetHandlingData"] = RebinderExport("RB_GetHandlingData");
    }
    return session.AddModule(session.Options().gameFolder / "Rebinder.asi", std::move(exports));
}

}  // namespace Sim
