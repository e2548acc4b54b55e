// The simulated game's vehicle model drives the fleet's car as modders expect of each handling
// change, the same at any frame rate, from the controls the keyboard and the pad give, and the
// natives report its motion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "script/host.h"
#include "sim/drive/run_meter.h"
#include "sim/host/session.h"
#include "sim/world/handling_fields.h"
#include "sim/world/model_geometry.h"

namespace {

using Native::Invoke;

constexpr int kW = 'W', kS = 'S', kA = 'A', kD = 'D';

// A run of the game without the plug-in: the player sits in the fleet's car, whose record holds
// what the game's own record building stores for the given definition.
class Drive {
public:
    explicit Drive(const Sim::HandlingDef& def, double fps = 0.0) : session_(Options(fps)) {
        Sim::World& world = session_.GameWorld();
        car_ = world.PlayerVehicle();
        std::uint8_t* record = world.VehicleHandling(car_);
        const std::uint8_t* built = Sim::BuildHandlingRecord(heap_, def);
        // The words before the sub-handling array: the car keeps its own sub-handling records.
        std::memcpy(record + 0x0C, built + 0x0C, Sim::Stored::SubArray - 0x0C);
    }

    Sim::Session& Session() { return session_; }
    Sim::World& World() { return session_.GameWorld(); }
    std::int32_t Car() const { return car_; }
    double Seconds() const { return static_cast<double>(session_.Frame()) * session_.Options().frameMs / 1000.0; }
    int FramesOf(double seconds) const { return static_cast<int>(std::ceil(seconds * 1000.0 / session_.Options().frameMs)); }
    float SpeedKmh() { return Native::Invoke<float>(0xD5037BA82E12416F, car_) * 3.6f; }

    // Runs frames until the condition holds, for at most `seconds` of game time.
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        for (int i = FramesOf(seconds); i > 0; --i) {
            session_.RunFrame();
            if (done()) {
                return true;
            }
        }
        return false;
    }

private:
    static Sim::SessionOptions Options(double fps) {
        Sim::SessionOptions o;
        if (fps > 0.0) {
            o.frameMs = 1000.0 / fps;
        }
        return o;
    }

    Sim::GameHeap heap_;
    Sim::Session session_;
    std::int32_t car_ = 0;
};

Sim::HandlingDef Corsair() { return Sim::Fleet().front().handling; }

// ---- The measurements, each a run of its own on a fresh car -------------------------------------

double ZeroToHundredAt(const Sim::HandlingDef& def, double fps) {
    Drive run(def, fps);
    run.Session().RunFrames(3);
    run.Session().PressKey(kW, true);
    EXPECT_TRUE(run.RunUntil([&] { return run.Session().Run().ZeroToHundred().has_value(); }, 60.0));
    return run.Session().Run().ZeroToHundred().value_or(Sim::Drive::RunMeter::Launch{}).seconds;
}

double ZeroToHundred(const Sim::HandlingDef& def) { return ZeroToHundredAt(def, 0.0); }

double TopSpeed(const Sim::HandlingDef& def) {
    Drive run(def);
    run.Session().PressKey(kW, true);
    run.RunUntil([] { return false; }, 90.0);
    return run.Session().Run().TopSpeedKmh();
}

double HundredToZero(const Sim::HandlingDef& def) {
    Drive run(def);
    run.Session().PressKey(kW, true);
    EXPECT_TRUE(run.RunUntil([&] { return run.SpeedKmh() >= 130.0f; }, 60.0));
    run.Session().PressKey(kW, false);
    run.Session().PressKey(kS, true);
    EXPECT_TRUE(run.RunUntil([&] { return run.Session().Run().HundredToZeroMetres().has_value(); }, 30.0));
    return run.Session().Run().HundredToZeroMetres().value_or(0.0);
}

// The widest distance between two points of the path while the car coasts round at full lock.
double TurningCircle(const Sim::HandlingDef& def) {
    Drive run(def);
    run.Session().PressKey(kW, true);
    EXPECT_TRUE(run.RunUntil([&] { return run.SpeedKmh() >= 18.0f; }, 10.0));
    run.Session().PressKey(kW, false);
    run.Session().PressKey(kD, true);
    std::vector<Sim::World::Placement> path;
    run.RunUntil([&] {
        path.push_back(run.World().PlacementOf(run.Car()));
        return false;
    }, 12.0);
    double widest = 0.0;
    for (std::size_t i = 0; i < path.size(); i += 2) {
        for (std::size_t j = i + 1; j < path.size(); j += 2) {
            widest = std::max(widest, std::hypot(double(path[i].x - path[j].x), double(path[i].y - path[j].y)));
        }
    }
    return widest;
}

