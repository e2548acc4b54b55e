#include "plugin/drive_sampling.h"

#include <cstdint>
#include <optional>
#include <string>

#include "files/handling_fields.h"
#include "memory/current_handling.h"
#include "memory/handling_access.h"
#include "memory/handling_changes.h"
#include "memory/vehicle_natives.h"
#include "memory/vehicle_offsets.h"
#include "perf/drive_natives.h"
#include "perf/run_detector.h"
#include "perf/run_results.h"
#include "perf/runs_csv.h"

namespace {

struct DriveState {
    Perf::RunDetector detector;
    Perf::RunDetector::Finished finished{};
    // What the current set of results is for.
    bool driving = false;
    std::int32_t vehicle = 0;
    std::uint64_t fingerprint = 0;
    std::uint64_t forgotten = 0;
    // What runs.csv says the runs were driven on, worked out when the handling became current:
    // a run finished as the handling is left belongs to the one left.
    std::string modelName;
    std::string handlingName;
    std::optional<std::uint64_t> recordFingerprint;
    std::optional<std::size_t> fieldsChanged;
};

DriveState& State() {
    static DriveState state;
    return state;
}

void Record(DriveState& state, std::size_t count) {
    const Perf::DrivenOn on{state.modelName, state.handlingName, state.recordFingerprint, state.fieldsChanged};
    for (std::size_t i = 0; i < count; ++i) {
        Perf::Results().Add(state.finished[i]);
        Perf::AppendRun(on, state.finished[i]);
    }
}

// The vehicle or its handling is left: the drive's highest speed held counts for the handling
// left, and nothing under way counts at all.
void Leave(DriveState& state) {
    if (!state.driving) {
        return;
    }
    Record(state, state.detector.Reset(state.finished));
    Perf::Results().ClearCurrent();
    state.driving = false;
}

void Enter(DriveState& state, std::int32_t vehicle, const VARN::CHandlingData* record, std::uint64_t fingerprint) {
    const std::uint32_t model = Natives::EntityModel(vehicle);
    state.driving = true;
    state.vehicle = vehicle;
    state.fingerprint = fingerprint;
    Perf::Results().SetCurrent(model, fingerprint);
    state.forgotten = Perf::Results().ForgottenCount();
    AssignModelDisplayName(model, state.modelName);
    if (record != nullptr) {
        state.handlingName = HandlingLogTag(record->handlingName);
        state.recordFingerprint = fingerprint;
        const std::optional<VARN::CHandlingDataItem> changed = ChangedHandling(*record);
        state.fieldsChanged = changed ? HandlingFields::TallyFields(*changed).set : 0;
    } else {
        state.handlingName.clear();
        state.recordFingerprint.reset();
        state.fieldsChanged.reset();
    }
}

}  // namespace

void SampleDrive() {
    DriveState& state = State();
    const std::int32_t vehicle = Natives::VehiclePedIsIn(Natives::PlayerCharacter(), false);
    if (!Natives::EntityExists(vehicle)) {
        Leave(state);
        return;
    }
    // Where no record can be read (the Enhanced edition), the model's runs are one set.
    const VARN::CHandlingData* record = GetHandlingPtr(vehicle);
    const std::uint64_t fingerprint = record != nullptr ? HandlingValuesFingerprint(*record) : 0;
    if (!state.driving || !Perf::Results().HasCurrent() || vehicle != state.vehicle || fingerprint != state.fingerprint) {
        Leave(state);
        Enter(state, vehicle, record, fingerprint);
    } else if (Perf::Results().ForgottenCount() != state.forgotten) {
        // The player cleared this handling's results: what is under way goes with them.
        state.forgotten = Perf::Results().ForgottenCount();
        state.detector.Reset(state.finished);
    }

    const Native::Vector3 position = Natives::EntityPosition(vehicle, true);
    Perf::DriveSample sample;
    sample.timeMs = Natives::GameTimer();
    sample.speed = Natives::EntitySpeed(vehicle);
    sample.forward = Natives::EntitySpeedVector(vehicle, true).y;
    sample.x = position.x;
    sample.y = position.y;
    sample.z = position.z;
    sample.brake = Natives::ControlPressed(0, Natives::kBrakeControl);
    Record(state, state.detector.Step(sample, state.finished));
    if (const double held = state.detector.HeldTopSpeedKmh(); held > 0.0) {
        // Shown as it rises; runs.csv gets the drive's when it ends.
        Perf::Results().Add({Perf::Run::TopSpeed, held, 0.0});
    }
}

void ForgetDrive() {
    DriveState& state = State();
    state.detector.Reset(state.finished);
    state.driving = false;
    Perf::Results().ClearCurrent();
}
