#pragma once
// runs.csv in the data folder: one line per finished run, so that modders can chart their
// tuning. Appended as the log is (AppendedFile): a regular file only, never through a link,
// moved aside to runs.old.csv at 1 MiB; every file begins with the header row.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "perf/run_detector.h"
#include "script/platform.h"

namespace Perf {

inline constexpr const char* kRunsFileName = "runs.csv";
inline constexpr const char* kOldRunsFileName = "runs.old.csv";
// The first line of every runs file.
inline constexpr std::string_view kRunsHeader = "date,model,handling,fingerprint,fields changed,run,value,unit\n";

// What a run was driven on.
struct DrivenOn {
    std::string_view model;     // the model's display name
    std::string_view handling;  // the handling name; empty when unknown
    // The fingerprint of the record's values; none where no record can be read.
    std::optional<std::uint64_t> fingerprint;
    // The fields changed since the game loaded the car; none where no record can be read.
    std::optional<std::size_t> fieldsChanged;
};

// runs.csv and runs.old.csv in `folder` from now on; empty: no file.
void SetRunsFolder(const std::string& folder);
// The lines of one result: one for each run, two for 402 m (its time, then the speed at the
// line as "402 m speed"), stamped with `now`.
std::string RunLines(const DrivenOn& on, const RunResult& result, const Platform::LocalTime& now);
// Appends the result's lines; false when they did not reach the file. The first failure of a
// file is logged once.
bool AppendRun(const DrivenOn& on, const RunResult& result);

}  // namespace Perf
