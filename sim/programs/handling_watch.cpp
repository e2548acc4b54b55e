/*
 * Compares the bytes of handling records as they were at construction with the bytes at the same
 * addresses later, and prints a line for each 32-bit word that differs. The constructor finds the
 * player vehicle's records and passes them to Note, which stores a copy, the live address and a
 * kind for each block. Changes walks those blocks; the kind decides both the name a word gets and
 * the form its value is printed in. The blocks hold plain pointers into the world's memory, so
 * that memory has to be readable still when Changes runs.
 */
#include "sim/programs/handling_watch.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace Sim {

namespace {

// Words below this offset are the record's table pointer; nothing edits them.
constexpr std::size_t kFirstWord = 0x08;

// What the game keeps in each word of a main handling record, as its record building fills it:
// the files' names, and what a derived word is derived from.
const char* MainWordName(std::size_t offset) {
    // The labels describe the stored value, which often is not the number in the files: a front
    // brake bias of 0.65 is kept as 1.3 at 0x74 and 0.7 at 0x78. Offsets without a label, such as
    // 0x2C, return null and the report shows the bare offset.
    switch (offset) {
        case 0x0C: return "fMass";
        case 0x10: return "fInitialDragCoeff / 10000";
        case 0x14: return "fDownforceModifier";
        case 0x18: return "fPopUpLightRotation";
        case 0x1C: return "1 / fMass";
        case 0x20: return "vecCentreOfMassOffset.x";
        case 0x24: return "vecCentreOfMassOffset.y";
        case 0x28: return "vecCentreOfMassOffset.z";
        case 0x30: return "vecInertiaMultiplier.x";
        case 0x34: return "vecInertiaMultiplier.y";
        case 0x38: return "vecInertiaMultiplier.z";
        case 0x40: return "fPercentSubmerged";
        case 0x44: return "100 / fPercentSubmerged";
        case 0x48: return "front drive share";
        case 0x4C: return "rear drive share";
        case 0x50: return "nInitialDriveGears (low byte)";
        case 0x54: return "fDriveInertia";
        case 0x58: return "fClutchChangeRateScaleUpShift";
        case 0x5C: return "fClutchChangeRateScaleDownShift";
        case 0x60: return "fInitialDriveForce";
        case 0x64: return "fInitialDriveMaxFlatVel / 3";
        case 0x68: return "fInitialDriveMaxFlatVel / 3.6";
        case 0x6C: return "fBrakeForce";
        case 0x74: return "2 x fBrakeBiasFront";
        case 0x78: return "2 x (1 - fBrakeBiasFront)";
        case 0x7C: return "fHandBrakeForce";
        case 0x80: return "fSteeringLock (radians)";
        case 0x84: return "1 / fSteeringLock (radians)";
        case 0x88: return "fTractionCurveMax";
        case 0x8C: return "1 / fTractionCurveMax";
        case 0x90: return "fTractionCurveMin";
        case 0x94: return "1 / (fTractionCurveMax - fTractionCurveMin)";
        case 0x98: return "fTractionCurveLateral (radians)";
        case 0x9C: return "1 / fTractionCurveLateral (radians)";
        case 0xA0: return "fTractionSpringDeltaMax";
        case 0xA4: return "1 / fTractionSpringDeltaMax";
        case 0xA8: return "fLowSpeedTractionLossMult";
        case 0xAC: return "fCamberStiffnesss";
        case 0xB0: return "2 x fTractionBiasFront";
        case 0xB4: return "2 x (1 - fTractionBiasFront)";
        case 0xB8: return "fTractionLossMult";
        case 0xBC: return "fSuspensionForce";
        case 0xC0: return "fSuspensionCompDamp / 10";
        case 0xC4: return "fSuspensionReboundDamp / 10";
        case 0xC8: return "fSuspensionUpperLimit";
        case 0xCC: return "fSuspensionLowerLimit";
        case 0xD0: return "fSuspensionRaise";
        case 0xD4: return "2 x fSuspensionBiasFront";
        case 0xD8: return "2 x (1 - fSuspensionBiasFront)";
        case 0xDC: return "fAntiRollBarForce";
        case 0xE0: return "2 x fAntiRollBarBiasFront";
        case 0xE4: return "2 x (1 - fAntiRollBarBiasFront)";
        case 0xE8: return "fRollCentreHeightFront";
        case 0xEC: return "fRollCentreHeightRear";
        case 0xF0: return "fCollisionDamageMult";
        case 0xF4: return "fWeaponDamageMult";
        case 0xF8: return "fDeformationDamageMult";
        case 0xFC: return "fEngineDamageMult";
        case 0x100: return "fPetrolTankVolume";
        case 0x104: return "fOilVolume";
        case 0x10C: return "vecSeatOffsetDistX";
        case 0x110: return "vecSeatOffsetDistY";
        case 0x114: return "vecSeatOffsetDistZ";
        case 0x118: return "nMonetaryValue";
        case 0x11C: return "fRocketBoostCapacity";
        case 0x120: return "fBoostMaxSpeed";
        case 0x124: return "strModelFlags";
        case 0x128: return "strHandlingFlags";
        case 0x12C: return "strDamageFlags";
        case 0x13C: return "AIHandling";
        default: return nullptr;
    }
}

// The type of a sub-handling record, as its own virtual table's type operation answers.
std::int32_t SubRecordType(std::uint8_t* record) {
    using TypeOperation = VARN_SIM_GAME_CALL std::int32_t (*)(void*);
    // The record's first word points to its table, and the type operation is the entry at index 2.
    // It is called with the record itself, so the pointer must lead to a live record; Note checks
    // for a null pointer and a zero heap size first.
    const std::uint8_t* table = GetPointer(record, 0);
    const auto typeOf = reinterpret_cast<TypeOperation>(GetPointer(table, 2 * sizeof(void*)));
    return typeOf(record);
}

// The type number is the index into the names, and types 1 and 2 share one.
std::string SubRecordClass(std::int32_t type) {
    static const char* const kClasses[] = {"CBikeHandlingData",     "CFlyingHandlingData",       "CFlyingHandlingData",
                                           "CBoatHandlingData",     "CSeaPlaneHandlingData",     "CSubmarineHandlingData",
                                           "train",                 "CTrailerHandlingData",      "CCarHandlingData",
                                           "weapon",                "CSpecialFlightHandlingData"};
    // The eleven names cover types 0 to 10. Both ends are checked before indexing because the
    // number comes from the record's own code; 11 gives "type 11" and -3 gives "type -3".
    return type >= 0 && type < static_cast<std::int32_t>(std::size(kClasses)) ? kClasses[type]
                                                                               : "type " + std::to_string(type);
}

// How a word of a record is read: most are floats; these the game keeps as whole numbers, as
// its record building puts them.
enum class WordForm { Float, Decimal, Hex };

// Negative, so these two stay apart from the sub-record types from 0 up, which travel in the same
// field and select cases in the same switch.
constexpr std::int32_t kMainRecord = -1;
constexpr std::int32_t kAdvancedEntry = -2;

// The kind has to be tested before the offset, because one offset means different things in
// different records: 0x08 is a hash in a main record, an integer in an advanced entry and a float
// in a bike's record.
WordForm FormOf(std::int32_t kind, std::size_t offset) {
    switch (kind) {
        case kMainRecord:
            if (offset == 0x50 || offset == 0x118) return WordForm::Decimal;
            if (offset == 0x08 || offset == 0x124 || offset == 0x128 || offset == 0x12C || offset == 0x13C) {
                return WordForm::Hex;  // the name hash, the flag words, the AI class hash
            }
            return WordForm::Float;
        case kAdvancedEntry: return offset == 0x08 || offset == 0x0C ? WordForm::Decimal : WordForm::Float;
        case 1:
        case 2: return offset == 0xC8 ? WordForm::Decimal : WordForm::Float;  // handlingType
        case 4: return offset == 0x08 || offset == 0x0C ? WordForm::Decimal : WordForm::Float;  // component ids
        case 8:
            if (offset == 0x38 || offset == 0x3C) return WordForm::Hex;  // strAdvancedFlags and the word before
            // Covers the pointer to the advanced array, which spans two words, and everything up
            // to the word holding the array's count. Read as floats, the halves of an address
            // would print as noise.
            if (offset >= Stored::CarAdvanced && offset < Stored::CarAdvancedCount + 4) return WordForm::Hex;
            return WordForm::Float;
        case 10:
            if (offset == 0xB0) return WordForm::Decimal;  // mode
            if (offset == 0xB8) return WordForm::Hex;      // strFlags
            return WordForm::Float;
        default: return WordForm::Float;
    }
}

// The offset counts from the start of one entry, not of the array, since Note makes a block of
// each entry.
const char* AdvancedWordName(std::size_t offset) {
    switch (offset) {
        case 0x08: return "Slot";
        case 0x0C: return "Index";
        case 0x10: return "Value";
        default: return nullptr;
    }
}

// A word as a reader of the summary wants it: hashes and flag words in hex, counts as integers,
// and otherwise a float when its bits make an ordinary one.
std::string WordText(std::uint32_t word, WordForm form) {
    float value;
    // Copying the bytes reads the same bits as a float without breaking the aliasing rules a
    // pointer cast would.
    std::memcpy(&value, &word, 4);
    char text[32];
    if (form == WordForm::Hex) {
        std::snprintf(text, sizeof text, "0x%08X", word);
    } else if (form == WordForm::Decimal) {
        // The cast brings back negative numbers: 0xFFFFFFFF prints as -1.
        std::snprintf(text, sizeof text, "%d", static_cast<std::int32_t>(word));
    } else if (value == 0.0f || std::isnormal(value)) {
        // Nine significant digits tell any two different floats apart, so a change in the last bit
        // still shows in the text.
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    } else {
        // Subnormals, infinities and NaNs end here. A word holding the integer 5 would be a tiny
        // subnormal as a float, so it prints as 5.
        std::snprintf(text, sizeof text, "%u", word);
    }
    return text;
}

}  // namespace

