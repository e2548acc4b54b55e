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

// On Windows the hook's operations are imported under plain C link names; the import library
// (script/host_exports.def) maps each onto the decorated name the hook exports.
#if defined(_WIN32)
#define VARN_HOST_IMPORT extern "C" __declspec(dllimport)
#else
#define VARN_HOST_IMPORT
#endif

// ---- 1. Exports of the script hook --------------------------------------------------------

// The script function the host runs on its script thread; it never returns.
using ScriptFunction = void (*)();

// Keyboard messages from the host's keyboard hook: virtual key, repeat count, scan code,
// is-extended, is-with-Alt, was-down-before, is-up-now.
using KeyboardHandler = void (*)(std::uint32_t key, std::uint16_t repeats, std::uint8_t scanCode,
                                 int isExtended, int isWithAlt, int wasDownBefore, int isUpNow);

// Registers the module's script; the host starts it once the game runs scripts.
VARN_HOST_IMPORT void scriptRegister(void* module, ScriptFunction script);
// Removes every script the module registered.
VARN_HOST_IMPORT void scriptUnregister(void* module);
// Adds a handler that the host calls for every keyboard message.
VARN_HOST_IMPORT void keyboardHandlerRegister(KeyboardHandler handler);
// Removes a handler added with keyboardHandlerRegister.
VARN_HOST_IMPORT void keyboardHandlerUnregister(KeyboardHandler handler);
// Yields to the game: until the next frame for 0, else until that many milliseconds passed.
VARN_HOST_IMPORT void scriptWait(std::uint32_t milliseconds);
// Starts a native call for the function with this hash.
VARN_HOST_IMPORT void nativeInit(std::uint64_t hash);
// Appends one 64-bit argument slot to the call begun by nativeInit.
VARN_HOST_IMPORT void nativePush64(std::uint64_t value);
// Runs the native; the result slots stay valid until the next native call.
VARN_HOST_IMPORT std::uint64_t* nativeCall();
// Address of a 64-bit script global, or null.
VARN_HOST_IMPORT std::uint64_t* getGlobalPtr(int index);
// The game's version number, an index into the version name table.
VARN_HOST_IMPORT int getGameVersion();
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