// The highest speed times turning rate while the car is thrown into a full-lock turn at speed.
double HighestLateral(const Sim::HandlingDef& def) {
    Drive run(def);
    run.Session().PressKey(kW, true);
    EXPECT_TRUE(run.RunUntil([&] { return run.SpeedKmh() >= 80.0f; }, 20.0));
    run.Session().PressKey(kD, true);
    double highest = 0.0;
    float heading = run.World().PlacementOf(run.Car()).heading;
    const double frame = run.Session().Options().frameMs / 1000.0;
    run.RunUntil([&] {
        const float now = run.World().PlacementOf(run.Car()).heading;
        double turned = std::fabs(double(now) - heading);
        turned = std::min(turned, 360.0 - turned) * 3.14159265358979 / 180.0;
        highest = std::max(highest, run.SpeedKmh() / 3.6 * turned / frame);
        heading = now;
        return false;
    }, 2.0);
    return highest;
}

// ---- The effects modders expect, each against the car's own values ---------------------------------

struct Effect {
    const char* field;
    float factor;       // the field's own value times this
    std::optional<float> value;  // or this value
    double (*measure)(const Sim::HandlingDef&);
    const char* measured;
    // The changed car's figure over the car's own: at least (a rise) or at most (a fall).
    double atLeast, atMost;
};

class Effects : public testing::TestWithParam<Effect> {};

TEST_P(Effects, ActAsModdersExpectByAtLeastTheGivenAmount) {
    const Effect& e = GetParam();
    const Sim::HandlingDef own = Corsair();
    Sim::HandlingDef changed = own;
    const float before = Sim::FileField(own, e.field).value();
    ASSERT_TRUE(Sim::SetFileField(changed, e.field, e.value.value_or(before * e.factor)));
    const double base = e.measure(own), after = e.measure(changed);
    ASSERT_GT(base, 0.0);
    const double ratio = after / base;
    EXPECT_GE(ratio, e.atLeast) << e.measured << ": " << base << " -> " << after;
    EXPECT_LE(ratio, e.atMost) << e.measured << ": " << base << " -> " << after;
}

constexpr double kAny = 1e9;

// From the table of effects: "at least 20% quicker" is a time of at most 1/1.2 of the car's own.
INSTANTIATE_TEST_SUITE_P(
    Corsair, Effects,
    testing::Values(Effect{"fInitialDriveForce", 2.0f, {}, ZeroToHundred, "0-100 km/h", 0.0, 1.0 / 1.2},
                    Effect{"fMass", 1.5f, {}, ZeroToHundred, "0-100 km/h", 1.1, kAny},
                    Effect{"fInitialDragCoeff", 2.0f, {}, TopSpeed, "top speed", 0.0, 0.95},
                    Effect{"fInitialDriveMaxFlatVel", 0.5f, {}, TopSpeed, "top speed", 0.0, 0.7},
                    Effect{"fBrakeForce", 2.0f, {}, HundredToZero, "100-0 km/h", 0.0, 0.8},
                    Effect{"fTractionCurveMax", 0.5f, {}, ZeroToHundred, "0-100 km/h", 1.1, kAny},
                    Effect{"fSteeringLock", 0.5f, {}, TurningCircle, "turning circle", 1.3, kAny},
                    Effect{"fTractionCurveLateral", 0.5f, {}, HighestLateral, "lateral acceleration", 0.0, 0.8},
                    Effect{"fBrakeBiasFront", 1.0f, 1.0f, HundredToZero, "100-0 km/h", 1.0 + 1e-6, kAny},
                    Effect{"fBrakeBiasFront", 1.0f, 0.0f, HundredToZero, "100-0 km/h", 1.0 + 1e-6, kAny}),
    [](const testing::TestParamInfo<Effect>& info) {
        return std::string(info.param.field) + "_" + std::to_string(info.index);
    });

