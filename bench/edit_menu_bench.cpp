// The plug-in's own cost of one frame with the edit handling menu open on the car: the key check,
// the menu function with its 58 options, the flags rows and the overlay, and the end of the frame,
// against a host whose natives return at once (instant_host.cpp). The car and its handling record
// are the simulated game's, in its memory, found through its code image by the plug-in's own
// start-up scan; nothing of the simulated game runs during a frame.
#include <benchmark/benchmark.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "bench/alloc_counter.h"
#include "bench/library_fixture.h"
#include "tests/support/filler_words.h"
#include "files/handling_library.h"
#include "editor/field_tables.h"
#include "editor/menu_instance.h"
#include "handling/original_handling.h"
#include "info/flags.h"
#include "info/notes.h"
#include "mainmenu/changes_menu.h"
#include "mainmenu/compare_menu.h"
#include "memory/handling_access.h"
#include "mainmenu/load_menu.h"
#include "mainmenu/performance_menu.h"
#include "memory/vehicle_offsets.h"
#include "perf/run_results.h"
#include "perf/runs_csv.h"
#include "plugin/drive_sampling.h"
#include "plugin/menu_tick.h"
#include "script/platform.h"
#include "sim/world/world.h"

extern std::uint64_t g_instantHostNowMs;
extern std::unordered_map<std::uint64_t, std::uint64_t> g_instantHostAnswers;
extern Platform::ImageRange g_instantHostImage;
extern int g_instantHostKeyDown;

