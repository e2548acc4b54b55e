/*
 * Builds a complete model item from one simulated handling definition: the main fields are
 * assigned one by one, then each sub-definition goes through the matching converter from the
 * header and is appended to the vector of its kind. FileName and Description are not set, since a
 * definition supplies neither here. A new main field needs its own line, or it silently keeps its
 * default.
 */
#include "tests/getset/def_items.h"

#include "sim/host/session.h"

namespace GetSet {

CHandlingDataItem ItemFromDef(const Sim::HandlingDef& d) {
    CHandlingDataItem h;
    h.Name = d.name;
    h.fMass = d.mass;
    h.fInitialDragCoeff = d.initialDragCoeff;
    h.fDownforceModifier = d.downforceModifier;
    h.fPopUpLightRotation = d.popUpLightRotation;
    // The two vector types differ, so the components are copied singly; the fourth member of the
    // model's vector is left alone.
    SetVector(h.vecCentreOfMassOffset, d.centreOfMassOffset);
    SetVector(h.vecInertiaMultiplier, d.inertiaMultiplier);
    h.fPercentSubmerged = d.percentSubmerged;
    h.fDriveBiasFront = d.driveBiasFront;
    h.nInitialDriveGears = d.initialDriveGears;
    h.fDriveInertia = d.driveInertia;
    h.fClutchChangeRateScaleUpShift = d.clutchChangeRateScaleUpShift;
    h.fClutchChangeRateScaleDownShift = d.clutchChangeRateScaleDownShift;
    h.fInitialDriveForce = d.initialDriveForce;
    h.fInitialDriveMaxFlatVel = d.initialDriveMaxFlatVel;
    h.fBrakeForce = d.brakeForce;
    h.fBrakeBiasFront = d.brakeBiasFront;
    h.fHandBrakeForce = d.handBrakeForce;
    h.fSteeringLock = d.steeringLock;
    h.fTractionCurveMax = d.tractionCurveMax;
    h.fTractionCurveMin = d.tractionCurveMin;
    h.fTractionCurveLateral = d.tractionCurveLateral;
    h.fTractionSpringDeltaMax = d.tractionSpringDeltaMax;
    h.fLowSpeedTractionLossMult = d.lowSpeedTractionLossMult;
    // The triple s is the model field's real spelling; the definition spells it with two.
    h.fCamberStiffnesss = d.camberStiffness;
    h.fTractionBiasFront = d.tractionBiasFront;
    h.fTractionLossMult = d.tractionLossMult;
    h.fSuspensionForce = d.suspensionForce;
    h.fSuspensionCompDamp = d.suspensionCompDamp;
    h.fSuspensionReboundDamp = d.suspensionReboundDamp;
    h.fSuspensionUpperLimit = d.suspensionUpperLimit;
    h.fSuspensionLowerLimit = d.suspensionLowerLimit;
    h.fSuspensionRaise = d.suspensionRaise;
    h.fSuspensionBiasFront = d.suspensionBiasFront;
    h.fAntiRollBarForce = d.antiRollBarForce;
    h.fAntiRollBarBiasFront = d.antiRollBarBiasFront;
    h.fRollCentreHeightFront = d.rollCentreHeightFront;
    h.fRollCentreHeightRear = d.rollCentreHeightRear;
    h.fCollisionDamageMult = d.collisionDamageMult;
    h.fWeaponDamageMult = d.weaponDamageMult;
    h.fDeformationDamageMult = d.deformationDamageMult;
    h.fEngineDamageMult = d.engineDamageMult;
    h.fPetrolTankVolume = d.petrolTankVolume;
    h.fOilVolume = d.oilVolume;
    h.fSeatOffsetDistX = d.seatOffsetDistX;
    h.fSeatOffsetDistY = d.seatOffsetDistY;
    h.fSeatOffsetDistZ = d.seatOffsetDistZ;
    h.nMonetaryValue = d.monetaryValue;
    h.fRocketBoostCapacity = d.rocketBoostCapacity;
    h.fBoostMaxSpeed = d.boostMaxSpeed;
    h.strModelFlags = d.modelFlags;
    h.strHandlingFlags = d.handlingFlags;
    h.strDamageFlags = d.damageFlags;
    // The definition names the class as text while the model holds a hash, so this is the one main
    // field that is not a plain copy.
    h.AIHandling = Sim::GameHash(d.aiHandling);
    using Kind = Sim::SubDef::Kind;
    // Order is kept within a kind but not between kinds: car, bike, car ends up as two cars in
    // order and one bike.
    for (const Sim::SubDef& sub : d.subs) {
        // The kind decides which member of the sub-definition is read; the others are ignored.
        switch (sub.kind) {
        case Kind::Bike: h.BikeItems.push_back(BikeItem(sub.bike)); break;
        case Kind::Flying: h.FlyingItems.push_back(FlyingItem(sub.flying)); break;
        case Kind::Boat: h.BoatItems.push_back(BoatItem(sub.boat)); break;
        case Kind::SeaPlane: h.SeaPlaneItems.push_back(SeaPlaneItem(sub.seaPlane)); break;
        case Kind::Submarine: h.SubmarineItems.push_back(SubmarineItem(sub.submarine)); break;
        case Kind::Trailer: h.TrailerItems.push_back(TrailerItem(sub.trailer)); break;
        case Kind::Car: h.CarItems.push_back(CarItem(sub.car)); break;
        case Kind::SpecialFlight: h.SpecialFlightItems.push_back(SpecialFlightItem(sub.specialFlight)); break;
        // These add nothing, so the item can hold fewer sub-items than the definition lists.
        // Without a default label, a compiler that warns about unhandled enum values can point out
        // a new kind.
        case Kind::Null:
        case Kind::Other: break;
        }
    }
    return h;
}

}  // namespace GetSet