TEST(DriveFrameRate, ZeroToHundredAgreesWithinOnePercentAt30And60And144Fps) {
    const double at30 = ZeroToHundredAt(Corsair(), 30.0), at60 = ZeroToHundredAt(Corsair(), 60.0),
                 at144 = ZeroToHundredAt(Corsair(), 144.0);
    for (double t : {at30, at60, at144}) {
        EXPECT_NEAR(t / at60, 1.0, 0.01) << at30 << " " << at60 << " " << at144;
    }
    // Game time follows the frame: 144 frames are one second of it.
    Drive run(Corsair(), 144.0);
    run.Session().RunFrames(144);
    EXPECT_EQ(run.Session().NowMs(), 1000u);
    EXPECT_NEAR(Invoke<float>(0x15C40837039FFAF7), 1.0f / 144.0f, 1e-6f);
}

// ---- Controls and what the game reports -------------------------------------------------------------

TEST(DriveControls, KeysAndThePadHoldTheGamesDrivingAndFrontendControls) {
    Drive run(Corsair());
    Sim::Session& s = run.Session();
    struct Case {
        int key;
        int control;
        float value;
    };
    // As the game maps its keyboard: W 71, S 72, A and D the steering axis 59, Space 76, E 206, Q 205.
    for (const Case c : {Case{kW, 71, 1.0f}, Case{kS, 72, 1.0f}, Case{kA, 59, -1.0f}, Case{kD, 59, 1.0f},
                         Case{' ', 76, 1.0f}, Case{'E', 206, 1.0f}, Case{'Q', 205, 1.0f}}) {
        SCOPED_TRACE(c.key);
        // At the start of the frame, as the player's keys come, so that "just" compares with the frame before.
        s.At(s.Frame() + 1, [&s, key = c.key] { s.PressKey(key, true); });
        s.RunFrame();
        EXPECT_TRUE(Invoke<bool>(0xF3A21BCD95725A4A, 0, c.control));
        EXPECT_FLOAT_EQ(Invoke<float>(0xEC3C9B8D5327B563, 0, c.control), c.value);
        EXPECT_TRUE(s.Ui().controls.PressedThisFrame(c.control));
        s.At(s.Frame() + 1, [&s, key = c.key] { s.PressKey(key, false); });
        s.RunFrame();
        EXPECT_FALSE(Invoke<bool>(0xF3A21BCD95725A4A, 0, c.control));
        EXPECT_TRUE(s.Ui().controls.JustReleased(c.control));
    }
    // Both steering keys cancel out; the pad's stick is a value of its own, added.
    s.PressKey(kA, true);
    s.PressKey(kD, true);
    s.RunFrame();
    EXPECT_FLOAT_EQ(Invoke<float>(0xEC3C9B8D5327B563, 0, 59), 0.0f);
    s.PressKey(kA, false);
    s.PressKey(kD, false);
    s.SetControlValue(59, -0.4f);
    s.RunFrame();
    EXPECT_FLOAT_EQ(Invoke<float>(0xEC3C9B8D5327B563, 0, 59), -0.4f);
    s.SetControlValue(59, -3.0f);
    s.RunFrame();
    EXPECT_FLOAT_EQ(Invoke<float>(0xEC3C9B8D5327B563, 0, 59), -1.0f);
    // Another pad has nothing held; a disabled control reads as not pressed and at rest.
    EXPECT_FALSE(Invoke<bool>(0xF3A21BCD95725A4A, 2, 59));
    Invoke(0xFE99B66D079CF6BC, 0, 59, 1);
    EXPECT_FALSE(Invoke<bool>(0xF3A21BCD95725A4A, 0, 59));
    EXPECT_FLOAT_EQ(Invoke<float>(0xEC3C9B8D5327B563, 0, 59), 0.0f);
    // Other keys hold no control.
    s.SetControlValue(59, 0.0f);
    s.PressKey('R', true);
    s.RunFrame();
    for (int control : {59, 71, 72, 76, 205, 206}) {
        EXPECT_FALSE(Invoke<bool>(0xF3A21BCD95725A4A, 0, control)) << control;
    }
}

