#pragma once
// The game's script functions as the simulated game provides them: a registry keyed by hash.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace Sim {

// One native call as a handler sees it: the argument slots exactly as pushed, and the result
// slots the caller reads after the call.
struct NativeCall {
    std::uint64_t hash = 0;
    std::vector<std::uint64_t> args;
    std::array<std::uint64_t, 32> result{};

    // What the result slots hold before a native writes its result.
    static constexpr std::uint64_t kUnwritten = 0xCDCDCDCDCDCDCDCDull;

    std::size_t ArgCount() const { return args.size(); }
    // The slot as pushed; reading one the caller did not push ends the session.
    std::uint64_t Slot(std::size_t i) const;
    // A 32-bit value; the caller must have zero-extended it.
    std::uint32_t U32(std::size_t i) const;
    std::int32_t I32(std::size_t i) const { return static_cast<std::int32_t>(U32(i)); }
    bool Bool(std::size_t i) const { return U32(i) != 0; }
    float Float(std::size_t i) const { return std::bit_cast<float>(U32(i)); }
    template <typename T>
    T* Pointer(std::size_t i) const {
        return reinterpret_cast<T*>(static_cast<std::uintptr_t>(Slot(i)));
    }
    const char* Text(std::size_t i) const { return Pointer<const char>(i); }

    // 32-bit results fill only the low half of the first slot, as the game writes them; the
    // high half keeps what was there, so a caller reading the whole slot gets noise.
    void ReturnInt(std::int32_t v) { std::memcpy(&result[0], &v, sizeof v); }
    void ReturnBool(bool v) { ReturnInt(v ? 1 : 0); }
    void ReturnFloat(float v) { std::memcpy(&result[0], &v, sizeof v); }
    void ReturnText(const char* text) { std::memcpy(&result[0], &text, sizeof text); }
    void ReturnVector(float x, float y, float z);
};

using NativeHandler = std::function<void(NativeCall&)>;

// Handlers by hash, and for each hash called, how many calls pushed how many argument slots.
class NativeRegistry {
public:
    // Calls of one hash: argument slots pushed, to the number of calls that pushed that many.
    using SlotCounts = std::map<std::size_t, std::uint64_t>;

    void Register(std::uint64_t hash, NativeHandler handler);
    const NativeHandler* Find(std::uint64_t hash) const;
    // Every hash with a handler, in ascending order.
    std::vector<std::uint64_t> RegisteredHashes() const;
    void CountCall(std::uint64_t hash, std::size_t slots) { ++pushed_[hash][slots]; }
    std::uint64_t CallCount(std::uint64_t hash) const;
    // Every hash called (registered or not), with the slot counts its calls pushed.
    const std::unordered_map<std::uint64_t, SlotCounts>& PushedSlots() const { return pushed_; }

private:
    std::unordered_map<std::uint64_t, NativeHandler> handlers_;
    std::unordered_map<std::uint64_t, SlotCounts> pushed_;
};

// "0x557E43C447E700A8"
std::string HashText(std::uint64_t hash);

}  // namespace Sim
