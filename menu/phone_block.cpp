/*
 * Finds a script global's index by following pointers from the game's code to a script's bytecode.
 * Two byte patterns in the main module give, through rip-relative operands, the globals cell and
 * the program table; the table leads to the "selector" program, and a third pattern in its
 * bytecode pages holds the index. Both waits hand control to the host between polls. A step that
 * finds nothing ends the search with 0.
 */
#include "menu/phone_block.h"

#include <cstddef>
#include <cstring>

#include "menu/selector_patterns.h"
#include "script/host.h"
#include "script/joaat.h"
#include "script/platform.h"

namespace Tessel {

namespace {

constexpr std::uint32_t kWaitLimitMs = 10000;
constexpr std::uint32_t kWaitStepMs = 100;
constexpr std::int64_t kCodePageSize = 16384;

// Copies the bytes out, because operands inside instructions and bytecode need not be aligned for
// T.
template <typename T>
T ReadAt(const std::uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The target of a rip-relative operand (displacement at +3, instruction 7 bytes long), when the
// 8 bytes there lie inside the image.
const std::uint8_t* RelativeTarget(const std::uint8_t* match, Platform::ImageRange image) {
    // The displacement is signed and counts from the end of the instruction: a match at offset
    // 0x100 with displacement 0x20 gives 0x127.
    const auto target = match + 7 + ReadAt<std::int32_t>(match + 3);
    const auto begin = reinterpret_cast<std::uintptr_t>(image.begin);
    const auto address = reinterpret_cast<std::uintptr_t>(target);
    // The order matters: each comparison keeps the unsigned subtraction after it from wrapping
    // round.
    if (address < begin || address - begin > image.size || image.size - (address - begin) < sizeof(std::uint64_t)) {
        return nullptr;
    }
    return target;
}

// Waits, one step at a time through the host, until the pointer at `cell` is not null.
const std::uint8_t* WaitForPointer(const std::uint8_t* cell) {
    const std::uint32_t start = Platform::TickCount();
    for (;;) {
        if (const auto pointer = ReadAt<const std::uint8_t*>(cell)) {
            return pointer;
        }
        // Checked after the read, so a pointer that appears during the last step is still
        // returned.
        if (Platform::TickCount() - start >= kWaitLimitMs) {
            return nullptr;
        }
        scriptWait(kWaitStepMs);
    }
}

}  // namespace

std::uint16_t FindPhoneBlockGlobal() {
    const Platform::ImageRange image = Platform::MainModuleImage();
    const std::uint8_t* cellMatch = SelectorPattern::FindIn(image.begin, image.size, SelectorPattern::kGlobalsCell);
    if (cellMatch == nullptr) {
        return 0;
    }
    const std::uint8_t* cell = RelativeTarget(cellMatch, image);
    const std::uint8_t* tableMatch =
        SelectorPattern::FindIn(image.begin, image.size, SelectorPattern::kProgramTable);
    if (cell == nullptr || tableMatch == nullptr) {
        return 0;
    }
    const std::uint8_t* table = RelativeTarget(tableMatch, image);
    // The count read below ends at byte 24 + 4 = 28, beyond the 8 bytes RelativeTarget checks. The
    // globals pointer is not used itself; the wait only holds back the table read until it is set.
    if (table == nullptr || image.size - static_cast<std::size_t>(table - image.begin) < 28 ||
        WaitForPointer(cell) == nullptr) {
        return 0;
    }

    // Entries of 16 bytes: the program at 0, the script name's hash at 12.
    const auto* entries = ReadAt<const std::uint8_t*>(table);
    const std::int32_t count = ReadAt<std::int32_t>(table + 24);
    const std::uint32_t selector = Joaat("selector");
    const std::uint8_t* entry = nullptr;
    for (std::int32_t i = 0; entries != nullptr && i < count; ++i) {
        const std::uint8_t* candidate = entries + static_cast<std::ptrdiff_t>(i) * 16;
        if (ReadAt<std::uint32_t>(candidate + 12) == selector) {
            entry = candidate;
            break;
        }
    }
    if (entry == nullptr) {
        return 0;
    }
    const std::uint8_t* program = WaitForPointer(entry);
    if (program == nullptr) {
        return 0;
    }

    // The bytecode in pages of 16384 bytes, the last one holding the rest.
    const auto* pages = ReadAt<const std::uint8_t* const*>(program + 16);
    const std::int64_t size = ReadAt<std::int32_t>(program + 28);
    if (pages == nullptr || size <= 0) {
        return 0;
    }
    // Rounded up: 40000 bytes make 3 pages, the last 40000 - 32768 = 7232 long, while 32768 bytes
    // make 2 full ones.
    const std::int64_t pageCount = (size + kCodePageSize - 1) / kCodePageSize;
    for (std::int64_t page = 0; page < pageCount; ++page) {
        const std::uint8_t* code = ReadAt<const std::uint8_t*>(reinterpret_cast<const std::uint8_t*>(pages + page));
        const std::int64_t length = page + 1 < pageCount ? kCodePageSize : size - kCodePageSize * (pageCount - 1);
        const std::uint8_t* match =
            SelectorPattern::FindIn(code, static_cast<std::size_t>(length), SelectorPattern::kGlobalTest);
        if (match != nullptr) {
            // The bytecode splits the index into a 16-bit base and a byte added to it: 4096 and 37
            // give 4133.
            return static_cast<std::uint16_t>(ReadAt<std::uint16_t>(match + 26) + match[29]);
        }
    }
    return 0;
}

}  // namespace Tessel
