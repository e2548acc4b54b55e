/*
 * Shows the vehicle's live readings, the best results of the runs and the estimates, as text rows
 * rebuilt on each call. It measures nothing itself: the results come from Perf::Results(), which
 * can hold one for the current handling and one for an earlier handling. The changing texts are
 * formatted into one set of strings that outlives the call. In the Enhanced edition the rows that
 * depend on the game's memory drop out.
 */
#include "mainmenu/performance_menu.h"

#include <fmt/format.h>

#include <array>
#include <iterator>
#include <optional>
#include <string>

#include "editor/field_tables.h"
#include "editor/menu_instance.h"
#include "mainmenu/load_menu.h"
#include "memory/current_handling.h"
#include "memory/vehicle_natives.h"
#include "handling/handling_schema.h"
#include "handling/units.h"
#include "memory/vehicle_offsets.h"
#include "perf/drive_natives.h"
#include "perf/run_results.h"
#include "prompt/value_entry.h"
#include "script/version.h"

namespace {

using Units::kKmhPerMetrePerSecond;
using Units::kMphPerKmh;

const Tessel::Details kUnavailableDetails = {"Only available while in a vehicle."};
const Tessel::Details kLiveDetails = {"As the game reports it now."};
const Tessel::Details kLaunchDetails = {
    "Timed from the last frame at a standstill, forward only; no button starts it.",
    "Dropped when the car falls more than 2 km/h below its best so far, or the brake is pressed."};
const Tessel::Details kQuarterMileDetails = {
    "Time from a standstill to 402 m, and the speed at the line.",
    "Dropped when the car falls more than 2 km/h below its best so far, or the brake is pressed."};
const Tessel::Details kStopDetails = {"Distance from the moment the speed falls through 100 km/h with the brake held, "
                                      "to the standstill."};
const Tessel::Details kTopSpeedDetails = {"The highest speed held for one second."};
const Tessel::Details kRuleOfThumbDetails = {fmt::format("{} x 1.3333, as the load menu's overview shows it "
                                                         "(with mph): an estimate, not a measurement.",
                                                         HandlingSchema::kTopSpeed.name)};
const Tessel::Details kGameEstimateDetails = {"The game's own estimate from the handling record, not a measurement."};
const Tessel::Details kClearDetails = {"Forgets every result measured on the handling as it is now."};

// Strings kept from frame to frame, so that a steady frame formats into storage it has.
struct Texts {
    std::string title = "Performance";
    std::string subtitle;
    std::string speed, gear, wheels;
    std::array<std::string, Perf::kRunCount> runs;
    std::string ruleOfThumb;
    // Top speed, acceleration, braking, traction: the order of kEstimateLabels, which is drawn
    // with the same index.
    std::array<std::string, 4> estimates;
};

// Built on the first call and handed out by reference; a copy would allocate and lose the storage
// gained in earlier frames.
Texts& Kept() {
    static Texts texts;
    return texts;
}

// Replaces the text. Clearing keeps the string's capacity, so an allocation comes only when the
// text outgrows what the string has held before.
template <typename... Args>
void Put(std::string& out, fmt::format_string<Args...> format, Args&&... args) {
    out.clear();
    fmt::format_to(std::back_inserter(out), format, std::forward<Args>(args)...);
}

// "4.83 s", "38.2 m", "238 km/h", or for 402 m "12.84 s, 178 km/h" (`withSpeed`): short
// enough for a row to hold the best and the one before.
void PutBest(std::string& out, Perf::Run run, const Perf::Best& best, bool withSpeed) {
    // Appends without clearing, unlike Put, so that PutRun can set two results in one string. The
    // run decides the unit of best.value: metres for the stop, km/h for top speed, seconds for the
    // rest.
    switch (run) {
    case Perf::Run::HundredToZero: fmt::format_to(std::back_inserter(out), "{:.1f} m", best.value); break;
    case Perf::Run::TopSpeed: fmt::format_to(std::back_inserter(out), "{:.0f} km/h", best.value); break;
    case Perf::Run::QuarterMile:
        fmt::format_to(std::back_inserter(out), "{:.2f} s", best.value);
        if (withSpeed) {
            fmt::format_to(std::back_inserter(out), ", {:.0f} km/h", best.speedKmh);
        }
        break;
    default: fmt::format_to(std::back_inserter(out), "{:.2f} s", best.value); break;
    }
}

// "4.83 s (was 5.61 s)"; "-" before a run was measured on this handling.
void PutRun(std::string& out, Perf::Run run) {
    // For 402 m, a best of 12.84 s at 178 km/h and an earlier 13.10 s give "12.84 s, 178 km/h (was
    // 13.10 s)".
    out.clear();
    const std::optional<Perf::Best> now = Perf::Results().Current(run);
    const std::optional<Perf::Best> was = Perf::Results().Was(run);
    if (now) {
        PutBest(out, run, *now, true);
    } else {
        out += "-";
    }
    // Independent of the current result: on a handling not yet measured the row can read "- (was
    // 5.61 s)".
    if (was) {
        out += " (was ";
        PutBest(out, run, *was, false);
        out += ")";
    }
}

// The runs without a case of their own are the timed launches to a speed, which share one text.
const Tessel::Details& RunDetails(Perf::Run run) {
    switch (run) {
    case Perf::Run::QuarterMile: return kQuarterMileDetails;
    case Perf::Run::HundredToZero: return kStopDetails;
    case Perf::Run::TopSpeed: return kTopSpeedDetails;
    default: return kLaunchDetails;
    }
}

}  // namespace

