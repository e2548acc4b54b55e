/*
 * Finds a handling definition's numbers by text name and writes or reads them in the definition's
 * own units. Both public functions go through FloatOf, which scans the constant table kFields and
 * answers in one of two ways: a pointer straight to a float, or, for an integer member, the table
 * entry through an out parameter. The caller then does the integer conversion itself. When neither
 * comes back the name is unknown, which SetFileField reports as false and FileField as an empty
 * optional.
 */
#include "sim/world/handling_fields.h"

#include <cstdint>
#include <variant>

namespace Sim {

namespace {

using FloatMember = float HandlingDef::*;
using VecMember = Vec3 HandlingDef::*;

// The variant remembers which member type an entry points at, and that type decides how the name
// is read and written. A further member type needs an alternative here and matching branches in
// FloatOf, SetFileField and FileField.
struct Named {
    std::string_view name;
    std::variant<FloatMember, VecMember, std::int32_t HandlingDef::*, std::uint8_t HandlingDef::*> member;
};

// Names are compared exactly, case included, so callers must use the spelling here even where it
// differs from the member's. The flags, the two strings and the sub-handling list have no entry
// and can't be reached by name.
const Named kFields[] = {
    {"fMass", &HandlingDef::mass},
    {"fInitialDragCoeff", &HandlingDef::initialDragCoeff},
    {"fDownforceModifier", &HandlingDef::downforceModifier},
    {"fPopUpLightRotation", &HandlingDef::popUpLightRotation},
    {"vecCentreOfMassOffset", &HandlingDef::centreOfMassOffset},
    {"vecInertiaMultiplier", &HandlingDef::inertiaMultiplier},
    {"fPercentSubmerged", &HandlingDef::percentSubmerged},
    {"fDriveBiasFront", &HandlingDef::driveBiasFront},
    {"nInitialDriveGears", &HandlingDef::initialDriveGears},
    {"fDriveInertia", &HandlingDef::driveInertia},
    {"fClutchChangeRateScaleUpShift", &HandlingDef::clutchChangeRateScaleUpShift},
    {"fClutchChangeRateScaleDownShift", &HandlingDef::clutchChangeRateScaleDownShift},
    {"fInitialDriveForce", &HandlingDef::initialDriveForce},
    {"fInitialDriveMaxFlatVel", &HandlingDef::initialDriveMaxFlatVel},
    {"fBrakeForce", &HandlingDef::brakeForce},
    {"fBrakeBiasFront", &HandlingDef::brakeBiasFront},
    {"fHandBrakeForce", &HandlingDef::handBrakeForce},
    {"fSteeringLock", &HandlingDef::steeringLock},
    {"fTractionCurveMax", &HandlingDef::tractionCurveMax},
    {"fTractionCurveMin", &HandlingDef::tractionCurveMin},
    {"fTractionCurveLateral", &HandlingDef::tractionCurveLateral},
    {"fTractionSpringDeltaMax", &HandlingDef::tractionSpringDeltaMax},
    {"fLowSpeedTractionLossMult", &HandlingDef::lowSpeedTractionLossMult},
    {"fCamberStiffnesss", &HandlingDef::camberStiffness},
    {"fTractionBiasFront", &HandlingDef::tractionBiasFront},
    {"fTractionLossMult", &HandlingDef::tractionLossMult},
    {"fSuspensionForce", &HandlingDef::suspensionForce},
    {"fSuspensionCompDamp", &HandlingDef::suspensionCompDamp},
    {"fSuspensionReboundDamp", &HandlingDef::suspensionReboundDamp},
    {"fSuspensionUpperLimit", &HandlingDef::suspensionUpperLimit},
    {"fSuspensionLowerLimit", &HandlingDef::suspensionLowerLimit},
    {"fSuspensionRaise", &HandlingDef::suspensionRaise},
    {"fSuspensionBiasFront", &HandlingDef::suspensionBiasFront},
    {"fAntiRollBarForce", &HandlingDef::antiRollBarForce},
    {"fAntiRollBarBiasFront", &HandlingDef::antiRollBarBiasFront},
    {"fRollCentreHeightFront", &HandlingDef::rollCentreHeightFront},
    {"fRollCentreHeightRear", &HandlingDef::rollCentreHeightRear},
    {"fCollisionDamageMult", &HandlingDef::collisionDamageMult},
    {"fWeaponDamageMult", &HandlingDef::weaponDamageMult},
    {"fDeformationDamageMult", &HandlingDef::deformationDamageMult},
    {"fEngineDamageMult", &HandlingDef::engineDamageMult},
    {"fPetrolTankVolume", &HandlingDef::petrolTankVolume},
    {"fOilVolume", &HandlingDef::oilVolume},
    {"vecSeatOffsetDistX", &HandlingDef::seatOffsetDistX},
    {"vecSeatOffsetDistY", &HandlingDef::seatOffsetDistY},
    {"vecSeatOffsetDistZ", &HandlingDef::seatOffsetDistZ},
    {"nMonetaryValue", &HandlingDef::monetaryValue},
    {"fRocketBoostCapacity", &HandlingDef::rocketBoostCapacity},
    {"fBoostMaxSpeed", &HandlingDef::boostMaxSpeed},
};

// The number a name stands for, or null.
float* FloatOf(HandlingDef& def, std::string_view name, const Named*& integer) {
    // Cleared first, so a null return with this still null means an unknown name rather than an
    // integer field.
    integer = nullptr;
    // Without a dot, find gives npos and substr takes the whole name. "vecInertiaMultiplier.y"
    // splits into the base "vecInertiaMultiplier" and the part "y".
    const std::size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    for (const Named& f : kFields) {
        if (f.name != base) {
            continue;
        }
        if (const auto* m = std::get_if<FloatMember>(&f.member)) {
            // A plain float has no components, so "fMass.x" is refused rather than read as fMass.
            return dot == std::string_view::npos ? &(def.*(*m)) : nullptr;
        }
        if (const auto* v = std::get_if<VecMember>(&f.member)) {
            // A vector named without a component leaves this empty, which matches none of x, y and
            // z, so the bare vector name counts as unknown.
            const std::string_view part = dot == std::string_view::npos ? "" : name.substr(dot + 1);
            Vec3& vec = def.*(*v);
            return part == "x" ? &vec.x : part == "y" ? &vec.y : part == "z" ? &vec.z : nullptr;
        }
        // Only integer members get this far. The entry is handed back because a float pointer
        // can't refer to them; a dotted integer name stays unknown.
        integer = dot == std::string_view::npos ? &f : nullptr;
        return nullptr;
    }
    return nullptr;
}

}  // namespace

bool SetFileField(HandlingDef& def, std::string_view name, float value) {
    const Named* integer = nullptr;
    if (float* f = FloatOf(def, name, integer)) {
        *f = value;
        return true;
    }
    if (integer == nullptr) {
        return false;
    }
    if (const auto* i = std::get_if<std::int32_t HandlingDef::*>(&integer->member)) {
        // The cast drops the fraction towards zero, so 5.9 becomes 5. The whole part must fit the
        // member's type, here and in the byte case below (0 to 255), because the language leaves
        // other values undefined.
        def.*(*i) = static_cast<std::int32_t>(value);
    } else {
        def.*std::get<std::uint8_t HandlingDef::*>(integer->member) = static_cast<std::uint8_t>(value);
    }
    return true;
}

std::optional<float> FileField(const HandlingDef& def, std::string_view name) {
    // FloatOf needs a mutable definition, so it works on a copy. The pointer it returns points
    // into that copy and must be read before this function returns.
    HandlingDef copy = def;
    const Named* integer = nullptr;
    if (const float* f = FloatOf(copy, name, integer)) {
        return *f;
    }
    if (integer == nullptr) {
        return std::nullopt;
    }
    if (const auto* i = std::get_if<std::int32_t HandlingDef::*>(&integer->member)) {
        // The entry holds a member pointer, not an address, so it can be applied to the original.
        // A float holds whole numbers exactly up to 16777216; larger ones may come back rounded.
        return static_cast<float>(def.*(*i));
    }
    return static_cast<float>(def.*std::get<std::uint8_t HandlingDef::*>(integer->member));
}

}  // namespace Sim
