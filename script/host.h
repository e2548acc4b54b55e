#pragma once
// The script hook's operations, as the plug-in sees them, and the native-call convention.
//
// Contents
//   1. Exports of the script hook (registration, waiting, globals, textures, natives)
//   2. Native arguments: how each C++ value fills one 64-bit slot
//   3. Native results: how each C++ value is read from the result slots
//   4. Native::Invoke, the one helper every typed native wrapper is built on

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

// How the declarations below reach the hook's exports, which carry MSVC's decorated C++ names:
// - MSVC decorates them itself, so they are plain C++ declarations in the hook's own types, and
//   the build links against an import library of the decorated names (the real hook's, or one
//   made from script/host_exports.def, which holds the same names).
// - MinGW decorates differently, so it imports them under plain C link names, and its import
//   library (made from script/host_exports.def) maps each onto the decorated name.
// - Elsewhere (the simulated game) they are plain C++ functions that sim/ defines.
#if defined(_MSC_VER)
#define VARN_HOST_IMPORT __declspec(dllimport)
#elif defined(_WIN32)
#define VARN_HOST_IMPORT extern "C" __declspec(dllimport)
#else
#define VARN_HOST_IMPORT
#endif

// ---- 1. Exports of the script hook --------------------------------------------------------

// The hook's module handle (HMODULE) and DWORD. Under MSVC they are the Windows types
// themselves, so that every declaration decorates to the name the hook exports; elsewhere only
// their sizes matter.
#if defined(_MSC_VER)
struct HINSTANCE__;
using HostModule = HINSTANCE__*;
using HostDword = unsigned long;
#else
using HostModule = void*;
using HostDword = std::uint32_t;
#endif

// The game's version as the hook reports it: the index into the version name table of
// script/version.cpp, one enumerator per published build, so that getGameVersion is the hook's
// own declaration (MSVC decorates it by the enumeration's name alone, so a longer list keeps the
// name). Values past the list (a build newer than this plug-in, or the Enhanced edition's numbers
// above 1000) pass through as they are. The plug-in reads it as an int.
enum eGameVersion : int {
    VER_1_0_335_2_STEAM, VER_1_0_335_2_NOSTEAM, VER_1_0_350_1_STEAM, VER_1_0_350_2_NOSTEAM,
    VER_1_0_372_2_STEAM, VER_1_0_372_2_NOSTEAM, VER_1_0_393_2_STEAM, VER_1_0_393_2_NOSTEAM,
    VER_1_0_393_4_STEAM, VER_1_0_393_4_NOSTEAM, VER_1_0_463_1_STEAM, VER_1_0_463_1_NOSTEAM,
    VER_1_0_505_2_STEAM, VER_1_0_505_2_NOSTEAM, VER_1_0_573_1_STEAM, VER_1_0_573_1_NOSTEAM,
    VER_1_0_617_1_STEAM, VER_1_0_617_1_NOSTEAM, VER_1_0_678_1_STEAM, VER_1_0_678_1_NOSTEAM,
    VER_1_0_757_2_STEAM, VER_1_0_757_2_NOSTEAM, VER_1_0_757_4_STEAM, VER_1_0_757_4_NOSTEAM,
    VER_1_0_791_2_STEAM, VER_1_0_791_2_NOSTEAM, VER_1_0_877_1_STEAM, VER_1_0_877_1_NOSTEAM,
    VER_1_0_944_2_STEAM, VER_1_0_944_2_NOSTEAM, VER_1_0_1011_1_STEAM, VER_1_0_1011_1_NOSTEAM,
    VER_1_0_1032_1_STEAM, VER_1_0_1032_1_NOSTEAM, VER_1_0_1103_2_STEAM, VER_1_0_1103_2_NOSTEAM,
    VER_1_0_1180_2_STEAM, VER_1_0_1180_2_NOSTEAM, VER_1_0_1290_1_STEAM, VER_1_0_1290_1_NOSTEAM,
    VER_1_0_1365_1_STEAM, VER_1_0_1365_1_NOSTEAM, VER_1_0_1493_0_STEAM, VER_1_0_1493_0_NOSTEAM,
    VER_1_0_1493_1_STEAM, VER_1_0_1493_1_NOSTEAM, VER_1_0_1604_0_STEAM, VER_1_0_1604_0_NOSTEAM,
    VER_1_0_1604_1_STEAM, VER_1_0_1604_1_NOSTEAM, VER_1_0_1737_0_STEAM, VER_1_0_1737_0_NOSTEAM,
    VER_1_0_1737_6_STEAM, VER_1_0_1737_6_NOSTEAM, VER_1_0_1868_0_STEAM, VER_1_0_1868_0_NOSTEAM,
    VER_1_0_1868_1_STEAM, VER_1_0_1868_1_NOSTEAM, VER_1_0_1868_4_EGS, VER_1_0_2060_0_STEAM,
    VER_1_0_2060_0_NOSTEAM, VER_1_0_2060_1_STEAM, VER_1_0_2060_1_NOSTEAM, VER_1_0_2189_0_STEAM,
    VER_1_0_2189_0_NOSTEAM, VER_1_0_2215_0_STEAM, VER_1_0_2215_0_NOSTEAM, VER_1_0_2245_0_STEAM,
    VER_1_0_2245_0_NOSTEAM, VER_1_0_2372_0_STEAM, VER_1_0_2372_0_NOSTEAM, VER_1_0_2545_0_STEAM,
    VER_1_0_2545_0_NOSTEAM, VER_1_0_2612_1_STEAM, VER_1_0_2612_1_NOSTEAM, VER_1_0_2628_2_STEAM,
    VER_1_0_2628_2_NOSTEAM, VER_1_0_2699_0_STEAM, VER_1_0_2699_0_NOSTEAM, VER_1_0_2699_16,
    VER_1_0_2802_0, VER_1_0_2824_0, VER_1_0_2845_0, VER_1_0_2944_0, VER_1_0_3028_0, VER_1_0_3095_0,
    VER_1_0_3179_0, VER_1_0_3258_0, VER_1_0_3274_0, VER_1_0_3323_0, VER_1_0_3337_0, VER_1_0_3351_0,
    VER_1_0_3407_0, VER_1_0_3411_0, VER_1_0_3442_0, VER_1_0_3504_0, VER_1_0_3521_0, VER_1_0_3570_0,
    VER_1_0_3586_0, VER_1_0_3717_0, VER_1_0_3725_0, VER_1_0_3751_0, VER_1_0_3788_0,
};

