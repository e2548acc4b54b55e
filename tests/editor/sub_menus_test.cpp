// The sub-handling entries of the edit menu and the sub-handling menus, played with the keys
// through the whole plug-in in the simulated game, for every record kind the fleet carries.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "editor/field_tables.h"
#include "info/notes.h"
#include "tests/editor/editor_game.h"

namespace {

using namespace EditorTest;

// The first sub-handling entry of the edit menu comes after the main fields and the AI class.
int FirstEntry() { return static_cast<int>(MainFields().size()) + 3; }  // "Search", the fields, AIHandling

// Expected fills these in order by position, so reordering the fields would break its
// initialisers. Without a menu the test does not press select on the row; an empty firstDetail
// skips the detail check.
struct Entry {
    std::string label;
    std::optional<std::string> menu;  // the menu it leads to
    std::string firstDetail;          // before the address, when there is one
};

// What the edit menu lists for a record the fleet defines, by the kind the game built it as.
std::optional<Entry> Expected(const Sim::SubDef& def) {
    using Kind = Sim::SubDef::Kind;
    // A null entry gives no Entry, which tells the caller to skip it without moving on to another
    // row number.
    switch (def.kind) {
    case Kind::Null: return std::nullopt;
    case Kind::Bike: return Entry{"CBikeHandlingData", "EditCBikeHandlingDataMenu", ""};
    case Kind::Flying:
        // Both flying types share one kind and one label, so the type stored in the definition
        // decides the menu and the detail line.
        return def.flying.type == Sim::HandlingType::Flying
                   ? Entry{"CFlyingHandlingData", "EditCFlyingHandlingDataMenu", "HANDLING_TYPE_FLYING"}
                   : Entry{"CFlyingHandlingData", "EditCFlyingHandlingData2Menu", "HANDLING_TYPE_VERTICAL_FLYING"};
    case Kind::Boat: return Entry{"CBoatHandlingData", "EditCBoatHandlingDataMenu", ""};
    case Kind::SeaPlane: return Entry{"CSeaPlaneHandlingData", "EditCSeaPlaneHandlingDataMenu", ""};
    case Kind::Submarine: return Entry{"CSubmarineHandlingData", "EditCSubmarineHandlingDataMenu", ""};
    case Kind::Trailer: return Entry{"CTrailerHandlingData", "EditCTrailerHandlingDataMenu", ""};
    case Kind::Car: return Entry{"CCarHandlingData", "EditCCarHandlingDataMenu", ""};
    case Kind::SpecialFlight: return Entry{"CSpecialFlightHandlingData", "EditCSpecialFlightHandlingDataMenu", ""};
    // These records get a row but no menu. The two named types are told apart from unnamed
    // numbers, which fall through to the last return: type 42 gives the label "Handling type: 42".
    case Kind::Other:
        if (def.other.type == Sim::HandlingType::Train) {
            return Entry{"HANDLING_TYPE_TRAIN", std::nullopt, "Unsupported handling type"};
        }
        if (def.other.type == Sim::HandlingType::Weapon) {
            return Entry{"HANDLING_TYPE_WEAPON", std::nullopt, "Unsupported handling type"};
        }
        return Entry{fmt::format("Handling type: {}", def.other.type), std::nullopt, "Unknown handling type"};
    }
    // Every case above returns, so this is reached only when kind holds a value that has no case.
    return std::nullopt;
}

// The edit menu stays open while the player is moved from vehicle to vehicle, so the rows must
// follow the current vehicle rather than the one the menu was opened on.
TEST(SubHandlingEntries, EveryFleetVehicleListsItsRecordsSkippingNullEntries) {
    EditorGame g;
    g.OpenEditMenu();
    for (const Sim::FleetModel& model : Sim::Fleet()) {
        SCOPED_TRACE(model.name);
        g.World().PutPlayerIn(g.World().VehicleOfModel(model.name));
        // Runs a frame with the new vehicle before its records are read and its rows are
        // highlighted.
        g.Frame();
        const std::vector<std::uint8_t*> records = Sim::World::SubRecords(g.Record());
        // records[i] and subs[i] are paired by index below, null entries included, so unequal
        // lengths must stop the test here.
        ASSERT_EQ(records.size(), model.handling.subs.size());
        // Counts menu rows while i counts records, and the two drift apart at null entries. With a
        // car record, a null and an unknown type, i runs 0, 1, 2 but the rows are FirstEntry() and
        // FirstEntry() + 1.
        int number = FirstEntry();
        for (std::size_t i = 0; i < records.size(); ++i) {
            const std::optional<Entry> entry = Expected(model.handling.subs[i]);
            if (!entry) {
                continue;
            }
            const Sim::FrameRecord& frame = g.Highlight(number++);
            EXPECT_EQ(EditorGame::HighlightedText(frame), entry->label);
            // The label alone could not tell two records of one kind apart; the address ties the
            // row to this very record.
            EXPECT_TRUE(EditorGame::Shows(frame, fmt::format("{}", fmt::ptr(records[i])))) << "the record's address";
            if (!entry->firstDetail.empty()) {
                EXPECT_TRUE(EditorGame::Shows(frame, entry->firstDetail)) << entry->firstDetail;
            }
            // Opens the menu and backs out again, because the next Highlight counts rows of the
            // edit menu. Hence the ASSERT on the way back: in another menu the remaining row
            // numbers would mean nothing.
            if (entry->menu) {
                g.Tap(kSelect);
                EXPECT_EQ(g.Menu().currentMenu, *entry->menu);
                g.Tap(kCancel);
                ASSERT_EQ(g.Menu().currentMenu, "EditMenu");
            }
        }
        // After the loop number is one past the last record's row. For a vehicle with no listed
        // record it is still FirstEntry(), so the count must be "Search", the main fields and the
        // AI class.
        EXPECT_EQ(g.Menu().optionCount, number - 1) << "nothing more than the records";
    }
}

// The record is added before the menu opens. Its row is FirstEntry() + 1 although it is the third
// record, because the null entry between takes no row.
TEST(SubHandlingEntries, ARecordTypeNobodyKnowsIsShownByNumber) {
    EditorGame g;
    Sim::SubDef odd;
    odd.kind = Sim::SubDef::Kind::Other;
    odd.other.type = 42;
    g.World().AddSubRecord("corsair", odd);
    g.OpenEditMenu();
    // The car's own record, its null entry, then the new one.
    const Sim::FrameRecord& frame = g.Highlight(FirstEntry() + 1);
    EXPECT_EQ(EditorGame::HighlightedText(frame), "Handling type: 42");
    EXPECT_TRUE(EditorGame::Shows(frame, "Unknown handling type"));
}

// ---- Each menu's rows, from the game's side ----------------------------------------------------
// The rows of every sub-handling menu in menu order, as fields of the game's own definition of
// the record (in file units, which is what the menu shows), with the range each row keeps. The
// world builds the record from the definition with its own code, so where a row's value lives in
// the record comes from the game, never from the editor's tables.

using FileNumber = std::variant<float*, std::int32_t*>;

// The pointer leads into the SubDef handed to the row function, so a Row is usable only while that
// SubDef lives and stays in place. Which pointer the variant holds also decides whether the row is
// tested as an integer or as a float.
struct Row {
    FileNumber number;
    // Rows written with just a pointer keep this default; the few with a wider range give their
    // own limit.
    float limit = 1000.0f;  // the row's range is -limit to limit
};

// The order must be the menu's order, since row i here is held against field i of the editor's
// table, and a swapped pair would fail on its own values. The same holds for the row functions
// that follow.
std::vector<Row> BikeRows(Sim::SubDef& s) {
    // Bound by reference so that the pointers reach the caller's definition. With a copy they
    // would dangle as soon as the function returned.
    Sim::BikeDef& d = s.bike;
    return {{&d.leanFwdCOMMult},        {&d.leanFwdForceMult},        {&d.leanBakCOMMult},
            {&d.leanBakForceMult},      {&d.maxBankAngle},            {&d.fullAnimAngle},
            {&d.desLeanReturnFrac},     {&d.stickLeanMult},           {&d.brakingStabilityMult},
            {&d.inAirSteerMult},        {&d.wheelieBalancePoint},     {&d.stoppieBalancePoint},
            {&d.wheelieSteerMult},      {&d.rearBalanceMult},         {&d.frontBalanceMult},
            {&d.groundSideFrictionMult}, {&d.wheelGroundSideFrictionMult}, {&d.onStandLeanAngle},
            {&d.onStandSteerAngle},     {&d.jumpForce}};
}

// Serves both flying menus, which differ in the handling type they look for and not in their rows.
std::vector<Row> FlyingRows(Sim::SubDef& s) {
    Sim::FlyingDef& d = s.flying;
    return {{&d.thrust},
            {&d.thrustFallOff},
            {&d.thrustVectoring},
            {&d.initialThrust},
            {&d.initialThrustFallOff},
            {&d.yawMult},
            {&d.yawStabilise},
            {&d.sideSlipMult},
            {&d.initialYawMult},
            {&d.rollMult},
            {&d.rollStabilise},
            {&d.initialRollMult},
            {&d.pitchMult},
            {&d.pitchStabilise},
            {&d.initialPitchMult},
            {&d.formLiftMult},
            {&d.attackLiftMult},
            {&d.attackDiveMult},
            {&d.gearDownDragV},
            {&d.gearDownLiftMult},
            {&d.windMult},
            {&d.moveRes},
            {&d.turnRes.x},
            {&d.turnRes.y},
            {&d.turnRes.z},
            {&d.speedRes.x},
            {&d.speedRes.y},
            {&d.speedRes.z},
            {&d.gearDoorFrontOpen},
            {&d.gearDoorRearOpen},
            {&d.gearDoorRearOpen2},
            {&d.gearDoorRearMOpen},
            {&d.turbulenceMagnitudeMax},
            {&d.turbulenceForceMulti},
            {&d.turbulenceRollTorqueMulti},
            {&d.turbulencePitchTorqueMulti},
            {&d.bodyDamageControlEffectMult},
            {&d.inputSensitivityForDifficulty},
            {&d.onGroundYawBoostSpeedPeak},
            {&d.onGroundYawBoostSpeedCap},
            {&d.engineOffGlideMulti},
            {&d.afterburnerEffectRadius},
            {&d.afterburnerEffectDistance},
            {&d.afterburnerEffectForceMulti},
            {&d.submergeLevelToPullHeliUnderwater},
            {&d.extraLiftWithRoll}};
}

// The rows with an explicit second value have ranges wider than the default: 10000 for the lift
// velocities, 1000000 for the torque velocities and the thrust. The wrap checks use these as the
// ends of the range.
std::vector<Row> SpecialFlightRows(Sim::SubDef& s) {
    Sim::SpecialFlightDef& d = s.specialFlight;
    return {{&d.angularDamping.x},
            {&d.angularDamping.y},
            {&d.angularDamping.z},
            {&d.angularDampingMin.x},
            {&d.angularDampingMin.y},
            {&d.angularDampingMin.z},
            {&d.linearDamping.x},
            {&d.linearDamping.y},
            {&d.linearDamping.z},
            {&d.linearDampingMin.x},
            {&d.linearDampingMin.y},
            {&d.linearDampingMin.z},
            {&d.liftCoefficient},
            {&d.criticalLiftAngle},
            {&d.initialLiftAngle},
            {&d.maxLiftAngle},
            {&d.dragCoefficient},
            {&d.brakingDrag},
            {&d.maxLiftVelocity, 10000.0f},
            {&d.minLiftVelocity, 10000.0f},
            {&d.rollTorqueScale},
            {&d.maxTorqueVelocity, 1000000.0f},
            {&d.minTorqueVelocity, 1000000.0f},
            {&d.yawTorqueScale},
            {&d.selfLevelingPitchTorqueScale},
            {&d.initalOverheadAssist},
            {&d.maxPitchTorque},
            {&d.maxSteeringRollTorque},
            {&d.pitchTorqueScale},
            {&d.steeringTorqueScale},
            {&d.maxThrust, 1000000.0f},
            {&d.transitionDuration},
            {&d.hoverVelocityScale},
            {&d.stabilityAssist},
            {&d.minSpeedForThrustFalloff},
            {&d.brakingThrustScale}};
}

// The nested x, y and z components are listed as separate rows, as the menu edits them one at a
// time.
std::vector<Row> BoatRows(Sim::SubDef& s) {
    Sim::BoatDef& d = s.boat;
    return {{&d.boxFrontMult},       {&d.boxRearMult},           {&d.boxSideMult},
            {&d.sampleTop},          {&d.sampleBottom},          {&d.sampleBottomTestCorrection},
            {&d.aquaplaneForce},     {&d.aquaplanePushWaterMult}, {&d.aquaplanePushWaterCap},
            {&d.aquaplanePushWaterApply}, {&d.rudderForce},      {&d.rudderOffsetSubmerge},
            {&d.rudderOffsetForce},  {&d.rudderOffsetForceZMult}, {&d.waveAudioMult},
            {&d.moveResistance.x},   {&d.moveResistance.y},      {&d.moveResistance.z},
            {&d.turnResistance.x},   {&d.turnResistance.y},      {&d.turnResistance.z},
            {&d.lookLRCamHeight},    {&d.dragCoefficient},       {&d.keelSphereSize},
            {&d.propRadius},         {&d.lowLodAngOffset},       {&d.lowLodDraughtOffset},
            {&d.impellerOffset},     {&d.impellerForceMult},     {&d.dinghySphereBuoyConst},
            {&d.prowRaiseMult},      {&d.deepWaterSampleBuoyancyMult}, {&d.transmissionMultiplier},
            {&d.tractionMultiplier}};
}

std::vector<Row> SeaPlaneRows(Sim::SubDef& s) {
    Sim::SeaPlaneDef& d = s.seaPlane;
    return {{&d.leftPontoonComponentId},
            {&d.rightPontoonComponentId},
            {&d.pontoonBuoyConst},
            {&d.pontoonSampleSizeFront},
            {&d.pontoonSampleSizeMiddle},
            {&d.pontoonSampleSizeRear},
            {&d.pontoonLengthFractionForSamples},
            {&d.pontoonDragCoefficient},
            {&d.pontoonVerticalDampingCoefficientUp},
            {&d.pontoonVerticalDampingCoefficientDown},
            {&d.keelSphereSize}};
}

std::vector<Row> SubmarineRows(Sim::SubDef& s) {
    Sim::SubmarineDef& d = s.submarine;
    return {{&d.turnRes.x}, {&d.turnRes.y}, {&d.turnRes.z},  {&d.moveResXY}, {&d.moveResZ},  {&d.pitchMult},
            {&d.pitchAngle}, {&d.yawMult},  {&d.diveSpeed},  {&d.rollMult},  {&d.rollStab}};
}

std::vector<Row> TrailerRows(Sim::SubDef& s) {
    Sim::TrailerDef& d = s.trailer;
    return {{&d.attachLimitPitch},       {&d.attachLimitRoll},        {&d.attachLimitYaw},
            {&d.uprightSpringConstant},  {&d.uprightDampingConstant}, {&d.attachedMaxDistance},
            {&d.attachedMaxPenetration}, {&d.attachRaiseZ},           {&d.posConstraintMassRatio}};
}

// Covers just the plain fields of the car record. The menu goes on below them with the advanced
// flags and entries, which have a test of their own.
std::vector<Row> CarRows(Sim::SubDef& s) {
    Sim::CarDef& d = s.car;
    return {{&d.backEndPopUpCarImpulseMult}, {&d.backEndPopUpBuildingImpulseMult}, {&d.backEndPopUpMaxDeltaSpeed},
            {&d.toeFront},  {&d.toeRear},   {&d.camberFront},      {&d.camberRear},
            {&d.castor},    {&d.engineResistance}, {&d.maxDriveBiasTransfer}, {&d.jumpForceScale},
            {&d.increasedRammingForceScale}};
}

// rows is a function rather than a stored list so that it can be run on any copy of a definition
// and give pointers into that copy. RowCheck depends on this.
struct SubMenuRows {
    const char* menu;
    std::int32_t type;  // the handling type the menu edits
    Sim::SubDef::Kind kind;
    std::vector<Row> (*rows)(Sim::SubDef&);
};

// The two flying menus share a kind and a row function, so type is what separates them, both in
// Matches and in the lookup of the editor's table.
const SubMenuRows kSubMenuRows[] = {
    {"EditCBikeHandlingDataMenu", Sim::HandlingType::Bike, Sim::SubDef::Kind::Bike, BikeRows},
    {"EditCFlyingHandlingDataMenu", Sim::HandlingType::Flying, Sim::SubDef::Kind::Flying, FlyingRows},
    {"EditCFlyingHandlingData2Menu", Sim::HandlingType::VerticalFlying, Sim::SubDef::Kind::Flying, FlyingRows},
    {"EditCSpecialFlightHandlingDataMenu", Sim::HandlingType::SpecialFlight, Sim::SubDef::Kind::SpecialFlight,
     SpecialFlightRows},
    {"EditCBoatHandlingDataMenu", Sim::HandlingType::Boat, Sim::SubDef::Kind::Boat, BoatRows},
    {"EditCSeaPlaneHandlingDataMenu", Sim::HandlingType::SeaPlane, Sim::SubDef::Kind::SeaPlane, SeaPlaneRows},
    {"EditCSubmarineHandlingDataMenu", Sim::HandlingType::Submarine, Sim::SubDef::Kind::Submarine, SubmarineRows},
    {"EditCTrailerHandlingDataMenu", Sim::HandlingType::Trailer, Sim::SubDef::Kind::Trailer, TrailerRows},
    {"EditCCarHandlingDataMenu", Sim::HandlingType::Car, Sim::SubDef::Kind::Car, CarRows},
};

// Left and right step every float row by a hundredth and every integer row by one.
constexpr float kFloatStep = 0.01f;

// The kind settles the match except for Flying, where two menus share it and the definition's own
// type must agree as well.
bool Matches(const Sim::SubDef& sub, const SubMenuRows& menu) {
    return sub.kind == menu.kind && (menu.kind != Sim::SubDef::Kind::Flying || sub.flying.type == menu.type);
}

// The fleet model whose definition carries a record for the menu, and that record's index.
std::pair<const Sim::FleetModel*, std::size_t> ModelFor(const SubMenuRows& menu) {
    // The first match wins. Iterating by reference matters, because the address of the model is
    // returned and must point at the fleet's own entry, not at a loop copy.
    for (const Sim::FleetModel& model : Sim::Fleet()) {
        for (std::size_t i = 0; i < model.handling.subs.size(); ++i) {
            if (Matches(model.handling.subs[i], menu)) {
                return {&model, i};
            }
        }
    }
    // No match gives a null model with an index that means nothing, so the caller must test the
    // pointer before using either.
    return {nullptr, 0};
}

// For an integer field the value is cut towards zero. The tests pass whole numbers to such fields,
// so nothing is lost.
void Set(const FileNumber& n, float value) {
    // get_if yields a pointer to the held pointer, hence the double dereference to reach the field
    // itself.
    if (const auto* f = std::get_if<float*>(&n)) {
        **f = value;
    } else {
        *std::get<std::int32_t*>(n) = static_cast<std::int32_t>(value);
    }
}
bool IsInt(const FileNumber& n) { return std::holds_alternative<std::int32_t*>(n); }

// The words (4-byte offsets) in which two records differ.
std::vector<std::size_t> DifferentWords(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) {
    // Offsets are in bytes from the start of the record and come out in ascending order. The first
    // eight bytes are not compared, in step with the copies that leave them alone in the live
    // record.
    std::vector<std::size_t> words;
    // A tail shorter than a word is not compared: with size 22 the offsets are 8, 12 and 16, since
    // 20 + 4 exceeds 22.
    for (std::size_t offset = 8; offset + 4 <= size; offset += 4) {
        // Compares the stored bits, not numbers, so a float that differs in its last bit counts as
        // changed, and the same function works for integers.
        if (std::memcmp(a + offset, b + offset, 4) != 0) {
            words.push_back(offset);
        }
    }
    return words;
}

// The record a menu row edits, held against the records the game builds from the same
// definition with that row's field set to another value.
class RowCheck {
public:
    // Keeps the world, both records and the menu by pointer or reference, so they must outlive the
    // check, while def is copied. base must have been built from the same def; otherwise GameWords
    // would also list words that belong to other rows.
    RowCheck(Sim::World& world, std::uint8_t* live, const std::uint8_t* base, std::size_t size, Sim::SubDef def,
             std::size_t row, const SubMenuRows& menu)
        : world_(world), live_(live), base_(base), size_(size), def_(std::move(def)), row_(row), menu_(menu) {}

