#pragma once
// Typed wrappers of the game's script functions that only the flags editor's table uses.

#include <cstdint>

#include "script/host.h"

namespace Natives {

// Turns the game's extra text option off for the next displayed text.
inline void SetNextTextOptionOff() { Native::Invoke<void>(0xC02F4DBFB51D988B, 0); }
// Whether a control of control group 0 was pressed this frame, even while the game's own use of
// it is disabled.
inline bool ControlPressedThisFrame(std::int32_t control) {
    return Native::Invoke<std::int32_t>(0x50F940259D3841E6, 0, control) != 0;
}

}  // namespace Natives
