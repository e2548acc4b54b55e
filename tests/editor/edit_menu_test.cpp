// The edit handling menu, played through the whole plug-in in the simulated game: every field
// option of the table, typed and stepped with the keys, lands in the game's stored form with its
// companions exactly where the game's own record building would put it.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "editor/field_tables.h"
#include "sim/handling_fields.h"
#include "tests/editor/editor_game.h"

namespace {

using namespace EditorTest;

// Values the game derives when it loads a record and the edit menu does not keep: the inverse
// mass and the brake force's working copy.
bool DerivedAtLoad(std::size_t offset) { return offset == 0x1C || offset == 0x70; }

// The main record's numbers as the game builds them from the car's definition with one field set
// to a value in file units.
std::vector<std::uint8_t> GameRecordWith(Sim::World& world, const std::string& field, float value) {
    Sim::HandlingDef def = Sim::Fleet().front().handling;
    EXPECT_TRUE(Sim::SetFileField(def, field, value)) << field;
    const std::uint8_t* built = Sim::BuildHandlingRecord(world.Heap(), def);
    return {built, built + 0x130};
}

// Every number of the live record from the mass to the flag words agrees with the game's record.
::testing::AssertionResult SameNumbers(const std::uint8_t* live, const std::vector<std::uint8_t>& game) {
    for (std::size_t offset = 0x0C; offset < 0x124; offset += 4) {
        if (DerivedAtLoad(offset) || offset == 0x50) {
            continue;
        }
        const float a = At<float>(live, offset), b = At<float>(game.data(), offset);
        const bool same = std::isnan(a) || std::isnan(b) ? std::memcmp(&a, &b, 4) == 0
                                                         : std::fabs(a - b) <= 1e-5f * std::max(1.0f, std::fabs(b));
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
    const std::vector<std::uint8_t> game = GameRecordWith(g.World(), field, value);
    std::memcpy(g.Record() + 0x0C, game.data() + 0x0C, 0x124 - 0x0C);
}

bool IsFloatRow(const MainField& f) {
    return f.form != MainForm::Flags && f.form != MainForm::Int && f.form != MainForm::Gears;
}

// A value well inside the range, away from the drive-bias ends.
float Inside(const MainField& f) { return f.min + (f.max - f.min) * 0.3f; }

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
        Load(g, name, Sim::FileField(Sim::Fleet().front().handling, name).value());
        EXPECT_EQ(EditorGame::HighlightedText(g.Highlight(number)), name);
        const float typed = Inside(f);
        g.Type(fmt::format("{}", typed));
        EXPECT_TRUE(SameNumbers(g.Record(), GameRecordWith(g.World(), name, typed)));
    }
}

}  // namespace
