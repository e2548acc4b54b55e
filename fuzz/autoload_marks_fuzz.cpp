// Arbitrary text as autoload.json. Parsing never throws; every mark names a plain file name and
// a model of its own; and the marks read, written out again, read back the same and whole.
#include <algorithm>
#include <cstdint>
#include <string>

#include "files/autoload_marks.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::CheckEveryLogLine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Autoload::ParsedMarks parsed = Autoload::ParseMarks(text);
    Fuzz::Require(parsed.usable || parsed.marks.empty(), "an unusable file gives no marks");
    for (std::size_t i = 0; i < parsed.marks.size(); ++i) {
        const Autoload::Mark& mark = parsed.marks[i];
        Fuzz::Require(Autoload::IsPlainFileName(mark.file), "a mark names a plain file name");
        Fuzz::Require(std::none_of(parsed.marks.begin(), parsed.marks.begin() + static_cast<std::ptrdiff_t>(i),
                                   [&](const Autoload::Mark& m) { return m.model == mark.model; }),
                      "one mark per model");
    }
    if (!parsed.usable) {
        return 0;
    }
    const Autoload::ParsedMarks again = Autoload::ParseMarks(Autoload::FormatMarks(parsed.marks));
    Fuzz::Require(again.usable && again.skipped == 0, "written marks read back whole");
    Fuzz::Require(again.marks == parsed.marks, "written marks read back the same");
    return 0;
}
