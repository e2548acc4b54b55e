// The undo history over records the simulated game built: what a step keeps, its caps, merging,
// and a step whose records have gone. Each expectation about bytes comes from the game's memory,
// copied before the step.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "handling/handling_data.h"
#include "handling/handling_history.h"
#include "sim/world/handling_records.h"
#include "sim/world/world.h"
#include "tests/support/handling_game.h"
#include "tests/support/test_game.h"

namespace {

using HandlingHistory::Outcome;

constexpr std::uint32_t kModel = 0x1234;
constexpr std::size_t kMass = 0x0C;

class History : public ::testing::Test {
protected:
    History() { HandlingHistory::Forget(); }
    ~History() override { HandlingHistory::Forget(); }

    // A car record with `entries` advanced-data entries, built by the game's own code.
    std::uint8_t* Car(std::size_t entries = 2) {
        Sim::HandlingDef def = Sim::Fleet().front().handling;
        Sim::SubDef car;
        car.kind = Sim::SubDef::Kind::Car;
        for (std::size_t i = 0; i < entries; ++i) {
            car.car.advanced.push_back({static_cast<std::int32_t>(i % 50), 1, 0.5f});
        }
        def.subs = {car};
        return Sim::BuildHandlingRecord(game.Session().GameWorld().Heap(), def);
    }
    static VARN::CHandlingData* Record(std::uint8_t* bytes) { return reinterpret_cast<VARN::CHandlingData*>(bytes); }
    // Every byte the game keeps values in: the main record, its car record, the entries.
    static std::vector<std::uint8_t> Words(const std::uint8_t* record) {
        const std::uint8_t* car = Sim::World::SubRecords(record).at(0);
        const auto* entries = Sim::GetPointer(car, 0x40);
        const std::size_t count = Sim::Get<std::uint16_t>(car, 0x48);
        std::vector<std::uint8_t> all = ::Test::Bytes(record, 0x170);
        const std::vector<std::uint8_t> sub = ::Test::Bytes(car, 0x50);
        const std::vector<std::uint8_t> list = ::Test::Bytes(entries, count * 0x18);
        all.insert(all.end(), sub.begin(), sub.end());
        all.insert(all.end(), list.begin(), list.end());
        return all;
    }
    // One write of the mass, as a step.
    static void SetMass(std::uint8_t* record, float mass, std::uint64_t key = 0) {
        HandlingHistory::Begin(kModel, {Record(record), nullptr});
        Sim::Put<float>(record, kMass, mass);
        HandlingHistory::Commit("mass ", std::to_string(mass), key);
    }

