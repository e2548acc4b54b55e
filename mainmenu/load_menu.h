#pragma once
// The load menu, "LoadMenu": every handling definition of the library, applied to the player's
// vehicle when chosen, with an overview of the highlighted one. A first row "Search" narrows the
// list to the entries holding a typed text; the vehicle's own definitions come first.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/handling_library.h"
#include "files/handling_fields.h"
#include "handling/handling_item.h"

// The menu function of "LoadMenu".
void UpdateLoadMenu();
// Drops the search in use and what the menu kept of the library, as a fresh process starts.
void ForgetLoadMenu();

// The top speed the overview reads from fInitialDriveMaxFlatVel (km/h, file units): the game's
// gauge factor, in single precision as the game computes it. A rule of thumb, not a measurement.
struct TopSpeedEstimate {
    float kph = 0.0f;
    float mph = 0.0f;
};
TopSpeedEstimate TopSpeedRuleOfThumb(float initialDriveMaxFlatVel);

// Five lines: file, description, top speed in kph and mph, front drive bias, traction range.
std::vector<std::string> LoadMenuOverview(const VARN::CHandlingDataItem& item);
// The same, the file line naming the entry's place in a file of several ("File: NAME (item K of
// N)"), and, when known, a last line with the number of fields in which it differs from the
// vehicle's current handling. With `onVehicle`, what the entry sets of the vehicle's fields
// (HandlingFields::TallyFieldsFor), "Sets N of M fields" counts those, shown whenever N < M.
std::vector<std::string> LoadMenuOverview(const VARN::CHandlingDataItem& item, const LibraryPlace& place,
                                          std::optional<std::size_t> differing,
                                          std::optional<HandlingFields::FieldTally> onVehicle = std::nullopt);

// Whether the entry's handling name, file name or description holds `search`, ignoring the case
// of ASCII letters, within the first Tessel::kMostShownTextBytes bytes of each: what a panel ever
// shows. The empty search matches everything.
bool LoadMenuMatches(const VARN::CHandlingDataItem& item, std::string_view search);

// The library's indices sorted by handling name, then file name, ignoring the case of ASCII
// letters, then by the entry's place in its file.
std::vector<std::size_t> LoadMenuOrder(const std::vector<VARN::CHandlingDataItem>& library);

// The rows of the list: the library's indices of the entries matching `search`, first those whose
// handling name hashes to `ownNameHash` (the vehicle's own record), then the others, each group
// in `order` (LoadMenuOrder's unless given). `ownCount` receives the size of the first group. A
// description that several entries share is looked at once.
std::vector<std::size_t> LoadMenuRows(const std::vector<VARN::CHandlingDataItem>& library, std::string_view search,
                                      std::uint32_t ownNameHash, std::size_t& ownCount);
std::vector<std::size_t> LoadMenuRows(const std::vector<VARN::CHandlingDataItem>& library,
                                      const std::vector<std::size_t>& order, std::string_view search,
                                      std::uint32_t ownNameHash, std::size_t& ownCount);

// The label of an entry's row: its handling name, marked when it is the vehicle's own.
std::string LoadMenuRowLabel(const VARN::CHandlingDataItem& item, bool own);
