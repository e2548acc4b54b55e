#pragma once
// The game's memory as the simulated game keeps it: plain bytes at stable addresses, read and
// written at offsets the game's own code knows. Nothing here knows the plug-in's record classes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// The game's functions and virtual operations follow the Windows x64 convention.
#define VARN_SIM_GAME_CALL __attribute__((ms_abi))

namespace Sim {

// Writes a value of the game's types at an offset.
template <typename T>
void Put(std::uint8_t* object, std::size_t offset, T value) {
    std::memcpy(object + offset, &value, sizeof value);
}
// Reads a value of the game's types at an offset.
template <typename T>
T Get(const std::uint8_t* object, std::size_t offset) {
    T value;
    std::memcpy(&value, object + offset, sizeof value);
    return value;
}
inline void PutPointer(std::uint8_t* object, std::size_t offset, const void* pointer) {
    Put<std::uint64_t>(object, offset, reinterpret_cast<std::uintptr_t>(pointer));
}
inline std::uint8_t* GetPointer(const std::uint8_t* object, std::size_t offset) {
    return reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(Get<std::uint64_t>(object, offset)));
}

// Zero-filled, 16-byte aligned blocks that live as long as the heap.
class GameHeap {
public:
    std::uint8_t* Allocate(std::size_t size) {
        blocks_.push_back(std::make_unique<std::uint8_t[]>(size));
        sizes_.push_back(size);
        return blocks_.back().get();
    }
    // The size of the block that starts at `block`; 0 for an address that starts none.
    std::size_t SizeOf(const std::uint8_t* block) const {
        for (std::size_t i = 0; i < blocks_.size(); ++i) {
            if (blocks_[i].get() == block) {
                return sizes_[i];
            }
        }
        return 0;
    }

private:
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
    std::vector<std::size_t> sizes_;
};

}  // namespace Sim