    ::Test::TestGame game;
};

TEST_F(History, UndoAndRedoPutBackEveryByteOfTheMainCarAndAdvancedRecords) {
    std::uint8_t* record = Car();
    const std::vector<std::uint8_t> before = Words(record);
    std::uint8_t* car = Sim::World::SubRecords(record).at(0);
    std::uint8_t* entries = Sim::GetPointer(car, 0x40);
    HandlingHistory::Begin(kModel, {Record(record), nullptr});
    Sim::Put<float>(record, kMass, 2000.0f);
    Sim::Put<float>(car, 0x10, 0.75f);
    Sim::Put<float>(entries, 0x18 + 0x10, 9.0f);
    ASSERT_TRUE(HandlingHistory::Commit("Applied TUNE"));
    const std::vector<std::uint8_t> after = Words(record);

    std::string label;
    EXPECT_EQ(HandlingHistory::Undo(kModel, {Record(record), nullptr}, label), Outcome::Done);
    EXPECT_EQ(label, "Applied TUNE");
    EXPECT_EQ(Words(record), before);
    EXPECT_EQ(HandlingHistory::Undo(kModel, {Record(record), nullptr}, label), Outcome::Nothing);
    EXPECT_EQ(HandlingHistory::Redo(kModel, {Record(record), nullptr}, label), Outcome::Done);
    EXPECT_EQ(Words(record), after);
    EXPECT_EQ(HandlingHistory::Redo(kModel, {Record(record), nullptr}, label), Outcome::Nothing);
}

TEST_F(History, AWriteThatChangesNothingIsNoStep) {
    std::uint8_t* record = Car();
    HandlingHistory::Begin(kModel, {Record(record), nullptr});
    EXPECT_FALSE(HandlingHistory::Commit("Applied SAME"));
    EXPECT_EQ(HandlingHistory::StepCount(kModel), 0u);
    EXPECT_EQ(HandlingHistory::NextUndo(kModel), nullptr);
}

TEST_F(History, WritesOfOneFieldMergeUntilSomethingComesBetween) {
    std::uint8_t* record = Car();
    const std::vector<std::uint8_t> before = Words(record);
    HandlingHistory::Begin(kModel, {Record(record), nullptr});
    Sim::Put<float>(record, kMass, 1000.0f);
    HandlingHistory::Commit("fMass 1450 -> ", "1000", 7);
    HandlingHistory::Begin(kModel, {Record(record), nullptr});
    Sim::Put<float>(record, kMass, 1005.0f);
    EXPECT_TRUE(HandlingHistory::Commit("fMass 1000 -> ", "1005", 7)) << "a change, merged";
    ASSERT_EQ(HandlingHistory::StepCount(kModel), 1u);
    ASSERT_NE(HandlingHistory::NextUndo(kModel), nullptr);
    EXPECT_EQ(*HandlingHistory::NextUndo(kModel), "fMass 1450 -> 1005") << "the first value, the last value";

    // A write the history did not see comes between: a step of its own.
    Sim::Put<float>(record, 0x10, 3.0f);
    HandlingHistory::Begin(kModel, {Record(record), nullptr});
    Sim::Put<float>(record, kMass, 1010.0f);
    HandlingHistory::Commit("fMass 1005 -> ", "1010", 7);
    EXPECT_EQ(HandlingHistory::StepCount(kModel), 2u);
    // So does an explicit close, and another field.
    HandlingHistory::CloseStep();
    SetMass(record, 1015.0f, 7);
    SetMass(record, 1020.0f, 8);
    EXPECT_EQ(HandlingHistory::StepCount(kModel), 4u);

    std::string label;
    for (int i = 0; i < 4; ++i) {
        HandlingHistory::Undo(kModel, {Record(record), nullptr}, label);
    }
    // The first step's bytes from before it: the record as it was before any write.
    EXPECT_EQ(Words(record), before);
}

TEST_F(History, ANewStepAfterUndoDropsTheStepsThatCouldHaveBeenRedone) {
    std::uint8_t* record = Car();
    SetMass(record, 1001.0f);
    SetMass(record, 1002.0f);
    SetMass(record, 1003.0f);
    std::string label;
    HandlingHistory::Undo(kModel, {Record(record), nullptr}, label);
    HandlingHistory::Undo(kModel, {Record(record), nullptr}, label);
    ASSERT_EQ(Sim::Get<float>(record, kMass), 1001.0f);
    SetMass(record, 1500.0f);
    EXPECT_EQ(HandlingHistory::NextRedo(kModel), nullptr);
    EXPECT_EQ(HandlingHistory::StepCount(kModel), 2u);
    HandlingHistory::Undo(kModel, {Record(record), nullptr}, label);
    EXPECT_EQ(Sim::Get<float>(record, kMass), 1001.0f);
}

TEST_F(History, KeepsTheLastHundredSteps) {
    std::uint8_t* record = Car();
    std::vector<float> masses;
    for (int i = 0; i < 130; ++i) {
        masses.push_back(1000.0f + static_cast<float>(i));
        SetMass(record, masses.back());
    }
    EXPECT_EQ(HandlingHistory::StepCount(kModel), 100u);
    std::string label;
    int undone = 0;
    while (HandlingHistory::Undo(kModel, {Record(record), nullptr}, label) == Outcome::Done) {
        ++undone;
    }
    EXPECT_EQ(undone, 100);
    // Back to where the oldest kept step began: after the thirtieth write.
    EXPECT_EQ(Sim::Get<float>(record, kMass), masses[29]);
}

TEST_F(History, KeepsNoMoreThanAMebibyteOfSnapshots) {
    // 5,000 advanced-data entries: some 60 KB a snapshot, twice that a step.
    std::uint8_t* record = Car(5000);
    for (int i = 0; i < 40; ++i) {
        SetMass(record, 1000.0f + static_cast<float>(i));
        ASSERT_LE(HandlingHistory::ByteCount(kModel), HandlingHistory::kMostBytes);
    }
    const std::size_t kept = HandlingHistory::StepCount(kModel);
    EXPECT_GE(kept, 5u);
    EXPECT_LT(kept, 10u) << "a step is over 100 KB";
    std::string label;
    while (HandlingHistory::Undo(kModel, {Record(record), nullptr}, label) == Outcome::Done) {
    }
    EXPECT_EQ(Sim::Get<float>(record, kMass), 1000.0f + static_cast<float>(40 - kept - 1));
}

TEST_F(History, AStepWhoseRecordIsGoneWritesNothingAndStays) {
    std::uint8_t* record = Car();
    std::uint8_t* other = Car();
    SetMass(record, 1999.0f);
    const std::vector<std::uint8_t> otherBefore = Words(other);
    std::string label;
    EXPECT_EQ(HandlingHistory::Undo(kModel, {Record(other), nullptr}, label), Outcome::Gone);
    EXPECT_EQ(Words(other), otherBefore);
    EXPECT_EQ(Sim::Get<float>(record, kMass), 1999.0f);
    // The same address under another name is another record.
    Sim::Put<std::uint32_t>(record, 0x08, 0xDEADBEEF);
    EXPECT_EQ(HandlingHistory::Undo(kModel, {Record(record), nullptr}, label), Outcome::Gone);
    EXPECT_EQ(Sim::Get<float>(record, kMass), 1999.0f);
    EXPECT_NE(HandlingHistory::NextUndo(kModel), nullptr) << "the step is still there";
}

// The game may give a record another sub-handling record: a step's bytes of the old one are not
// the new one's, and the old one, wherever it lies now, is not written either.
TEST_F(History, AStepWhoseSubHandlingRecordWasReplacedWritesNothing) {
    std::uint8_t* record = Car();
    std::uint8_t* car = Sim::World::SubRecords(record).at(0);
    HandlingHistory::Begin(kModel, {Record(record), nullptr});
    Sim::Put<float>(car, 0x10, 0.75f);
    HandlingHistory::Commit("toe");
    const std::vector<std::uint8_t> oldCar = ::Test::Bytes(car, 0x50);
    std::uint8_t* other = Sim::World::SubRecords(Car()).at(0);
    Sim::PutPointer(Sim::GetPointer(record, Sim::Stored::SubArray), 0, other);
    const std::vector<std::uint8_t> otherBefore = ::Test::Bytes(other, 0x50);
    std::string label;
    EXPECT_EQ(HandlingHistory::Undo(kModel, {Record(record), nullptr}, label), Outcome::Gone);
    EXPECT_EQ(::Test::Bytes(car, 0x50), oldCar);
    EXPECT_EQ(::Test::Bytes(other, 0x50), otherBefore);
}

TEST_F(History, EachModelHasItsOwnHistory) {
    std::uint8_t* record = Car();
    SetMass(record, 1111.0f);
    EXPECT_EQ(HandlingHistory::NextUndo(kModel + 1), nullptr);
    std::string label;
    EXPECT_EQ(HandlingHistory::Undo(kModel + 1, {Record(record), nullptr}, label), Outcome::Nothing);
    EXPECT_EQ(Sim::Get<float>(record, kMass), 1111.0f);
}

}  // namespace