namespace {

std::string ReadShipped(const char* name) {
    std::ifstream in(std::filesystem::path(VARN_SOURCE_DIR) / "data" / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The worst texts the info files' cap (2 MiB each) lets through to one row: the model flags'
// 32 names and descriptions fill the whole flags file, and fMass's note the whole notes file,
// half of it a description and half 400 extras.
void UseTheWorstTexts() {
    Flags::SFlagsInfo flags = Flags::Parse(ReadShipped("flags.json"));
    const std::size_t perFlag = (2 * 1024 * 1024 - 64 * 1024) / 32 / 2;
    for (Flags::SFlag& flag : flags.ModelFlags) {
        flag.Name = "MF_" + std::string(perFlag, 'W');
        flag.Description = Test::FillerWords(perFlag);
    }
    Flags::SetActiveInfo(std::move(flags));
    Notes::SNotesInfo notes = Notes::Parse(ReadShipped("notes.json"));
    notes.Notes["fMass"] = {Test::FillerWords(1024 * 1024), std::vector<std::string>(400, Test::FillerWords(2500))};
    Notes::SetActiveInfo(std::move(notes));
}

// The instant host answering for the player in the car of `world`, and the plug-in's start-up
// work the menus rely on.
bool SetUpTheCar(Sim::World& world, benchmark::State& state) {
    const std::int32_t car = world.PlayerVehicle();
    g_instantHostImage = world.Image();
    static const char* const kDisplayName = "Corsair GT";
    g_instantHostAnswers = {
        {0xA5EDC40EF369B48D, 0},                                           // the player
        {0x43A66C31C68491C0, static_cast<std::uint32_t>(world.PlayerPed())},  // their ped
        {0x9A9112A0FE9A4713, static_cast<std::uint32_t>(car)},                // their vehicle
        {0x7239B21A38F536BA, 1},                                           // it exists
        {0x9F47B058362C84B5, world.ModelHash(car)},
        {0xB215AAC32D25D019, reinterpret_cast<std::uintptr_t>(kDisplayName)},
        {0x7B5280EBA9840C72, reinterpret_cast<std::uintptr_t>(kDisplayName)},
    };
    // Each benchmark's world is new, as a game loaded anew, whose records the plug-in forgets.
    ForgetOriginalHandling();
    ScanVehicleOffsets();
    if (GetHandlingPtr(car) == nullptr) {
        state.SkipWithError("the car's handling record was not found");
        return false;
    }
    Notes::SetActiveInfo(Notes::Parse(ReadShipped("notes.json")));
    Flags::SetActiveInfo(Flags::Parse(ReadShipped("flags.json")));

    Tessel::Menu& menu = GetMenu();
    menu = Tessel::Menu();
    menu.settings.LoadSettings(menu.input, menu);  // no file: the defaults
    menu.menuX += menu.menuWidth * 0.5f;
    menu.currentMenu = Tessel::kClosedMenuName;
    menu.menuHistory[0] = Tessel::kClosedMenuName;
    menu.OpenMenu();
    return true;
}

// Times steady frames of the menu as it stands, once the first frames have grown its layers
// and text buffers to their working size, and counts what each allocates.
void MeasureSteadyFrames(benchmark::State& state, const Tessel::Menu& menu) {
    for (int i = 0; i < 20; ++i) {
        g_instantHostNowMs += 16;
        UpdateMenu();
    }
    const std::uint64_t allocationsBefore = g_heapAllocations;
    for (auto _ : state) {
        g_instantHostNowMs += 16;
        UpdateMenu();
    }
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(g_heapAllocations - allocationsBefore) / static_cast<double>(state.iterations()));
    state.counters["options"] = static_cast<double>(menu.optionCount);
}

void EditMenuFrameOnTheCar(benchmark::State& state) {
    Sim::World world(80);
    if (!SetUpTheCar(world, state)) {
        return;
    }
    if (state.range(1) != 0) {
        UseTheWorstTexts();
    }
    Tessel::Menu& menu = GetMenu();
    menu.EnterMenu("EditMenu");
    menu.currentOption = static_cast<std::int32_t>(state.range(0));
    MeasureSteadyFrames(state, menu);
}
// Arguments: the highlighted option (2: fMass, below "Search" on the first page; 56: strModelFlags, with its
// table), and 1 for the worst texts the info files' caps let through (0: the shipped files).
BENCHMARK(EditMenuFrameOnTheCar)
    ->Args({2, 0})
    ->Args({56, 0})
    ->Args({2, 1})
    ->Args({56, 1})
    ->ArgNames({"option", "worst"})
    ->Unit(benchmark::kMicrosecond);

// The right arrow held on fMass with the undo history on: every frame steps the mass, and each
// step merges into the one the held key opened, so a steady frame of editing allocates nothing.
void EditMenuStepWithHistory(benchmark::State& state) {
    Sim::World world(80);
    if (!SetUpTheCar(world, state)) {
        return;
    }
    Tessel::Menu& menu = GetMenu();
    menu.EnterMenu("EditMenu");
    menu.currentOption = 2;  // fMass, below "Search"
    constexpr int kRight = 0x27;
    g_instantHostKeyDown = kRight;
    // Held long enough for the shortest repeat, so that every frame from now on is a step.
    for (int i = 0; i < 200; ++i) {
        g_instantHostNowMs += 16;
        UpdateMenu();
    }
    const float massBefore = FloatAt(world.VehicleHandling(world.PlayerVehicle()), 0x0C);
    MeasureSteadyFrames(state, menu);
    g_instantHostKeyDown = -1;
    state.counters["stepped"] = FloatAt(world.VehicleHandling(world.PlayerVehicle()), 0x0C) != massBefore ? 1 : 0;
}
BENCHMARK(EditMenuStepWithHistory)->Unit(benchmark::kMicrosecond);

// How many changes the Changes menu lists for the car now.
std::size_t Listed(Sim::World& world) {
    const auto* record = reinterpret_cast<const VARN::CHandlingData*>(world.VehicleHandling(world.PlayerVehicle()));
    OriginalHandlingCopy original;
    std::vector<FieldChange> changes;
    if (original.Take(*record)) {
        ListChanges(*record, original, changes);
    }
    return changes.size();
}

// Changes fields of the car's record, the main record's first, then the car record's, until
// `count` are listed as changed: each stored word moved off the game's own value, the one the
// change marks compare with (a derived word alone is no change the menus show).
void ChangeFields(Sim::World& world, std::size_t count) {
    std::uint8_t* record = world.VehicleHandling(world.PlayerVehicle());
    for (const MainField& field : MainFields()) {
        if (Listed(world) >= count) return;
        if (field.form == MainForm::Gears) {
            record[field.offset] = static_cast<std::uint8_t>(record[field.offset] + 1);
        } else if (field.form == MainForm::Flags || field.form == MainForm::Int) {
            WordAt(record, field.offset) ^= 1u;
        } else {
            FloatAt(record, field.offset) += 0.25f;
        }
    }
    std::uint8_t* car = Sim::World::SubRecords(record).at(0);
    for (const SubField& field : SubMenuOfType(VARN::HANDLING_TYPE_CAR)->fields) {
        if (Listed(world) >= count) return;
        FloatAt(car, field.offset) += 0.25f;
    }
    std::uint8_t* entries = Sim::GetPointer(car, Sim::Stored::CarAdvanced);
    for (std::size_t e = 0; e < Sim::Get<std::uint16_t>(car, Sim::Stored::CarAdvancedCount); ++e) {
        for (const std::uint32_t word : {0x08u, 0x0Cu, 0x10u}) {  // slot, index, value
            if (Listed(world) >= count) return;
            WordAt(entries + e * Sim::Stored::AdvancedStride, word) ^= 1u;
        }
    }
}

// The edit menu with its change marks: a frame after twenty fields changed, so that
// the marked and the plain labels both show.
void EditMenuFrameWithChangeMarks(benchmark::State& state) {
    Sim::World world(80);
    if (!SetUpTheCar(world, state)) {
        return;
    }
    Tessel::Menu& menu = GetMenu();
    menu.EnterMenu("EditMenu");
    menu.currentOption = static_cast<std::int32_t>(state.range(0));
    UpdateMenu();  // the record's own values are kept before anything changes
    ChangeFields(world, 20);
    MeasureSteadyFrames(state, menu);
}
// Argument: the highlighted option (2: fMass, marked, on the first page; 56: strModelFlags).
BENCHMARK(EditMenuFrameWithChangeMarks)->Arg(2)->Arg(56)->ArgName("option")->Unit(benchmark::kMicrosecond);

// A frame of the Changes menu listing 60 changed fields, the first page shown.
void ChangesMenuFrameWith60Fields(benchmark::State& state) {
    Sim::World world(80);
    if (!SetUpTheCar(world, state)) {
        return;
    }
    Tessel::Menu& menu = GetMenu();
    menu.EnterMenu(kChangesMenuName);
    menu.currentOption = static_cast<std::int32_t>(state.range(0));
    UpdateMenu();
    ChangeFields(world, 60);
    state.counters["changes"] = static_cast<double>(Listed(world));
    MeasureSteadyFrames(state, menu);
}
// Argument: the highlighted option (1: the first change; 60: the last).
BENCHMARK(ChangesMenuFrameWith60Fields)->Arg(1)->Arg(60)->ArgName("option")->Unit(benchmark::kMicrosecond);

// A frame of the compare menu over a file 60 fields away from the car: the car's own values as a
// file, then 60 of the car's fields changed. The rows are derived once, not per frame.
void CompareMenuFrameWith60Rows(benchmark::State& state) {
    Sim::World world(80);
    if (!SetUpTheCar(world, state)) {
        return;
    }
    const auto* record = reinterpret_cast<const VARN::CHandlingData*>(world.VehicleHandling(world.PlayerVehicle()));
    const VARN::CHandlingDataItem file = ReadHandlingRecord(*record, "bench");
    Tessel::Menu& menu = GetMenu();
    KeepOriginalHandling(*record);  // what ChangeFields counts its changes against
    ChangeFields(world, 60);
    OpenCompareMenu(file);
    menu.currentOption = static_cast<std::int32_t>(state.range(0));
    MeasureSteadyFrames(state, menu);
    FileComparison comparison;
    comparison.Compare(*record, file);
    state.counters["rows"] = static_cast<double>(comparison.Rows().size());
}
// Argument: the highlighted option (1: the first row; 60: the last).
BENCHMARK(CompareMenuFrameWith60Rows)->Arg(1)->Arg(60)->ArgName("option")->Unit(benchmark::kMicrosecond);

// Every other menu the player can open on the car, for its allocations per steady frame.
// Argument: 0 the main menu, 1 the car's sub-handling menu, 2 the load menu (empty library).
void OtherMenuFrameOnTheCar(benchmark::State& state) {
    static const char* const kMenus[] = {"mainmenu", "EditCCarHandlingDataMenu", "LoadMenu"};
    Sim::World world(80);
    if (!SetUpTheCar(world, state)) {
        return;
    }
    Tessel::Menu& menu = GetMenu();
    const auto which = static_cast<std::size_t>(state.range(0));
    if (which > 0) {
        menu.EnterMenu(kMenus[which]);
    }
    menu.currentOption = 2;
    MeasureSteadyFrames(state, menu);
}
BENCHMARK(OtherMenuFrameOnTheCar)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One frame of the load menu over a library of 2,000 entries (one in ten the car's own, so that
// they come first): only the visible rows are formatted, the list and the highlighted entry's
// difference from the car are derived once, not per frame.
void LoadMenuFrameWith2000Entries(benchmark::State& state) {
    Sim::World world(80);
    if (!SetUpTheCar(world, state)) {
        return;
    }
    std::vector<VARN::CHandlingDataItem>& library = HandlingLibrary();
    library.clear();
    for (int i = 0; i < 2000; ++i) {
        VARN::CHandlingDataItem item = Bench::LibraryFixture(i);
        item.Name = i % 10 == 0 ? "CORSAIR" : "ENTRY" + std::to_string(i);
        item.FileName = "pack" + std::to_string(i / 100) + ".meta";
        library.push_back(std::move(item));
    }
    Tessel::Menu& menu = GetMenu();
    menu.EnterMenu("LoadMenu");
    menu.currentOption = static_cast<std::int32_t>(state.range(0));
    MeasureSteadyFrames(state, menu);
    library.clear();
}
// Argument: the highlighted option (2: the first entry; 1500: deep in the list).
BENCHMARK(LoadMenuFrameWith2000Entries)->Arg(2)->Arg(1500)->Unit(benchmark::kMicrosecond);

// Sorting the library for the load menu, which it does once per change of the library: 32,000
// entries, names in no order and of mixed case, 100 to a file.
void LoadMenuOrderOf32000Entries(benchmark::State& state) {
    std::vector<VARN::CHandlingDataItem> library(32000);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < library.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        library[i].Name = (seed & 0x100 ? "Entry" : "ENTRY") + std::to_string(seed % 20000);
        library[i].FileName = "pack" + std::to_string(i / 100) + ".meta";
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(LoadMenuOrder(library));
    }
}
BENCHMARK(LoadMenuOrderOf32000Entries)->Unit(benchmark::kMillisecond);

// The search of the load menu as the frame after the keyboard runs it: a 64-character text, its
// first 63 characters those of the description, over entries that share a description of a
// megabyte, as the entries of one pack do. Argument: the entries.
void LoadMenuSearchOverAMegabyteDescription(benchmark::State& state) {
    const VARN::SharedText description = Test::FillerWords(1000 * 1000);
    std::vector<VARN::CHandlingDataItem> library;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        VARN::CHandlingDataItem item;
        item.Name = "PACK" + std::to_string(i);
        item.FileName = "pack.meta";
        item.Description = description;
        library.push_back(std::move(item));
    }
    const std::string search = Test::FillerWords(63) + "x";
    std::size_t own = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(LoadMenuRows(library, search, 0, own));
    }
    state.counters["search_bytes"] = static_cast<double>(search.size());
}
BENCHMARK(LoadMenuSearchOverAMegabyteDescription)->Arg(100)->Arg(5000)->Unit(benchmark::kMicrosecond);

