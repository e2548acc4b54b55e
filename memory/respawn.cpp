/*
 * Copies a vehicle's look into a snapshot, creates a new vehicle of the same model where the old
 * one stands and writes the look onto it. RespawnPlayerVehicle runs RespawnVehicle, which captures
 * the snapshot, has SpawnReplacement swap the vehicles and then applies the properties in the
 * order they were captured. The capture must come first, because a successful swap deletes the
 * vehicle it reads from. SpawnReplacement signals failure with the handle 0, and the look is then
 * applied to nothing. No state is kept here between calls.
 */
#include "memory/respawn.h"

#include <fmt/format.h>

#include "handling/handling_data.h"
#include "handling/handling_schema.h"
#include "memory/respawn_natives.h"
#include "memory/vehicle_natives.h"
#include "memory/vehicle_offsets.h"
#include "script/log.h"
#include "script/platform.h"
#include "script/version.h"

namespace {

// The comparison is strict: after 3000 ms the wait still goes on, at 3001 ms it gives up.
constexpr std::uint32_t kModelLoadTimeoutMs = 3000;
constexpr std::int32_t kDriverSeat = -1;
constexpr std::int32_t kModSlots = 50;
// Both ends are inclusive, so slots 17 to 22 are read as on/off switches and the rest of the 50
// slots as a modification with a variation.
constexpr std::int32_t kFirstToggleMod = 17, kLastToggleMod = 22;
constexpr std::int32_t kExtraNumbers = 61;
constexpr std::int32_t kNeonSides = 4;

// Read and Apply ask the same version tests, so a kind that was not read is not written with its
// default 0 either.
bool HasHeadlightColour() { return getGameVersion() >= GameVersion::VER_1_0_1604_0_STEAM; }
bool HasInteriorColours() { return getGameVersion() >= GameVersion::VER_1_0_877_1_STEAM; }

void Notify(const PlayerUi& ui, const std::string& message) {
    if (ui.notify) {
        ui.notify(message);
    }
}

}  // namespace

// The type decides what val0 to val3 mean, and Apply must unpack them in the same layout. Values a
// kind does not use keep what they held, which is 0 for the new property that Capture fills.
void VehicleProperty::Read() {
    using namespace Natives;
    const std::int32_t v = vehicle;
    switch (type) {
        case Colours: GetColours(v, &val0, &val1); break;
        case CustomPrimary:
            // val0 says whether there is a custom colour and val1 to val3 hold its parts. The
            // parts are read in either case, but Apply uses them only when val0 is not 0.
            val0 = HasCustomPrimary(v) ? 1 : 0;
            GetCustomPrimary(v, &val1, &val2, &val3);
            break;
        case CustomSecondary:
            val0 = HasCustomSecondary(v) ? 1 : 0;
            GetCustomSecondary(v, &val1, &val2, &val3);
            break;
        case ExtraColours: GetExtraColours(v, &val0, &val1); break;
        case Mod:
            val0 = GetMod(v, index);
            val1 = GetModVariation(v, index);
            break;
        case ToggleMod: val0 = IsToggleModOn(v, index); break;
        // The enumerator WheelType hides the function of the same name that the using directive
        // brings in, so calls like this one need the Natives qualifier.
        case WheelType: val0 = Natives::WheelType(v); break;
        case WindowTint: val0 = Natives::WindowTint(v); break;
        case TyresCanBurst: val0 = Natives::TyresCanBurst(v); break;
        case Livery: val0 = Natives::Livery(v); break;
        case TyreSmoke: GetTyreSmoke(v, &val0, &val1, &val2); break;
        case ModPaint1: GetModPaint1(v, &val0, &val1, &val2); break;
        case ModPaint2: GetModPaint2(v, &val0, &val1); break;
        case Extra:
            if (DoesExtraExist(v, index)) {
                val0 = IsExtraOn(v, index);
            }
            break;
        case Neon: val0 = IsNeonOn(v, index); break;
        case NeonColour: GetNeonColour(v, &val0, &val1, &val2); break;
        case HeadlightColour: val0 = HasHeadlightColour() ? Natives::HeadlightColour(v) : 0; break;
        case PlateStyle: val0 = Natives::PlateStyle(v); break;
        case InteriorColour:
            if (HasInteriorColours()) {
                GetInteriorColour(v, &val0);
            }
            break;
        case DashboardColour:
            if (HasInteriorColours()) {
                GetDashboardColour(v, &val0);
            }
            break;
        default: break;
    }
}

