// Arbitrary bytes as a modder's pack for `check` and `merge`. The linter never crashes and puts
// every problem on a line of the text; a merge of a partial tune either refuses or gives a text
// that parses again, and then holds the tune's value where the pack's Item was.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <tinyxml2.h>

#include "files/handling_fields.h"
#include "fuzz/fuzz_support.h"
#include "handling/handling_item.h"
#include "tools/handling/lint.h"
#include "tools/handling/merge.h"

namespace {

// What "Save changes only" writes for a tuned ADDER: its mass and its castor.
std::vector<VARN::CHandlingDataItem> Tune() {
    VARN::CHandlingDataItem item;
    item.Name = "ADDER";
    item.fMass = 1234.5f;
    HandlingFields::ForEachMainField(static_cast<const VARN::CHandlingData&>(item),
                                     [&](std::size_t index, const char* name, const auto*, std::size_t) {
                                         if (std::string_view(name) != "fMass") {
                                             item.Absent |= std::uint64_t{1} << index;
                                         }
                                     });
    VARN::CCarHandlingDataItem car;
    car.fCastor = 3.0f;
    HandlingFields::ForEachSubField(static_cast<const VARN::CCarHandlingData&>(car),
                                    [&](std::size_t index, const char* name, const auto*, std::size_t) {
                                        if (std::string_view(name) != "fCastor") {
                                            car.Absent |= std::uint64_t{1} << index;
                                        }
                                    });
    item.CarItems.push_back(car);
    return {item};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::CheckEveryLogLine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    for (const HandlingTool::LintProblem& problem : HandlingTool::LintHandlingText(text, std::nullopt)) {
        Fuzz::Require(problem.line >= 0 && problem.line <= lines, "a problem's line is in the text");
        Fuzz::Require(!problem.text.empty(), "a problem says what it is");
    }
    HandlingTool::LintHandlingText(text, std::string("adder"));

    static const std::vector<VARN::CHandlingDataItem> tune = Tune();
    const HandlingTool::MergeResult merged = HandlingTool::MergeDefinitions(text, tune, 1, "pack", "tune");
    Fuzz::Require(merged.merged || !merged.error.empty(), "a merge says why it refused");
    if (merged.merged) {
        tinyxml2::XMLDocument again;
        Fuzz::Require(again.Parse(merged.text.data(), merged.text.size()) == tinyxml2::XML_SUCCESS,
                      "a merged pack is XML still");
        Fuzz::Require(merged.text.find("1234.500000") != std::string::npos, "and holds the tune's mass");
    }
    return 0;
}
