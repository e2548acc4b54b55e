// Arbitrary bytes as a handling file. The reader must never crash on them nor let their text
// start a log line, and whatever definition it finds must survive the writer and a second read:
// same definition, same sub-item lists, same whole-number fields (floats go through six
// decimals, so they are not compared). The tool's JSON of it must be valid JSON.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "files/field_values.h"
#include "files/handling_fields.h"
#include "files/handling_reader.h"
#include "files/handling_writer.h"
#include "files/xml_structure.h"
#include "fuzz/fuzz_support.h"
#include "script/joaat.h"
#include "script/log.h"
#include "tools/handling/item_json.h"

namespace {

namespace fs = std::filesystem;

struct Files {
    std::string input;
    std::string output;
};

const Files& WorkFiles() {
    static const Files files = [] {
        static const fs::path folder = fs::temp_directory_path() / ("varnwright-fuzz-" + std::to_string(getpid()));
        fs::create_directories(folder);
        // Gone with the run, however many inputs it took.
        std::atexit([] {
            std::error_code error;
            fs::remove_all(folder, error);
        });
        return Files{(folder / "input.xml").string(), (folder / "output.xml").string()};
    }();
    return files;
}

// Every whole-number field of a record, in field order.
struct WholeNumbers {
    std::vector<std::int64_t> values;
    void Float(const char*, float, bool) {}
    void Vector(const char*, const VARN::CVector3&, bool) {}
    void Int(const char*, std::int32_t v, bool) { values.push_back(v); }
    void Gears(const char*, std::uint8_t v, bool) { values.push_back(v); }
    void Flags(const char*, std::uint32_t v, bool) { values.push_back(v); }
    // Only the three known class names are written as themselves; any other hash comes back
    // as the hash of the name the writer chose.
    void ClassName(const char*, std::uint32_t v, bool) { values.push_back(Joaat(FieldValues::AIHandlingName(v))); }
    void TypeName(const char*, std::int32_t v) { values.push_back(v); }
};

std::vector<std::int64_t> Summary(const VARN::CHandlingDataItem& item) {
    WholeNumbers numbers;
    HandlingFields::VisitMain(static_cast<const VARN::CHandlingData&>(item), numbers);
    HandlingFields::ForEachSubKind(item, [&](std::string_view, const auto& items) {
        numbers.values.push_back(-1 - static_cast<std::int64_t>(items.size()));
        for (const auto& sub : items) {
            HandlingFields::VisitSub(sub, numbers);
            if constexpr (requires { sub.AdvancedDataItems; }) {
                numbers.values.push_back(-1 - static_cast<std::int64_t>(sub.AdvancedDataItems.size()));
                for (const VARN::CAdvancedData& data : sub.AdvancedDataItems) {
                    numbers.values.push_back(data.Slot);
                    numbers.values.push_back(data.Index);
                }
            }
        }
    });
    return numbers.values;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::CheckEveryLogLine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Files& files = WorkFiles();
    std::FILE* file = std::fopen(files.input.c_str(), "wb");
    Fuzz::Require(file != nullptr, "the input file is created");
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    // A pack's definitions: each has a name, and a file of one definition gives the same one.
    const std::vector<VARN::CHandlingDataItem> entries = ReadHandlingEntries(files.input);
    for (const VARN::CHandlingDataItem& entry : entries) {
        Fuzz::Require(!entry.Name.empty(), "every definition of a pack has a name");
    }
    const VARN::CHandlingDataItem item = ReadHandlingFile(files.input);
    Fuzz::Require(item.Name.empty() || (!entries.empty() && entries.front().Name == item.Name),
                  "a file of one definition gives it as its only entry");
    if (item.Name.empty()) {
        return 0;
    }
    const std::string json =
        HandlingTool::ItemToJson(item).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    Fuzz::Require(nlohmann::json::accept(json), "the tool's JSON parses");
    Fuzz::Require(!HandlingTool::ItemListing(item).empty(), "the tool lists the item");
    Fuzz::Require(WriteHandlingFile(item, files.output), "the item is written");
    // Empty sub-items in the input grow to whole records in the output, which may then be past
    // the reader's limits; only those files may be refused.
    std::string written;
    {
        std::ifstream in(files.output, std::ios::binary);
        written.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (written.size() > kMaxHandlingFileBytes ||
        XmlStructure::Problem(written, {kMaxHandlingFileNodes, kMaxHandlingFileAttributes})) {
        return 0;
    }
    const VARN::CHandlingDataItem back = ReadHandlingFile(files.output);
    Fuzz::Require(!back.Name.empty(), "the written file is read");
    Fuzz::Require(Summary(back) == Summary(item), "the written file reads the same");
    return 0;
}
