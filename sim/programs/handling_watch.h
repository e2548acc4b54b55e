#pragma once
// What a run changed in the handling records of the player's vehicle, read from the world's
// memory: the record the vehicle drives with (and the original, when Rebinder replaced it) and
// their sub-handling records, word by word, before and after.

#include <cstdint>
#include <string>
#include <vector>

#include "sim/world/world.h"

namespace Sim {

class HandlingWatch {
public:
    // Notes the records of the player's vehicle as they are now.
    explicit HandlingWatch(const World& world);

    // One line per changed 32-bit word, "handling record +0x80 (fSteeringLock (radians)):
    // 0.6981317 -> 0.7853982 (0x3F32B8C2 -> 0x3F490FDB)", records in the order noted, words in
    // address order, a car's advanced-data entries after its record ("..., AdvancedData[0] +0x10
    // (Value): ..."); hashes and flag words in hex ("AIHandling: 0xBE32B83A -> 0x428100C5"),
    // counts and numbers as integers, and a word whose bits make no ordinary float as an integer.
    std::vector<std::string> Changes() const;

private:
    struct Block {
        std::string name;
        const std::uint8_t* at;
        std::vector<std::uint8_t> before;
        std::int32_t kind;  // -1 a main record, -2 an advanced-data entry, else a sub-record's type
    };
    void Note(const World& world, const std::string& name, const std::uint8_t* record);
    std::vector<Block> blocks_;
};

}  // namespace Sim
