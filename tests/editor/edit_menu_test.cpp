// The edit handling menu, played through the whole plug-in in the simulated game: every field
// option of the table, typed and stepped with the keys, lands in the game's stored form with its
// companions exactly where the game's own record building would put it.

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "editor/field_tables.h"
#include "prompt/value_entry.h"
#include "sim/world/handling_fields.h"
#include "tests/editor/editor_game.h"

namespace {

using namespace EditorTest;

// Values the game derives when it loads a record and the edit menu does not keep: the inverse
// mass and the brake force's working copy.
bool DerivedAtLoad(std::size_t offset) { return offset == 0x1C || offset == 0x70; }

// The main record's numbers as the game builds them from the car's definition with one field set
// to a value in file units.
std::vector<std::uint8_t> GameRecordWith(Sim::World& world, const std::string& field, float value) {
    // The definition is copied out of the fleet, so setting the field leaves the shared one alone.
    // Two calls with different fields therefore start from the same car and differ only where
    // those fields and the words derived from them differ.
    Sim::HandlingDef def = Sim::Fleet().front().handling;
    EXPECT_TRUE(Sim::SetFileField(def, field, value)) << field;
    // The record is built in the world's heap and returned as a vector of its own, so callers can
    // keep it without minding how long the heap block lives. The 0x130 bytes reach past 0x124,
    // where SameNumbers stops reading.
    const std::uint8_t* built = Sim::BuildHandlingRecord(world.Heap(), def);
    return {built, built + 0x130};
}

// Every number of the live record from the mass to the flag words agrees with the game's record.
::testing::AssertionResult SameNumbers(const std::uint8_t* live, const std::vector<std::uint8_t>& game) {
    // The record is walked as 4-byte words, each read as a float. A small integer read that way is
    // a tiny number close to zero, so the tolerance would let a wrong one pass; this is why 0x118
    // is compared again as an integer after the loop.
    for (std::size_t offset = 0x0C; offset < 0x124; offset += 4) {
        // 0x50 holds a single byte, not a float, so its word is left out here and the byte is
        // compared exactly below.
        if (DerivedAtLoad(offset) || offset == 0x50) {
            continue;
        }
        const float a = At<float>(live, offset), b = At<float>(game.data(), offset);
        bool same;
        if (offset == 0x2C || offset == 0x3C) {
            // Compared as bits because these words need not be sensible floats: a NaN pattern
            // would not even equal itself under ==.
            same = std::memcmp(&a, &b, 4) == 0;  // the game's own words in the vectors' padding
        } else if (!std::isfinite(b)) {
            same = a == 0.0f;  // where the game's division has no finite result, the editor writes 0
        } else {
            // The tolerance is absolute up to a magnitude of 1 and relative above it: 1e-5 for a
            // stored 0.5, but 0.015 for 1500. A NaN in the live record fails, as the comparison is
            // then false.
            same = std::fabs(a - b) <= 1e-5f * std::max(1.0f, std::fabs(b));
        }
        if (!same) {
            return ::testing::AssertionFailure() << fmt::format("at 0x{:X}: {} where the game has {}", offset, a, b);
        }
    }
    if (live[0x50] != game[0x50] || At<std::int32_t>(live, 0x118) != At<std::int32_t>(game.data(), 0x118)) {
        return ::testing::AssertionFailure() << "an integer field differs";
    }
    return ::testing::AssertionSuccess();
}

// Puts the game's stored form of `value` into the live record, as loading a file with it would.
void Load(EditorGame& g, const std::string& field, float value) {
    // This bypasses the menu, so the editor meets a value it did not write. The copy brings the
    // companions along with the field and leaves the bytes before 0x0C and from 0x124 on alone,
    // among them the AI class hash at 0x13C.
    const std::vector<std::uint8_t> game = GameRecordWith(g.World(), field, value);
    std::memcpy(g.Record() + 0x0C, game.data() + 0x0C, 0x124 - 0x0C);
}

// Each row's range and step as the players' documentation of the menu gives them, written apart
// from the editor's table so that a mistyped limit or step cannot agree with itself.
struct Limits {
    std::string_view name;
    // In file units, as a player types them: degrees for the steering lock, not the radians the
    // record stores.
    float min, max, step;
};
constexpr float kWide = 1000.0f;
// LimitsOf finds rows by name, so the order need not follow the menu's.
// EveryRowShowsItsOwnFieldOfTheGamesRecord does derive its values from a row's position, so adding
// or moving a row changes the numbers that test shows; its check for duplicates catches a clash.
constexpr Limits kLimits[] = {
    {"fMass", 0.0f, 1000000000.0f, 5.0f},
    {"fInitialDragCoeff", 0.0f, 100.0f, 0.05f},
    {"fDownforceModifier", 0.0f, 1000.0f, 0.5f},
    {"fPopUpLightRotation", -360.0f, 360.0f, 0.5f},
    {"fPercentSubmerged", 0.0f, 100.0f, 1.0f},
    {"vecCentreOfMassOffset.x", -20.0f, 20.0f, 0.01f},
    {"vecCentreOfMassOffset.y", -20.0f, 20.0f, 0.01f},
    {"vecCentreOfMassOffset.z", -20.0f, 20.0f, 0.01f},
    {"vecInertiaMultiplier.x", -100.0f, 100.0f, 0.1f},
    {"vecInertiaMultiplier.y", -100.0f, 100.0f, 0.1f},
    {"vecInertiaMultiplier.z", -100.0f, 100.0f, 0.1f},
    {"fDriveBiasFront", 0.0f, 1.0f, 0.01f},
    {"nInitialDriveGears", 1.0f, 10.0f, 1.0f},
    {"fInitialDriveForce", -kWide, kWide, 0.01f},
    {"fDriveInertia", -kWide, kWide, 0.01f},
    {"fClutchChangeRateScaleUpShift", -kWide, kWide, 0.01f},
    {"fClutchChangeRateScaleDownShift", -kWide, kWide, 0.01f},
    {"fInitialDriveMaxFlatVel", 0.0f, 10000.0f, 0.5f},
    {"fBrakeForce", -kWide, kWide, 0.01f},
    {"fBrakeBiasFront", -kWide, kWide, 0.01f},
    {"fHandBrakeForce", -kWide, kWide, 0.01f},
    {"fSteeringLock", 0.0f, 90.0f, 0.1f},
    {"fTractionCurveMax", 0.0f, 1000.0f, 0.01f},
    {"fTractionCurveMin", 0.0f, 1000.0f, 0.01f},
    {"fTractionCurveLateral", -kWide, kWide, 0.01f},
    {"fTractionSpringDeltaMax", -kWide, kWide, 0.01f},
    {"fLowSpeedTractionLossMult", -kWide, kWide, 0.01f},
    {"fCamberStiffnesss", -kWide, kWide, 0.01f},
    {"fTractionBiasFront", 0.0f, 1.0f, 0.01f},
    {"fTractionLossMult", -kWide, kWide, 0.01f},
    {"fSuspensionForce", -kWide, kWide, 0.01f},
    {"fSuspensionCompDamp", -kWide, kWide, 0.01f},
    {"fSuspensionReboundDamp", -kWide, kWide, 0.01f},
    {"fSuspensionUpperLimit", -kWide, kWide, 0.01f},
    {"fSuspensionLowerLimit", -kWide, kWide, 0.01f},
    {"fSuspensionRaise", -kWide, kWide, 0.01f},
    {"fSuspensionBiasFront", -kWide, kWide, 0.01f},
    {"fAntiRollBarForce", -kWide, kWide, 0.01f},
    {"fAntiRollBarBiasFront", -kWide, kWide, 0.01f},
    {"fRollCentreHeightFront", -kWide, kWide, 0.01f},
    {"fRollCentreHeightRear", -kWide, kWide, 0.01f},
    {"fCollisionDamageMult", -kWide, kWide, 0.01f},
    {"fWeaponDamageMult", -kWide, kWide, 0.01f},
    {"fDeformationDamageMult", -kWide, kWide, 0.01f},
    {"fEngineDamageMult", -kWide, kWide, 0.01f},
    {"fPetrolTankVolume", -kWide, kWide, 0.01f},
    {"fOilVolume", -kWide, kWide, 0.01f},
    {"vecSeatOffsetDistX", -kWide, kWide, 0.01f},
    {"vecSeatOffsetDistY", -kWide, kWide, 0.01f},
    {"vecSeatOffsetDistZ", -kWide, kWide, 0.01f},
    {"nMonetaryValue", 0.0f, 1000000.0f, 1.0f},
    {"fRocketBoostCapacity", -kWide, kWide, 0.01f},
    {"fBoostMaxSpeed", -kWide, kWide, 0.01f},
};

const Limits& LimitsOf(std::string_view name) {
    for (const Limits& l : kLimits) {
        if (l.name == name) {
            return l;
        }
    }
    // ADD_FAILURE marks the test failed without leaving it, so a reference must still be returned.
    // The placeholder is static so that this reference outlives the call.
    ADD_FAILURE() << "no range written for " << name;
    static const Limits none{"", 0.0f, 0.0f, 0.0f};
    return none;
}

// Drive bias counts as a float row here although it has a form of its own. Integer and gear rows
// do not, because the 0.3 point of their range may be a fraction and has to be rounded first.
bool IsFloatRow(const MainField& f) {
    return f.form != MainForm::Flags && f.form != MainForm::Int && f.form != MainForm::Gears;
}

// A value well inside the range, away from the drive-bias ends.
float Inside(const Limits& l) { return l.min + (l.max - l.min) * 0.3f; }

TEST(EditMenu, EveryRowShowsItsOwnFieldOfTheGamesRecord) {
    EditorGame g;
    // Every field a value of its own, spread over its range and well clear of rounding, so a row
    // that reads another field's word shows that field's number.
    Sim::HandlingDef def = Sim::Fleet().front().handling;
    std::map<std::string, std::string> shown;
    std::set<std::string> distinct;
    const auto count = static_cast<float>(std::size(kLimits));
    float k = 0.0f;
    for (const Limits& l : kLimits) {
        const std::string name(l.name);
        // A misspelt name in the limits would otherwise go unnoticed here, since the loop over the
        // menu's rows would just not ask for it.
        ASSERT_TRUE(std::ranges::any_of(MainFields(), [&](const MainField& f) { return f.name == l.name; })) << name;
        // The rounding unit keeps the expected text exact at two decimals: whole numbers where the
        // step is 1 or more, quarters for ranges at least 50 wide, hundredths for the rest. The
        // steering lock, 90 wide with a step of 0.1, gets quarters.
        const float span = l.max - l.min, quantum = l.step >= 1.0f ? 1.0f : span >= 50.0f ? 0.25f : 0.01f;
        // Values run from a tenth of the range towards nine tenths as k counts up.
        // nInitialDriveGears has k = 12 of 53 rows: 1 + 9 * (0.1 + 0.8 * 12 / 53) is about 3.53,
        // which rounds to 4.
        const float value = std::round((l.min + span * (0.1f + 0.8f * k++ / count)) / quantum) * quantum;
        ASSERT_TRUE(Sim::SetFileField(def, name, value)) << name;
        // Integer fields carry an "n" in front of their name; they show no decimals.
        shown[name] = name.starts_with("n") ? fmt::format("{}", value) : fmt::format("{:.2f}", value);
        // Two rows with the same text could be swapped without the test seeing it, so a clash
        // stops the test here.
        ASSERT_TRUE(distinct.insert(shown[name]).second) << name << " shares " << shown[name];
    }
    const std::uint8_t* built = Sim::BuildHandlingRecord(g.World().Heap(), def);
    // The same span as Load copies, but with the whole set of fields changed at once.
    std::memcpy(g.Record() + 0x0C, built + 0x0C, 0x124 - 0x0C);
    g.OpenEditMenu();
    int number = 0;
    for (const MainField& f : MainFields()) {
        ++number;
        if (f.form == MainForm::Flags) {
            continue;
        }
        const std::string name(f.name);
        const Sim::FrameRecord& frame = g.Highlight(number);
        ASSERT_EQ(EditorGame::HighlightedText(frame, name), name);
        // A menu row without an entry in kLimits gets an empty string from the map here, and so
        // fails instead of being passed over.
        EXPECT_EQ(EditorGame::HighlightedValue(frame), shown[name]) << name;
    }
}

TEST(EditMenu, ATypedValueLandsInTheStoredFormWithItsCompanions) {
    EditorGame g;
    g.OpenEditMenu();
    int number = 0;
    for (const MainField& f : MainFields()) {
        ++number;
        if (!IsFloatRow(f)) {
            continue;
        }
        const std::string name(f.name);
        SCOPED_TRACE(name);
        // Puts the record back to the car's own numbers before each row. SameNumbers compares the
        // whole record with one that has a single field changed, so a value typed for an earlier
        // row would show up as a difference.
        Load(g, name, Sim::FileField(Sim::Fleet().front().handling, name).value());
        EXPECT_EQ(EditorGame::HighlightedText(g.Highlight(number), name), name);
        const float typed = Inside(LimitsOf(name));
        // fmt prints the shortest text that reads back as the same float, so the typed value and
        // the one given to GameRecordWith are identical.
        g.Type(fmt::format("{}", typed));
        EXPECT_TRUE(SameNumbers(g.Record(), GameRecordWith(g.World(), name, typed)));
    }
}

TEST(EditMenu, LeftAndRightStepByTheStepAndWrapAtBothEnds) {
    EditorGame g;
    g.OpenEditMenu();
    int number = 0;
    for (const MainField& f : MainFields()) {
        ++number;
        if (f.form == MainForm::Flags) {
            continue;
        }
        const std::string name(f.name);
        SCOPED_TRACE(name);
        g.Highlight(number);
        // The drive bias keeps clear of its pure front and rear ends.
        const Limits& l = LimitsOf(name);
        // Integer rows need a whole starting value: the gears' 1 + 9 * 0.3 = 3.7 becomes 4, and a
        // step right then gives 5.
        const float inside = IsFloatRow(f) ? Inside(l) : std::round(Inside(l));
        Load(g, name, inside);
        g.Step(kRight);
        EXPECT_TRUE(SameNumbers(g.Record(), GameRecordWith(g.World(), name, inside + l.step)));
        g.Step(kLeft);
        // The expected value goes through the same two float operations as the editor's, since
        // adding and subtracting a step need not return to the exact start. For fMass the step may
        // even vanish: near 300000000 floats are 32 apart, so adding 5 rounds back.
        EXPECT_TRUE(SameNumbers(g.Record(), GameRecordWith(g.World(), name, inside + l.step - l.step)));

        // Starting exactly on the end, one more step goes to the opposite end instead of stopping:
        // the steering lock goes from 90 to 0, and further down from 0 to 90. At 0 the inverse is
        // not finite, which SameNumbers expects to be stored as 0.
        Load(g, name, l.max);
        g.Step(kRight);
        EXPECT_TRUE(SameNumbers(g.Record(), GameRecordWith(g.World(), name, l.min))) << "past the maximum";
        Load(g, name, l.min);
        g.Step(kLeft);
        EXPECT_TRUE(SameNumbers(g.Record(), GameRecordWith(g.World(), name, l.max))) << "below the minimum";
    }
}

TEST(EditMenu, AStoredValueOutOfRangeIsShownAsStoredUntilAStepBringsItInside) {
    EditorGame g;
    g.OpenEditMenu();
    int number = 0;
    for (const MainField& f : MainFields()) {
        ++number;
        if (f.form == MainForm::Flags || f.form == MainForm::DriveBias || f.form == MainForm::Gears) {
            continue;  // a drive share or a byte cannot stand for a value past its ends
        }
        const std::string name(f.name);
        SCOPED_TRACE(name);
        const Limits& l = LimitsOf(name);
        // Clearly past the maximum, by ten steps or half the maximum, whichever is more: 135 for
        // the steering lock (90 + 45), 30 for a centre of mass offset (20 + 10).
        const float above = l.max + std::max(10.0f * l.step, l.max * 0.5f);
        Load(g, name, above);
        g.Highlight(number);
        // Drawing the highlighted row must not write to the record, or merely looking at a vehicle
        // would change its handling.
        g.Frames(3);
        EXPECT_TRUE(SameNumbers(g.Record(), GameRecordWith(g.World(), name, above))) << "highlighted, not stepped";
        // A step left goes to the maximum itself, not one step down from the stored value: from
        // 135 the steering lock becomes 90, not 134.9.
        g.Step(kLeft);
        EXPECT_TRUE(SameNumbers(g.Record(), GameRecordWith(g.World(), name, l.max))) << "left from above";
        // The step before has brought the value into range, so it has to be put outside again to
        // try the other direction.
        Load(g, name, above);
        g.Step(kRight);
        EXPECT_TRUE(SameNumbers(g.Record(), GameRecordWith(g.World(), name, l.min))) << "right from above wraps";
    }
}

// An angle typed in degrees is stored as the file's apply stores it: times pi / 180 in double
// precision, rounded once to a float, with the inverse of that word beside it. The degrees below
// are ones a single-precision product rounds differently.
TEST(EditMenu, ATypedAngleIsStoredAsTheApplyStoresItsDegrees) {
    const struct {
        const char* field;
        // Offset of the angle in radians; the word right after it holds the inverse.
        std::size_t word;
        const char* typed;
        float degrees;
    } cases[] = {
        {"fSteeringLock", 0x80, "27", 27.0f},
        {"fSteeringLock", 0x80, "45.8", 45.8f},
        {"fTractionCurveLateral", 0x98, "35.4", 35.4f},
    };
    EditorGame g;
    g.OpenEditMenu();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const float radians = static_cast<float>(static_cast<double>(c.degrees) * 0.017453292519943295);
        // Guards the table: a case where single and double precision agree would pass with either
        // way of multiplying and prove nothing.
        ASSERT_NE(radians, c.degrees * static_cast<float>(0.017453292519943295)) << "a case that tells the two apart";
        g.Highlight(EditorGame::MainOption(c.field));
        g.Type(c.typed);
        // Exact equality on purpose, because the two ways of rounding differ by less than the
        // tolerance of SameNumbers.
        EXPECT_EQ(At<float>(g.Record(), c.word), radians);
        // The inverse is taken from the stored float, after rounding, not from the degrees.
        EXPECT_EQ(At<float>(g.Record(), c.word + 4), 1.0f / radians);
    }
}

