// What the edit menus store for a shown value of a converted main-record field: the stored form
// and its companions, on a record the simulated game built.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "editor/field_tables.h"
#include "sim/host/session.h"
#include "tests/support/handling_game.h"

namespace {

using ::testing::ElementsAre;
using VARN::CHandlingData;

// Looks the field up by its name and returns a reference into the table. An unknown name throws,
// so a misspelt row ends the test as a failure instead of checking another field.
const MainField& Row(std::string_view name) {
    for (const MainField& f : MainFields()) {
        if (f.name == name) {
            return f;
        }
    }
    throw std::out_of_range(std::string(name));
}

// The members initialise in the order they are declared: the game first, then the bytes of its
// record, then the typed view of those same bytes. Keep that order. Each case builds its own, so
// nothing one case stored reaches the next.
struct StoreGame {
    ::Test::HandlingGame game;
    std::uint8_t* bytes = game.Record(game.Vehicle("corsair"));
    CHandlingData& record = *reinterpret_cast<CHandlingData*>(bytes);
    // Reads by raw offset rather than by member, so the tests pin where a value lands in memory as
    // well as what it is.
    float At(std::size_t offset) const { return Sim::Get<float>(bytes, offset); }
};

TEST(FieldStore, DriveBiasShowsAndStoresThePureFrontAndRearCases) {
    struct Case {
        float front, rear, shown;
    };
    // Equal front and rear values of 1.0 show as 0.5, while a zero on one side shows as 1 or 0.
    for (const Case c : {Case{1.0f, 0.0f, 1.0f}, Case{1.0f, 1.0f, 0.5f}, Case{0.0f, 1.0f, 0.0f}}) {
        StoreGame g;
        g.record.fDriveBiasFront = c.front;
        g.record.fDriveBiasRear = c.rear;
        EXPECT_EQ(ShownValue(g.record, Row("fDriveBiasFront")), c.shown) << c.front << " / " << c.rear;
    }
    struct Entry {
        float typed, front, rear;
    };
    // Within half a step (0.005) of either end the drive is pure; just outside it is shared.
    for (const Entry e : {Entry{0.004f, 0.0f, 1.0f}, Entry{0.005f, 0.0f, 1.0f}, Entry{0.006f, 0.012f, 1.988f},
                          Entry{0.996f, 1.0f, 0.0f}, Entry{0.994f, 1.988f, 0.012f}, Entry{0.3f, 0.6f, 1.4f}}) {
        StoreGame g;
        // A shared drive stores twice the typed share in front and the rest of 2 at the rear: 0.3
        // gives 0.6 and 1.4. A pure one stores 1 and 0.
        StoreShownValue(g.record, Row("fDriveBiasFront"), e.typed);
        EXPECT_NEAR(g.At(0x48), e.front, 1e-6f) << e.typed;
        EXPECT_NEAR(g.At(0x4C), e.rear, 1e-6f) << e.typed;
    }
}

TEST(FieldStore, ConvertedFieldsStoreTheirCompanions) {
    struct Case {
        std::string_view field;
        float typed;
        std::size_t offset;
        float stored;
        std::size_t companion;
        float companionValue;
    };
    // Worked rows: 360 / 3.6 = 100, with 100 * 1.2 = 120 beside it; 45 degrees is 0.7853982
    // radians, with its inverse 1.2732395; 0.6 * 2 = 1.2, with 2 - 1.2 = 0.8. A field without a
    // companion names its own offset twice.
    const Case cases[] = {
        {"fInitialDriveMaxFlatVel", 360.0f, 0x68, 100.0f, 0x64, 120.0f},
        {"fSteeringLock", 45.0f, 0x80, 0.7853982f, 0x84, 1.2732395f},
        {"fTractionCurveLateral", 22.5f, 0x98, 0.3926991f, 0x9C, 2.5464790f},
        {"fBrakeBiasFront", 0.6f, 0x74, 1.2f, 0x78, 0.8f},
        {"fTractionCurveMax", 2.5f, 0x88, 2.5f, 0x8C, 0.4f},
        {"fTractionSpringDeltaMax", 0.2f, 0xA0, 0.2f, 0xA4, 5.0f},
        {"fInitialDragCoeff", 8.0f, 0x10, 0.0008f, 0x10, 0.0008f},
        {"fSuspensionCompDamp", 1.5f, 0xC0, 0.15f, 0xC0, 0.15f},
        {"fPercentSubmerged", 80.0f, 0x40, 80.0f, 0x44, 1.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field));
        StoreGame g;
        StoreShownValue(g.record, Row(c.field), c.typed);
        // The tolerance is absolute up to 1 and relative above it: a stored 100 may be off by
        // 0.0001, which a float needs at that size.
        EXPECT_NEAR(g.At(c.offset), c.stored, 1e-6f * std::max(1.0f, c.stored));
        EXPECT_NEAR(g.At(c.companion), c.companionValue, 1e-6f * std::max(1.0f, c.companionValue));
        EXPECT_NEAR(ShownValue(g.record, Row(c.field)), c.typed, 1e-4f * c.typed);
    }
}

TEST(FieldStore, ADivisorOfZeroStoresZeroAndNamesTheField) {
    struct Case {
        std::string_view field;
        std::size_t inverse;
        std::string what;
    };
    const Case cases[] = {
        {"fSteeringLock", 0x84, "1 / fSteeringLock"},
        {"fTractionCurveLateral", 0x9C, "1 / fTractionCurveLateral"},
        {"fTractionCurveMax", 0x8C, "1 / fTractionCurveMax"},
        {"fTractionSpringDeltaMax", 0xA4, "1 / fTractionSpringDeltaMax"},
        {"fPercentSubmerged", 0x44, "100 / fPercentSubmerged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreGame g;
        // Zero makes the inverse infinite. The store must put 0 in the companion and log one
        // warning that names the quotient; ElementsAre also fails on a second line.
        StoreShownValue(g.record, Row(c.field), 0.0f);
        EXPECT_EQ(g.At(c.inverse), 0.0f);
        EXPECT_THAT(g.game.NewLogLines(),
                    ElementsAre("[WARNING] [Edit handling] " + c.what + " is not finite; 0 written instead"));
    }
    // The span of the traction curve: maximum equal to minimum.
    StoreGame g;
    // Equal limits make the difference zero, so its inverse has no finite value either.
    g.record.fTractionCurveMin = g.record.fTractionCurveMax;
    StoreTractionCurveSpan(g.record);
    EXPECT_EQ(g.At(0x94), 0.0f);
    EXPECT_THAT(g.game.NewLogLines(),
                ElementsAre("[WARNING] [Edit handling] 1 / (fTractionCurveMax - fTractionCurveMin) is not finite; "
                            "0 written instead"));
}

}  // namespace
