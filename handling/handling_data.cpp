#include "handling/handling_data.h"

namespace VARN {

std::int32_t GetHandlingType(const CBaseSubHandlingData* record) {
    if (record == nullptr || record->vtable == nullptr) {
        return kNoHandlingType;
    }
    const GameVirtualSlot slot = record->vtable[kHandlingTypeSlot];
    if (slot == nullptr) {
        return kNoHandlingType;
    }
    // The game's getter takes the object as its only argument, in the game's convention.
    const auto getter = reinterpret_cast<GameHandlingTypeGetter>(slot);
    return getter(record);
}

}  // namespace VARN