void UpdatePerformanceMenu() {
    Tessel::Menu& menu = GetMenu();
    Texts& texts = Kept();
    menu.Title(texts.title);
    const std::int32_t vehicle = Natives::VehiclePedIsIn(Natives::PlayerCharacter(), false);
    // Returning here leaves out the clearing row too, and lets the code below rely on an existing
    // vehicle.
    if (!Natives::EntityExists(vehicle)) {
        static const std::string kUnavailable = "Unavailable";
        menu.Subtitle(kUnavailable);
        menu.Option(kUnavailable, kUnavailableDetails);
        return;
    }
    AssignModelDisplayName(Natives::EntityModel(vehicle), texts.subtitle);
    menu.Subtitle(texts.subtitle);
    // The Enhanced edition's memory is left alone: no gear, no record, and the game's estimates,
    // which read the record, are not asked for.
    const bool enhanced = IsEnhancedEdition(CachedGameVersion());

    static const std::string kSpeed = "Speed", kGear = "Gear", kWheels = "On all wheels";
    // The game gives metres per second: 50 becomes "180.0 km/h / 111.8 mph", the mph figure being
    // derived from the km/h one.
    const float kmh = Natives::EntitySpeed(vehicle) * kKmhPerMetrePerSecond;
    Put(texts.speed, "{:.1f} km/h / {:.1f} mph", kmh, kmh * kMphPerKmh);
    menu.TextOption(kSpeed, texts.speed, kLiveDetails);
    // -1 stands for no gear to show: the Enhanced edition gets it without a memory read, and a
    // negative answer from VehicleCurrentGear hides the row in the same way. Gear 0 is reverse.
    if (const int gear = enhanced ? -1 : VehicleCurrentGear(vehicle); gear >= 0) {
        if (gear == 0) {
            Put(texts.gear, "R");
        } else {
            Put(texts.gear, "{}", gear);
        }
        menu.TextOption(kGear, texts.gear, kLiveDetails);
    }
    Put(texts.wheels, "{}", Natives::OnAllWheels(vehicle) ? "Yes" : "No");
    menu.TextOption(kWheels, texts.wheels, kLiveDetails);

    static const std::array<std::string, Perf::kRunCount> kRunLabels = [] {
        std::array<std::string, Perf::kRunCount> labels;
        for (std::size_t i = 0; i < Perf::kRunCount; ++i) {
            labels[i] = Perf::RunLabel(static_cast<Perf::Run>(i));
        }
        return labels;
    }();
    // Null in the Enhanced edition or when the vehicle has no record; the rule-of-thumb row is
    // then left out, while the measured runs still show.
    const VARN::CHandlingData* record = enhanced ? nullptr : GetHandlingPtr(vehicle);
    for (std::size_t i = 0; i < Perf::kRunCount; ++i) {
        const auto run = static_cast<Perf::Run>(i);
        PutRun(texts.runs[i], run);
        menu.TextOption(kRunLabels[i], texts.runs[i], RunDetails(run));
        // Placed inside the loop so that the estimate comes directly under the measured top speed.
        // By the factor its details give, a shown value of 150 yields 200.0 km/h.
        if (run == Perf::Run::TopSpeed && record != nullptr) {
            static const std::string kRuleOfThumb = "Top speed estimate";
            const TopSpeedEstimate estimate = TopSpeedRuleOfThumb(HandlingSchema::ShownValue(HandlingSchema::kTopSpeed, record));
            Put(texts.ruleOfThumb, "{:.1f} km/h", estimate.kph);
            menu.TextOption(kRuleOfThumb, texts.ruleOfThumb, kRuleOfThumbDetails);
        }
    }

    if (!enhanced) {
        static const std::array<std::string, 4> kEstimateLabels = {
            "Game's estimate: top speed", "Game's estimate: acceleration", "Game's estimate: braking",
            "Game's estimate: traction"};
        // Only the top speed is converted, from metres per second; the other three are shown as
        // the game returns them, to three decimals.
        Put(texts.estimates[0], "{:.1f} km/h", Natives::EstimatedTopSpeed(vehicle) * kKmhPerMetrePerSecond);
        Put(texts.estimates[1], "{:.3f}", Natives::EstimatedAcceleration(vehicle));
        Put(texts.estimates[2], "{:.3f}", Natives::EstimatedBraking(vehicle));
        Put(texts.estimates[3], "{:.3f}", Natives::EstimatedTraction(vehicle));
        for (std::size_t i = 0; i < kEstimateLabels.size(); ++i) {
            menu.TextOption(kEstimateLabels[i], texts.estimates[i], kGameEstimateDetails);
        }
    }

    static const std::string kClear = "Clear results of this handling";
    // The run rows above were formatted before this, so the cleared results disappear from them on
    // the next call.
    if (menu.Option(kClear, kClearDetails).Accepted) {
        Perf::Results().ForgetCurrentResults();
        Notify("Cleared the results of this handling");
    }
}