// The script function the host runs on its script thread; it never returns.
using ScriptFunction = void (*)();

// Keyboard messages from the host's keyboard hook: virtual key, repeat count, scan code,
// is-extended, is-with-Alt, was-down-before, is-up-now.
using KeyboardHandler = void (*)(HostDword key, std::uint16_t repeats, std::uint8_t scanCode, int isExtended,
                                 int isWithAlt, int wasDownBefore, int isUpNow);

// Registers the module's script; the host starts it once the game runs scripts.
VARN_HOST_IMPORT void scriptRegister(HostModule module, ScriptFunction script);
// Removes every script the module registered.
VARN_HOST_IMPORT void scriptUnregister(HostModule module);
// Adds a handler that the host calls for every keyboard message.
VARN_HOST_IMPORT void keyboardHandlerRegister(KeyboardHandler handler);
// Removes a handler added with keyboardHandlerRegister.
VARN_HOST_IMPORT void keyboardHandlerUnregister(KeyboardHandler handler);
// Yields to the game: until the next frame for 0, else until that many milliseconds passed.
VARN_HOST_IMPORT void scriptWait(HostDword milliseconds);
// Starts a native call for the function with this hash.
VARN_HOST_IMPORT void nativeInit(std::uint64_t hash);
// Appends one 64-bit argument slot to the call begun by nativeInit.
VARN_HOST_IMPORT void nativePush64(std::uint64_t value);
// Runs the native; the result slots stay valid until the next native call.
VARN_HOST_IMPORT std::uint64_t* nativeCall();
// Address of a 64-bit script global, or null.
VARN_HOST_IMPORT std::uint64_t* getGlobalPtr(int index);
// The game's version number, an index into the version name table.
VARN_HOST_IMPORT eGameVersion getGameVersion();
// The game's exact build, which newer hooks export besides the version number and older ones do
// not: the plug-in looks it up in the hook's module at run time and never imports it, so that an
// older hook still loads the plug-in. The 8-byte result (major, minor, build, revision, 16 bits
// each, major in the lowest bits) comes back in RAX, read here as one 64-bit integer so that no
// compiler's rules for returning a struct come into it.
inline constexpr const char* kGameVersionInfoExport = "?getGameVersionInfo@@YA?AUGameVersionInfo@@XZ";
#if defined(__x86_64__) && !defined(_WIN32)
using GameVersionInfoFunction = __attribute__((ms_abi)) std::uint64_t (*)();
#else
using GameVersionInfoFunction = std::uint64_t (*)();
#endif
// Draws a host texture for one frame.
VARN_HOST_IMPORT void drawTexture(int id, int index, int level, int time, float sizeX, float sizeY,
                                  float centerX, float centerY, float posX, float posY, float rotation,
                                  float screenHeightScaleFactor, float r, float g, float b, float a);

