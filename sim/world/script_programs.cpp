#include "sim/world/script_programs.h"

#include <cstring>
#include <string>

#include "sim/world/code_image.h"
#include "sim/host/session.h"

namespace Sim {

namespace {

// Table entries: the program pointer, then the program's name hash at byte 12.
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kEntryHash = 12;
// A program: the address of its code page list at 16, its code size at 28.
constexpr std::size_t kProgramSize = 64;
constexpr std::size_t kProgramPages = 16;
constexpr std::size_t kProgramCodeSize = 28;

// The bytecode around the selector's test of the global: the global's index is the 16-bit
// operand at 26 plus the byte at 29.
const std::uint8_t kGlobalTest[31] = {0x70, 0x25, 0x13, 0x2C, 0x09, 0x00, 0x00, 0x06, 0x2A, 0x56, 0x09,
                                      0x00, 0x70, 0x25, 0x13, 0x2C, 0x09, 0x00, 0x00, 0x06, 0x1F, 0x56,
                                      0x06, 0x00, 0x6E, 0x52, 0x00, 0x00, 0x42, 0x00, 0x70};

void PutGlobalTest(std::uint8_t* at, int global, bool nearMiss) {
    std::memcpy(at, kGlobalTest, sizeof kGlobalTest);
    const std::uint8_t low = 42;
    Put<std::uint16_t>(at, 26, static_cast<std::uint16_t>(global - low));
    at[29] = low;
    if (nearMiss) {
        at[30] = 0x71;  // the same test in another script-like shape: not the one to find
    }
}

// A program of `size` bytes of code, split into the game's pages, each its own block.
std::uint8_t* MakeProgram(GameHeap& heap, std::size_t size, std::uint64_t seed) {
    std::uint8_t* program = heap.Allocate(kProgramSize);
    const std::size_t pages = (size + kScriptCodePageSize - 1) / kScriptCodePageSize;
    std::uint8_t* list = heap.Allocate(8 * pages);
    for (std::size_t p = 0; p < pages; ++p) {
        std::uint8_t* page = heap.Allocate(kScriptCodePageSize);
        for (std::size_t i = 0; i < kScriptCodePageSize; ++i) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            // Opcode-like bytes below 0x60, so no stray 0x70 starts a test by chance.
            page[i] = static_cast<std::uint8_t>((seed >> 33) % 0x60);
        }
        PutPointer(list, 8 * p, page);
    }
    PutPointer(program, kProgramPages, list);
    Put<std::int32_t>(program, kProgramCodeSize, static_cast<std::int32_t>(size));
    return program;
}

std::uint8_t* Page(std::uint8_t* program, std::size_t index) {
    return GetPointer(GetPointer(program, kProgramPages), 8 * index);
}

}  // namespace

ScriptPrograms::ScriptPrograms(GameHeap& heap) : heap_(heap) {
    threads_ = heap_.Allocate(64);
    const char* names[] = {"startup", "main", "cellphone_controller", "selector", "blip_controls"};
    std::uint64_t seed = 7;
    for (const char* name : names) {
        Program program;
        program.hash = GameHash(name);
        const bool isSelector = std::string(name) == "selector";
        // The selector's code spans three pages; its test lies in the second, after a near miss
        // in the first.
        program.object = MakeProgram(heap_, isSelector ? 40000 : 9000, seed++);
        if (isSelector) {
            selector_ = programs_.size();
            PutGlobalTest(Page(program.object, 0) + 5000, kPhoneBlockGlobal + 7, true);
            PutGlobalTest(Page(program.object, 1) + 1234, kPhoneBlockGlobal, false);
        }
        programs_.push_back(program);
    }
    entries_ = heap_.Allocate(kEntrySize * programs_.size());
    for (std::size_t i = 0; i < programs_.size(); ++i) {
        Put<std::uint32_t>(entries_, kEntrySize * i + kEntryHash, programs_[i].hash);
    }
}

void ScriptPrograms::SetTiming(const Timing& timing) {
    timing_ = timing;
    Update(nowMs_);
}

void ScriptPrograms::Attach(std::uint8_t* dataPage) {
    dataPage_ = dataPage;
    PutPointer(dataPage_ + kScriptProgramTable, 0, entries_);
    Put<std::int32_t>(dataPage_ + kScriptProgramTable, 24, static_cast<std::int32_t>(programs_.size()));
    Update(nowMs_);
}

void ScriptPrograms::Update(std::uint64_t nowMs) {
    nowMs_ = nowMs;
    const auto due = [nowMs](const std::optional<std::uint64_t>& at) { return at && nowMs >= *at; };
    if (dataPage_ != nullptr) {
        PutPointer(dataPage_, kScriptThreadsCell, due(timing_.threadsUpAtMs) ? threads_ : nullptr);
    }
    selectorLoaded_ = due(timing_.selectorLoadedAtMs);
    for (std::size_t i = 0; i < programs_.size(); ++i) {
        const bool loaded = i != selector_ || selectorLoaded_;
        PutPointer(entries_, kEntrySize * i, loaded ? programs_[i].object : nullptr);
    }
}

}  // namespace Sim
