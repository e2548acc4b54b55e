// The sub-handling entries of the edit menu and the sub-handling menus, played with the keys
// through the whole plug-in in the simulated game, for every record kind the fleet carries.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "editor/field_tables.h"
#include "info/notes.h"
#include "tests/editor/editor_game.h"

namespace {

using namespace EditorTest;

// The first sub-handling entry of the edit menu comes after the main fields and the AI class.
int FirstEntry() { return static_cast<int>(MainFields().size()) + 2; }

struct Entry {
    std::string label;
    std::optional<std::string> menu;  // the menu it leads to
    std::string firstDetail;          // before the address, when there is one
};

// What the edit menu lists for a record the fleet defines, by the kind the game built it as.
std::optional<Entry> Expected(const Sim::SubDef& def) {
    using Kind = Sim::SubDef::Kind;
    switch (def.kind) {
    case Kind::Null: return std::nullopt;
    case Kind::Bike: return Entry{"CBikeHandlingData", "EditCBikeHandlingDataMenu", ""};
    case Kind::Flying:
        return def.flying.type == Sim::HandlingType::Flying
                   ? Entry{"CFlyingHandlingData", "EditCFlyingHandlingDataMenu", "HANDLING_TYPE_FLYING"}
                   : Entry{"CFlyingHandlingData", "EditCFlyingHandlingData2Menu", "HANDLING_TYPE_VERTICAL_FLYING"};
    case Kind::Boat: return Entry{"CBoatHandlingData", "EditCBoatHandlingDataMenu", ""};
    case Kind::SeaPlane: return Entry{"CSeaPlaneHandlingData", "EditCSeaPlaneHandlingDataMenu", ""};
    case Kind::Submarine: return Entry{"CSubmarineHandlingData", "EditCSubmarineHandlingDataMenu", ""};
    case Kind::Trailer: return Entry{"CTrailerHandlingData", "EditCTrailerHandlingDataMenu", ""};
    case Kind::Car: return Entry{"CCarHandlingData", "EditCCarHandlingDataMenu", ""};
    case Kind::SpecialFlight: return Entry{"CSpecialFlightHandlingData", "EditCSpecialFlightHandlingDataMenu", ""};
    case Kind::Other:
        if (def.other.type == Sim::HandlingType::Train) {
            return Entry{"HANDLING_TYPE_TRAIN", std::nullopt, "Unsupported handling type"};
        }
        if (def.other.type == Sim::HandlingType::Weapon) {
            return Entry{"HANDLING_TYPE_WEAPON", std::nullopt, "Unsupported handling type"};
        }
        return Entry{fmt::format("Handling type: {}", def.other.type), std::nullopt, "Unknown handling type"};
    }
    return std::nullopt;
}

TEST(SubHandlingEntries, EveryFleetVehicleListsItsRecordsSkippingNullEntries) {
    EditorGame g;
    g.OpenEditMenu();
    for (const Sim::FleetModel& model : Sim::Fleet()) {
        SCOPED_TRACE(model.name);
        g.World().PutPlayerIn(g.World().VehicleOfModel(model.name));
        g.Frame();
        const std::vector<std::uint8_t*> records = Sim::World::SubRecords(g.Record());
        ASSERT_EQ(records.size(), model.handling.subs.size());
        int number = FirstEntry();
        for (std::size_t i = 0; i < records.size(); ++i) {
            const std::optional<Entry> entry = Expected(model.handling.subs[i]);
            if (!entry) {
                continue;
            }
            const Sim::FrameRecord& frame = g.Highlight(number++);
            EXPECT_EQ(EditorGame::HighlightedText(frame), entry->label);
            EXPECT_TRUE(EditorGame::Shows(frame, fmt::format("{}", fmt::ptr(records[i])))) << "the record's address";
            if (!entry->firstDetail.empty()) {
                EXPECT_TRUE(EditorGame::Shows(frame, entry->firstDetail)) << entry->firstDetail;
            }
            if (entry->menu) {
                g.Tap(kSelect);
                EXPECT_EQ(g.Menu().currentMenu, *entry->menu);
                g.Tap(kCancel);
                ASSERT_EQ(g.Menu().currentMenu, "EditMenu");
            }
        }
        EXPECT_EQ(g.Menu().optionCount, number - 1) << "nothing more than the records";
    }
}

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

// A fleet model carrying a record of the type, and the game's definition of it.
const Sim::FleetModel* ModelWith(std::int32_t type) {
    for (const Sim::FleetModel& model : Sim::Fleet()) {
        for (const Sim::SubDef& sub : model.handling.subs) {
            const std::optional<Entry> entry = Expected(sub);
            const SubMenu* menu = SubMenuOfType(type);
            if (entry && entry->menu && menu != nullptr && *entry->menu == menu->menuName) {
                return &model;
            }
        }
    }
    return nullptr;
}

std::uint8_t* FirstRecordOf(EditorGame& g, const Sim::FleetModel& model, const SubMenu& menu) {
    const std::vector<std::uint8_t*> records = Sim::World::SubRecords(g.World().ModelHandling(model.name));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::optional<Entry> entry = Expected(model.handling.subs[i]);
        if (entry && entry->menu == std::string(menu.menuName)) {
            return records[i];
        }
    }
    return nullptr;
}