    // The game's record with the row's field at `value`, in file units.
    const std::uint8_t* Built(float value) {
        // Works on a fresh copy, so one trial value never carries over into the next. The row
        // function is run on that copy because its pointers must lead into it and not into def_.
        Sim::SubDef def = def_;
        Set(menu_.rows(def)[row_].number, value);
        return Sim::BuildSubRecord(world_.Heap(), def);
    }
    // The words the game keeps the field in (with what it derives from it).
    std::vector<std::size_t> GameWords(float value) { return DifferentWords(Built(value), base_, size_); }

    // Puts the game's stored form of `value` into the live record's word for the row.
    void Put(std::size_t word, float value) { std::memcpy(live_ + word, Built(value) + word, 4); }

    // The live record holds the game's stored form of `value` in `word`, and the rest of the
    // record as the game built it.
    ::testing::AssertionResult Holds(std::size_t word, float value) {
        // Two conditions in turn: no word other than the given one differs from the base, then
        // that word agrees with what the game would store for the value.
        const std::uint8_t* built = Built(value);
        // The live record is compared with base and not with built: where the game derives a
        // second word from the field, built has that word changed as well, but the editor is
        // expected to leave it.
        for (std::size_t offset : DifferentWords(live_, base_, size_)) {
            if (offset != word) {
                return ::testing::AssertionFailure() << fmt::format("0x{:X} changed too", offset);
            }
        }
        // The row function is called here just to learn the field's type. Integers must agree
        // exactly.
        if (IsInt(menu_.rows(def_)[row_].number)) {
            const auto v = Sim::Get<std::int32_t>(live_, word), want = Sim::Get<std::int32_t>(built, word);
            return v == want ? ::testing::AssertionSuccess()
                             : ::testing::AssertionFailure() << fmt::format("0x{:X} holds {} for {}", word, v, want);
        }
        const float v = Sim::Get<float>(live_, word), want = Sim::Get<float>(built, word);
        // The tolerance is relative above 1 and a flat 0.00001 below it, to allow for rounding in
        // steps and unit conversion. Around -400 it is 0.004, still less than a step of 0.01, so a
        // missed step is noticed. A NaN fails the comparison and ends up as a failure.
        if (std::fabs(v - want) <= 1e-5f * std::max(1.0f, std::fabs(want))) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << fmt::format("0x{:X} holds {} where the game stores {}", word, v, want);
    }

private:
    // Needed for its heap, on which Built creates its records.
    Sim::World& world_;
    std::uint8_t* live_;
    const std::uint8_t* base_;
    std::size_t size_;
    // Not const, because the row functions take a definition they could write to.
    Sim::SubDef def_;
    std::size_t row_;
    const SubMenuRows& menu_;
};

// The expected values come from records the game builds and the actual ones from keys pressed in
// the menu, so an editor row aimed at the wrong offset cannot agree with itself. Each menu starts
// with the menus closed and each row starts with the live record equal to base; the cleanup at the
// end of both loops keeps that true.
TEST(SubHandlingMenus, EveryRowShowsEditsAndWrapsItsOwnFieldWhereTheGameKeepsIt) {
    EditorGame g;
    for (const SubMenuRows& menu : kSubMenuRows) {
        SCOPED_TRACE(menu.menu);
        const auto [model, index] = ModelFor(menu);
        ASSERT_NE(model, nullptr) << "the fleet carries every kind";
        g.World().PutPlayerIn(g.World().VehicleOfModel(model->name));
        // SubRecords lists the records in the order of the definition's subs, so the index found
        // there picks the same record here.
        std::uint8_t* live = Sim::World::SubRecords(g.Record())[index];
        const std::size_t size = g.World().Heap().SizeOf(live);
        // Guards the later size - 8, which is unsigned and would wrap to a huge copy length for a
        // smaller record.
        ASSERT_GT(size, 8u);

        // Every field a value of its own, so that a row showing or editing another's gives itself away.
        Sim::SubDef def = model->handling.subs[index];
        // These pointers lead into def, so the Set calls below change def itself, and with it
        // everything later built from it.
        const std::vector<Row> rows = menu.rows(def);
        std::vector<float> own;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Integers run 3, 4, 5 and floats 1.25, 3.75, 6.25, so no two rows of a menu share a
            // value. The float values are exact at two decimals, so the displayed text can be
            // compared without rounding doubts.
            own.push_back(IsInt(rows[i].number) ? 3.0f + static_cast<float>(i) : 1.25f + 2.5f * static_cast<float>(i));
            Set(rows[i].number, own.back());
        }
        // Must come after the loop above, so that it carries the values just set.
        const std::uint8_t* base = Sim::BuildSubRecord(g.World().Heap(), def);
        // Gives the live record the distinct values but keeps its own first eight bytes, the part
        // DifferentWords does not look at.
        std::memcpy(live + 8, base + 8, size - 8);

        g.OpenEditMenu();
        g.Enter(menu.menu);
        const SubMenu* table = SubMenuOfType(menu.type);
        ASSERT_NE(table, nullptr);
        // Stops the test before the loop indexes fields[i] and rows[i] side by side.
        ASSERT_EQ(table->fields.size(), rows.size());
        int number = 1;  // below "Search"
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Raised before use, so the first field is tested on row 2.
            ++number;
            SCOPED_TRACE(fmt::format("row {}: {}", number, table->fields[i].name));
            RowCheck check(g.World(), live, base, size, def, i, menu);
            const bool integer = IsInt(rows[i].number);
            const float limit = rows[i].limit;
            const float step = integer ? 1.0f : kFloatStep;
            // A whole number 30% of the way up the range: -1000 + 2000 * 0.3 gives -400, and round
            // removes the float error. It is negative and the rows' own values are positive, so
            // setting it always changes the field.
            const float inside = std::round(-limit + 2.0f * limit * 0.3f);

            const Sim::FrameRecord& shown = g.Highlight(number);
            const std::string label(table->fields[i].name);
            ASSERT_EQ(EditorGame::HighlightedText(shown, label), label);
            EXPECT_EQ(EditorGame::HighlightedValue(shown),
                      integer ? fmt::format("{}", own[i]) : fmt::format("{:.2f}", own[i]));

            // The word the row edits: the one the game keeps the field in (a field the game
            // derives another value from has that word changing too, which the editor leaves).
            const std::vector<std::size_t> words = check.GameWords(inside);
            // front() below needs at least one word.
            ASSERT_FALSE(words.empty());
            std::size_t word = words.front();
            // An integer row gets its value straight in memory, in the game's form, and a frame to
            // run with it. There must be exactly one word, because no typed edit will show which
            // of several is the field.
            if (integer) {
                ASSERT_EQ(words.size(), 1u);
                check.Put(word, inside);
                g.Frame();
            } else {
                g.Type(fmt::format("{}", inside));
                const std::vector<std::size_t> changed = DifferentWords(live, base, size);
                // Typing must change one word, even where the game derives a second from the same
                // field.
                ASSERT_EQ(changed.size(), 1u) << "typed";
                // Replaces the first guess with the word the editor really wrote, which must then
                // be among those the game uses for this field. The remaining checks all use it.
                word = changed.front();
                EXPECT_NE(std::find(words.begin(), words.end(), word), words.end())
                    << fmt::format("0x{:X} is not where the game keeps the field", word);
            }
            EXPECT_TRUE(check.Holds(word, inside)) << "typed";
            g.Step(kRight);
            EXPECT_TRUE(check.Holds(word, inside + step)) << "stepped right";
            g.Step(kLeft);
            // Goes up and down in float arithmetic, so any rounding of the two steps is in the
            // expected value too.
            EXPECT_TRUE(check.Holds(word, inside + step - step)) << "stepped back";

            // A step beyond one end lands on the opposite end and does not stop at the limit: 1000
            // stepped right becomes -1000, and -1000 stepped left becomes 1000.
            check.Put(word, limit);
            g.Step(kRight);
            EXPECT_TRUE(check.Holds(word, -limit)) << "past the maximum";
            check.Put(word, -limit);
            g.Step(kLeft);
            EXPECT_TRUE(check.Holds(word, limit)) << "below the minimum";

            // Leaves the row, so that the value goes out of range while another row is
            // highlighted. Row 2 has to use row 3 for this; the other rows use row 2.
            g.Highlight(number == 2 ? 3 : 2);
            check.Put(word, limit * 2.0f);
            // Coming back to the row must not correct the value: 2000 stays 2000 until a key
            // changes it, and then a step right goes to -1000.
            g.Highlight(number);
            EXPECT_TRUE(check.Holds(word, limit * 2.0f)) << "found out of range, shown as stored";
            g.Step(kRight);
            EXPECT_TRUE(check.Holds(word, -limit)) << "a step from out of range lands inside";
            // Holds demands that all other words equal base, so this row's edit is undone before
            // the next row is tested.
            std::memcpy(live + 8, base + 8, size - 8);
        }
        // The car and special flight menus have further rows below their fields, so their counts
        // are checked in their own tests. Here number is the last field's row, which must also be
        // the last row.
        if (menu.kind != Sim::SubDef::Kind::Car && menu.kind != Sim::SubDef::Kind::SpecialFlight) {
            EXPECT_EQ(g.Menu().optionCount, number) << "\"Search\", a row for every field and no more";
        }
        // Three steps back: to the edit menu, to the main menu, and out. OpenEditMenu can then
        // start from closed menus for the next kind.
        g.Tap(kCancel);
        g.Tap(kCancel);
        g.Tap(kCancel);
        ASSERT_EQ(g.Menu().menuLevel, 0);
    }
}