void VehicleProperty::Apply() const {
    using namespace Natives;
    const std::int32_t v = vehicle;
    switch (type) {
        case Colours: SetColours(v, val0, val1); break;
        case CustomPrimary:
            // Cleared in both cases, so a source without a custom colour leaves the target without
            // one too.
            ClearCustomPrimary(v);
            if (val0 != 0) {
                SetCustomPrimary(v, val1, val2, val3);
            }
            break;
        case CustomSecondary:
            ClearCustomSecondary(v);
            if (val0 != 0) {
                SetCustomSecondary(v, val1, val2, val3);
            }
            break;
        case ExtraColours: SetExtraColours(v, val0, val1); break;
        case Mod: SetMod(v, index, val0, val1); break;
        case ToggleMod: Natives::ToggleMod(v, index, val0); break;
        case WheelType: SetWheelType(v, val0); break;
        case WindowTint: SetWindowTint(v, val0); break;
        case TyresCanBurst: SetTyresCanBurst(v, val0); break;
        case Livery: SetLivery(v, val0); break;
        case TyreSmoke: SetTyreSmoke(v, val0, val1, val2); break;
        case ModPaint1: SetModPaint1(v, val0, val1, val2); break;
        case ModPaint2: SetModPaint2(v, val0, val1); break;
        case Extra:
            if (DoesExtraExist(v, index)) {
                // SetExtra takes the opposite of what IsExtraOn gave: an extra that was on (val0
                // 1) passes 0, one that was off (val0 0) passes 1.
                SetExtra(v, index, val0 == 0 ? 1 : 0);
            }
            break;
        case Neon: SetNeon(v, index, val0); break;
        case NeonColour: SetNeonColour(v, val0, val1, val2); break;
        case HeadlightColour:
            if (HasHeadlightColour()) {
                SetHeadlightColour(v, val0);
            }
            break;
        case PlateStyle: SetPlateStyle(v, val0); break;
        case InteriorColour:
            if (HasInteriorColours()) {
                SetInteriorColour(v, val0);
            }
            break;
        case DashboardColour:
            if (HasInteriorColours()) {
                SetDashboardColour(v, val0);
            }
            break;
        default: break;
    }
}

// A handle of 0 leaves an earlier capture as it was. With another handle the old properties are
// dropped first, so a reused snapshot does not hold two sets.
void VehicleSnapshot::Capture(std::int32_t handle) {
    if (handle == 0) {
        return;
    }
    vehicle = handle;
    properties.clear();
    const char* plate = Natives::PlateText(handle);
    // Building a std::string from a null pointer is undefined, hence the empty text instead. The
    // snapshot owns its copy, which does not depend on the vehicle that is deleted later.
    plateText = plate != nullptr ? plate : "";

    // The values are read at once, while the vehicle still exists; afterwards the stored property
    // needs only a new handle.
    auto add = [&](std::int32_t type, std::int32_t index = 0) {
        VehicleProperty property;
        property.vehicle = handle;
        property.type = type;
        property.index = index;
        property.Read();
        properties.push_back(property);
    };
    using P = VehicleProperty;
    add(P::WheelType);
    for (std::int32_t slot = 0; slot < kModSlots; ++slot) {
        // Slot 16 is stored as Mod, 17 and 22 as ToggleMod and 23 as Mod again; the type chosen
        // here also picks the setter in Apply.
        add(slot >= kFirstToggleMod && slot <= kLastToggleMod ? P::ToggleMod : P::Mod, slot);
    }
    add(P::TyresCanBurst);
    add(P::TyreSmoke);
    add(P::PlateStyle);
    for (std::int32_t extra = 0; extra < kExtraNumbers; ++extra) {
        add(P::Extra, extra);
    }
    add(P::Livery);
    add(P::WindowTint);
    for (std::int32_t side = 0; side < kNeonSides; ++side) {
        add(P::Neon, side);
    }
    // These paint and colour kinds are applied last, in this order; where two setters touch the
    // same paint, the later one wins.
    for (std::int32_t type : {P::NeonColour, P::ModPaint1, P::ModPaint2, P::HeadlightColour, P::InteriorColour,
                              P::DashboardColour, P::CustomPrimary, P::CustomSecondary, P::Colours, P::ExtraColours}) {
        add(type);
    }
}