HandlingWatch::HandlingWatch(const World& world) {
    const std::int32_t vehicle = world.PlayerVehicle();
    const std::uint8_t* record = world.VehicleHandling(vehicle);
    if (record == nullptr) {
        // Without a record no block is noted, and Changes then returns an empty list.
        return;
    }
    Note(world, "handling record", record);
    // The original is noted only when it lies at another address; otherwise the same words would
    // be reported twice under two names.
    if (const World::Replacement* r = world.ReplacementOf(vehicle); r != nullptr && r->original != record) {
        Note(world, "original handling record", r->original);
    }
}

// Adds a main record, then each sub-record followed by its advanced entries. Changes reports in
// this same order.
void HandlingWatch::Note(const World& world, const std::string& name, const std::uint8_t* record) {
    // The main record's words up to its sub-handling array, which holds pointers.
    blocks_.push_back({name, record, {record, record + Stored::SubArray}, kMainRecord});
    const std::vector<std::uint8_t*> subs = World::SubRecords(record);
    for (std::size_t i = 0; i < subs.size(); ++i) {
        // A size of zero stands for an empty slot or an address the heap gives no size for. Either
        // is skipped before its type is asked, as that call goes through the record's own table.
        const std::size_t size = subs[i] != nullptr ? world.Heap().SizeOf(subs[i]) : 0;
        if (size == 0) {
            continue;
        }
        const std::int32_t type = SubRecordType(subs[i]);
        const std::string subName = name + ", sub-handling record " + std::to_string(i) + " (" + SubRecordClass(type) + ")";
        // The heap's size decides how much is copied, so the whole sub-record is compared and not
        // just the words with a known form.
        blocks_.push_back({subName, subs[i], {subs[i], subs[i] + size}, type});
        // A car's advanced data lies in an array of its own, which the sub-handling menu edits.
        if (type == 8 && size >= Stored::CarAdvancedCount + 2) {
            const std::uint8_t* entries = GetPointer(subs[i], Stored::CarAdvanced);
            const std::size_t count = Get<std::uint16_t>(subs[i], Stored::CarAdvancedCount);
            // The count is the record's own claim, so it is checked against the array's real size
            // before entries are copied: three entries need three strides. If it does not fit, the
            // entries are left out and the record itself stays noted.
            if (entries == nullptr || world.Heap().SizeOf(entries) < count * Stored::AdvancedStride) {
                continue;
            }
            for (std::size_t k = 0; k < count; ++k) {
                const std::uint8_t* entry = entries + k * Stored::AdvancedStride;
                blocks_.push_back({subName + ", AdvancedData[" + std::to_string(k) + "]", entry,
                                   {entry, entry + Stored::AdvancedStride}, kAdvancedEntry});
            }
        }
    }
}