TEST(SubHandlingMenus, AnglesShowInDegreesAndTheStandSteerAngleAsStored) {
    EditorGame g("kestrel");
    g.OpenEditMenu();
    g.Enter("EditCBikeHandlingDataMenu");
    // Supplies the expected numbers from its defaults, so the kestrel's definition has to keep the
    // default for the two angles tested.
    const Sim::BikeDef bike;
    // The game stored these from its file's degrees; the menu shows the file's numbers again.
    EXPECT_TRUE(EditorGame::Shows(g.Highlight(6), fmt::format("{:.2f}", bike.maxBankAngle)));
    // Row 20 is "Search" plus the nineteenth field of BikeRows, as row 6 is "Search" plus the
    // fifth.
    EXPECT_TRUE(EditorGame::Shows(g.Highlight(20), fmt::format("{:.2f}", bike.onStandSteerAngle)));
    g.Highlight(6);
    g.Type("30");
    // 30 degrees times pi / 180 is 0.5235988 radians. Offset 0x18 is the fifth word after the
    // eight leading bytes, matching the field's place in the menu.
    EXPECT_NEAR(At<float>(Sim::World::SubRecords(g.Record())[0], 0x18), 0.5235988f, 1e-6f);
}

TEST(SubHandlingMenus, TheFirstRecordOfATypeIsEditedAndTheOtherFlyingTypeHasItsOwnMenu) {
    EditorGame g("albatross");
    Sim::SubDef second;
    second.kind = Sim::SubDef::Kind::Flying;
    // Appended after the record the vehicle already has, so index 0 below remains the earlier one
    // of the two.
    std::uint8_t* later = g.World().AddSubRecord("albatross", second);
    std::uint8_t* first = Sim::World::SubRecords(g.Record())[0];
    g.OpenEditMenu();
    g.Enter("EditCFlyingHandlingDataMenu");
    g.Highlight(2);  // below "Search"
    g.Type("0.75");
    EXPECT_EQ(At<float>(first, 0x08), 0.75f);
    // The second record must still hold its definition's thrust, which shows that the edit reached
    // one record and not all of that type.
    EXPECT_EQ(At<float>(later, 0x08), second.flying.thrust);

    // Back to the edit menu first. The vehicle has no record of the vertical flying type, so the
    // other menu shows its message as the single row instead of falling back on the ordinary
    // flying records.
    g.Tap(kCancel);
    g.Enter("EditCFlyingHandlingData2Menu");
    const Sim::FrameRecord& frame = g.Highlight(1);
    EXPECT_EQ(EditorGame::HighlightedText(frame), "SubHandlingData not found");
    EXPECT_EQ(g.Menu().optionCount, 1);
}