// ---- 2. Native arguments ------------------------------------------------------------------
namespace Native {

// Three components as natives take and return them.
struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// An out-parameter vector: three 8-byte slots, each component in the low 4 bytes.
struct alignas(8) VectorSlots {
    float x = 0.0f;
    std::uint32_t padX = 0;
    float y = 0.0f;
    std::uint32_t padY = 0;
    float z = 0.0f;
    std::uint32_t padZ = 0;

    Vector3 Get() const { return {x, y, z}; }
};
static_assert(sizeof(VectorSlots) == 24);

// 32-bit integers, handles and hashes are zero-extended, so -1 travels as 0x00000000FFFFFFFF.
inline std::uint64_t ToSlot(std::int32_t value) { return static_cast<std::uint32_t>(value); }
inline std::uint64_t ToSlot(std::uint32_t value) { return value; }
inline std::uint64_t ToSlot(bool value) { return value ? 1u : 0u; }
// A float travels as its bit pattern in the low half, the high half zero.
inline std::uint64_t ToSlot(float value) { return std::bit_cast<std::uint32_t>(value); }
// Texts and out-parameters travel as addresses.
inline std::uint64_t ToSlot(const char* text) { return reinterpret_cast<std::uintptr_t>(text); }
template <typename T>
inline std::uint64_t ToSlot(T* pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer);
}

// ---- 3. Native results --------------------------------------------------------------------

template <typename R>
R FromSlots(const std::uint64_t* slots);

template <>
inline void FromSlots<void>(const std::uint64_t*) {}
template <>
inline std::int32_t FromSlots<std::int32_t>(const std::uint64_t* slots) {
    std::int32_t value;
    std::memcpy(&value, slots, sizeof value);
    return value;
}
template <>
inline std::uint32_t FromSlots<std::uint32_t>(const std::uint64_t* slots) {
    std::uint32_t value;
    std::memcpy(&value, slots, sizeof value);
    return value;
}
template <>
inline bool FromSlots<bool>(const std::uint64_t* slots) {
    return FromSlots<std::uint32_t>(slots) != 0;
}
template <>
inline float FromSlots<float>(const std::uint64_t* slots) {
    float value;
    std::memcpy(&value, slots, sizeof value);
    return value;
}
template <>
inline const char* FromSlots<const char*>(const std::uint64_t* slots) {
    const char* value;
    std::memcpy(&value, slots, sizeof value);
    return value;
}
template <>
inline Vector3 FromSlots<Vector3>(const std::uint64_t* slots) {
    Vector3 v;
    std::memcpy(&v.x, &slots[0], sizeof v.x);
    std::memcpy(&v.y, &slots[1], sizeof v.y);
    std::memcpy(&v.z, &slots[2], sizeof v.z);
    return v;
}

// ---- 4. The call ----------------------------------------------------------------------------

// One uninterrupted native call: init, one push per argument in order, call, copy the result.
template <typename R = void, typename... Args>
R Invoke(std::uint64_t hash, Args... args) {
    nativeInit(hash);
    (nativePush64(ToSlot(args)), ...);
    const std::uint64_t* slots = nativeCall();
    if constexpr (std::is_void_v<R>) {
        return;
    } else {
        return FromSlots<R>(slots);
    }
}

}  // namespace Native
