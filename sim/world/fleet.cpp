// The built-in fleet: one model of every kind the editor handles, with handling values of the
// kind the game's own data files carry.
#include "sim/world/world.h"

namespace Sim {

namespace {

// Only the kind is set; every kind's part keeps the values its own type starts with. The kind
// decides which part counts, so a caller must fill the part that matches it: DefOf in the handling
// field code returns null for the others.
SubDef Sub(SubDef::Kind kind) {
    SubDef s;
    s.kind = kind;
    return s;
}

FleetModel Car() {
    // The empty braces leave the handling at its defaults, so a field not assigned below has the
    // value HandlingDef starts with. The same holds for each model after this one.
    FleetModel m{"corsair", "CORSAIR", "Corsair GT", "rear-wheel-drive sports car (car record with advanced data)", {}};
    HandlingDef& h = m.handling;
    h.name = "CORSAIR";
    SubDef car = Sub(SubDef::Kind::Car);
    car.car.toeFront = -0.1f;
    car.car.camberFront = -0.6f;
    car.car.camberRear = -0.3f;
    car.car.castor = 4.5f;
    car.car.advancedFlags = 0x00810000;
    // Entries keep this order when they are stored one after another, so StoredAdvancedBytes gives
    // three strides of bytes for this car.
    car.car.advanced = {{0, 0, 1.1f}, {1, 3, 0.85f}, {4, 2, 1.25f}};
    // The trailing null entry is a slot without a record, so code that walks the list has to
    // accept an entry that has no kind of record and no fields.
    h.subs = {car, Sub(SubDef::Kind::Null)};
    return m;
}

FleetModel Bike() {
    FleetModel m{"kestrel", "KESTREL", "Kestrel 600", "sports bike (bike record)", {}};
    HandlingDef& h = m.handling;
    h.name = "KESTREL";
    h.mass = 210.0f;
    h.initialDragCoeff = 3.5f;
    h.centreOfMassOffset = {0.0f, 0.0f, 0.05f};
    h.percentSubmerged = 90.0f;
    h.driveBiasFront = 0.0f;
    h.initialDriveForce = 0.34f;
    h.initialDriveMaxFlatVel = 165.0f;
    h.brakeBiasFront = 0.6f;
    h.steeringLock = 35.0f;
    h.tractionCurveMax = 2.2f;
    h.tractionCurveMin = 1.9f;
    h.tractionCurveLateral = 20.0f;
    h.tractionBiasFront = 0.5f;
    h.petrolTankVolume = 18.0f;
    h.monetaryValue = 22000;
    h.modelFlags = 0x1000;
    h.aiHandling = "SPORTS_CAR";
    h.subs = {Sub(SubDef::Kind::Bike)};
    return m;
}

FleetModel Plane() {
    FleetModel m{"albatross", "ALBATROS", "Albatross", "fixed-wing plane (flying record)", {}};
    HandlingDef& h = m.handling;
    // This name has nine letters while the model's own second string, ALBATROS, has eight. It is
    // the one model where the two differ, so neither can stand in for the other in a lookup.
    h.name = "ALBATROSS";
    h.mass = 3200.0f;
    h.initialDragCoeff = 1.0f;
    h.percentSubmerged = 60.0f;
    h.driveBiasFront = 1.0f;
    h.initialDriveGears = 1;
    h.initialDriveMaxFlatVel = 300.0f;
    h.steeringLock = 30.0f;
    h.petrolTankVolume = 400.0f;
    h.monetaryValue = 650000;
    h.aiHandling = "AVERAGE";
    h.subs = {Sub(SubDef::Kind::Flying)};
    return m;
}

FleetModel Helicopter() {
    // The game gives every helicopter a flying record; the vertical-flying type is a VTOL plane's.
    FleetModel m{"hornet", "HORNET", "Hornet", "helicopter (flying record, weapon record)", {}};
    HandlingDef& h = m.handling;
    h.name = "HORNET";
    h.mass = 6500.0f;
    h.initialDragCoeff = 5.0f;
    h.percentSubmerged = 40.0f;
    h.driveBiasFront = 0.5f;
    h.initialDriveGears = 1;
    h.initialDriveMaxFlatVel = 160.0f;
    h.monetaryValue = 1200000;
    SubDef heli = Sub(SubDef::Kind::Flying);
    heli.flying.thrust = 0.45f;
    heli.flying.yawMult = -1.5f;
    heli.flying.rollMult = 0.9f;
    heli.flying.pitchMult = 0.9f;
    heli.flying.gearDoorFrontOpen = 0.0f;
    SubDef weapon = Sub(SubDef::Kind::Other);
    // An entry of kind Other is told apart by its type alone. KindOf gives no record kind for it,
    // so the weapon record has no file fields to read or set.
    weapon.other.type = HandlingType::Weapon;
    h.subs = {heli, weapon};
    return m;
}

FleetModel Vtol() {
    FleetModel m{"heron", "HERON", "Heron", "VTOL plane (flying and vertical-flying records)", {}};
    HandlingDef& h = m.handling;
    h.name = "HERON";
    h.mass = 9000.0f;
    h.initialDragCoeff = 1.5f;
    h.percentSubmerged = 50.0f;
    h.driveBiasFront = 1.0f;
    h.initialDriveGears = 1;
    h.initialDriveMaxFlatVel = 330.0f;
    h.petrolTankVolume = 900.0f;
    h.monetaryValue = 3990000;
    h.aiHandling = "AVERAGE";
    SubDef wing = Sub(SubDef::Kind::Flying);
    wing.flying.thrust = 0.9f;
    wing.flying.yawMult = -1.1f;
    SubDef hover = Sub(SubDef::Kind::Flying);
    // Both entries are of kind Flying, and only this type separates them. A search by kind alone
    // stops at the wing, so code that wants the hover record must look at the type too.
    hover.flying.type = HandlingType::VerticalFlying;
    hover.flying.thrust = 0.5f;
    hover.flying.rollMult = 0.7f;
    hover.flying.pitchMult = 0.8f;
    hover.flying.gearDoorFrontOpen = 0.0f;
    h.subs = {wing, hover};
    return m;
}

FleetModel Boat() {
    FleetModel m{"marlin", "MARLIN", "Marlin", "speedboat (boat record)", {}};
    HandlingDef& h = m.handling;
    h.name = "MARLIN";
    h.mass = 1800.0f;
    h.initialDragCoeff = 0.5f;
    h.percentSubmerged = 75.0f;
    h.driveBiasFront = 0.0f;
    h.initialDriveGears = 1;
    h.initialDriveMaxFlatVel = 110.0f;
    h.monetaryValue = 150000;
    h.subs = {Sub(SubDef::Kind::Boat)};
    return m;
}

FleetModel Submarine() {
    FleetModel m{"nautilus", "NAUTILUS", "Nautilus", "submarine (submarine record)", {}};
    HandlingDef& h = m.handling;
    h.name = "NAUTILUS";
    h.mass = 12000.0f;
    h.initialDragCoeff = 12.0f;
    h.percentSubmerged = 99.0f;
    h.driveBiasFront = 0.0f;
    h.initialDriveGears = 1;
    h.initialDriveMaxFlatVel = 40.0f;
    h.monetaryValue = 2000000;
    // The submarine record sits at index 1 behind an empty slot. This model therefore catches code
    // that takes the first entry for the vehicle's own record or stops at the first null.
    h.subs = {Sub(SubDef::Kind::Null), Sub(SubDef::Kind::Submarine)};
    return m;
}

FleetModel SeaPlane() {
    FleetModel m{"pelican", "PELICAN", "Pelican", "seaplane (flying and seaplane records)", {}};
    HandlingDef& h = m.handling;
    h.name = "PELICAN";
    h.mass = 2100.0f;
    h.initialDragCoeff = 2.0f;
    h.percentSubmerged = 30.0f;
    h.driveBiasFront = 1.0f;
    h.initialDriveGears = 1;
    h.initialDriveMaxFlatVel = 240.0f;
    h.monetaryValue = 400000;
    SubDef wing = Sub(SubDef::Kind::Flying);
    wing.flying.thrust = 0.5f;
    // The flying record comes first and the seaplane record second; each answers only to the
    // fields of its own kind.
    h.subs = {wing, Sub(SubDef::Kind::SeaPlane)};
    return m;
}

FleetModel Trailer() {
    FleetModel m{"hauler", "HAULER", "Flatbed Trailer", "trailer (trailer record)", {}};
    HandlingDef& h = m.handling;
    h.name = "HAULER";
    h.mass = 5000.0f;
    h.initialDragCoeff = 10.0f;
    h.driveBiasFront = 0.0f;
    h.initialDriveGears = 1;
    // Zero drive force is set explicitly, because a field left out would take the default of
    // HandlingDef instead.
    h.initialDriveForce = 0.0f;
    h.initialDriveMaxFlatVel = 120.0f;
    h.monetaryValue = 10000;
    h.subs = {Sub(SubDef::Kind::Trailer)};
    return m;
}

FleetModel SpecialFlight() {
    FleetModel m{"skylark", "SKYLARK", "Skylark", "hover car (special-flight and car records)", {}};
    HandlingDef& h = m.handling;
    h.name = "SKYLARK";
    h.mass = 1700.0f;
    h.driveBiasFront = 0.4f;
    h.initialDriveMaxFlatVel = 200.0f;
    h.rocketBoostCapacity = 2.5f;
    h.boostMaxSpeed = 80.0f;
    h.monetaryValue = 3500000;
    // Here the car record is the second entry, whereas the Corsair has it first, so a car record
    // has to be found by kind and not by position.
    h.subs = {Sub(SubDef::Kind::SpecialFlight), Sub(SubDef::Kind::Car)};
    return m;
}

FleetModel Train() {
    FleetModel m{"freight", "FREIGHT", "Freight Locomotive", "locomotive (train record)", {}};
    HandlingDef& h = m.handling;
    h.name = "FREIGHT";
    h.mass = 80000.0f;
    h.driveBiasFront = 0.5f;
    h.initialDriveMaxFlatVel = 90.0f;
    h.monetaryValue = 0;
    SubDef train = Sub(SubDef::Kind::Other);
    // As with the helicopter's weapon entry, the type is all that marks this as a train record,
    // and no field table covers it.
    train.other.type = HandlingType::Train;
    h.subs = {train};
    return m;
}

}  // namespace

// The list is built once, on the first call, and lives until the program ends, so references and
// indexes into it stay valid. Car is index 0 and Vtol, though a plane, is index 10 because it was
// added last; a new model goes after it.
const std::vector<FleetModel>& Fleet() {
    // Appended, so that a vehicle's place in the fleet stays what tests and scripts know it by.
    static const std::vector<FleetModel> fleet = {Car(),      Bike(),     Plane(),   Helicopter(),    Boat(),
                                                  Submarine(), SeaPlane(), Trailer(), SpecialFlight(), Train(),
                                                  Vtol()};
    return fleet;
}

}  // namespace Sim