// Each failure returns before the old vehicle is touched. Once the model has been requested, every
// way out releases it again, so a new early return must do so too.
std::int32_t SpawnReplacement(std::uint32_t model, const Native::Vector3& velocity, std::int32_t ped, const PlayerUi& ui,
                              bool* keptMission, std::int32_t expectedVehicle) {
    if (keptMission != nullptr) {
        *keptMission = false;
    }
    if (!Natives::IsModelInArchive(model) || !Natives::IsModelAVehicle(model)) {
        Notify(ui, "Couldn't load model");
        return 0;
    }
    Natives::RequestModel(model);
    const std::uint32_t start = Platform::TickCount();
    while (!Natives::HasModelLoaded(model)) {
        // Yields to the game so that the load can go on; a loop without it would hold the game up
        // until the timeout.
        scriptWait(0);
        // Unsigned difference, so a tick counter that wraps around mid-wait still times out.
        if (Platform::TickCount() - start > kModelLoadTimeoutMs) {
            Notify(ui, "Couldn't load model");
            scriptWait(0);
            Natives::ReleaseModel(model);
            return 0;
        }
    }

    // The game ran on during the wait: a player who got out or into another vehicle meanwhile
    // must not get a car at the world's origin, nor lose the vehicle just entered.
    std::int32_t old = Natives::VehiclePedIsIn(ped, false);
    if (old == 0 || !Natives::EntityExists(old) || (expectedVehicle != 0 && old != expectedVehicle)) {
        Logger::Write(LogLevel::Warning, "[Respawn] The player left the vehicle while its model loaded; nothing was changed");
        Notify(ui, "Respawn cancelled: you left the vehicle");
        Natives::ReleaseModel(model);
        return 0;
    }
    // Read after the wait, so the new vehicle appears where the old one is by now. The velocity is
    // the caller's, measured before the load.
    const Native::Vector3 rotation = Natives::EntityRotation(old, 0);
    // Must be read before the old vehicle is marked as a mission entity for its deletion, or the
    // answer would no longer tell what it was before.
    const bool wasMission = Natives::IsMissionEntity(old);
    const Native::Vector3 position = Natives::EntityCoords(old, true);
    const float heading = Natives::EntityHeading(old);

    // The new vehicle first: a create the game refuses leaves the player in the old one.
    const std::int32_t fresh = Natives::CreateVehicle(model, position, heading, false, true, false);
    if (fresh == 0) {
        Logger::Write(LogLevel::Error,
                      fmt::format("[Respawn] The game created no vehicle of model {:08X}; nothing was applied", model));
        Notify(ui, "Couldn't create vehicle");
        Natives::ReleaseModel(model);
        return 0;
    }
    // In the same script turn, so no game frame shows both or neither.
    Natives::SetMissionEntity(old, true, true);
    // The game deletes only a mission entity, which is why the old vehicle is made one first. Its
    // handle is of no use from here on; what is needed of it was read above.
    Natives::DeleteVehicle(&old);
    Natives::SetDirtLevel(fresh, 0.0f);
    Natives::SetEntityRotation(fresh, rotation, 0, false);
    Natives::SetPedIntoVehicle(Natives::PlayerPedId(), fresh, kDriverSeat);
    Natives::SetEngineOn(fresh, true, true, false);
    Natives::ReleaseModel(model);
    Natives::SetEntityVelocity(fresh, velocity);
    if (wasMission) {
        Natives::SetMissionEntity(fresh, true, false);
        if (keptMission != nullptr) {
            *keptMission = true;
        }
    }
    return fresh;
}

// Look, model and velocity are read before the swap deletes their source. Passing `vehicle` as the
// expected one keeps this look from going onto a replacement for another vehicle.
void RespawnVehicle(std::int32_t vehicle, std::int32_t ped, const PlayerUi& ui) {
    VehicleSnapshot snapshot;
    snapshot.Capture(vehicle);
    const std::uint32_t model = Natives::EntityModel(vehicle);
    const Native::Vector3 velocity = Natives::EntityVelocity(vehicle);
    bool keptMission = false;
    std::int32_t fresh = SpawnReplacement(model, velocity, ped, ui, &keptMission, vehicle);
    if (fresh == 0) {
        return;
    }
    Natives::SetPlateText(fresh, snapshot.plateText.c_str());
    // The game accepts modifications only once a mod kit is set, so this comes before the
    // properties.
    Natives::SetModKit(fresh, 0);
    for (VehicleProperty& property : snapshot.properties) {
        // The property still holds the handle of the deleted vehicle; without this line Apply
        // would write to that one.
        property.vehicle = fresh;
        property.Apply();
    }
    // Handing the vehicle back to the game would end the mission-entity state just restored, and
    // the game could then clean the player's vehicle up like any other.
    if (!keptMission) {
        Natives::SetMissionEntity(fresh, false, true);
        Natives::SetVehicleNoLongerNeeded(&fresh);
    }
}

std::int32_t RespawnPlayerVehicle(std::int32_t vehicle, std::int32_t ped, const PlayerUi& ui) {
    RespawnVehicle(vehicle, ped, ui);
    // Asked anew because RespawnVehicle returns no handle: after a failed respawn this is the
    // vehicle the ped still sits in, or 0 on foot.
    const std::int32_t now = Natives::VehiclePedIsIn(ped, false);
    if (const VARN::CHandlingData* record = GetHandlingPtr(now)) {
        const auto& com = HandlingSchema::CentreOfMassOf(*record);
        Natives::SetCentreOfMassOffset(now, com.x, com.y, com.z);
    }
    return now;
}