std::vector<std::string> HandlingWatch::Changes() const {
    std::vector<std::string> lines;
    for (const Block& block : blocks_) {
        // Only whole words are compared: a block of 14 bytes yields the word at 0x08 and leaves
        // the last two bytes out. Adding 4 on the left, instead of subtracting it from the size,
        // keeps blocks shorter than a word from wrapping around.
        for (std::size_t offset = kFirstWord; offset + 4 <= block.before.size(); offset += 4) {
            const std::uint32_t was = Get<std::uint32_t>(block.before.data(), offset);
            const std::uint32_t now = Get<std::uint32_t>(block.at, offset);
            // The bits are compared, not the floats, so a change from 0 to -0 is reported and an
            // untouched NaN is not.
            if (was == now) {
                continue;
            }
            // Sub-records have no word names, so their lines carry just the offset.
            const char* field = block.kind == kMainRecord     ? MainWordName(offset)
                                : block.kind == kAdvancedEntry ? AdvancedWordName(offset)
                                                               : nullptr;
            const WordForm form = FormOf(block.kind, offset);
            char bits[40] = "";
            // The hex form already shows the bits, so the suffix stays empty there.
            if (form != WordForm::Hex) {
                std::snprintf(bits, sizeof bits, " (0x%08X -> 0x%08X)", was, now);
            }
            char line[512];
            // A front brake bias going from 0.65 to 0.5 gives "handling record +0x74 (2 x
            // fBrakeBiasFront): 1.29999995 -> 1 (0x3FA66666 -> 0x3F800000)". Text beyond the
            // buffer is cut off.
            std::snprintf(line, sizeof line, "%s +0x%zX%s%s%s: %s -> %s%s", block.name.c_str(), offset,
                          field != nullptr ? " (" : "", field != nullptr ? field : "", field != nullptr ? ")" : "",
                          WordText(was, form).c_str(), WordText(now, form).c_str(), bits);
            lines.emplace_back(line);
        }
    }
    return lines;
}

}  // namespace Sim