// Every run with a result on the handling now and on the one before, so that each row formats
// both.
void DriveTwoHandlings(std::uint32_t model) {
    Perf::RunResults& results = Perf::Results();
    results.Clear();
    for (const std::uint64_t fingerprint : {1u, 2u}) {
        results.SetCurrent(model, fingerprint);
        for (std::size_t run = 0; run < Perf::kRunCount; ++run) {
            results.Add({static_cast<Perf::Run>(run), 4.0 + static_cast<double>(run + fingerprint), 178.0});
        }
    }
}

// A frame of the Performance menu on the car: live speed, gear and wheels, every run's best with
// the one before, the estimates, against a host that answers at once.
void PerformanceMenuFrame(benchmark::State& state) {
    Sim::World world(80);
    if (!SetUpTheCar(world, state)) {
        return;
    }
    DriveTwoHandlings(world.ModelHash(world.PlayerVehicle()));
    g_instantHostAnswers[0xD5037BA82E12416F] = std::bit_cast<std::uint32_t>(27.5f);  // speed
    Tessel::Menu& menu = GetMenu();
    menu.EnterMenu(kPerformanceMenuName);
    menu.currentOption = static_cast<std::int32_t>(state.range(0));
    MeasureSteadyFrames(state, menu);
    Perf::Results().Clear();
}
// Argument: the highlighted option (1: the speed; 4: 0-100 km/h; 15: the row that clears).
BENCHMARK(PerformanceMenuFrame)->Arg(1)->Arg(4)->Arg(15)->ArgName("option")->Unit(benchmark::kMicrosecond);

