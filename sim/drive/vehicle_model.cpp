#include "sim/drive/vehicle_model.h"

#include <algorithm>
#include <cmath>

#include "sim/world/game_memory.h"
#include "sim/world/handling_records.h"

namespace Sim::Drive {

namespace {

constexpr float kGravity = 9.81f;              // m/s²
constexpr float kDriveNewtons = 30000.0f;      // N at the wheels per unit of the drive force word
constexpr float kBrakeNewtons = 21000.0f;      // N per unit of the brake and handbrake words
constexpr float kDragNewtons = 2000.0f;        // N s²/m² per unit of the stored drag word
constexpr float kRolling = 0.015f;             // rolling resistance, a share of the weight
constexpr float kSliding = 0.8f;               // a spinning or locked tyre keeps this share of its grip
constexpr float kLateralPerRadian = 2.5f;      // the lateral grip is whole from 0.4 rad of curve on
constexpr float kShiftSeconds = 0.25f;         // divided by the clutch rate of the change
constexpr float kLongestShift = 1.0f;          // s
constexpr float kUpShift = 0.95f, kDownShift = 0.6f;  // engine speeds that change gear
constexpr float kIdle = 0.2f;                  // engine speed at rest, a share of the redline
constexpr float kMostLock = 1.2f;              // rad
constexpr float kFastest = 250.0f;             // m/s: nothing the record says goes faster

float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }
float NonNegative(float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; }

// The record's words the physics reads, non-finite ones as 0.
struct Words {
    float mass, inverseMass, drag, driveFront, driveRear, clutchUp, clutchDown, drive, maxVel, flatVel, brake,
        brakeFront, brakeRear, handBrake, lock, curveMax, curveMaxInverse, curveMin, curveRangeInverse,
        lateralInverse, tractionFront, tractionRear;
};

Words Read(const std::uint8_t* r) {
    auto f = [r](std::size_t offset) { return Finite(Get<float>(r, offset)); };
    // The inertia is the mass word's own: the inverse beside it is the game's, which editors
    // leave alone. Nothing weighs less than a kilogram, so no mass makes the inverse infinite.
    const float mass = NonNegative(Get<float>(r, Stored::Mass));
    return {mass,
            mass > 0.0f ? 1.0f / std::max(mass, 1.0f) : 0.0f,
            NonNegative(Get<float>(r, Stored::DragCoeff)),
            NonNegative(Get<float>(r, Stored::DriveFront)),
            NonNegative(Get<float>(r, Stored::DriveRear)),
            f(Stored::ClutchUpShift),
            f(Stored::ClutchDownShift),
            NonNegative(Get<float>(r, Stored::DriveForce)),
            f(Stored::DriveMaxVel),
            f(Stored::DriveMaxFlatVel),
            NonNegative(Get<float>(r, Stored::BrakeForce)),
            NonNegative(Get<float>(r, Stored::BrakeFront)),
            NonNegative(Get<float>(r, Stored::BrakeRear)),
            NonNegative(Get<float>(r, Stored::HandBrakeForce)),
            std::clamp(f(Stored::SteeringLock), -kMostLock, kMostLock),
            NonNegative(Get<float>(r, Stored::TractionCurveMax)),
            f(Stored::TractionCurveMaxInverse),
            f(Stored::TractionCurveMin),
            f(Stored::TractionCurveRangeInverse),
            f(Stored::TractionCurveLateralInverse),
            NonNegative(Get<float>(r, Stored::TractionFront)),
            NonNegative(Get<float>(r, Stored::TractionRear))};
}

// The load on an axle, N: the weight shared as the traction shares say.
float AxleLoad(const Words& w, float share) { return w.mass * kGravity * share * 0.5f; }

// What a tyre passes on of a demand, N: all of it within its grip, which the game tests with the
// curve's inverse; past it the tyre spins or locks and passes a share of its grip.
float Transmitted(const Words& w, float demand, float load, bool& slipping) {
    if (demand * w.curveMaxInverse > load) {
        slipping = true;
        return kSliding * w.curveMax * load;
    }
    return demand;
}

// The share of the drive force the engine gives at a speed: whole up to the flat velocity, down
// to nothing at the top gear's redline, the companion word.
float DriveShare(const Words& w, float speed) {
    if (speed >= w.maxVel) {
        return 0.0f;
    }
    if (speed <= w.flatVel) {
        return 1.0f;
    }
    return (w.maxVel - speed) / (w.maxVel - w.flatVel);
}

// The drive force passed to the ground, N, for a force asked of the engine (signed).
float DriveTransmitted(const Words& w, float force, bool& spinning) {
    const float shares = w.driveFront + w.driveRear;
    if (!(shares > 0.0f) || force == 0.0f) {
        return 0.0f;
    }
    const float sign = force > 0.0f ? 1.0f : -1.0f;
    const float demand = std::fabs(force);
    float passed = 0.0f;
    if (w.driveFront > 0.0f) {
        passed += Transmitted(w, demand * w.driveFront / shares, AxleLoad(w, w.tractionFront), spinning);
    }
    if (w.driveRear > 0.0f) {
        passed += Transmitted(w, demand * w.driveRear / shares, AxleLoad(w, w.tractionRear), spinning);
    }
    return sign * passed;
}

// The braking force passed to the ground, N, always against the motion.
float BrakeTransmitted(const Words& w, float pedal, float handbrake) {
    const float force = pedal * w.brake * kBrakeNewtons;
    bool locked = false;
    const float front = Transmitted(w, force * w.brakeFront * 0.5f, AxleLoad(w, w.tractionFront), locked);
    const float rear = Transmitted(w, force * w.brakeRear * 0.5f + handbrake * w.handBrake * kBrakeNewtons,
                                   AxleLoad(w, w.tractionRear), locked);
    return front + rear;
}

// The highest lateral acceleration, m/s²: the curve's peak grip, in whole from a wide enough
// lateral curve (read through its inverse); a sliding tyre holds what the curve's minimum gives.
float LateralGrip(const Words& w, bool sliding) {
    const float angle = w.lateralInverse > 0.0f ? kLateralPerRadian / w.lateralInverse : 0.0f;
    float grip = kGravity * w.curveMax * std::min(1.0f, angle);
    if (sliding && w.curveMax > 0.0f) {
        const float slide = w.curveMax - (w.curveRangeInverse > 0.0f ? 1.0f / w.curveRangeInverse : 0.0f);
        grip *= std::clamp(slide / w.curveMax, 0.1f, 1.0f);
    }
    return grip;
}

// Bytes of the vehicle, bounds-checked: a test may move a field anywhere.
std::uint8_t* Field(const Body& body, std::int32_t offset, std::size_t width) {
    if (body.object == nullptr || offset < 0 || static_cast<std::size_t>(offset) + width > kVehicleObjectSize) {
        return nullptr;
    }
    return body.object + offset;
}

struct Gearbox {
    int gear = 1;
    int top = 1;
    float ratios[kMostGearRatios] = {};
};

Gearbox ReadGearbox(const Body& body) {
    Gearbox box;
    if (body.layout == nullptr) {
        return box;
    }
    const std::int32_t base = body.layout->nextGear;
    if (const std::uint8_t* p = Field(body, base + kTopGear, 1)) {
        box.top = std::clamp<int>(Get<std::uint8_t>(p, 0), 1, kMostGearRatios - 1);
    }
    if (const std::uint8_t* p = Field(body, base + kCurrentGear, 2)) {
        box.gear = std::clamp<int>(Get<std::uint16_t>(p, 0), 0, box.top);
    }
    for (int g = 0; g < kMostGearRatios; ++g) {
        if (const std::uint8_t* p = Field(body, base + kGearRatios + 4 * g, 4)) {
            box.ratios[g] = Finite(Get<float>(p, 0));
        }
    }
    return box;
}

// The speed at the redline in a gear, m/s: the top gear's is the companion word.
float GearTopSpeed(const Words& w, const Gearbox& box, int gear) {
    const float ratio = std::fabs(box.ratios[std::clamp(gear, 0, kMostGearRatios - 1)]);
    const float top = std::fabs(box.ratios[box.top]);
    return ratio > 0.0f && top > 0.0f ? std::max(0.0f, w.maxVel) * top / ratio : std::max(0.0f, w.maxVel);
}

void WriteEngine(const Body& body, int gear, float rpm, float clutch, float throttle) {
    if (body.layout == nullptr) {
        return;
    }
    const std::int32_t base = body.layout->nextGear;
    for (const std::int32_t at : {base, base + kCurrentGear}) {
        if (std::uint8_t* p = Field(body, at, 2)) {
            Put<std::uint16_t>(p, 0, static_cast<std::uint16_t>(gear));
        }
    }
    if (std::uint8_t* p = Field(body, body.layout->rpm, 4)) {
        Put(p, 0, rpm);
    }
    if (std::uint8_t* p = Field(body, body.layout->rpm + kClutch, 4)) {
        Put(p, 0, clutch);
    }
    if (std::uint8_t* p = Field(body, body.layout->rpm + kThrottle, 4)) {
        Put(p, 0, throttle);
    }
}

float Radians(float degrees) { return degrees * 0.017453292f; }
float Degrees(float radians) { return radians * 57.29578f; }

float WrapHeading(float heading) {
    heading = std::fmod(heading, 360.0f);
    return heading < 0.0f ? heading + 360.0f : heading;
}

// The handling type of each of the record's sub-handling entries, asked through its own table;
// `visit` returns false to stop.
template <typename Visit>
void ForEachSubType(const std::uint8_t* record, Visit visit) {
    const std::uint8_t* entries = record != nullptr ? GetPointer(record, Stored::SubArray) : nullptr;
    const std::uint16_t count = record != nullptr ? Get<std::uint16_t>(record, Stored::SubCount) : 0;
    for (std::uint16_t i = 0; entries != nullptr && i < count; ++i) {
        std::uint8_t* sub = GetPointer(entries, i * 8u);
        if (sub == nullptr) {
            continue;
        }
        using TypeGetter = std::int32_t(VARN_SIM_GAME_CALL*)(void*);
        const auto type =
            reinterpret_cast<TypeGetter>(GetPointer(GetPointer(sub, Stored::VirtualTable), Stored::TypeSlot * 8))(sub);
        if (!visit(type)) {
            return;
        }
    }
}

}  // namespace