TEST(EditMenu, ATypedNumberIsConfirmedOrClampedToTheNearerEndAndThePlayerTold) {
    struct Case {
        const char* field;
        const char* typed;
        float written;
        const char* notification;
    };
    // Besides both ends of a range, the cases cover an exponent ("1e9", repeated to the player in
    // plain digits), a leading blank, and the maximum itself, which counts as in range and is
    // confirmed, not clamped.
    const Case cases[] = {
        {"fSteeringLock", "120", 90.0f, "120 is out of range (0 to 90), 90 entered instead."},
        {"fBrakeForce", "5000", 1000.0f, "5000 is out of range (-1000 to 1000), 1000 entered instead."},
        {"fMass", "-5", 0.0f, "-5 is out of range (0 to 1000000000), 0 entered instead."},
        {"fDriveBiasFront", "1e9", 1.0f, "1000000000 is out of range (0 to 1), 1 entered instead."},
        {"fMass", "1500", 1500.0f, "fMass set to 1500"},
        {"fSteeringLock", " 42.5", 42.5f, "fSteeringLock set to 42.5"},
        {"fSteeringLock", "90", 90.0f, "fSteeringLock set to 90"},
    };
    EditorGame g;
    g.OpenEditMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Load(g, c.field, Sim::FileField(Sim::Fleet().front().handling, c.field).value());
        g.Highlight(EditorGame::MainOption(c.field));
        g.Type(c.typed);
        EXPECT_TRUE(SameNumbers(g.Record(), GameRecordWith(g.World(), c.field, c.written)));
        EXPECT_EQ(g.LastNotification(), std::string(kNotificationHeader) + "\n" + c.notification);
        EXPECT_EQ(g.Session().Ui().feed.Visible().size(), 1u) << "\"Enter value\" went with the keyboard";
        // Still in range a frame later: nothing wraps it to the other end.
        g.Frames(2);
        EXPECT_TRUE(SameNumbers(g.Record(), GameRecordWith(g.World(), c.field, c.written)));
    }
}