TEST(DriveNatives, ReportTheCarsMotionForwardAndInReverse) {
    Drive run(Corsair());
    Sim::Session& s = run.Session();
    const std::int32_t car = run.Car();
    const Sim::World::Placement start = run.World().PlacementOf(car);
    s.RunFrames(30);
    // Without input the car stands where it was parked.
    EXPECT_FLOAT_EQ(Invoke<float>(0xD5037BA82E12416F, car), 0.0f);
    EXPECT_FLOAT_EQ(run.World().PlacementOf(car).x, start.x);
    EXPECT_FLOAT_EQ(run.World().PlacementOf(car).y, start.y);
    EXPECT_EQ(Invoke<std::int32_t>(0x9CD27B0045628463), 30 * 16);

    s.PressKey(kW, true);
    s.RunFrames(200);
    const float speed = Invoke<float>(0xD5037BA82E12416F, car);
    EXPECT_GT(speed, 5.0f);
    const Native::Vector3 relative = Invoke<Native::Vector3>(0x9A8D700A51CB7B0D, car, true);
    EXPECT_NEAR(relative.y, speed, 1e-3f);
    EXPECT_NEAR(relative.x, 0.0f, 1e-3f);
    // The world's velocity points where the car heads (0 degrees is north, +y).
    const float heading = Invoke<float>(0xE83D4F9BA2A38914, car) * 3.14159265f / 180.0f;
    const Native::Vector3 world = Invoke<Native::Vector3>(0x9A8D700A51CB7B0D, car, false);
    EXPECT_NEAR(world.x, -std::sin(heading) * speed, 1e-3f);
    EXPECT_NEAR(world.y, std::cos(heading) * speed, 1e-3f);
    const Native::Vector3 at = Invoke<Native::Vector3>(0x3FEF770D40960D5A, car, true);
    EXPECT_GT(std::hypot(at.x - start.x, at.y - start.y), 5.0f);
    EXPECT_TRUE(Invoke<bool>(0xB104CD1BABF302E2, car));
    // The gear and the engine speed go where the plug-in finds them.
    const Sim::VehicleLayout& l = run.World().Layout();
    const std::uint8_t* object = run.World().EntityObject(car);
    EXPECT_GE(Sim::Get<std::uint16_t>(object, l.nextGear + 2), 2);
    const float rpm = Sim::Get<float>(object, l.rpm);
    EXPECT_GT(rpm, 0.2f);
    EXPECT_LE(rpm, 1.0f);

    // The brake stops the car, then drives it backwards: relative y goes negative.
    s.PressKey(kW, false);
    s.PressKey(kS, true);
    ASSERT_TRUE(run.RunUntil([&] { return Invoke<Native::Vector3>(0x9A8D700A51CB7B0D, car, true).y < -1.0f; }, 20.0));
    EXPECT_GT(Invoke<float>(0xD5037BA82E12416F, car), 1.0f);
    EXPECT_EQ(Sim::Get<std::uint16_t>(object, l.nextGear + 2), 0);
    // Nothing of this is kept in the record of vehicle calls.
    EXPECT_TRUE(run.World().VehicleCalls().empty());
}

TEST(DriveNatives, TheGamesEstimatesFollowTheRecord) {
    const double reached = TopSpeed(Corsair());
    Drive own(Corsair());
    const float top = Invoke<float>(0x53AF99BAA671CA47, own.Car()), accel = Invoke<float>(0x5DD35C8D074E57AE, own.Car()),
                brake = Invoke<float>(0xAD7E85FC227197C4, own.Car()), grip = Invoke<float>(0xA132FB5370554DB0, own.Car());
    // A top speed a hard run reaches, in m/s.
    EXPECT_NEAR(top * 3.6f, reached, 2.0);
    EXPECT_GT(accel, 0.0f);
    EXPECT_GT(brake, accel);
    EXPECT_GT(grip, 0.0f);
    EXPECT_FLOAT_EQ(Invoke<float>(0x53AF99BAA671CA47, 0), 0.0f);
}

