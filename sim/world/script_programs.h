#pragma once
// The game's own scripts as its memory holds them: a cell in the executable's data that is set
// once the script threads run, and the table of script programs with their code pages. Among
// them is "selector", whose code tests the global that keeps the phone down; a plug-in that walks
// these structures finds that global's index in the bytecode, as it would in the game.

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/world/game_memory.h"

namespace Sim {

// The phone-block global that the "selector" script's code tests.
inline constexpr int kPhoneBlockGlobal = 20010;
// The game's code pages hold this many bytes of a program's code each.
inline constexpr std::size_t kScriptCodePageSize = 16384;

class ScriptPrograms {
public:
    explicit ScriptPrograms(GameHeap& heap);

    // When the script threads are up and when "selector" is loaded, in virtual milliseconds
    // since the game started; nothing means never (the plug-in's wait then runs out).
    struct Timing {
        std::optional<std::uint64_t> threadsUpAtMs = 0;
        std::optional<std::uint64_t> selectorLoadedAtMs = 0;
    };
    void SetTiming(const Timing& timing);

    // Points the image's data page (the thread cell and the program table) at these programs.
    void Attach(std::uint8_t* dataPage);
    // Brings the memory up to the time; once per frame.
    void Update(std::uint64_t nowMs);

    bool SelectorLoaded() const { return selectorLoaded_; }

private:
    struct Program {
        std::uint32_t hash = 0;
        std::uint8_t* object = nullptr;  // what the table entry points to once loaded
    };

    GameHeap& heap_;
    std::uint8_t* dataPage_ = nullptr;
    std::uint8_t* threads_ = nullptr;  // what the thread cell points to
    std::uint8_t* entries_ = nullptr;
    std::vector<Program> programs_;
    std::size_t selector_ = 0;
    Timing timing_;
    std::uint64_t nowMs_ = 0;
    bool selectorLoaded_ = false;
};

}  // namespace Sim