// The game's stored form of a value shown in the menu.
float Stored(const SubField& f, float shown) { return f.form == SubForm::Degrees ? Sim::GameRadians(shown) : shown; }
void Put(std::uint8_t* sub, const SubField& f, float shown) {
    if (f.form == SubForm::Int) {
        Sim::Put<std::int32_t>(sub, f.offset, static_cast<std::int32_t>(shown));
    } else {
        Sim::Put<float>(sub, f.offset, Stored(f, shown));
    }
}
::testing::AssertionResult Holds(const std::uint8_t* sub, const SubField& f, float shown) {
    if (f.form == SubForm::Int) {
        const auto v = Sim::Get<std::int32_t>(sub, f.offset);
        return v == static_cast<std::int32_t>(shown) ? ::testing::AssertionSuccess()
                                                     : ::testing::AssertionFailure() << v << " is not " << shown;
    }
    const float v = Sim::Get<float>(sub, f.offset), want = Stored(f, shown);
    if (std::fabs(v - want) <= 1e-5f * std::max(1.0f, std::fabs(want))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << fmt::format("0x{:X} holds {} where the game stores {}", f.offset, v, want);
}

TEST(SubHandlingMenus, EveryFieldTypedSteppedWrappedAndRewrittenLandsInItsRecordAlone) {
    EditorGame g;
    for (const SubMenu& menu : SubMenus()) {
        SCOPED_TRACE(std::string(menu.menuName));
        const Sim::FleetModel* model = ModelWith(menu.type);
        ASSERT_NE(model, nullptr) << "the fleet carries every kind";
        g.World().PutPlayerIn(g.World().VehicleOfModel(model->name));
        g.OpenEditMenu();
        g.Enter(std::string(menu.menuName));
        std::uint8_t* sub = FirstRecordOf(g, *model, menu);
        ASSERT_NE(sub, nullptr);
        const std::size_t size = menu.fields.back().offset + 4;

        int number = 0;
        for (const SubField& f : menu.fields) {
            ++number;
            SCOPED_TRACE(std::string(f.name) + fmt::format(" at 0x{:X}", f.offset));
            ASSERT_EQ(EditorGame::HighlightedText(g.Highlight(number), std::string(f.name)), f.name);
            const float step = f.form == SubForm::Int ? 1.0f : kSubFieldStep;
            const float inside = std::round(f.min + (f.max - f.min) * 0.3f);

            std::vector<std::uint8_t> others = ::Test::Bytes(sub, size);
            if (f.form != SubForm::Int) {
                g.Type(fmt::format("{}", inside));
            } else {
                Put(sub, f, inside);
                g.Frame();
            }
            EXPECT_TRUE(Holds(sub, f, inside)) << "typed";
            g.Step(kRight);
            EXPECT_TRUE(Holds(sub, f, inside + step)) << "stepped right";
            g.Step(kLeft);
            EXPECT_TRUE(Holds(sub, f, inside + step - step)) << "stepped back";
            std::vector<std::uint8_t> now = ::Test::Bytes(sub, size);
            std::memcpy(now.data() + f.offset, others.data() + f.offset, 4);
            EXPECT_EQ(now, others) << "nothing else in the record changed";

            Put(sub, f, f.max);
            g.Step(kRight);
            EXPECT_TRUE(Holds(sub, f, f.min)) << "past the maximum";
            Put(sub, f, f.min);
            g.Step(kLeft);
            EXPECT_TRUE(Holds(sub, f, f.max)) << "below the minimum";

            g.Highlight(number == 1 ? 2 : 1);
            Put(sub, f, f.max * 2.0f);
            g.Highlight(number);
            EXPECT_TRUE(Holds(sub, f, f.max * 2.0f)) << "found out of range, shown as stored";
            g.Step(kRight);
            EXPECT_TRUE(Holds(sub, f, f.min)) << "a step from out of range lands inside";
            Put(sub, f, inside);
        }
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
    const Sim::BikeDef bike;
    // The game stored these from its file's degrees; the menu shows the file's numbers again.
    EXPECT_TRUE(EditorGame::Shows(g.Highlight(5), fmt::format("{:.2f}", bike.maxBankAngle)));
    EXPECT_TRUE(EditorGame::Shows(g.Highlight(19), fmt::format("{:.2f}", bike.onStandSteerAngle)));
    g.Highlight(5);
    g.Type("30");
    EXPECT_NEAR(At<float>(Sim::World::SubRecords(g.Record())[0], 0x18), 0.5235988f, 1e-6f);
}

TEST(SubHandlingMenus, TheFirstRecordOfATypeIsEditedAndTheOtherFlyingTypeHasItsOwnMenu) {
    EditorGame g("albatross");
    Sim::SubDef second;
    second.kind = Sim::SubDef::Kind::Flying;
    std::uint8_t* later = g.World().AddSubRecord("albatross", second);
    std::uint8_t* first = Sim::World::SubRecords(g.Record())[0];
    g.OpenEditMenu();
    g.Enter("EditCFlyingHandlingDataMenu");
    g.Highlight(1);
    g.Type("0.75");
    EXPECT_EQ(At<float>(first, 0x08), 0.75f);
    EXPECT_EQ(At<float>(later, 0x08), second.flying.thrust);

    g.Tap(kCancel);
    g.Enter("EditCFlyingHandlingData2Menu");
    const Sim::FrameRecord& frame = g.Highlight(1);
    EXPECT_EQ(EditorGame::HighlightedText(frame), "SubHandlingData not found");
    EXPECT_EQ(g.Menu().optionCount, 1);
}

TEST(SubHandlingMenus, OnFootEveryMenuSaysSo) {
    EditorGame g;
    g.World().PutPlayerIn(0);
    g.OpenEditMenu();
    const Sim::FrameRecord& edit = g.Highlight(1);
    EXPECT_EQ(EditorGame::HighlightedText(edit), "Unavailable");
    EXPECT_TRUE(EditorGame::Shows(edit, "Only available while in a vehicle."));
    EXPECT_EQ(g.Menu().optionCount, 1);
    for (const SubMenu& menu : SubMenus()) {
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
    std::uint8_t* entries = Sim::GetPointer(car, Sim::Stored::CarAdvanced);
    const int fields = static_cast<int>(SubMenuOfType(8)->fields.size());

    EXPECT_EQ(EditorGame::HighlightedText(g.Highlight(fields + 1)), "strAdvancedFlags: 810000");
    EXPECT_EQ(EditorGame::HighlightedText(g.Highlight(fields + 2)), "CAdvancedData found (3)");
    EXPECT_EQ(g.Menu().optionCount, fields + 2 + 3 * 3);
    const int group1 = fields + 3 + 3;  // Slot ID, Index and Value of entry 1

    struct Slot {
        std::int32_t stored;
        const char* detail;
    };
    for (const Slot s : {Slot{10, "Slot ID name: VMT_ROOF"}, Slot{49, "Slot ID name: VMT_WHEELS_REAR_OR_HYDRAULICS"},
                         Slot{50, "Slot ID name: Index (50) out of bounds"}}) {
        Sim::Put<std::int32_t>(entries + 24, 0x08, s.stored);
        const Sim::FrameRecord& frame = g.Highlight(group1);
        EXPECT_EQ(EditorGame::HighlightedText(frame), "[1] Slot ID");
        EXPECT_TRUE(EditorGame::Shows(frame, s.detail)) << s.detail;
    }
    Sim::Put<std::int32_t>(entries + 24, 0x08, 300);
    g.Highlight(group1 + 1);
    EXPECT_EQ(Sim::Get<std::int32_t>(entries + 24, 0x08), 300) << "left alone while not highlighted";
    g.Highlight(group1);
    EXPECT_EQ(Sim::Get<std::int32_t>(entries + 24, 0x08), 300) << "and while highlighted";
    g.Step(kLeft);
    EXPECT_EQ(Sim::Get<std::int32_t>(entries + 24, 0x08), 255) << "a step lands inside";

    EXPECT_EQ(EditorGame::HighlightedText(g.Highlight(group1 + 1)), "[1] Index");
    g.Step(kRight);
    EXPECT_EQ(Sim::Get<std::int32_t>(entries + 24, 0x0C), 4);
    EXPECT_EQ(EditorGame::HighlightedText(g.Highlight(group1 + 5)), "[2] Value");
    g.Type("2.5");
    EXPECT_EQ(Sim::Get<float>(entries + 48, 0x10), 2.5f);
    EXPECT_EQ(Sim::Get<float>(entries + 24, 0x10), 0.85f);
}

TEST(SubHandlingMenus, SpecialFlightShowsItsModeAndFlagsWords) {
    EditorGame g("skylark");
    g.OpenEditMenu();
    g.Enter("EditCSpecialFlightHandlingDataMenu");
    const int fields = static_cast<int>(SubMenuOfType(10)->fields.size());
    EXPECT_EQ(EditorGame::HighlightedText(g.Highlight(fields + 1)), "mode: 1");
    EXPECT_EQ(EditorGame::HighlightedText(g.Highlight(fields + 2)), "strFlags: A00");
    EXPECT_EQ(g.Menu().optionCount, fields + 2);
}

TEST(SubHandlingMenus, TheLastDampingVectorsRowsNameTheirComponentsAndShareItsNote) {
    EditorGame g("skylark");
    g.OpenEditMenu();
    g.Enter("EditCSpecialFlightHandlingDataMenu");
    const std::string note = Notes::ActiveInfo().Notes.at("vecLinearDampingMin").Description;
    ASSERT_FALSE(note.empty());
    // After the three components of each of the three damping vectors before it.
    const char* const labels[] = {"vecLinearDampingMin.x", "vecLinearDampingMin.y", "vecLinearDampingMin.z"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(labels[i]);
        const Sim::FrameRecord& frame = g.Highlight(10 + i);
        EXPECT_EQ(EditorGame::HighlightedText(frame, labels[i]), labels[i]);
        EXPECT_TRUE(EditorGame::Shows(frame, note));
    }
}

}  // namespace