TEST(DriveKinds, ParkedKindsStandAndTheReportSaysSo) {
    for (const Sim::FleetModel& model : Sim::Fleet()) {
        SCOPED_TRACE(model.name);
        Sim::Session session{Sim::SessionOptions{}};
        Sim::World& world = session.GameWorld();
        const std::int32_t vehicle = world.VehicleOfModel(model.name);
        world.PutPlayerIn(vehicle);
        session.PressKey(kW, true);
        session.RunFrames(120);
        const bool drives = model.name == "corsair" || model.name == "kestrel" || model.name == "skylark";
        EXPECT_EQ(Native::Invoke<float>(0xD5037BA82E12416F, vehicle) > 1.0f, drives);
        const std::string report = Sim::Drive::DrivingReport(session.Run(), !drives);
        if (!drives) {
            EXPECT_EQ(report, "Driving:       not simulated for this vehicle kind\n");
        }
        // The boat, the submarine and the seaplane float; everything else stands on its wheels.
        const bool floats = model.name == "marlin" || model.name == "nautilus" || model.name == "pelican";
        EXPECT_EQ(Native::Invoke<bool>(0xB104CD1BABF302E2, vehicle), !floats);
    }
}

// At a walking pace the wheels roll where they point: a circle of diameter 2·L/tan(lock), L the
// model's wheelbase from its wheel bones, for the bike as for the car.
TEST(DriveSteering, TheTurningCircleFollowsTheModelsWheelbaseAndLock) {
    for (const char* name : {"corsair", "kestrel"}) {
        SCOPED_TRACE(name);
        Sim::Session session{Sim::SessionOptions{}};
        Sim::World& world = session.GameWorld();
        const std::int32_t vehicle = world.VehicleOfModel(name);
        world.PutPlayerIn(vehicle);
        const Sim::ModelGeometry& shape = *Sim::GeometryOfModel(world.ModelHash(vehicle));
        float front = -1e9f, rear = 1e9f;
        for (const Sim::Bone& bone : shape.bones) {
            front = std::max(front, bone.offset.y);
            rear = std::min(rear, bone.offset.y);
        }
        const double lock = world.FleetModelOf(world.ModelHash(vehicle))->handling.steeringLock * 3.14159265358979 / 180.0;
        const double expected = 2.0 * (front - rear) / std::tan(lock);
        session.PressKey(kW, true);
        for (int i = 0; i < 600 && Native::Invoke<float>(0xD5037BA82E12416F, vehicle) < 4.0f; ++i) session.RunFrame();
        session.PressKey(kW, false);
        session.PressKey(kD, true);
        std::vector<Sim::World::Placement> path;
        for (int i = 0; i < 600; ++i) {
            session.RunFrame();
            path.push_back(world.PlacementOf(vehicle));
        }
        double widest = 0.0;
        for (std::size_t i = 0; i < path.size(); ++i) {
            for (std::size_t j = i + 1; j < path.size(); ++j) {
                widest = std::max(widest, std::hypot(double(path[i].x - path[j].x), double(path[i].y - path[j].y)));
            }
        }
        EXPECT_NEAR(widest / expected, 1.0, 0.02) << widest << " against " << expected;
    }
}

// The handbrake (Space, control 76) brakes the rear wheels: the car slows faster than rolling
// on, and holds where it stopped.
TEST(DriveSteering, TheHandbrakeBrakes) {
    auto slowedBy = [](bool handbrake) {
        Drive run(Corsair());
        run.Session().PressKey(kW, true);
        EXPECT_TRUE(run.RunUntil([&] { return run.SpeedKmh() >= 60.0f; }, 20.0));
        run.Session().PressKey(kW, false);
        run.Session().PressKey(' ', handbrake);
        const float before = run.SpeedKmh();
        run.Session().RunFrames(60);
        return before - run.SpeedKmh();
    };
    const double coasting = slowedBy(false), braking = slowedBy(true);
    EXPECT_GT(braking, 2.0 * coasting) << coasting << " " << braking;
}

// The first frame of a launch, by the house plan's equations: the engine's whole force of
// D·30000 N less the rolling resistance of 1.5% of the weight, over the mass, for 16 ms.
TEST(DriveSteering, TheFirstFrameOfALaunchGainsWhatTheEquationsGive) {
    Drive run(Corsair());
    run.Session().RunFrames(2);
    run.Session().PressKey(kW, true);
    run.Session().RunFrame();
    const double force = 0.33 * 30000.0 - 0.015 * 1450.0 * 9.81;
    EXPECT_NEAR(Invoke<float>(0xD5037BA82E12416F, run.Car()), force / 1450.0 * 0.016, 1e-5);
}

