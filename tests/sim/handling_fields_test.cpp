// The simulated game's description of the handling fields: the stored words its own record
// building gives each field, held against the game's record layout, and every stored byte of
// every record kind is some field's or one the game keeps for itself.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <string>
#include <vector>

#include "sim/host/session.h"
#include "sim/world/handling_fields.h"

namespace {

using Sim::ByteRange;
using Sim::FileForm;
using Sim::RecordKind;

// Only the kind is set, so every other part of the record keeps its default value. Kinds that have
// no record layout, such as Other and Null, can be made here too, which SubOf cannot do for Other.
Sim::SubDef Sub(Sim::SubDef::Kind kind) {
    Sim::SubDef s;
    s.kind = kind;
    return s;
}

// Turns a record kind into a default sub-handling entry of that kind, so the tests can loop over
// RecordKind alone. Main is no sub-handling record: it leaves the switch and comes back as a Null
// entry, so callers treat Main before they get here. A kind added to RecordKind needs its own
// case, or it ends as Null as well.
Sim::SubDef SubOf(RecordKind kind) {
    using K = Sim::SubDef::Kind;
    switch (kind) {
        case RecordKind::Bike: return Sub(K::Bike);
        case RecordKind::Flying: return Sub(K::Flying);
        case RecordKind::Boat: return Sub(K::Boat);
        case RecordKind::SeaPlane: return Sub(K::SeaPlane);
        case RecordKind::Submarine: return Sub(K::Submarine);
        case RecordKind::Trailer: return Sub(K::Trailer);
        case RecordKind::Car: return Sub(K::Car);
        case RecordKind::SpecialFlight: return Sub(K::SpecialFlight);
        case RecordKind::Main: break;
    }
    return Sub(K::Null);
}

// Looks the field up by name and asks where a default record stores it. An unknown name is
// recorded as a failure without stopping the test, and the empty list then lets the caller go on
// to its next field.
std::vector<ByteRange> WordsOf(RecordKind kind, std::string_view name) {
    const Sim::FileFieldInfo* field = Sim::FindFileField(kind, name);
    if (field == nullptr) {
        ADD_FAILURE() << "no field " << name;
        return {};
    }
    // The main record is described by a HandlingDef and the others by a SubDef, so the kind
    // decides which overload is asked. The SubDef must be of the field's own kind, since an entry
    // of another kind yields no words.
    return kind == RecordKind::Main ? Sim::StoredWordsOf(Sim::HandlingDef{}, *field) : Sim::StoredWordsOf(SubOf(kind), *field);
}

// Turns the ranges into text so that a failed comparison prints offsets one can read. {{0x0C, 4},
// {0x1C, 4, true}} becomes "0xC/4 0x1C/4 (at load)". The order is kept, so two lists with the same
// words in another order do not compare equal.
std::string Show(const std::vector<ByteRange>& words) {
    std::string out;
    for (const ByteRange& w : words) {
        out += fmt::format("{}0x{:X}/{}{}", out.empty() ? "" : " ", w.offset, w.size, w.atLoadOnly ? " (at load)" : "");
    }
    return out;
}

// The stored form of the game's records: the offsets its handling code keeps each field at, the
// words it derives beside them, and the working values it works out only as it loads a record.
TEST(HandlingFieldDescription, EachFieldStoresWhereTheGameKeepsItWithTheWordsDerivedFromIt) {
    // The words stand in the order the description gives them, the field's own word first and the
    // derived ones after it. A third value of true marks a word that is worked out only at load.
    struct Case {
        RecordKind kind;
        const char* name;
        std::vector<ByteRange> words;
    };
    // A sample of fields, not the full list; the next test covers each byte. The word at 0x94
    // stands in two rows, fTractionCurveMax and fTractionCurveMin, because it is worked out from
    // both, and the gear count is the one row with a single byte.
    const Case cases[] = {
        {RecordKind::Main, "fMass", {{0x0C, 4}, {0x1C, 4, true}}},
        {RecordKind::Main, "fInitialDragCoeff", {{0x10, 4}}},
        {RecordKind::Main, "fPercentSubmerged", {{0x40, 4}, {0x44, 4}}},
        {RecordKind::Main, "vecCentreOfMassOffset.y", {{0x24, 4}}},
        {RecordKind::Main, "vecInertiaMultiplier.z", {{0x38, 4}}},
        {RecordKind::Main, "fDriveBiasFront", {{0x48, 4}, {0x4C, 4}}},
        {RecordKind::Main, "nInitialDriveGears", {{0x50, 1}}},
        {RecordKind::Main, "fInitialDriveMaxFlatVel", {{0x64, 4}, {0x68, 4}}},
        {RecordKind::Main, "fBrakeForce", {{0x6C, 4}, {0x70, 4, true}}},
        {RecordKind::Main, "fBrakeBiasFront", {{0x74, 4}, {0x78, 4}}},
        {RecordKind::Main, "fSteeringLock", {{0x80, 4}, {0x84, 4}}},
        {RecordKind::Main, "fTractionCurveMax", {{0x88, 4}, {0x8C, 4}, {0x94, 4}}},
        {RecordKind::Main, "fTractionCurveMin", {{0x90, 4}, {0x94, 4}}},
        {RecordKind::Main, "fTractionCurveLateral", {{0x98, 4}, {0x9C, 4}}},
        {RecordKind::Main, "fTractionSpringDeltaMax", {{0xA0, 4}, {0xA4, 4}}},
        {RecordKind::Main, "fSuspensionReboundDamp", {{0xC4, 4}}},
        {RecordKind::Main, "fAntiRollBarBiasFront", {{0xE0, 4}, {0xE4, 4}}},
        {RecordKind::Main, "fSeatOffsetDistZ", {{0x114, 4}}},
        {RecordKind::Main, "nMonetaryValue", {{0x118, 4}}},
        {RecordKind::Main, "strDamageFlags", {{0x12C, 4}}},
        {RecordKind::Main, "AIHandling", {{0x13C, 4}}},
        {RecordKind::Bike, "fMaxBankAngle", {{0x18, 4}, {0x20, 4, true}}},
        {RecordKind::Bike, "fBikeOnStandSteerAngle", {{0x54, 4}}},
        {RecordKind::Flying, "vecSpeedRes.z", {{0x78, 4}}},
        {RecordKind::Flying, "fGearDoorRearMOpen", {{0x8C, 4}}},
        {RecordKind::Flying, "fExtraLiftWithRoll", {{0xC4, 4}}},
        {RecordKind::Flying, "handlingType", {{0xC8, 4}}},
        {RecordKind::Boat, "vecTurnResistance.x", {{0x60, 4}}},
        {RecordKind::Boat, "fTractionMultiplier", {{0xA0, 4}}},
        {RecordKind::SeaPlane, "fRightPontoonComponentId", {{0x0C, 4}}},
        {RecordKind::SeaPlane, "fKeelSphereSize", {{0x30, 4}}},
        {RecordKind::Submarine, "vTurnRes.x", {{0x10, 4}}},
        {RecordKind::Submarine, "fRollStab", {{0x3C, 4}}},
        {RecordKind::Trailer, "fPosConstraintMassRatio", {{0x28, 4}}},
        {RecordKind::Car, "fIncreasedRammingForceScale", {{0x34, 4}}},
        {RecordKind::Car, "strAdvancedFlags", {{0x3C, 4}}},
        {RecordKind::SpecialFlight, "vecLinearDampingMin.z", {{0x48, 4}}},
        {RecordKind::SpecialFlight, "fBrakingThrustScale", {{0xAC, 4}}},
        {RecordKind::SpecialFlight, "mode", {{0xB0, 4}}},
        {RecordKind::SpecialFlight, "strFlags", {{0xB8, 4}}},
    };
    // Each row is checked without stopping at a mismatch, so one run shows all the rows that
    // differ, each with its record class and field name.
    for (const Case& c : cases) {
        EXPECT_EQ(Show(WordsOf(c.kind, c.name)), Show(c.words)) << Sim::RecordClassName(c.kind) << "." << c.name;
    }
}

// Every stored word of every record kind is decided by exactly one field of the description (the
// traction curve's span by both its ends) or is one the game keeps for itself: so no field is
// missing and none stands for another's member.
TEST(HandlingFieldDescription, EveryStoredWordIsOneFieldsOrTheGamesOwn) {
    // Gives both ends, where ByteRange gives an offset and a size. {0x51, 0x54} is thus the three
    // bytes 0x51 to 0x53, the gap between the one-byte gear count at 0x50 and the next word.
    struct Own {
        std::size_t from, to;  // [from, to)
    };
    // The room each record keeps beside its fields: the virtual table, the name's hash, a vector's
    // fourth word, working values, the sub-handling array and the advanced-data array.
    const std::map<RecordKind, std::vector<Own>> own = {
        {RecordKind::Main,
         {{0x00, 0x0C}, {0x2C, 0x30}, {0x3C, 0x40}, {0x51, 0x54}, {0x108, 0x10C}, {0x130, 0x13C}, {0x140, 0x158}}},
        {RecordKind::Bike, {{0x00, 0x08}, {0x5C, 0x60}}},
        {RecordKind::Flying, {{0x00, 0x08}, {0x6C, 0x70}, {0x7C, 0x80}, {0xCC, 0xD0}}},
        {RecordKind::Boat, {{0x00, 0x08}, {0x44, 0x50}, {0x5C, 0x60}, {0x6C, 0x70}, {0xA4, 0xA8}}},
        {RecordKind::SeaPlane, {{0x00, 0x08}, {0x34, 0x38}}},
        {RecordKind::Submarine, {{0x00, 0x10}, {0x1C, 0x20}}},
        {RecordKind::Trailer, {{0x00, 0x08}, {0x2C, 0x30}}},
        {RecordKind::Car, {{0x00, 0x08}, {0x38, 0x3C}, {0x40, 0x50}}},
        {RecordKind::SpecialFlight,
         {{0x00, 0x10}, {0x1C, 0x20}, {0x2C, 0x30}, {0x3C, 0x40}, {0x4C, 0x50}, {0xB4, 0xB8}, {0xBC, 0xC0}}},
    };
    // Only kinds with a row in the table are visited, so a new record kind needs a row here before
    // its bytes are checked.
    for (const auto& [kind, room] : own) {
        SCOPED_TRACE(std::string(Sim::RecordClassName(kind)));
        // The size comes from the bytes the record building really produces and not from the
        // table. A record that grows therefore brings bytes with no owner, and the count below
        // fails for them.
        const std::size_t size = kind == RecordKind::Main ? Sim::StoredBytes(Sim::HandlingDef{}).size()
                                                          : Sim::StoredBytes(SubOf(kind)).size();
        // One list of names for each byte, not a bare count, so that a failure can say which
        // fields claim the same byte.
        std::vector<std::vector<std::string>> owners(size);
        for (const Sim::FileFieldInfo& field : Sim::FileFields(kind)) {
            EXPECT_EQ(field.kind, kind) << field.name;
            // WordsOf finds the field again by its name, so names have to be unique within a
            // record kind: two fields of one name would both be credited with the words of the one
            // that is found.
            for (const ByteRange& w : WordsOf(kind, field.name)) {
                // A word at 0x0C of size 4 claims the bytes 0x0C to 0x0F. The check against size
                // keeps a range that runs past the record from indexing outside owners.
                for (std::size_t at = w.offset; at < w.offset + w.size && at < size; ++at) {
                    owners[at].emplace_back(field.name);
                }
            }
        }
        // The game's own room is entered in the same lists as the fields. A row that overlaps a
        // field then shows up as two owners, and a gap left out of the table as none.
        for (const Own& r : room) {
            for (std::size_t at = r.from; at < r.to && at < size; ++at) {
                owners[at].emplace_back("the game");
            }
        }
        for (std::size_t at = 0; at < size; ++at) {
            // The four bytes from 0x94 hold the traction curve's span, which changes with both its
            // maximum and its minimum. They must have exactly two owners; one would mean that one
            // end of the curve no longer updates the span.
            const bool span = kind == RecordKind::Main && at >= 0x94 && at < 0x98;
            EXPECT_EQ(owners[at].size(), span ? 2u : 1u) << fmt::format("byte 0x{:X}: {}", at, fmt::join(owners[at], ", "));
        }
    }
}

// The same definition is carried through the main-record checks, so each step sees what the
// earlier ones left behind. The order of the AIHandling steps matters for that reason.
TEST(HandlingFieldDescription, ValuesAreReadAndSetInFileUnitsByForm) {
    Sim::HandlingDef def;
    const Sim::FileFieldInfo& gears = *Sim::FindFileField(RecordKind::Main, "nInitialDriveGears");
    EXPECT_EQ(gears.form, FileForm::Gears);
    // 300 is 0x12C, and its low byte 0x2C is 44.
    Sim::SetFileNumber(def, gears, 300);  // a file's gear count keeps its low byte
    EXPECT_EQ(def.initialDriveGears, 44);
    EXPECT_EQ(Sim::FileNumber(def, gears), 44);

    const Sim::FileFieldInfo& flags = *Sim::FindFileField(RecordKind::Main, "strHandlingFlags");
    // All 32 bits set is the largest flag word, and it must come back as exactly 4294967295. A
    // float would round it to 4294967296, so the number has to travel as a double.
    Sim::SetFileNumber(def, flags, 0xFFFFFFFF);
    EXPECT_EQ(def.handlingFlags, 0xFFFFFFFFu);
    EXPECT_EQ(Sim::FileNumber(def, flags), 4294967295.0);

    const Sim::FileFieldInfo& money = *Sim::FindFileField(RecordKind::Main, "nMonetaryValue");
    // The fraction is cut off toward zero: rounding to nearest or down would both give -13.
    Sim::SetFileNumber(def, money, -12.75);
    EXPECT_EQ(def.monetaryValue, -12);
    // 1e12 does not fit in 32 bits. The setter must limit it to the largest value, since
    // converting a double that is out of range straight to an integer is undefined in C++.
    Sim::SetFileNumber(def, money, 1e12);
    EXPECT_EQ(def.monetaryValue, INT32_MAX);

    const Sim::FileFieldInfo& centre = *Sim::FindFileField(RecordKind::Main, "vecCentreOfMassOffset.z");
    // -0.25 has an exact float form, so plain equality is enough. Setting z must leave its
    // neighbour y at the default.
    Sim::SetFileNumber(def, centre, -0.25);
    EXPECT_EQ(def.centreOfMassOffset.z, -0.25f);
    EXPECT_EQ(def.centreOfMassOffset.y, Sim::HandlingDef{}.centreOfMassOffset.y);

    const Sim::FileFieldInfo& ai = *Sim::FindFileField(RecordKind::Main, "AIHandling");
    // The definition keeps the class as a name while its file number is the name's hash. A new
    // definition starts as AVERAGE, and a 32-bit hash fits in a double without loss.
    EXPECT_EQ(Sim::FileNumber(def, ai), Sim::GameHash("AVERAGE"));
    // Setting by number works backwards from the hash to a class name, which only succeeds for
    // names the simulation knows. The unknown 12345 further down therefore leaves CRAP in place.
    Sim::SetFileNumber(def, ai, Sim::GameHash("CRAP"));
    EXPECT_EQ(Sim::FileText(def, ai), "CRAP");
    Sim::SetFileNumber(def, ai, 12345);  // no class the game knows by that hash
    EXPECT_EQ(def.aiHandling, "CRAP");
    EXPECT_TRUE(Sim::SetFileText(def, ai, "TRUCK"));
    EXPECT_EQ(def.aiHandling, "TRUCK");
    // Text is accepted only by fields that hold a name. A numeric field answers false, and reading
    // its text gives an empty string.
    EXPECT_FALSE(Sim::SetFileText(def, money, "TRUCK"));
    EXPECT_EQ(Sim::FileText(def, money), "") << "a number has no class name";

    // A sub-handling field reaches only an entry of its kind.
    Sim::SubDef boat = SubOf(RecordKind::Boat), bike = SubOf(RecordKind::Bike);
    const Sim::FileFieldInfo& rudder = *Sim::FindFileField(RecordKind::Boat, "fRudderForce");
    Sim::SetFileNumber(boat, rudder, 7.5);
    EXPECT_EQ(boat.boat.rudderForce, 7.5f);
    // A SubDef has a boat part even when its kind is Bike, so the setter must look at the kind and
    // not just write the member. The bike's boat part stays at its default.
    Sim::SetFileNumber(bike, rudder, 7.5);
    EXPECT_EQ(bike.boat.rudderForce, Sim::BoatDef{}.rudderForce);
    // Zero is the answer for a field the entry does not have, so a caller cannot tell it from a
    // stored zero by the number alone; the empty list of stored words does tell them apart.
    EXPECT_EQ(Sim::FileNumber(bike, rudder), 0.0);
    EXPECT_TRUE(Sim::StoredWordsOf(bike, rudder).empty());
    EXPECT_TRUE(Sim::StoredWordsOf(def, rudder).empty());
    Sim::SetFileNumber(def, rudder, 7.5);  // a main definition has no boat field
    EXPECT_EQ(Sim::FileNumber(def, rudder), 0.0);

    Sim::SubDef flying = SubOf(RecordKind::Flying);
    const Sim::FileFieldInfo& type = *Sim::FindFileField(RecordKind::Flying, "handlingType");
    EXPECT_EQ(type.form, FileForm::TypeName);
    // The type is set and read as a number even though its form is TypeName; HandlingTypeName
    // turns that number into the text.
    Sim::SetFileNumber(flying, type, Sim::HandlingType::VerticalFlying);
    EXPECT_EQ(Sim::HandlingTypeName(static_cast<int>(Sim::FileNumber(flying, type))), "HANDLING_TYPE_VERTICAL_FLYING");
}

// Checks how one field name splits into an element and an attribute. "vecInertiaMultiplier.y" is
// cut at the dot into the element and "y", a plain number uses "value", and flags, class names and
// type names have an empty attribute because their content is not held in one.
TEST(HandlingFieldDescription, NamesSayWhereAFileHoldsTheField) {
    struct Case {
        RecordKind kind;
        const char* name;
        FileForm form;
        const char* element;
        const char* attribute;
    };
    const Case cases[] = {
        {RecordKind::Main, "fMass", FileForm::Float, "fMass", "value"},
        {RecordKind::Main, "vecInertiaMultiplier.y", FileForm::VectorComponent, "vecInertiaMultiplier", "y"},
        {RecordKind::Main, "nMonetaryValue", FileForm::Int, "nMonetaryValue", "value"},
        {RecordKind::Main, "strModelFlags", FileForm::Flags, "strModelFlags", ""},
        {RecordKind::Main, "AIHandling", FileForm::ClassName, "AIHandling", ""},
        {RecordKind::SeaPlane, "fLeftPontoonComponentId", FileForm::Int, "fLeftPontoonComponentId", "value"},
        {RecordKind::Submarine, "vTurnRes.z", FileForm::VectorComponent, "vTurnRes", "z"},
        {RecordKind::SpecialFlight, "mode", FileForm::Int, "mode", "value"},
        {RecordKind::Flying, "handlingType", FileForm::TypeName, "handlingType", ""},
    };
    for (const Case& c : cases) {
        const Sim::FileFieldInfo* f = Sim::FindFileField(c.kind, c.name);
        // Stops the test when the name is unknown, since the lines below read through the pointer.
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(f->form, c.form) << c.name;
        EXPECT_EQ(f->Element(), c.element);
        EXPECT_EQ(f->Attribute(), c.attribute) << c.name;
    }
    // A lookup stays within the kind it is given, so a name from another record is not found under
    // Main.
    EXPECT_EQ(Sim::FindFileField(RecordKind::Main, "fCastor"), nullptr) << "a car record's";
    EXPECT_EQ(Sim::RecordClassName(RecordKind::SpecialFlight), "CSpecialFlightHandlingData");
    EXPECT_EQ(Sim::KindOf(SubOf(RecordKind::Trailer)), RecordKind::Trailer);
    EXPECT_EQ(Sim::KindOf(Sub(Sim::SubDef::Kind::Other)), std::nullopt);
    EXPECT_EQ(Sim::KindOf(Sub(Sim::SubDef::Kind::Null)), std::nullopt);
    EXPECT_EQ(Sim::HandlingTypeName(Sim::HandlingType::Bike), "HANDLING_TYPE_BIKE");
    EXPECT_EQ(Sim::HandlingTypeName(Sim::HandlingType::SpecialFlight), "HANDLING_TYPE_SPECIALFLIGHT");
    // Numbers without a name, above the known ones or negative, give an empty string.
    EXPECT_EQ(Sim::HandlingTypeName(11), "");
    EXPECT_EQ(Sim::HandlingTypeName(-1), "");
}

// A car's advanced-data entries as the game lays them out: 0x18 bytes apart, the slot at 0x08,
// the index at 0x0C and the value at 0x10 of each.
TEST(HandlingFieldDescription, AdvancedDataEntriesAreStoredBackToBack) {
    Sim::SubDef car = SubOf(RecordKind::Car);
    EXPECT_TRUE(Sim::StoredAdvancedBytes(car).empty());
    // Each entry is written as slot, index, value. The two differ in all three, so a swapped
    // member or a wrong stride shows up. Two entries of 0x18 bytes make the 0x30 expected below,
    // with the second entry's slot at 0x20.
    car.car.advanced = {{3, 7, 1.5f}, {10, 2, -0.25f}};
    const std::vector<std::uint8_t> entries = Sim::StoredAdvancedBytes(car);
    ASSERT_EQ(entries.size(), 0x30u);
    EXPECT_EQ(Sim::Get<std::int32_t>(entries.data(), 0x08), 3);
    EXPECT_EQ(Sim::Get<std::int32_t>(entries.data(), 0x0C), 7);
    EXPECT_EQ(Sim::Get<float>(entries.data(), 0x10), 1.5f);
    EXPECT_EQ(Sim::Get<std::int32_t>(entries.data(), 0x18 + 0x08), 10);
    EXPECT_EQ(Sim::Get<std::int32_t>(entries.data(), 0x18 + 0x0C), 2);
    EXPECT_EQ(Sim::Get<float>(entries.data(), 0x18 + 0x10), -0.25f);
    for (const RecordKind other : {RecordKind::Boat, RecordKind::Flying}) {
        Sim::SubDef sub = SubOf(other);
        sub.car.advanced = car.car.advanced;  // none, whatever its unused car part holds
        EXPECT_TRUE(Sim::StoredAdvancedBytes(sub).empty()) << Sim::RecordClassName(other);
    }
}

// The older entry points keep taking the menu's names of the seat offsets and numbers only.
TEST(HandlingFieldDescription, SetFileFieldTakesNumericMainFieldsByFileOrMenuName) {
    Sim::HandlingDef def;
    // X is set by the menu's name and Y by the file's. Reading Y back by the menu's name then
    // shows that both names reach the same member.
    EXPECT_TRUE(Sim::SetFileField(def, "vecSeatOffsetDistX", 0.5f));
    EXPECT_EQ(def.seatOffsetDistX, 0.5f);
    EXPECT_TRUE(Sim::SetFileField(def, "fSeatOffsetDistY", -0.5f));
    EXPECT_EQ(def.seatOffsetDistY, -0.5f);
    EXPECT_EQ(Sim::FileField(def, "vecSeatOffsetDistY"), -0.5f);
    // 4.9 is cut to 4, not rounded to 5.
    EXPECT_TRUE(Sim::SetFileField(def, "nInitialDriveGears", 4.9f));
    EXPECT_EQ(def.initialDriveGears, 4);
    EXPECT_EQ(Sim::FileField(def, "fSteeringLock"), Sim::HandlingDef{}.steeringLock);
    // One name for each ground of refusal: flags, a class name, another record's field, a vector
    // without its component, a component on a plain number, and no name. Setting answers false and
    // reading gives no value, which keeps a refusal apart from a stored zero.
    for (const char* refused : {"strModelFlags", "AIHandling", "fCastor", "vecCentreOfMassOffset", "fMass.x", ""}) {
        EXPECT_FALSE(Sim::SetFileField(def, refused, 1.0f)) << refused;
        EXPECT_EQ(Sim::FileField(def, refused), std::nullopt) << refused;
    }
}

}  // namespace
