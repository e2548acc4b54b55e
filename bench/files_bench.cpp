// Handling files: reading and writing one typical car file, and the folder scan that runs at
// start-up and on every opening of the menu: 500 copies of the typical car, and a modder's
// library of 700 files of every common kind (cars with car sub-handling and advanced data, bikes,
// planes, boats), written by the plug-in's own writer from the fixtures below.
//
// The plug-in runs attached to a simulated game in a temporary folder, so the data folder, the
// log and the clock are the ones the plug-in really uses. Arguments: 0 runs with the log off,
// 1 with every line written to the log file, as the plug-in does by default. Also the save
// flow's search for a free file name among many taken ones, and the handling tool's split of a
// pack whose Items all have one name.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <sstream>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench/library_fixture.h"
#include "bench/real_library.h"
#include "tests/support/filler_words.h"
#include "files/autoload_marks.h"
#include "files/handling_library.h"
#include "files/handling_reader.h"
#include "files/handling_writer.h"
#include "memory/save_flow.h"
#include "script/data_folder.h"
#include "plugin/entry.h"
#include "script/log.h"
#include "script/version.h"
#include "sim/host/install.h"
#include "sim/host/session.h"
#include "tools/handling/split.h"
#include "tools/handling/tool.h"

namespace {

namespace fs = std::filesystem;

constexpr int kScanFiles = 500;

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class Environment {
public:
    Environment() : root_(Sim::MakeTempFolder("varnwright-bench")) {
        fs::create_directories(root_ / "Game");
        Sim::SessionOptions options;
        options.gameFolder = root_ / "Game";
        options.appData = root_ / "AppData";
        fs::create_directories(*options.appData);
        session_ = std::make_unique<Sim::Session>(options);
        session_->Attach(session_->LoadLinked(root_ / "Game" / "Varnwright.asi", &DllMain, &CacheGameVersion));
        typical_ = ReadText(fs::path(VARN_SOURCE_DIR) / "tests/files/data/typical_car.xml");
        fs::create_directories(root_ / "work");
        WriteText(TypicalPath(), typical_);
        const fs::path library = fs::path(GetDataFolder()) / "HandlingFiles";
        fs::create_directories(library);
        for (int i = 0; i < kScanFiles; ++i) {
            WriteText(library / ("car" + std::to_string(i) + ".xml"), typical_);
        }
        logFile_ = Logger::File();
        Logger::SetMinLevel(LogLevel::Fatal);
        const fs::path modded = root_ / "modded";
        fs::create_directories(modded);
        for (int i = 0; i < Bench::kLibraryFiles; ++i) {
            WriteHandlingFile(Bench::LibraryFixture(i), (modded / ("handling" + std::to_string(i) + ".meta")).string());
        }
        Logger::SetMinLevel(LogLevel::Debug);
        Bench::WriteRealShapeLibrary(root_ / "real");
        for (const fs::directory_entry& file : fs::directory_iterator(root_ / "real")) {
            fs::last_write_time(file.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
        }
    }
    ~Environment() {
        session_.reset();
        std::error_code error;
        fs::remove_all(root_, error);
    }

    // Puts the chosen set of files in the library folder: the copies of the typical car, or the
    // modder's library.
    // modder's library, or the library of real shape (files written an hour ago).
    // The big libraries are written when first used: "names" (one pack of 32,000 Items holding
    // only a name), "packs8" (eight real-shaped packs of nearly 4 MiB), "files5000".
    void UseLibrary(const std::string& name) {
        const fs::path library = fs::path(GetDataFolder()) / "HandlingFiles";
        if (name != inPlace_ && !fs::exists(root_ / name)) {
            if (name == "names") {
                Bench::WriteNamesOnlyPack(root_ / name, 32000);
            } else if (name == "packs8") {
                Bench::WriteRealShapePacks(root_ / name, 8);
            } else {
                Bench::WriteRealShapeLibrary(root_ / name, 5000);
            }
            for (const fs::directory_entry& file : fs::directory_iterator(root_ / name)) {
                fs::last_write_time(file.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
            }
        }
        if (name != inPlace_) {
            fs::rename(library, root_ / inPlace_);
            fs::rename(root_ / name, library);
            inPlace_ = name;
            ForgetHandlingFileCache();
        }
    }
    fs::path Root() const { return root_; }
    const std::string& InPlace() const { return inPlace_; }
    std::string TypicalPath() const { return (root_ / "work" / "typical_car.xml").string(); }
    std::string OutputPath() const { return (root_ / "work" / "written.xml").string(); }
    std::size_t TypicalSize() const { return typical_.size(); }

    // Log on: every level goes to the plug-in's log file. Off: nothing below FATAL is written.
    void SetLog(bool on) const {
        Logger::SetFile(logFile_);
        Logger::SetMinLevel(on ? LogLevel::Debug : LogLevel::Fatal);
        Logger::Clear();
    }

private:
    static void WriteText(const fs::path& file, const std::string& text) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }

    fs::path root_;
    std::unique_ptr<Sim::Session> session_;
    std::string typical_;
    std::string logFile_;
    std::string inPlace_ = "cars";
};

Environment* environment = nullptr;

// Keeps the log file from growing without bound over a long run; not timed.
void TrimLog(benchmark::State& state, std::int64_t& count, std::int64_t every) {
    if (++count % every == 0) {
        state.PauseTiming();
        Logger::Clear();
        state.ResumeTiming();
    }
}

void BM_ReadTypicalCar(benchmark::State& state) {
    environment->SetLog(state.range(0) != 0);
    const std::string path = environment->TypicalPath();
    std::int64_t count = 0;
    for (auto _ : state) {
        VARN::CHandlingDataItem item = ReadHandlingFile(path);
        benchmark::DoNotOptimize(item.fMass);
        TrimLog(state, count, 2000);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(environment->TypicalSize()));
}
BENCHMARK(BM_ReadTypicalCar)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_WriteTypicalCar(benchmark::State& state) {
    environment->SetLog(false);
    const VARN::CHandlingDataItem item = ReadHandlingFile(environment->TypicalPath());
    environment->SetLog(state.range(0) != 0);
    const std::string path = environment->OutputPath();
    std::int64_t count = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(WriteHandlingFile(item, path));
        TrimLog(state, count, 2000);
    }
}
BENCHMARK(BM_WriteTypicalCar)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The whole scan, with the log on when the argument is 1.
void ScanLibrary(benchmark::State& state, const std::string& library, bool keep = false, bool logOn = false) {
    environment->UseLibrary(library);
    environment->SetLog(logOn || state.range(0) != 0);
    std::int64_t count = 0;
    ScanHandlingFiles();
    for (auto _ : state) {
        if (!keep) {
            ForgetHandlingFileCache();
        }
        ScanHandlingFiles();
        benchmark::DoNotOptimize(HandlingLibrary().data());
        TrimLog(state, count, 4);
    }
    state.counters["files"] = static_cast<double>(HandlingLibrary().size());
}

void BM_ScanFolderOf500Cars(benchmark::State& state) { ScanLibrary(state, "cars"); }
BENCHMARK(BM_ScanFolderOf500Cars)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole scan over the modder's library of 700 files, as the menu's opening runs it.
void BM_ScanLibraryOf700(benchmark::State& state) { ScanLibrary(state, "modded"); }
BENCHMARK(BM_ScanLibraryOf700)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 700 files of the shape real ones have, every one read, as at start-up.
void BM_ScanRealLibraryOf700(benchmark::State& state) { ScanLibrary(state, "real"); }
BENCHMARK(BM_ScanRealLibraryOf700)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same files unchanged since the last scan, as at each later opening of the menu: every file
// kept unread, writing nothing.
void BM_RescanRealLibraryOf700(benchmark::State& state) { ScanLibrary(state, "real", true); }
BENCHMARK(BM_RescanRealLibraryOf700)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The big libraries (see UseLibrary), log on: read whole as at start-up (second argument 0), and
// rescanned unchanged as at every later opening of the menu (1).
void BM_ScanBigLibrary(benchmark::State& state) {
    constexpr const char* kLibraries[] = {"names", "packs8", "files5000"};
    state.SetLabel(kLibraries[state.range(0)]);
    ScanLibrary(state, kLibraries[state.range(0)], state.range(1) != 0, true);
}
BENCHMARK(BM_ScanBigLibrary)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// Hostile handling files, each read with every log line written as the plug-in does. The goal:
// no file of any content holds the game up for more than 100 ms. Those past the reader's limits
// are refused before parsing; the others are the worst a file inside the limits can do.
std::string Wrap(const std::string& children) {
    return "<Item type=\"CHandlingData\"><handlingName>HOSTILE</handlingName>" + children + "</Item>";
}

std::string Repeat(const std::string& unit, std::size_t bytes) {
    std::string text;
    while (text.size() + unit.size() < bytes) text += unit;
    return text;
}

std::string Attributes(std::size_t count) {
    std::string text = "<fMass";
    for (std::size_t i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=\"1\"";
    return text + "/>";
}

struct Hostile {
    const char* name;
    std::string (*text)();
};

const Hostile kHostile[] = {
    // 200,000 attributes on one element (2.3 MB): past the size limit.
    {"attributes_200000", [] { return Wrap(Attributes(200000)); }},
    // 5,000 attributes (61 kB): past the attribute limit.
    {"attributes_5000", [] { return Wrap(Attributes(5000)); }},
    // Every element with the most attributes allowed, up to the size limit.
    {"widest_allowed", [] {
         const std::string element = Attributes(kMaxHandlingFileAttributes - 1);
         return Wrap(Repeat(element, std::min(kMaxHandlingFileBytes - 200, element.size() * (kMaxHandlingFileNodes - 10))));
     }},
    // The most children allowed, all after the fields each lookup walks past.
    {"broadest_allowed", [] { return Wrap(Repeat("<x/>", 4 * (kMaxHandlingFileNodes - 10))); }},
    // As many advanced-data entries as allowed: each read logs its values.
    {"most_logged_allowed", [] {
         const std::string entry = "<Item><Slot value=\"1\"/><Index value=\"2\"/><Value value=\"3\"/></Item>";
         return Wrap("<SubHandlingData><Item type=\"CCarHandlingData\"><AdvancedData>" +
                     Repeat(entry, entry.size() * (kMaxHandlingFileNodes / 5 - 10)) + "</AdvancedData></Item></SubHandlingData>");
     }},
    // A name of almost the whole size limit, written into several log lines.
    {"longest_name", [] {
         return "<Item type=\"CHandlingData\"><handlingName>" + std::string(kMaxHandlingFileBytes - 100, 'N') +
                "</handlingName><AIHandling>" + std::string(0, 'x') + "</AIHandling></Item>";
     }},
    // Far past every limit (50 MB).
    {"size_50MB", [] { return Wrap(Repeat("<x/>", 50u << 20)); }},
};

void BM_ReadHostileFile(benchmark::State& state) {
    const Hostile& hostile = kHostile[state.range(0)];
    const fs::path path = environment->Root() / "work" / (std::string(hostile.name) + ".xml");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << hostile.text();
    }
    environment->SetLog(true);
    std::int64_t count = 0;
    for (auto _ : state) {
        VARN::CHandlingDataItem item = ReadHandlingFile(path.string());
        benchmark::DoNotOptimize(item.fMass);
        TrimLog(state, count, 1);
    }
    state.SetLabel(hostile.name);
    state.counters["bytes"] = static_cast<double>(fs::file_size(path));
    fs::remove(path);
}
BENCHMARK(BM_ReadHostileFile)->DenseRange(0, static_cast<int>(std::size(kHostile)) - 1)->Unit(benchmark::kMillisecond);

// The heap's bytes in use, where the C library tells them; 0 elsewhere.
double HeapInUse() {
#if defined(__GLIBC__)
    return static_cast<double>(mallinfo2().uordblks);
#else
    return 0.0;
#endif
}

// A pack of small definitions (a name each) and a description of a megabyte, as one modder's
// notes might run: the library's memory once it is read, against the file's size, and the scan.
// Arguments: the number of definitions (32,000 come near the tag cap of a pack); 1 with the log on.
void BM_ScanPackWithAMegabyteDescription(benchmark::State& state) {
    const auto items = static_cast<int>(state.range(0));
    const std::string name = "described" + std::to_string(items);
    const fs::path folder = environment->Root() / name;
    if (environment->InPlace() != name && !fs::exists(folder)) {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CHandlingDataMgr>\n  <HandlingData>\n";
        for (int i = 0; i < items; ++i) {
            text += fmt::format("    <Item type=\"CHandlingData\"><handlingName>CAR{:05d}</handlingName></Item>\n", i);
        }
        text += "  </HandlingData>\n</CHandlingDataMgr>\n<VARN><description>" + Test::FillerWords(1000 * 1000) +
                "</description></VARN>\n";
        fs::create_directories(folder);
        std::ofstream(folder / "described.meta", std::ios::binary) << text;
    }
    environment->UseLibrary(name);
    environment->SetLog(state.range(1) != 0);
    HandlingLibrary().clear();
    HandlingLibrary().shrink_to_fit();
    ForgetHandlingFileCache();
    const double before = HeapInUse();
    ScanHandlingFiles();
    const double held = HeapInUse() - before;
    std::int64_t count = 0;
    for (auto _ : state) {
        ForgetHandlingFileCache();
        ScanHandlingFiles();
        benchmark::DoNotOptimize(HandlingLibrary().data());
        TrimLog(state, count, 1);
    }
    state.counters["entries"] = static_cast<double>(HandlingLibrary().size());
    state.counters["file_MB"] = static_cast<double>(fs::file_size(fs::path(GetDataFolder()) / "HandlingFiles" / "described.meta")) / 1e6;
    state.counters["held_MB"] = held / 1e6;
    HandlingLibrary().clear();
    HandlingLibrary().shrink_to_fit();
}
BENCHMARK(BM_ScanPackWithAMegabyteDescription)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({5000, 0})
    ->Args({32000, 0})
    ->ArgNames({"items", "log"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The save flow's search for a free file name in a library where the name and its numbered
// forms up to n - 1 are taken (x, x_00 ... x_{n-2}), so the search tries n candidates.
void BM_FreeFileNameAmongTaken(benchmark::State& state) {
    const auto taken = static_cast<int>(state.range(0));
    const fs::path folder = environment->Root() / "taken";
    fs::create_directories(folder);
    std::ofstream(folder / "x.xml") << "x";
    for (int i = 0; i + 1 < taken; ++i) {
        std::ofstream(folder / fmt::format("x_{:02d}.xml", i)) << "x";
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(UniqueFileStem(folder.string(), "x"));
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_FreeFileNameAmongTaken)->Arg(1)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

// Reading autoload.json's text of that many marks, as compact as marks come (a model hash and a
// short file name each), as start-up reads it: 33,000 fill the file's 1 MiB.
void BM_ParseMarks(benchmark::State& state) {
    std::string text = "{\"marks\":[";
    for (std::int64_t model = 1; model <= state.range(0); ++model) {
        text += fmt::format("{}{{\"model\":{},\"file\":\"{}.xml\"}}", model == 1 ? "" : ",", model, model % 8 + 1);
    }
    text += "]}";
    for (auto _ : state) {
        const Autoload::ParsedMarks parsed = Autoload::ParseMarks(text);
        if (parsed.marks.size() != static_cast<std::size_t>(state.range(0))) {
            state.SkipWithError("not every mark was read");
        }
        benchmark::DoNotOptimize(parsed.marks.data());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseMarks)->Arg(1000)->Arg(33000)->Unit(benchmark::kMillisecond);

// The tool's split of a pack of n Items of one handlingName into a new folder: each file takes the
// next free numbered name (SAME.xml, SAME_2.xml ...).
void BM_SplitSameNamed(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    const fs::path input = environment->Root() / "same.meta";
    {
        std::ofstream out(input, std::ios::binary);
        out << "<CHandlingDataMgr>\n  <HandlingData>\n";
        for (int i = 0; i < count; ++i) {
            out << "    <Item type=\"CHandlingData\">\n      <handlingName>SAME</handlingName>\n"
                   "      <fMass value=\"1500.000000\" />\n      <strModelFlags>440010</strModelFlags>\n    </Item>\n";
        }
        out << "  </HandlingData>\n</CHandlingDataMgr>\n";
    }
    const fs::path folder = environment->Root() / "split";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
        const HandlingTool::SplitResult result = HandlingTool::SplitHandlingFile(input.string(), folder);
        if (result.written.size() != static_cast<std::size_t>(count)) {
            state.SkipWithError("not every Item was written");
            break;
        }
    }
    fs::remove_all(folder);
    fs::remove(input);
}
BENCHMARK(BM_SplitSameNamed)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The tool's check of a modder's pack: n real-shaped definitions (750 make some 2 MB), read by the
// linter and by the reader, every problem and the summary printed, as `varnwright-handling check`.
void BM_CheckPack(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    const fs::path input = environment->Root() / "check.meta";
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CHandlingDataMgr>\n  <HandlingData>\n";
    for (int i = 0; i < count; ++i) {
        std::string item = Bench::RealShapeFile(i);
        text += item.erase(0, item.find("<Item"));
    }
    text += "  </HandlingData>\n</CHandlingDataMgr>\n";
    std::ofstream(input, std::ios::binary) << text;
    const std::string path = input.string();
    const char* argv[] = {"varnwright-handling", "check", path.c_str()};
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        const int exit = HandlingTool::RunTool(3, argv, out, err);
        if (exit == 2 || out.str().find(": usable (") == std::string::npos) {
            state.SkipWithError(("the pack was not checked: " + out.str() + err.str()).c_str());
            break;
        }
        benchmark::DoNotOptimize(out.str().data());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    fs::remove(input);
}
BENCHMARK(BM_CheckPack)->Arg(750)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    Environment env;
    environment = &env;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    environment = nullptr;
    return 0;
}