TEST(SubHandlingMenus, OnFootEveryMenuSaysSo) {
    EditorGame g;
    // Zero stands for no vehicle, which puts the player on foot.
    g.World().PutPlayerIn(0);
    g.OpenEditMenu();
    const Sim::FrameRecord& edit = g.Highlight(1);
    EXPECT_EQ(EditorGame::HighlightedText(edit), "Unavailable");
    EXPECT_TRUE(EditorGame::Shows(edit, "Only available while in a vehicle."));
    EXPECT_EQ(g.Menu().optionCount, 1);
    for (const SubMenu& menu : SubMenus()) {
        // The edit menu has a single row now and no entries that lead onward, so each menu is
        // entered by its name.
        g.Enter(std::string(menu.menuName));
        EXPECT_EQ(EditorGame::HighlightedText(g.Highlight(1)), "SubHandlingData not found") << menu.menuName;
        EXPECT_EQ(g.Menu().optionCount, 1);
        g.Tap(kCancel);
    }
}

TEST(SubHandlingMenus, TheCarsAdvancedDataIsListedNamedAndEdited) {
    EditorGame g;
    g.OpenEditMenu();
    g.Enter("EditCCarHandlingDataMenu");
    std::uint8_t* car = Sim::World::SubRecords(g.Record())[0];
    // The entries lie outside the car record, behind a pointer stored in it. They are 24 bytes
    // apart, so entry 1 begins at +24 and entry 2 at +48; within an entry the slot is at 0x08, the
    // index at 0x0C and the value at 0x10.
    std::uint8_t* entries = Sim::GetPointer(car, Sim::Stored::CarAdvanced);
    const int fields = static_cast<int>(SubMenuOfType(8)->fields.size());

    // Below "Search" and the fields.
    EXPECT_EQ(EditorGame::HighlightedText(g.Highlight(fields + 2)), "strAdvancedFlags: 810000");
    EXPECT_EQ(EditorGame::HighlightedText(g.Highlight(fields + 3)), "CAdvancedData found (3)");
    // "Search" and the fields take fields + 1 rows, the flags and the heading two more, and then
    // come three entries of three rows.
    EXPECT_EQ(g.Menu().optionCount, fields + 3 + 3 * 3);
    // Entry 0 starts at fields + 4, right below the heading, and its three rows put entry 1 at
    // fields + 7.
    const int group1 = fields + 4 + 3;  // Slot ID, Index and Value of entry 1

    struct Slot {
        std::int32_t stored;
        const char* detail;
    };
    // 49 and 50 sit on either side of the end of the slot names: the first still has a name, the
    // second must be reported by number.
    for (const Slot s : {Slot{10, "Slot ID name: VMT_ROOF"}, Slot{49, "Slot ID name: VMT_WHEELS_REAR_OR_HYDRAULICS"},
                         Slot{50, "Slot ID name: Index (50) out of bounds"}}) {
        Sim::Put<std::int32_t>(entries + 24, 0x08, s.stored);
        const Sim::FrameRecord& frame = g.Highlight(group1);
        EXPECT_EQ(EditorGame::HighlightedText(frame), "[1] Slot ID *") << "another slot than the game's";
        EXPECT_TRUE(EditorGame::Shows(frame, s.detail)) << s.detail;
    }
    // 300 lies above the range's end of 255. It has to survive both frames without a key, and a
    // step left then gives 255, not 299.
    Sim::Put<std::int32_t>(entries + 24, 0x08, 300);
    g.Highlight(group1 + 1);
    EXPECT_EQ(Sim::Get<std::int32_t>(entries + 24, 0x08), 300) << "left alone while not highlighted";
    g.Highlight(group1);
    EXPECT_EQ(Sim::Get<std::int32_t>(entries + 24, 0x08), 300) << "and while highlighted";
    g.Step(kLeft);
    EXPECT_EQ(Sim::Get<std::int32_t>(entries + 24, 0x08), 255) << "a step lands inside";

    EXPECT_EQ(EditorGame::HighlightedText(g.Highlight(group1 + 1)), "[1] Index");
    g.Step(kRight);
    // The fleet's definition gives this index as 3, so one step right makes it 4.
    EXPECT_EQ(Sim::Get<std::int32_t>(entries + 24, 0x0C), 4);
    Sim::Put<std::int32_t>(entries + 24, 0x0C, 255);
    g.Step(kRight);
    EXPECT_EQ(Sim::Get<std::int32_t>(entries + 24, 0x0C), 0) << "past 255, the largest index, to 0";
    Sim::Put<std::int32_t>(entries + 24, 0x0C, 4);
    // Entry 2 starts at group1 + 3, and its value is the third of its rows.
    EXPECT_EQ(EditorGame::HighlightedText(g.Highlight(group1 + 5)), "[2] Value");
    g.Type("2.5");
    EXPECT_EQ(Sim::Get<float>(entries + 48, 0x10), 2.5f);
    // The same field of the entry before must keep its value, so an edit aimed at the wrong entry
    // would show here.
    EXPECT_EQ(Sim::Get<float>(entries + 24, 0x10), 0.85f);
}