// A record type the game has that none of the kinds names (a later version's, a mod's) leaves
// the car a car.
TEST(DriveKinds, AnUnknownSubHandlingTypeLeavesTheCarDriving) {
    Sim::Session session{Sim::SessionOptions{}};
    Sim::World& world = session.GameWorld();
    Sim::SubDef other;
    other.kind = Sim::SubDef::Kind::Other;
    other.other.type = 42;
    world.AddSubRecord("corsair", other);
    session.PressKey(kW, true);
    session.RunFrames(60);
    EXPECT_GT(Native::Invoke<float>(0xD5037BA82E12416F, world.PlayerVehicle()), 3.0f);
}

// The run follows the vehicle the player drives: getting into another one is no distance
// driven, and the first car's figures stay.
TEST(DriveReport, AnotherVehicleStartsAfreshWithNothingCountedBetween) {
    Drive run(Corsair());
    Sim::Session& s = run.Session();
    s.PressKey(kW, true);
    s.RunFrames(120);
    s.PressKey(kW, false);
    const double driven = s.Run().DistanceMetres();
    ASSERT_GT(driven, 10.0);
    const std::int32_t bike = run.World().VehicleOfModel("kestrel");
    const Sim::World::Placement a = run.World().PlacementOf(run.Car()), b = run.World().PlacementOf(bike);
    ASSERT_GT(std::hypot(a.x - b.x, a.y - b.y), 1.0f) << "parked apart";
    run.World().PutPlayerIn(bike);
    s.RunFrames(10);
    EXPECT_NEAR(s.Run().DistanceMetres(), driven, 1e-6);
}

TEST(DriveReport, NamesTheRunsTruthOnTheLinesOfItsForm) {
    Drive run(Corsair());
    Sim::Session& s = run.Session();
    EXPECT_EQ(Sim::Drive::DrivingReport(s.Run(), false),
              "Driving:       top speed 0.0 km/h, distance 0.0 m, speed at the end 0.0 km/h\n");
    s.RunFrames(30);
    s.PressKey(kW, true);
    ASSERT_TRUE(run.RunUntil([&] { return run.SpeedKmh() > 120.0f; }, 30.0));
    s.PressKey(kW, false);
    s.PressKey(kS, true);
    ASSERT_TRUE(run.RunUntil([&] { return s.Run().HundredToZeroMetres().has_value(); }, 30.0));
    const std::string report = Sim::Drive::DrivingReport(s.Run(), false);
    // The launch's last frame at a standstill is the frame before the key went down.
    EXPECT_NE(report.find("\n               0-100 km/h in "), std::string::npos) << report;
    EXPECT_NE(report.find(" s, from a standstill at frame 30\n               100-0 km/h in "), std::string::npos)
        << report;
    EXPECT_EQ(report.rfind(" m\n"), report.size() - 3) << report;
}