Kind KindOf(const std::uint8_t* record) {
    if (record == nullptr) {
        return Kind::Parked;
    }
    Kind kind = Kind::Car;
    ForEachSubType(record, [&kind](std::int32_t type) {
        switch (type) {
            case HandlingType::Bike: kind = Kind::Bike; return true;
            case HandlingType::Car:
            case HandlingType::SpecialFlight:
            case HandlingType::Weapon: return true;
            default:
                if (type >= HandlingType::Flying && type <= HandlingType::Trailer) {
                    kind = Kind::Parked;
                    return false;
                }
                return true;
        }
    });
    return kind;
}

bool Floats(const std::uint8_t* record) {
    bool floats = false;
    ForEachSubType(record, [&floats](std::int32_t type) {
        floats = type == HandlingType::Boat || type == HandlingType::SeaPlane || type == HandlingType::Submarine;
        return !floats;
    });
    return floats;
}

float ForwardSpeed(const World::Placement& at, const VehicleState& state) {
    const float h = Radians(at.heading);
    return -std::sin(h) * state.velocity.x + std::cos(h) * state.velocity.y;
}

void Step(const std::uint8_t* record, Kind kind, const Body& body, const Input& input, double dt,
          World::Placement& at, VehicleState& state) {
    const float seconds = static_cast<float>(dt);
    if (record == nullptr || kind == Kind::Parked || !(seconds > 0.0f)) {
        return;
    }
    const Words w = Read(record);
    Gearbox box = ReadGearbox(body);
    const float throttle = std::clamp(Finite(input.throttle), 0.0f, 1.0f);
    const float brake = std::clamp(Finite(input.brake), 0.0f, 1.0f);
    const float handbrake = std::clamp(Finite(input.handbrake), 0.0f, 1.0f);
    const float steer = std::clamp(Finite(input.steer), -1.0f, 1.0f);
    const float u = std::clamp(Finite(ForwardSpeed(at, state)), -kFastest, kFastest);

    // The pedals: the throttle drives forward unless the car rolls back, when it brakes; the
    // brake brakes the car to a standstill, and from there drives it backwards.
    const float reverseTop = GearTopSpeed(w, box, 0);
    float engine = 0.0f;  // N asked of the engine, signed
    float pedal = 0.0f;   // brake pedal, 0 to 1
    bool reversing = false;
    if (throttle > 0.0f && u >= 0.0f) {
        engine = throttle * w.drive * kDriveNewtons * DriveShare(w, u);
    } else if (throttle > 0.0f) {
        pedal = throttle;
    }
    if (brake > 0.0f && u > 0.0f) {
        pedal = std::max(pedal, brake);
    } else if (brake > 0.0f && throttle == 0.0f) {
        reversing = true;
        const float share = reverseTop > 0.0f ? std::max(0.0f, 1.0f - std::max(0.0f, -u) / reverseTop) : 0.0f;
        engine = -brake * w.drive * kDriveNewtons * share;
    }

    // The clutch passes the drive only for the part of the frame it is closed.
    const float engaged = std::clamp(1.0f - state.clutchOpenSeconds / seconds, 0.0f, 1.0f);
    state.clutchOpenSeconds = std::max(0.0f, state.clutchOpenSeconds - seconds);
    bool spinning = false;
    const float drive = DriveTransmitted(w, engine * engaged, spinning);
    state.wheelspin = spinning;
    const float resist = BrakeTransmitted(w, pedal, handbrake) + kDragNewtons * w.drag * u * u +
                         (u != 0.0f || drive != 0.0f ? kRolling * w.mass * kGravity : 0.0f);

    // Resistance stops the car; it never drives it the other way.
    const float moved = u + drive * w.inverseMass * seconds;
    const float slowed = resist * w.inverseMass * seconds;
    float u1 = std::fabs(moved) <= slowed ? 0.0f : moved - (moved > 0.0f ? slowed : -slowed);
    u1 = std::clamp(Finite(u1), -kFastest, kFastest);

    // Steering: the wheels' path, as far as the lateral grip holds it.
    const float angle = steer * w.lock;
    float yawRate = u1 * std::tan(angle) / std::max(0.5f, body.wheelbase);  // rad/s, to the left positive
    const float lateral = std::fabs(u1 * yawRate);
    const float grip = LateralGrip(w, handbrake > 0.0f || spinning);
    if (lateral > grip) {
        yawRate *= grip / lateral;
    }
    yawRate = Finite(yawRate);
    const float turn = -Degrees(yawRate * seconds);  // a right turn lowers the heading
    const float middle = Radians(at.heading + turn * 0.5f);
    const float along = 0.5f * (u + u1) * seconds;
    at.x += -std::sin(middle) * along;
    at.y += std::cos(middle) * along;
    at.heading = WrapHeading(at.heading + turn);
    const float h = Radians(at.heading);
    state.velocity = {-std::sin(h) * u1, std::cos(h) * u1, 0.0f};

    // The gearbox changes up near the redline and down well below the lower gear's.
    int gear = box.gear;
    if (reversing && u1 <= 0.0f) {
        gear = 0;
    } else if (gear == 0 && u1 >= 0.0f) {
        gear = 1;
    }
    if (gear >= 1) {
        if (gear < box.top && u1 >= kUpShift * GearTopSpeed(w, box, gear)) {
            ++gear;
            state.clutchOpenSeconds = std::min(kLongestShift, kShiftSeconds / std::max(0.1f, w.clutchUp));
        } else if (gear > 1 && u1 < kDownShift * GearTopSpeed(w, box, gear - 1)) {
            --gear;
            state.clutchOpenSeconds = std::min(kLongestShift, kShiftSeconds / std::max(0.1f, w.clutchDown));
        }
    }
    const float redline = GearTopSpeed(w, box, gear);
    const float rpm = redline > 0.0f ? std::clamp(std::fabs(u1) / redline, kIdle, 1.0f) : kIdle;
    WriteEngine(body, gear, rpm, state.clutchOpenSeconds > 0.0f ? 0.0f : 1.0f, reversing ? brake : throttle);
}

Estimates EstimatesOf(const std::uint8_t* record) {
    Estimates e;
    if (record == nullptr) {
        return e;
    }
    const Words w = Read(record);
    auto net = [&w](float u) {
        bool spinning = false;
        const float drive = DriveTransmitted(w, w.drive * kDriveNewtons * DriveShare(w, u), spinning);
        return drive - kDragNewtons * w.drag * u * u - kRolling * w.mass * kGravity;
    };
    if (net(0.0f) > 0.0f) {
        float low = 0.0f, high = std::clamp(w.maxVel, 0.0f, kFastest);
        for (int i = 0; i < 40; ++i) {
            const float middle = 0.5f * (low + high);
            (net(middle) > 0.0f ? low : high) = middle;
        }
        e.topSpeed = low;
    }
    e.acceleration = Finite(std::max(0.0f, net(0.0f)) * w.inverseMass / kGravity);
    e.braking = Finite(BrakeTransmitted(w, 1.0f, 0.0f) * w.inverseMass / kGravity);
    e.traction = Finite(LateralGrip(w, false) / kGravity);
    e.topSpeed = Finite(e.topSpeed);
    return e;
}

}  // namespace Sim::Drive