// The two words follow the fields as text rows, the flags in hexadecimal without a prefix. The row
// count then confirms that nothing comes after them.
TEST(SubHandlingMenus, SpecialFlightShowsItsModeAndFlagsWords) {
    EditorGame g("skylark");
    g.OpenEditMenu();
    g.Enter("EditCSpecialFlightHandlingDataMenu");
    const int fields = static_cast<int>(SubMenuOfType(10)->fields.size());
    EXPECT_EQ(EditorGame::HighlightedText(g.Highlight(fields + 2)), "mode: 1");
    EXPECT_EQ(EditorGame::HighlightedText(g.Highlight(fields + 3)), "strFlags: A00");
    EXPECT_EQ(g.Menu().optionCount, fields + 3);
}

TEST(SubHandlingMenus, TheLastDampingVectorsRowsNameTheirComponentsAndShareItsNote) {
    EditorGame g("skylark");
    g.OpenEditMenu();
    g.Enter("EditCSpecialFlightHandlingDataMenu");
    // The note is filed under the vector's name without a component, so the three rows have to
    // drop their suffix to find it.
    const std::string note = Notes::ActiveInfo().Notes.at("vecLinearDampingMin").Description;
    ASSERT_FALSE(note.empty());
    // After the three components of each of the three damping vectors before it.
    const char* const labels[] = {"vecLinearDampingMin.x", "vecLinearDampingMin.y", "vecLinearDampingMin.z"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(labels[i]);
        // "Search" is row 1 and the nine components before this vector take rows 2 to 10, so x, y
        // and z are on rows 11, 12 and 13.
        const Sim::FrameRecord& frame = g.Highlight(11 + i);  // below "Search"
        EXPECT_EQ(EditorGame::HighlightedText(frame, labels[i]), labels[i]);
        EXPECT_TRUE(EditorGame::Shows(frame, note));
    }
}

}  // namespace