// A model written apart: constant deceleration from 100 km/h, sampled at a coarse frame, gives
// the distance v²/2a exactly when both thresholds are interpolated.
TEST(DriveReport, ThresholdsAreInterpolatedBetweenTheFramesAroundThem) {
    Sim::Drive::RunMeter meter;
    const double dt = 0.1, a = 7.0, v0 = 40.0;
    double x = 0.0;
    for (int frame = 0; frame < 80; ++frame) {
        const double t = frame * dt;
        const double v = std::max(0.0, v0 - a * t);
        x = v > 0.0 ? v0 * t - 0.5 * a * t * t : v0 * v0 / (2 * a);
        meter.Sample({static_cast<std::uint64_t>(frame), t, float(v), float(v), 0.0f, float(x), true});
    }
    const double hundred = 100.0 / 3.6;
    ASSERT_TRUE(meter.HundredToZeroMetres().has_value());
    EXPECT_NEAR(*meter.HundredToZeroMetres(), hundred * hundred / (2 * a), 0.05);

    // A launch at constant acceleration: 100 km/h after v/a seconds from the last standstill.
    Sim::Drive::RunMeter launch;
    for (int frame = 0; frame < 100; ++frame) {
        const double t = frame * dt;
        const double v = t < 1.0 ? 0.0 : a * (t - 1.0);
        launch.Sample({static_cast<std::uint64_t>(frame), t, float(v), float(v), 0.0f, 0.0f, false});
    }
    ASSERT_TRUE(launch.ZeroToHundred().has_value());
    EXPECT_NEAR(launch.ZeroToHundred()->seconds, hundred / a, 1e-3);
    EXPECT_EQ(launch.ZeroToHundred()->standstillFrame, 10u);

    // The brake let go before the standstill drops the stop; reverse never counts as a launch.
    Sim::Drive::RunMeter dropped;
    for (int frame = 0; frame < 80; ++frame) {
        const double t = frame * dt;
        const double v = std::max(0.0, v0 - a * t);
        dropped.Sample({static_cast<std::uint64_t>(frame), t, float(v), float(v), 0.0f, 0.0f, v > 20.0});
    }
    EXPECT_FALSE(dropped.HundredToZeroMetres().has_value());
    Sim::Drive::RunMeter backwards;
    for (int frame = 0; frame < 100; ++frame) {
        const double v = frame < 10 ? 0.0 : -a * (frame - 10) * dt;
        backwards.Sample({static_cast<std::uint64_t>(frame), frame * dt, float(v), float(-v), 0.0f, 0.0f, false});
    }
    EXPECT_FALSE(backwards.ZeroToHundred().has_value());
}

}  // namespace

namespace {

// Whatever a record holds, the car's motion stays a number: every word the model reads, set to
// each value a careless or hostile edit can leave there.
TEST(DriveHostile, NoWordOfTheRecordMakesTheMotionNonFinite) {
    const std::size_t words[] = {0x0C, 0x10, 0x48, 0x4C, 0x58, 0x5C, 0x60, 0x64, 0x68, 0x6C, 0x74,
                                 0x78, 0x7C, 0x80, 0x88, 0x8C, 0x90, 0x94, 0x98, 0x9C, 0xB0, 0xB4};
    const float values[] = {0.0f, -1.0f, 1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::denorm_min()};
    for (const std::size_t word : words) {
        for (const float value : values) {
            SCOPED_TRACE(testing::Message() << "word 0x" << std::hex << word << " = " << value);
            Drive run(Corsair());
            Sim::Session& s = run.Session();
            Sim::Put(run.World().VehicleHandling(run.Car()), word, value);
            s.PressKey(kW, true);
            s.PressKey(kD, true);
            s.RunFrames(60);
            s.PressKey(kW, false);
            s.PressKey(kS, true);
            s.PressKey(' ', true);
            s.RunFrames(60);
            const Sim::World::Placement at = run.World().PlacementOf(run.Car());
            const Sim::VehicleState& state = *run.World().StateOf(run.Car());
            ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.heading));
            ASSERT_TRUE(std::isfinite(state.velocity.x) && std::isfinite(state.velocity.y));
            ASSERT_LE(std::hypot(state.velocity.x, state.velocity.y), 250.0f);
            ASSERT_GE(at.heading, 0.0f);
            ASSERT_LT(at.heading, 360.0f);
            for (const std::uint64_t hash : {0x53AF99BAA671CA47ull, 0x5DD35C8D074E57AEull, 0xAD7E85FC227197C4ull,
                                             0xA132FB5370554DB0ull}) {
                ASSERT_TRUE(std::isfinite(Invoke<float>(hash, run.Car())));
            }
        }
    }
}