TEST(EditMenu, AnEntryThatIsNoNumberOrCancelledLeavesTheFieldAsItWas) {
    EditorGame g;
    g.OpenEditMenu();
    g.Highlight(EditorGame::MainOption("fSteeringLock"));
    // A byte copy of the whole record, so a companion rewritten with a slightly different value
    // would be noticed as well as the field itself.
    const std::vector<std::uint8_t> before = ::Test::Bytes(g.Record(), 0x130);
    // "nan" is here because the standard number parsers accept it as a float, so a check that the
    // text parses would not be enough to refuse it.
    for (const char* typed : {"abc", "nan"}) {
        SCOPED_TRACE(typed);
        g.Type(typed);
        EXPECT_EQ(::Test::Bytes(g.Record(), 0x130), before);
    }
    g.Cancel();
    EXPECT_EQ(::Test::Bytes(g.Record(), 0x130), before);
    EXPECT_EQ(g.LastNotification(), std::string(kNotificationHeader) + "\nCancelled value entry");
}

TEST(EditMenu, ADivisorOfZeroWritesZeroAndAWarningNamingTheField) {
    EditorGame g;
    g.OpenEditMenu();
    struct Case {
        const char* field;
        const char* typed;
        std::size_t inverse;
        const char* warning;
    };
    // Read before the cases run; none of them types a new minimum, so it still matches the record
    // when the last part of the test needs it.
    const float min = At<float>(g.Record(), 0x90);
    const Case cases[] = {
        {"fSteeringLock", "0", 0x84, "[WARNING] [Edit handling] 1 / fSteeringLock is not finite; 0 written instead"},
        {"fTractionCurveMax", "0", 0x8C,
         "[WARNING] [Edit handling] 1 / fTractionCurveMax is not finite; 0 written instead"},
        {"fTractionSpringDeltaMax", "0", 0xA4,
         "[WARNING] [Edit handling] 1 / fTractionSpringDeltaMax is not finite; 0 written instead"},
        {"fPercentSubmerged", "0", 0x44,
         "[WARNING] [Edit handling] 100 / fPercentSubmerged is not finite; 0 written instead"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        g.Highlight(EditorGame::MainOption(c.field));
        // The result is dropped on purpose: the call marks the lines so far as seen, so the next
        // one returns just what typing the value has logged.
        g.NewLogLines();
        g.Type(c.typed);
        // Compared as bits, which demands a positive zero; as floats, a negative zero would pass
        // too.
        EXPECT_EQ(At<std::uint32_t>(g.Record(), c.inverse), 0u);
        EXPECT_THAT(g.NewLogLines(), ::testing::Contains(std::string(c.warning)));
        // The player is told as well, in the log line's own words.
        const std::string told = std::string(c.warning).substr(std::string("[WARNING] [Edit handling] ").size());
        EXPECT_EQ(g.LastNotification(), std::string(kNotificationHeader) + "\n" + told);
    }
    // A traction curve whose maximum meets its minimum has no span.
    g.Highlight(EditorGame::MainOption("fTractionCurveMax"));
    g.NewLogLines();
    // Typing the stored minimum as the maximum makes their difference exactly 0, so the inverse of
    // the span at 0x94 has no finite value even though neither field is zero.
    g.Type(fmt::format("{}", min));
    EXPECT_EQ(At<std::uint32_t>(g.Record(), 0x94), 0u);
    EXPECT_THAT(g.NewLogLines(),
                ::testing::Contains(std::string(
                    "[WARNING] [Edit handling] 1 / (fTractionCurveMax - fTractionCurveMin) is not finite; 0 written instead")));
    EXPECT_EQ(g.LastNotification(), std::string(kNotificationHeader) +
                                        "\n1 / (fTractionCurveMax - fTractionCurveMin) is not finite; 0 written instead");
}

TEST(EditMenu, TheLiveVehicleGetsTheCentreOfMassOnceInEveryFrameItChanged) {
    EditorGame g;
    g.OpenEditMenu();
    // A reference to the world's own list, so the calls made by later frames appear in it without
    // asking again.
    auto& calls = g.World().CentreOfMassCalls();
    g.Highlight(EditorGame::MainOption("vecCentreOfMassOffset.y"));
    g.Frames(3);
    EXPECT_TRUE(calls.empty()) << "nothing changed yet";

    g.Type("0.25");
    // Type runs many frames, before, during and after the keyboard, yet the one change must give
    // one call.
    ASSERT_EQ(calls.size(), 1u);
    const VARN::CVector3 c = *reinterpret_cast<const VARN::CVector3*>(g.Record() + 0x20);
    EXPECT_EQ(calls[0].vehicle, g.Vehicle());
    // The vehicle is given the whole vector: the typed y together with the x and z already in the
    // record, not the changed axis alone.
    EXPECT_EQ((std::array<float, 3>{calls[0].x, calls[0].y, calls[0].z}), (std::array<float, 3>{c.x, 0.25f, c.z}));

    g.Step(kRight);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FLOAT_EQ(calls[1].y, 0.26f);
    // Frames without a change add no call, so the count stays at 2.
    g.Frames(5);
    EXPECT_EQ(calls.size(), 2u);
}

TEST(EditMenu, AnAiClassThatIsNoneOfTheFourShowsItsHashInHexadecimal) {
    EditorGame g;
    g.OpenEditMenu();
    const int number = static_cast<int>(MainFields().size()) + 1;
    struct Case {
        std::uint32_t hash;
        const char* label;
    };
    // The car's own class is AVERAGE; another one is a change, and marked.
    for (const Case c : {Case{0x856B2468, "AIHandling: CRAP *"}, Case{0x00ABCDEF, "AIHandling: ABCDEF *"},
                         Case{0xBE32B83A, "AIHandling: AVERAGE"}}) {
        Sim::Put<std::uint32_t>(g.Record(), 0x13C, c.hash);
        EXPECT_EQ(EditorGame::HighlightedText(g.Highlight(number)), c.label);
    }
}

TEST(EditMenu, SwitchingVehiclesWhileTheMenuIsOpenEditsTheNewVehicleFromTheNextFrame) {
    EditorGame g;
    g.OpenEditMenu();
    g.Highlight(EditorGame::MainOption("fMass"));
    // Kept as a pointer because g.Record() looks up the player's present vehicle and will mean the
    // other one after the switch.
    std::uint8_t* car = g.Record();
    const float carMass = At<float>(car, 0x0C);
    g.World().PutPlayerIn(g.World().VehicleOfModel("kestrel"));
    // A single frame is given to notice the switch; the menu is neither closed nor opened again.
    const Sim::FrameRecord& frame = g.Frame();
    EXPECT_NE(frame.FindText("Kestrel 600"), nullptr) << "the subtitle names the new vehicle";
    g.Type("321");
    EXPECT_EQ(At<float>(g.Record(), 0x0C), 321.0f);
    // The first car's mass must be untouched, which shows that the menu did not hold on to the
    // record it was opened with.
    EXPECT_EQ(At<float>(car, 0x0C), carMass);
}

TEST(EditMenu, WithRebinderEditOriginalChoosesTheRecordThatChanges) {
    EditorGame g("corsair", true);
    // Two records are in play from here: the one belonging to the model and the replacement made
    // for this vehicle. Each edit is checked in both, so a write to the wrong one, or to both,
    // fails.
    std::uint8_t* original = g.World().ModelHandling("corsair");
    std::uint8_t* replacement = g.World().ReplaceHandling(g.Vehicle());
    const float replacementMass = At<float>(replacement, 0x0C);
    g.OpenEditMenu();
    EXPECT_EQ(EditorGame::HighlightedText(g.Highlight(1)), "Edit original?");
    const int mass = EditorGame::MainOption("fMass", 2);

    g.Highlight(mass);
    // EditorGame sets EditOriginal to true at the start, so the first number goes to the model's
    // record.
    g.Type("1234");
    EXPECT_EQ(At<float>(original, 0x0C), 1234.0f);
    EXPECT_EQ(At<float>(replacement, 0x0C), replacementMass);

    g.Highlight(1);
    g.Tap(kSelect);
    EXPECT_FALSE(EditOriginal);
    g.Highlight(mass);
    g.Type("777");
    EXPECT_EQ(At<float>(replacement, 0x0C), 777.0f);
    // The value from the first edit is still there, so switching records neither copies nor undoes
    // what was entered before.
    EXPECT_EQ(At<float>(original, 0x0C), 1234.0f);
}

TEST(EditMenu, WithRebinderButNoReplacementThereIsNoChoiceToMake) {
    EditorGame g("corsair", true);
    g.OpenEditMenu();
    EXPECT_EQ(EditorGame::HighlightedText(g.Highlight(1)), "fMass");
    g.Type("999");
    // Rebinder alone changes nothing about where an edit goes: without a replacement the number
    // lands in the model's own record.
    EXPECT_EQ(At<float>(g.World().ModelHandling("corsair"), 0x0C), 999.0f);
}

}  // namespace