// The frame loop's sample of the player's vehicle, menu closed: the vehicle and its record looked
// up, the record's fingerprint, the game's reports and one step of the run detector, while the
// car drives at 99 km/h.
void DriveSampleFrame(benchmark::State& state) {
    Sim::World world(80);
    if (!SetUpTheCar(world, state)) {
        return;
    }
    Perf::SetRunsFolder({});
    Perf::Results().Clear();
    ForgetDrive();
    g_instantHostAnswers[0xD5037BA82E12416F] = std::bit_cast<std::uint32_t>(27.5f);  // speed
    g_instantHostAnswers[0x9A8D700A51CB7B0D] = std::bit_cast<std::uint32_t>(0.5f);   // velocity (x)
    std::uint64_t& timer = g_instantHostAnswers[0x9CD27B0045628463];
    timer = 0;
    for (int i = 0; i < 200; ++i) {
        timer += 16;
        SampleDrive();
    }
    const std::uint64_t allocationsBefore = g_heapAllocations;
    for (auto _ : state) {
        timer += 16;
        SampleDrive();
    }
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(g_heapAllocations - allocationsBefore) / static_cast<double>(state.iterations()));
    ForgetDrive();
    Perf::Results().Clear();
}
BENCHMARK(DriveSampleFrame)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