// The gearbox the vehicle's bytes hold, as the game lays a vehicle out: 3.33 in first, 0.9 in
// the top gear, each gear longer than the one before, reverse as first backwards.
TEST(DriveGears, TheVehicleHoldsItsGearRatiosAndTheModelChangesUpThroughThem) {
    Drive run(Corsair());
    const Sim::VehicleLayout& l = run.World().Layout();
    const std::uint8_t* object = run.World().EntityObject(run.Car());
    const int top = Sim::Get<std::uint8_t>(object, l.nextGear + 6);
    ASSERT_EQ(top, 6);
    auto ratio = [&](int gear) { return Sim::Get<float>(object, l.nextGear + 8 + 4 * gear); };
    EXPECT_NEAR(ratio(0), -3.33f, 1e-4f);
    EXPECT_NEAR(ratio(1), 3.33f, 1e-4f);
    EXPECT_NEAR(ratio(top), 0.9f, 1e-4f);
    for (int g = 2; g <= top; ++g) {
        EXPECT_LT(ratio(g), ratio(g - 1)) << g;
    }
    // Full throttle from a standstill: every gear in turn, each change up once.
    std::vector<int> gears;
    run.Session().PressKey(kW, true);
    run.RunUntil([&] {
        const int gear = Sim::Get<std::uint16_t>(object, l.nextGear + 2);
        if (gears.empty() || gears.back() != gear) gears.push_back(gear);
        return false;
    }, 40.0);
    EXPECT_EQ(gears, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

// A gear change opens the clutch for 0.25 s over the record's clutch rate of that change (the
// house plan's equation): no drive passes meanwhile. A car at rest, or rolling forward, is in a
// forward gear, never in reverse.
TEST(DriveGears, AGearChangeOpensTheClutchForTheRecordsClutchTime) {
    Sim::HandlingDef def = Corsair();
    def.clutchChangeRateScaleUpShift = 2.5f;    // 0.1 s: 6.25 frames of 16 ms
    def.clutchChangeRateScaleDownShift = 1.25f;  // 0.2 s: 12.5 frames
    Drive run(def);
    const Sim::VehicleLayout& l = run.World().Layout();
    const std::uint8_t* object = run.World().EntityObject(run.Car());
    auto gear = [&] { return Sim::Get<std::uint16_t>(object, l.nextGear + 2); };
    auto open = [&] { return Sim::Get<float>(object, l.rpm + 0xC) == 0.0f; };
    run.Session().RunFrames(20);
    EXPECT_EQ(gear(), 1);
    EXPECT_FALSE(open());
    // The frames the clutch stays open after the first change of each kind.
    auto openFrames = [&](int from, int to) {
        EXPECT_TRUE(run.RunUntil([&] { return gear() == to; }, 30.0)) << from << " to " << to;
        int frames = 0;
        while (open() && frames < 200) {
            run.Session().RunFrame();
            ++frames;
        }
        return frames;
    };
    run.Session().PressKey(kW, true);
    // Open on the frame of the change and while 0.1 s have not passed: six frames more (96 ms),
    // closed on the seventh (112 ms), which passes the drive for the rest of its time.
    EXPECT_EQ(openFrames(1, 2), 7);
    ASSERT_TRUE(run.RunUntil([&] { return gear() == 4; }, 30.0));
    run.Session().PressKey(kW, false);
    run.Session().PressKey(kS, true);
    EXPECT_EQ(openFrames(4, 3), 13);  // 0.2 s: twelve frames more (192 ms)
    // Held, the brake stops the car (a frame at a standstill) before it reverses; let go
    // there, the car rests in first gear.
    ASSERT_TRUE(run.RunUntil([&] { return run.SpeedKmh() == 0.0f; }, 30.0));
    run.Session().PressKey(kS, false);
    run.Session().RunFrames(3);
    EXPECT_EQ(run.SpeedKmh(), 0.0f);
    EXPECT_EQ(gear(), 1);
}

// A vehicle whose bytes hold no ratios (a layout that moved them, a mod's vehicle) still drives:
// each gear's redline is then the top gear's.
TEST(DriveGears, AGearboxWithoutRatiosStillDrives) {
    for (const int missing : {-1, 6}) {  // every ratio, or the top gear's alone
        SCOPED_TRACE(missing);
        Drive run(Corsair());
        const Sim::VehicleLayout& l = run.World().Layout();
        std::uint8_t* object = run.World().EntityObject(run.Car());
        for (int g = 0; g <= 6; ++g) {
            if (missing < 0 || g == missing) Sim::Put(object, l.nextGear + 8 + 4 * g, 0.0f);
        }
        run.Session().PressKey(kW, true);
        run.Session().RunFrames(300);
        const float kmh = run.SpeedKmh();
        EXPECT_GT(kmh, 80.0f);
        // The engine's speed is then the car's over the top gear's redline, the companion word.
        const float redline = Sim::Get<float>(run.World().VehicleHandling(run.Car()), 0x64) * 3.6f;
        EXPECT_NEAR(Sim::Get<float>(object, l.rpm), kmh / redline, 0.01f);
    }
}

}  // namespace
