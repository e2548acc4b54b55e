/*
 * Gives the game's script functions typed C++ signatures, so a call with the wrong number of
 * arguments does not compile. The 64-bit constant given to Native::Invoke selects the function,
 * the template argument fixes the result type, and the arguments follow in order. No wrapper keeps
 * state or checks its handle, so preconditions, call order and version checks are the caller's
 * business. In a respawn the getters read the old vehicle first, then come the model request, the
 * polling, the create and the delete, and last the look setters on the new handle.
 */
#pragma once
// Typed wrappers of the game's script functions that a respawn uses: models, creating and
// deleting vehicles, their motion and ownership, and every part of a vehicle's look.
// Integers travel as 32-bit values; out-parameters are addresses of 32-bit variables.

#include <cstdint>

#include "script/host.h"

namespace Natives {

// ---- Models -----------------------------------------------------------------------------------
inline bool IsModelInArchive(std::uint32_t model) { return Native::Invoke<bool>(0x35B9E0803292B641, model); }
inline bool IsModelAVehicle(std::uint32_t model) { return Native::Invoke<bool>(0x19AAC8F07BFEC53E, model); }
// Only starts the load and does not wait for it; the caller polls HasModelLoaded and yields to the
// game between the polls.
inline void RequestModel(std::uint32_t model) { Native::Invoke<void>(0x963D27A58DF860AC, model); }
inline bool HasModelLoaded(std::uint32_t model) { return Native::Invoke<bool>(0x98A4EB5D89A0C952, model); }
// Counterpart of RequestModel, owed on every path after a request, including a timeout and a
// refused create.
inline void ReleaseModel(std::uint32_t model) { Native::Invoke<void>(0xE532F5D78798DAAB, model); }

// ---- Vehicles: place, motion, ownership ---------------------------------------------------------
// The player's character.
inline std::int32_t PlayerPedId() { return Native::Invoke<std::int32_t>(0xD80958FC74E988A6); }
inline Native::Vector3 EntityVelocity(std::int32_t entity) {
    return Native::Invoke<Native::Vector3>(0x4805D2B1D8CF94A9, entity);
}
// The vector is split into three separate arguments, as the setters take components while the
// getters return a whole vector.
inline void SetEntityVelocity(std::int32_t entity, const Native::Vector3& v) {
    Native::Invoke<void>(0x1C99BB7B6E96D16F, entity, v.x, v.y, v.z);
}
// The order says how the three angles combine, so a rotation read with one order must be written
// back with the same; the respawn uses 0 for both.
inline Native::Vector3 EntityRotation(std::int32_t entity, std::int32_t order) {
    return Native::Invoke<Native::Vector3>(0xAFBD61CC738D9EB9, entity, order);
}
inline void SetEntityRotation(std::int32_t entity, const Native::Vector3& r, std::int32_t order, bool p5) {
    Native::Invoke<void>(0x8524A8B0171D5E07, entity, r.x, r.y, r.z, order, p5);
}
inline Native::Vector3 EntityCoords(std::int32_t entity, bool alive) {
    return Native::Invoke<Native::Vector3>(0x3FEF770D40960D5A, entity, alive);
}
inline float EntityHeading(std::int32_t entity) { return Native::Invoke<float>(0xE83D4F9BA2A38914, entity); }
inline bool IsMissionEntity(std::int32_t entity) { return Native::Invoke<bool>(0x0A7B270912999B3C, entity); }
// The respawn uses three combinations: true, true on the old vehicle just before its deletion;
// true, false on a new one that takes over mission status; false, true on a new one about to be
// handed back.
inline void SetMissionEntity(std::int32_t entity, bool p1, bool byThisScript) {
    Native::Invoke<void>(0xAD738C3085FE7E11, entity, p1, byThisScript);
}
// Deletes the vehicle whose handle the variable holds; the game clears the variable.
inline void DeleteVehicle(std::int32_t* vehicle) { Native::Invoke<void>(0xEA386986E786A54F, vehicle); }
// Hands the vehicle back to the game, which may clean it up.
inline void SetVehicleNoLongerNeeded(std::int32_t* vehicle) { Native::Invoke<void>(0xB736A491E64A32CF, vehicle); }
// A new vehicle; 0 when the game could not create one.
inline std::int32_t CreateVehicle(std::uint32_t model, const Native::Vector3& at, float heading, bool networked,
                                  bool scriptHost, bool p7) {
    // Eight arguments reach the game, the position counting as three. The model has to be loaded
    // by now, and a result of 0 must be handled before the handle is used.
    return Native::Invoke<std::int32_t>(0xAF35D0D2583051B0, model, at.x, at.y, at.z, heading, networked, scriptHost, p7);
}
inline void SetDirtLevel(std::int32_t vehicle, float level) { Native::Invoke<void>(0x79D3B596FE44EE8B, vehicle, level); }
// Seat -1 is the driver's.
inline void SetPedIntoVehicle(std::int32_t ped, std::int32_t vehicle, std::int32_t seat) {
    Native::Invoke<void>(0xF75B0D629E1C063D, ped, vehicle, seat);
}
inline void SetEngineOn(std::int32_t vehicle, bool on, bool instantly, bool disableAutoStart) {
    Native::Invoke<void>(0x2497C4717C8B881E, vehicle, on, instantly, disableAutoStart);
}

// ---- Vehicles: look -----------------------------------------------------------------------------
inline const char* PlateText(std::int32_t vehicle) { return Native::Invoke<const char*>(0x7CE1CCB9B293020E, vehicle); }
inline void SetPlateText(std::int32_t vehicle, const char* text) { Native::Invoke<void>(0x95A88F0B409CDA47, vehicle, text); }
// RespawnVehicle calls this before it applies the properties, so that the kit is in place when the
// mod slots are written.
inline void SetModKit(std::int32_t vehicle, std::int32_t kit) { Native::Invoke<void>(0x1F2AA07F00B3217A, vehicle, kit); }

inline void GetColours(std::int32_t v, std::int32_t* primary, std::int32_t* secondary) {
    Native::Invoke<void>(0xA19435F193E081AC, v, primary, secondary);
}
inline void SetColours(std::int32_t v, std::int32_t primary, std::int32_t secondary) {
    Native::Invoke<void>(0x4F1D4BE3A7F24601, v, primary, secondary);
}
// Tells a custom colour from none, which the three components alone cannot: 0, 0, 0 is also a
// valid black.
inline bool HasCustomPrimary(std::int32_t v) { return Native::Invoke<bool>(0xF095C0405307B21B, v); }
inline void GetCustomPrimary(std::int32_t v, std::int32_t* r, std::int32_t* g, std::int32_t* b) {
    Native::Invoke<void>(0xB64CF2CCA9D95F52, v, r, g, b);
}
// Drops the custom colour; Apply calls it even when a new colour follows, so both cases start
// alike.
inline void ClearCustomPrimary(std::int32_t v) { Native::Invoke<void>(0x55E1D2758F34E437, v); }
inline void SetCustomPrimary(std::int32_t v, std::int32_t r, std::int32_t g, std::int32_t b) {
    Native::Invoke<void>(0x7141766F91D15BEA, v, r, g, b);
}
inline bool HasCustomSecondary(std::int32_t v) { return Native::Invoke<bool>(0x910A32E7AAD2656C, v); }
inline void GetCustomSecondary(std::int32_t v, std::int32_t* r, std::int32_t* g, std::int32_t* b) {
    Native::Invoke<void>(0x8389CD56CA8072DC, v, r, g, b);
}
inline void ClearCustomSecondary(std::int32_t v) { Native::Invoke<void>(0x5FFBDEEC3E8E2009, v); }
inline void SetCustomSecondary(std::int32_t v, std::int32_t r, std::int32_t g, std::int32_t b) {
    Native::Invoke<void>(0x36CED73BFED89754, v, r, g, b);
}
inline void GetExtraColours(std::int32_t v, std::int32_t* pearlescent, std::int32_t* wheel) {
    Native::Invoke<void>(0x3BC4245933A166F7, v, pearlescent, wheel);
}
inline void SetExtraColours(std::int32_t v, std::int32_t pearlescent, std::int32_t wheel) {
    Native::Invoke<void>(0x2036F561ADD12E33, v, pearlescent, wheel);
}
inline std::int32_t GetMod(std::int32_t v, std::int32_t type) { return Native::Invoke<std::int32_t>(0x772960298DA26FDB, v, type); }
inline std::int32_t GetModVariation(std::int32_t v, std::int32_t type) {
    return Native::Invoke<std::int32_t>(0xB3924ECD70E095DC, v, type);
}
// Mind the names: type is the slot, which VehicleProperty keeps in its index field, and index is
// the part fitted there, kept in val0.
inline void SetMod(std::int32_t v, std::int32_t type, std::int32_t index, std::int32_t variation) {
    Native::Invoke<void>(0x6AF0636DDEDCB6DD, v, type, index, variation);
}
// Returned as a 32-bit number, not a bool, so that it goes into val0 and on to ToggleMod without
// conversion.
inline std::int32_t IsToggleModOn(std::int32_t v, std::int32_t type) {
    return Native::Invoke<std::int32_t>(0x84B233A8C8FC8AE7, v, type);
}
inline void ToggleMod(std::int32_t v, std::int32_t type, std::int32_t on) { Native::Invoke<void>(0x2A1F4F37F95BAD08, v, type, on); }
inline std::int32_t WheelType(std::int32_t v) { return Native::Invoke<std::int32_t>(0xB3ED1BFB4BE636DC, v); }
inline void SetWheelType(std::int32_t v, std::int32_t type) { Native::Invoke<void>(0x487EB21CC7295BA1, v, type); }
inline std::int32_t WindowTint(std::int32_t v) { return Native::Invoke<std::int32_t>(0x0EE21293DAD47C95, v); }
inline void SetWindowTint(std::int32_t v, std::int32_t tint) { Native::Invoke<void>(0x57C51E6BAD752696, v, tint); }
inline std::int32_t TyresCanBurst(std::int32_t v) { return Native::Invoke<std::int32_t>(0x678B9BB8C3F58FEB, v); }
inline void SetTyresCanBurst(std::int32_t v, std::int32_t can) { Native::Invoke<void>(0xEB9DC3C7D8596C46, v, can); }
inline std::int32_t Livery(std::int32_t v) { return Native::Invoke<std::int32_t>(0x2BB9230590DA5E8A, v); }
inline void SetLivery(std::int32_t v, std::int32_t livery) { Native::Invoke<void>(0x60BF608F1B8CD1B6, v, livery); }
inline void GetTyreSmoke(std::int32_t v, std::int32_t* r, std::int32_t* g, std::int32_t* b) {
    Native::Invoke<void>(0xB635392A4938B3C3, v, r, g, b);
}
inline void SetTyreSmoke(std::int32_t v, std::int32_t r, std::int32_t g, std::int32_t b) {
    Native::Invoke<void>(0xB5BA80F839791C0F, v, r, g, b);
}
// Type, colour and pearl belong together; the second paint below has no pearl, which is why
// ModPaint2 fills only val0 and val1.
inline void GetModPaint1(std::int32_t v, std::int32_t* type, std::int32_t* colour, std::int32_t* pearl) {
    Native::Invoke<void>(0xE8D65CA700C9A693, v, type, colour, pearl);
}
inline void SetModPaint1(std::int32_t v, std::int32_t type, std::int32_t colour, std::int32_t pearl) {
    Native::Invoke<void>(0x43FEB945EE7F85B8, v, type, colour, pearl);
}
inline void GetModPaint2(std::int32_t v, std::int32_t* type, std::int32_t* colour) {
    Native::Invoke<void>(0x81592BE4E3878728, v, type, colour);
}
inline void SetModPaint2(std::int32_t v, std::int32_t type, std::int32_t colour) {
    Native::Invoke<void>(0x816562BADFDEC83E, v, type, colour);
}
// Asked before both IsExtraOn and SetExtra, because the capture tries numbers 0 to 60 whether or
// not the vehicle has them.
inline bool DoesExtraExist(std::int32_t v, std::int32_t extra) { return Native::Invoke<bool>(0x1262D55792428154, v, extra); }
inline std::int32_t IsExtraOn(std::int32_t v, std::int32_t extra) {
    return Native::Invoke<std::int32_t>(0xD2E6822DBFD6C8BD, v, extra);
}
// The disable flag is inverted against IsExtraOn: 1 hides the extra and 0 shows it, so a state of
// 1 has to be written back as 0.
inline void SetExtra(std::int32_t v, std::int32_t extra, std::int32_t disable) {
    Native::Invoke<void>(0x7EE3A3C5E4A40CC9, v, extra, disable);
}
// The side runs from 0 to 3 in the respawn, each with its own switch, while the colour below is
// shared by all four.
inline std::int32_t IsNeonOn(std::int32_t v, std::int32_t side) { return Native::Invoke<std::int32_t>(0x8C4B92553E4766A5, v, side); }
inline void SetNeon(std::int32_t v, std::int32_t side, std::int32_t on) { Native::Invoke<void>(0x2AA720E4287BF269, v, side, on); }
inline void GetNeonColour(std::int32_t v, std::int32_t* r, std::int32_t* g, std::int32_t* b) {
    Native::Invoke<void>(0x7619EEE8C886757F, v, r, g, b);
}
inline void SetNeonColour(std::int32_t v, std::int32_t r, std::int32_t g, std::int32_t b) {
    Native::Invoke<void>(0x8E0A582209A62695, v, r, g, b);
}
// Callers check the game version before this call; in an older game Read stores 0 and Apply writes
// nothing.
inline std::int32_t HeadlightColour(std::int32_t v) { return Native::Invoke<std::int32_t>(0x3DFF319A831E0CDB, v); }
inline void SetHeadlightColour(std::int32_t v, std::int32_t colour) { Native::Invoke<void>(0xE41033B25D003A07, v, colour); }
inline std::int32_t PlateStyle(std::int32_t v) { return Native::Invoke<std::int32_t>(0xF11BC2DD9A3E7195, v); }
inline void SetPlateStyle(std::int32_t v, std::int32_t style) { Native::Invoke<void>(0x9088EB5A43FFB0A1, v, style); }
// Unlike the headlight colour this comes back through a pointer. When the version check skips the
// call, the variable keeps its earlier value, 0 in a new VehicleProperty.
inline void GetInteriorColour(std::int32_t v, std::int32_t* colour) { Native::Invoke<void>(0x7D1464D472D32136, v, colour); }
inline void SetInteriorColour(std::int32_t v, std::int32_t colour) { Native::Invoke<void>(0xF40DD601A65F7F19, v, colour); }
inline void GetDashboardColour(std::int32_t v, std::int32_t* colour) { Native::Invoke<void>(0xB7635E80A5C31BFF, v, colour); }
inline void SetDashboardColour(std::int32_t v, std::int32_t colour) { Native::Invoke<void>(0x6089CDF6A57F326C, v, colour); }

}  // namespace Natives
