/*
 * Connects the field names of a handling file to the members of the definitions, and finds which
 * bytes of a built game record each field moves. A constant table for each record kind pairs a
 * name with a form, a getter and a setter; lookups scan the table, and reads and writes go through
 * the entry once the definition is known to be of its kind. Numbers travel as double, which holds
 * floats and 32-bit integers exactly. Stored bytes come from building a copy of the definition on
 * a temporary heap, and a field's words from comparing three such builds that differ in that field
 * alone.
 */
#include "sim/world/handling_fields.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <type_traits>

#include "sim/host/session.h"

namespace Sim {

namespace {

using K = RecordKind;

// Left undefined on purpose of the match below: anything but a pointer to a member fails to
// compile.
template <typename>
struct Member;
// Takes a member pointer apart: for the type float HandlingDef::* the Class is HandlingDef and the
// Type is float. The getters and setters need the first for their cast and the second to choose a
// conversion.
template <typename C, typename T>
struct Member<T C::*> {
    using Class = C;
    using Type = T;
};

// A number's whole part, with NaN as 0 and anything huge held far inside the integers.
std::int64_t Whole(double value) {
    // NaN is the only value that differs from itself. It has to be caught first, since clamp would
    // let it through and converting it to an integer is undefined.
    if (!(value == value)) {
        return 0;
    }
    // The limits lie inside the 64-bit range of about 9.2e18, so the cast is defined even for
    // infinity. The fraction is dropped toward zero: 2.9 becomes 2 and -2.9 becomes -2.
    return static_cast<std::int64_t>(std::clamp(std::trunc(value), -4.0e18, 4.0e18));
}

// The member is a template argument, so each use is a separate plain function whose address fits
// in a table. The void pointer must point to the member's own class; nothing here can check that,
// so callers compare kinds first.
template <auto M>
double GetPlain(const void* def) {
    using C = typename Member<decltype(M)>::Class;
    return static_cast<double>(static_cast<const C*>(def)->*M);
}

// The member's type picks the conversion at compile time, and a value that doesn't fit is handled
// differently by each branch.
template <auto M>
void SetPlain(void* def, double value) {
    using C = typename Member<decltype(M)>::Class;
    using T = typename Member<decltype(M)>::Type;
    T& target = static_cast<C*>(def)->*M;
    if constexpr (std::is_same_v<T, float>) {
        target = static_cast<float>(value);
    } else if constexpr (std::is_same_v<T, std::uint8_t>) {
        // 260 is stored as 4 and -1 as 255.
        target = static_cast<std::uint8_t>(Whole(value) & 0xFF);  // the file's gear count keeps its low byte
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        // Wraps instead of clamping so that a flag word with its top bit set survives: 0x80000000
        // stays as it is, and -1 sets all 32 bits.
        target = static_cast<std::uint32_t>(Whole(value) & 0xFFFFFFFF);
    } else {
        // Takes the types not named above. Out-of-range numbers stop at the limits, so 3000000000
        // is stored as 2147483647.
        target = static_cast<std::int32_t>(std::clamp<std::int64_t>(Whole(value), INT32_MIN, INT32_MAX));
    }
}

template <auto V, float Vec3::*Axis>
double GetAxis(const void* def) {
    using C = typename Member<decltype(V)>::Class;
    // The two member operators group from the left: V selects the vector in the definition, then
    // Axis selects the component in that vector.
    return static_cast<double>(static_cast<const C*>(def)->*V.*Axis);
}

template <auto V, float Vec3::*Axis>
void SetAxis(void* def, double value) {
    using C = typename Member<decltype(V)>::Class;
    // One component is written and the other two are left alone, so a whole vector takes three
    // calls, one for each of its table entries.
    static_cast<C*>(def)->*V.*Axis = static_cast<float>(value);
}

// The AI classes the game knows by name: a class is stored as its name's hash.
constexpr std::string_view kAiClasses[] = {"AVERAGE", "SPORTS_CAR", "TRUCK", "CRAP"};

// The class is held as text, so its number is worked out anew at each read. This works for any
// text, including names that are not in the list above.
double GetAiClass(const void* def) { return GameHash(static_cast<const HandlingDef*>(def)->aiHandling); }

// A hash can't be turned back into text, so each known name is hashed and compared with the
// number. If none matches, the definition keeps its class. A class outside the list can therefore
// be read as a number but set only as text, through SetFileText.
void SetAiClass(void* def, double value) {
    for (const std::string_view name : kAiClasses) {
        if (static_cast<double>(GameHash(std::string(name))) == value) {
            static_cast<HandlingDef*>(def)->aiHandling = name;
        }
    }
}

// Makes a table entry from the member alone, so form, getter and setter can't disagree about the
// type. Changing a member's type changes how its field is converted and which trial values it
// gets.
template <auto M>
constexpr FileFieldInfo F(K kind, std::string_view name) {
    using T = typename Member<decltype(M)>::Type;
    // These tests name the same types as the branches of SetPlain; a type added to one needs a
    // matching case in the other, or it falls into the integer case.
    const FileForm form = std::is_same_v<T, float>           ? FileForm::Float
                          : std::is_same_v<T, std::uint8_t>  ? FileForm::Gears
                          : std::is_same_v<T, std::uint32_t> ? FileForm::Flags
                                                             : FileForm::Int;
    return {name, form, kind, &GetPlain<M>, &SetPlain<M>};
}

// The name must contain a dot before the component, as in vecTurnRes.x, because Element and
// Attribute split it there.
template <auto V, float Vec3::*Axis>
constexpr FileFieldInfo X(K kind, std::string_view name) {
    return {name, FileForm::VectorComponent, kind, &GetAxis<V, Axis>, &SetAxis<V, Axis>};
}

using H = HandlingDef;
// Inside the templates above, M is the member pointer; from here on it is the kind handed to them
// as an argument.
constexpr K M = K::Main;

// The kind in each entry must be the one whose definition class holds the member, since the kind
// check is what makes the getter's cast valid. Names must be unique within a table because a
// lookup stops at the first match. AIHandling is written out by hand: its member is text, which
// the plain getter and setter can't convert.
const FileFieldInfo kMain[] = {
    F<&H::mass>(M, "fMass"),
    F<&H::initialDragCoeff>(M, "fInitialDragCoeff"),
    F<&H::downforceModifier>(M, "fDownforceModifier"),
    F<&H::popUpLightRotation>(M, "fPopUpLightRotation"),
    F<&H::percentSubmerged>(M, "fPercentSubmerged"),
    X<&H::centreOfMassOffset, &Vec3::x>(M, "vecCentreOfMassOffset.x"),
    X<&H::centreOfMassOffset, &Vec3::y>(M, "vecCentreOfMassOffset.y"),
    X<&H::centreOfMassOffset, &Vec3::z>(M, "vecCentreOfMassOffset.z"),
    X<&H::inertiaMultiplier, &Vec3::x>(M, "vecInertiaMultiplier.x"),
    X<&H::inertiaMultiplier, &Vec3::y>(M, "vecInertiaMultiplier.y"),
    X<&H::inertiaMultiplier, &Vec3::z>(M, "vecInertiaMultiplier.z"),
    F<&H::driveBiasFront>(M, "fDriveBiasFront"),
    F<&H::initialDriveGears>(M, "nInitialDriveGears"),
    F<&H::initialDriveForce>(M, "fInitialDriveForce"),
    F<&H::driveInertia>(M, "fDriveInertia"),
    F<&H::clutchChangeRateScaleUpShift>(M, "fClutchChangeRateScaleUpShift"),
    F<&H::clutchChangeRateScaleDownShift>(M, "fClutchChangeRateScaleDownShift"),
    F<&H::initialDriveMaxFlatVel>(M, "fInitialDriveMaxFlatVel"),
    F<&H::brakeForce>(M, "fBrakeForce"),
    F<&H::brakeBiasFront>(M, "fBrakeBiasFront"),
    F<&H::handBrakeForce>(M, "fHandBrakeForce"),
    F<&H::steeringLock>(M, "fSteeringLock"),
    F<&H::tractionCurveMax>(M, "fTractionCurveMax"),
    F<&H::tractionCurveMin>(M, "fTractionCurveMin"),
    F<&H::tractionCurveLateral>(M, "fTractionCurveLateral"),
    F<&H::tractionSpringDeltaMax>(M, "fTractionSpringDeltaMax"),
    F<&H::lowSpeedTractionLossMult>(M, "fLowSpeedTractionLossMult"),
    F<&H::camberStiffness>(M, "fCamberStiffnesss"),  // the game's files spell it so
    F<&H::tractionBiasFront>(M, "fTractionBiasFront"),
    F<&H::tractionLossMult>(M, "fTractionLossMult"),
    F<&H::suspensionForce>(M, "fSuspensionForce"),
    F<&H::suspensionCompDamp>(M, "fSuspensionCompDamp"),
    F<&H::suspensionReboundDamp>(M, "fSuspensionReboundDamp"),
    F<&H::suspensionUpperLimit>(M, "fSuspensionUpperLimit"),
    F<&H::suspensionLowerLimit>(M, "fSuspensionLowerLimit"),
    F<&H::suspensionRaise>(M, "fSuspensionRaise"),
    F<&H::suspensionBiasFront>(M, "fSuspensionBiasFront"),
    F<&H::antiRollBarForce>(M, "fAntiRollBarForce"),
    F<&H::antiRollBarBiasFront>(M, "fAntiRollBarBiasFront"),
    F<&H::rollCentreHeightFront>(M, "fRollCentreHeightFront"),
    F<&H::rollCentreHeightRear>(M, "fRollCentreHeightRear"),
    F<&H::collisionDamageMult>(M, "fCollisionDamageMult"),
    F<&H::weaponDamageMult>(M, "fWeaponDamageMult"),
    F<&H::deformationDamageMult>(M, "fDeformationDamageMult"),
    F<&H::engineDamageMult>(M, "fEngineDamageMult"),
    F<&H::petrolTankVolume>(M, "fPetrolTankVolume"),
    F<&H::oilVolume>(M, "fOilVolume"),
    F<&H::seatOffsetDistX>(M, "fSeatOffsetDistX"),
    F<&H::seatOffsetDistY>(M, "fSeatOffsetDistY"),
    F<&H::seatOffsetDistZ>(M, "fSeatOffsetDistZ"),
    F<&H::monetaryValue>(M, "nMonetaryValue"),
    F<&H::rocketBoostCapacity>(M, "fRocketBoostCapacity"),
    F<&H::boostMaxSpeed>(M, "fBoostMaxSpeed"),
    F<&H::modelFlags>(M, "strModelFlags"),
    F<&H::handlingFlags>(M, "strHandlingFlags"),
    F<&H::damageFlags>(M, "strDamageFlags"),
    {"AIHandling", FileForm::ClassName, M, &GetAiClass, &SetAiClass},
};

using Bk = BikeDef;
constexpr K B = K::Bike;

// The names are matched letter for letter and can't be derived from the members:
// groundSideFrictionMult, for one, goes by fBikeGroundSideFrictionMult.
const FileFieldInfo kBike[] = {
    F<&Bk::leanFwdCOMMult>(B, "fLeanFwdCOMMult"),
    F<&Bk::leanFwdForceMult>(B, "fLeanFwdForceMult"),
    F<&Bk::leanBakCOMMult>(B, "fLeanBakCOMMult"),
    F<&Bk::leanBakForceMult>(B, "fLeanBakForceMult"),
    F<&Bk::maxBankAngle>(B, "fMaxBankAngle"),
    F<&Bk::fullAnimAngle>(B, "fFullAnimAngle"),
    F<&Bk::desLeanReturnFrac>(B, "fDesLeanReturnFrac"),
    F<&Bk::stickLeanMult>(B, "fStickLeanMult"),
    F<&Bk::brakingStabilityMult>(B, "fBrakingStabilityMult"),
    F<&Bk::inAirSteerMult>(B, "fInAirSteerMult"),
    F<&Bk::wheelieBalancePoint>(B, "fWheelieBalancePoint"),
    F<&Bk::stoppieBalancePoint>(B, "fStoppieBalancePoint"),
    F<&Bk::wheelieSteerMult>(B, "fWheelieSteerMult"),
    F<&Bk::rearBalanceMult>(B, "fRearBalanceMult"),
    F<&Bk::frontBalanceMult>(B, "fFrontBalanceMult"),
    F<&Bk::groundSideFrictionMult>(B, "fBikeGroundSideFrictionMult"),
    F<&Bk::wheelGroundSideFrictionMult>(B, "fBikeWheelGroundSideFrictionMult"),
    F<&Bk::onStandLeanAngle>(B, "fBikeOnStandLeanAngle"),
    F<&Bk::onStandSteerAngle>(B, "fBikeOnStandSteerAngle"),
    F<&Bk::jumpForce>(B, "fJumpForce"),
};

using Fl = FlyingDef;
constexpr K Y = K::Flying;

// Serves both flying and vertical-flying records, which share one definition. The last entry,
// handlingType, is written out because F never gives the form TypeName; that form makes SetTrial
// use real type numbers instead of 3, 7 and 19.
const FileFieldInfo kFlying[] = {
    F<&Fl::thrust>(Y, "fThrust"),
    F<&Fl::thrustFallOff>(Y, "fThrustFallOff"),
    F<&Fl::thrustVectoring>(Y, "fThrustVectoring"),
    F<&Fl::initialThrust>(Y, "fInitialThrust"),
    F<&Fl::initialThrustFallOff>(Y, "fInitialThrustFallOff"),
    F<&Fl::yawMult>(Y, "fYawMult"),
    F<&Fl::yawStabilise>(Y, "fYawStabilise"),
    F<&Fl::sideSlipMult>(Y, "fSideSlipMult"),
    F<&Fl::initialYawMult>(Y, "fInitialYawMult"),
    F<&Fl::rollMult>(Y, "fRollMult"),
    F<&Fl::rollStabilise>(Y, "fRollStabilise"),
    F<&Fl::initialRollMult>(Y, "fInitialRollMult"),
    F<&Fl::pitchMult>(Y, "fPitchMult"),
    F<&Fl::pitchStabilise>(Y, "fPitchStabilise"),
    F<&Fl::initialPitchMult>(Y, "fInitialPitchMult"),
    F<&Fl::formLiftMult>(Y, "fFormLiftMult"),
    F<&Fl::attackLiftMult>(Y, "fAttackLiftMult"),
    F<&Fl::attackDiveMult>(Y, "fAttackDiveMult"),
    F<&Fl::gearDownDragV>(Y, "fGearDownDragV"),
    F<&Fl::gearDownLiftMult>(Y, "fGearDownLiftMult"),
    F<&Fl::windMult>(Y, "fWindMult"),
    F<&Fl::moveRes>(Y, "fMoveRes"),
    X<&Fl::turnRes, &Vec3::x>(Y, "vecTurnRes.x"),
    X<&Fl::turnRes, &Vec3::y>(Y, "vecTurnRes.y"),
    X<&Fl::turnRes, &Vec3::z>(Y, "vecTurnRes.z"),
    X<&Fl::speedRes, &Vec3::x>(Y, "vecSpeedRes.x"),
    X<&Fl::speedRes, &Vec3::y>(Y, "vecSpeedRes.y"),
    X<&Fl::speedRes, &Vec3::z>(Y, "vecSpeedRes.z"),
    F<&Fl::gearDoorFrontOpen>(Y, "fGearDoorFrontOpen"),
    F<&Fl::gearDoorRearOpen>(Y, "fGearDoorRearOpen"),
    F<&Fl::gearDoorRearOpen2>(Y, "fGearDoorRearOpen2"),
    F<&Fl::gearDoorRearMOpen>(Y, "fGearDoorRearMOpen"),
    // The game's files spell the turbulence fields so.
    F<&Fl::turbulenceMagnitudeMax>(Y, "fTurublenceMagnitudeMax"),
    F<&Fl::turbulenceForceMulti>(Y, "fTurublenceForceMulti"),
    F<&Fl::turbulenceRollTorqueMulti>(Y, "fTurublenceRollTorqueMulti"),
    F<&Fl::turbulencePitchTorqueMulti>(Y, "fTurublencePitchTorqueMulti"),
    F<&Fl::bodyDamageControlEffectMult>(Y, "fBodyDamageControlEffectMult"),
    F<&Fl::inputSensitivityForDifficulty>(Y, "fInputSensitivityForDifficulty"),
    F<&Fl::onGroundYawBoostSpeedPeak>(Y, "fOnGroundYawBoostSpeedPeak"),
    F<&Fl::onGroundYawBoostSpeedCap>(Y, "fOnGroundYawBoostSpeedCap"),
    F<&Fl::engineOffGlideMulti>(Y, "fEngineOffGlideMulti"),
    F<&Fl::afterburnerEffectRadius>(Y, "fAfterburnerEffectRadius"),
    F<&Fl::afterburnerEffectDistance>(Y, "fAfterburnerEffectDistance"),
    F<&Fl::afterburnerEffectForceMulti>(Y, "fAfterburnerEffectForceMulti"),
    F<&Fl::submergeLevelToPullHeliUnderwater>(Y, "fSubmergeLevelToPullHeliUnderwater"),
    F<&Fl::extraLiftWithRoll>(Y, "fExtraLiftWithRoll"),
    {"handlingType", FileForm::TypeName, Y, &GetPlain<&Fl::type>, &SetPlain<&Fl::type>},
};

using Bt = BoatDef;
constexpr K O = K::Boat;

// Some names here occur in other tables too, such as fKeelSphereSize for the seaplane and
// fDragCoefficient for special flight, so a name identifies a field only together with its kind.
const FileFieldInfo kBoat[] = {
    F<&Bt::boxFrontMult>(O, "fBoxFrontMult"),
    F<&Bt::boxRearMult>(O, "fBoxRearMult"),
    F<&Bt::boxSideMult>(O, "fBoxSideMult"),
    F<&Bt::sampleTop>(O, "fSampleTop"),
    F<&Bt::sampleBottom>(O, "fSampleBottom"),
    F<&Bt::sampleBottomTestCorrection>(O, "fSampleBottomTestCorrection"),
    F<&Bt::aquaplaneForce>(O, "fAquaplaneForce"),
    F<&Bt::aquaplanePushWaterMult>(O, "fAquaplanePushWaterMult"),
    F<&Bt::aquaplanePushWaterCap>(O, "fAquaplanePushWaterCap"),
    F<&Bt::aquaplanePushWaterApply>(O, "fAquaplanePushWaterApply"),
    F<&Bt::rudderForce>(O, "fRudderForce"),
    F<&Bt::rudderOffsetSubmerge>(O, "fRudderOffsetSubmerge"),
    F<&Bt::rudderOffsetForce>(O, "fRudderOffsetForce"),
    F<&Bt::rudderOffsetForceZMult>(O, "fRudderOffsetForceZMult"),
    F<&Bt::waveAudioMult>(O, "fWaveAudioMult"),
    X<&Bt::moveResistance, &Vec3::x>(O, "vecMoveResistance.x"),
    X<&Bt::moveResistance, &Vec3::y>(O, "vecMoveResistance.y"),
    X<&Bt::moveResistance, &Vec3::z>(O, "vecMoveResistance.z"),
    X<&Bt::turnResistance, &Vec3::x>(O, "vecTurnResistance.x"),
    X<&Bt::turnResistance, &Vec3::y>(O, "vecTurnResistance.y"),
    X<&Bt::turnResistance, &Vec3::z>(O, "vecTurnResistance.z"),
    F<&Bt::lookLRCamHeight>(O, "fLook_L_R_CamHeight"),
    F<&Bt::dragCoefficient>(O, "fDragCoefficient"),
    F<&Bt::keelSphereSize>(O, "fKeelSphereSize"),
    F<&Bt::propRadius>(O, "fPropRadius"),
    F<&Bt::lowLodAngOffset>(O, "fLowLodAngOffset"),
    F<&Bt::lowLodDraughtOffset>(O, "fLowLodDraughtOffset"),
    F<&Bt::impellerOffset>(O, "fImpellerOffset"),
    F<&Bt::impellerForceMult>(O, "fImpellerForceMult"),
    F<&Bt::dinghySphereBuoyConst>(O, "fDinghySphereBuoyConst"),
    F<&Bt::prowRaiseMult>(O, "fProwRaiseMult"),
    F<&Bt::deepWaterSampleBuoyancyMult>(O, "fDeepWaterSampleBuoyancyMult"),
    F<&Bt::transmissionMultiplier>(O, "fTransmissionMultiplier"),
    F<&Bt::tractionMultiplier>(O, "fTractionMultiplier"),
};

using Sp = SeaPlaneDef;
constexpr K P = K::SeaPlane;

// The pontoons' component numbers are integers, though their names begin with "f".
const FileFieldInfo kSeaPlane[] = {
    F<&Sp::leftPontoonComponentId>(P, "fLeftPontoonComponentId"),
    F<&Sp::rightPontoonComponentId>(P, "fRightPontoonComponentId"),
    F<&Sp::pontoonBuoyConst>(P, "fPontoonBuoyConst"),
    F<&Sp::pontoonSampleSizeFront>(P, "fPontoonSampleSizeFront"),
    F<&Sp::pontoonSampleSizeMiddle>(P, "fPontoonSampleSizeMiddle"),
    F<&Sp::pontoonSampleSizeRear>(P, "fPontoonSampleSizeRear"),
    F<&Sp::pontoonLengthFractionForSamples>(P, "fPontoonLengthFractionForSamples"),
    F<&Sp::pontoonDragCoefficient>(P, "fPontoonDragCoefficient"),
    F<&Sp::pontoonVerticalDampingCoefficientUp>(P, "fPontoonVerticalDampingCoefficientUp"),
    F<&Sp::pontoonVerticalDampingCoefficientDown>(P, "fPontoonVerticalDampingCoefficientDown"),
    F<&Sp::keelSphereSize>(P, "fKeelSphereSize"),
};

using Sb = SubmarineDef;
constexpr K S = K::Submarine;

// The vector's prefix is v here, not vec as in the flying table, while fPitchMult, fYawMult and
// fRollMult are spelled the same in both.
const FileFieldInfo kSubmarine[] = {
    X<&Sb::turnRes, &Vec3::x>(S, "vTurnRes.x"),
    X<&Sb::turnRes, &Vec3::y>(S, "vTurnRes.y"),
    X<&Sb::turnRes, &Vec3::z>(S, "vTurnRes.z"),
    F<&Sb::moveResXY>(S, "fMoveResXY"),
    F<&Sb::moveResZ>(S, "fMoveResZ"),
    F<&Sb::pitchMult>(S, "fPitchMult"),
    F<&Sb::pitchAngle>(S, "fPitchAngle"),
    F<&Sb::yawMult>(S, "fYawMult"),
    F<&Sb::diveSpeed>(S, "fDiveSpeed"),
    F<&Sb::rollMult>(S, "fRollMult"),
    F<&Sb::rollStab>(S, "fRollStab"),
};

using Tr = TrailerDef;
constexpr K T = K::Trailer;

// The three attach limits are separate members with an element each, not parts of a vector, so
// they use F and their names have no dot.
const FileFieldInfo kTrailer[] = {
    F<&Tr::attachLimitPitch>(T, "fAttachLimitPitch"),
    F<&Tr::attachLimitRoll>(T, "fAttachLimitRoll"),
    F<&Tr::attachLimitYaw>(T, "fAttachLimitYaw"),
    F<&Tr::uprightSpringConstant>(T, "fUprightSpringConstant"),
    F<&Tr::uprightDampingConstant>(T, "fUprightDampingConstant"),
    F<&Tr::attachedMaxDistance>(T, "fAttachedMaxDistance"),
    F<&Tr::attachedMaxPenetration>(T, "fAttachedMaxPenetration"),
    F<&Tr::attachRaiseZ>(T, "fAttachRaiseZ"),
    F<&Tr::posConstraintMassRatio>(T, "fPosConstraintMassRatio"),
};

using Cr = CarDef;
constexpr K C = K::Car;

// The advanced entries of a car are a list of varying length and have no row here; their bytes are
// reached through StoredAdvancedBytes.
const FileFieldInfo kCar[] = {
    F<&Cr::backEndPopUpCarImpulseMult>(C, "fBackEndPopUpCarImpulseMult"),
    F<&Cr::backEndPopUpBuildingImpulseMult>(C, "fBackEndPopUpBuildingImpulseMult"),
    F<&Cr::backEndPopUpMaxDeltaSpeed>(C, "fBackEndPopUpMaxDeltaSpeed"),
    F<&Cr::toeFront>(C, "fToeFront"),
    F<&Cr::toeRear>(C, "fToeRear"),
    F<&Cr::camberFront>(C, "fCamberFront"),
    F<&Cr::camberRear>(C, "fCamberRear"),
    F<&Cr::castor>(C, "fCastor"),
    F<&Cr::engineResistance>(C, "fEngineResistance"),
    F<&Cr::maxDriveBiasTransfer>(C, "fMaxDriveBiasTransfer"),
    F<&Cr::jumpForceScale>(C, "fJumpForceScale"),
    F<&Cr::increasedRammingForceScale>(C, "fIncreasedRammingForceScale"),
    F<&Cr::advancedFlags>(C, "strAdvancedFlags"),
};

using Sf = SpecialFlightDef;
constexpr K W = K::SpecialFlight;

// A name's prefix doesn't settle its form: mode has none at all. The form always comes from the
// member's type.
const FileFieldInfo kSpecialFlight[] = {
    X<&Sf::angularDamping, &Vec3::x>(W, "vecAngularDamping.x"),
    X<&Sf::angularDamping, &Vec3::y>(W, "vecAngularDamping.y"),
    X<&Sf::angularDamping, &Vec3::z>(W, "vecAngularDamping.z"),
    X<&Sf::angularDampingMin, &Vec3::x>(W, "vecAngularDampingMin.x"),
    X<&Sf::angularDampingMin, &Vec3::y>(W, "vecAngularDampingMin.y"),
    X<&Sf::angularDampingMin, &Vec3::z>(W, "vecAngularDampingMin.z"),
    X<&Sf::linearDamping, &Vec3::x>(W, "vecLinearDamping.x"),
    X<&Sf::linearDamping, &Vec3::y>(W, "vecLinearDamping.y"),
    X<&Sf::linearDamping, &Vec3::z>(W, "vecLinearDamping.z"),
    X<&Sf::linearDampingMin, &Vec3::x>(W, "vecLinearDampingMin.x"),
    X<&Sf::linearDampingMin, &Vec3::y>(W, "vecLinearDampingMin.y"),
    X<&Sf::linearDampingMin, &Vec3::z>(W, "vecLinearDampingMin.z"),
    F<&Sf::liftCoefficient>(W, "fLiftCoefficient"),
    F<&Sf::criticalLiftAngle>(W, "fCriticalLiftAngle"),
    F<&Sf::initialLiftAngle>(W, "fInitialLiftAngle"),
    F<&Sf::maxLiftAngle>(W, "fMaxLiftAngle"),
    F<&Sf::dragCoefficient>(W, "fDragCoefficient"),
    F<&Sf::brakingDrag>(W, "fBrakingDrag"),
    F<&Sf::maxLiftVelocity>(W, "fMaxLiftVelocity"),
    F<&Sf::minLiftVelocity>(W, "fMinLiftVelocity"),
    F<&Sf::rollTorqueScale>(W, "fRollTorqueScale"),
    F<&Sf::maxTorqueVelocity>(W, "fMaxTorqueVelocity"),
    F<&Sf::minTorqueVelocity>(W, "fMinTorqueVelocity"),
    F<&Sf::yawTorqueScale>(W, "fYawTorqueScale"),
    F<&Sf::selfLevelingPitchTorqueScale>(W, "fSelfLevelingPitchTorqueScale"),
    F<&Sf::initalOverheadAssist>(W, "fInitalOverheadAssist"),  // the game's files spell it so
    F<&Sf::maxPitchTorque>(W, "fMaxPitchTorque"),
    F<&Sf::maxSteeringRollTorque>(W, "fMaxSteeringRollTorque"),
    F<&Sf::pitchTorqueScale>(W, "fPitchTorqueScale"),
    F<&Sf::steeringTorqueScale>(W, "fSteeringTorqueScale"),
    F<&Sf::maxThrust>(W, "fMaxThrust"),
    F<&Sf::transitionDuration>(W, "fTransitionDuration"),
    F<&Sf::hoverVelocityScale>(W, "fHoverVelocityScale"),
    F<&Sf::stabilityAssist>(W, "fStabilityAssist"),
    F<&Sf::minSpeedForThrustFalloff>(W, "fMinSpeedForThrustFalloff"),
    F<&Sf::brakingThrustScale>(W, "fBrakingThrustScale"),
    F<&Sf::mode>(W, "mode"),
    F<&Sf::flags>(W, "strFlags"),
};

// The definition of the field's kind inside a sub-handling entry, or null when the entry is of
// another kind.
const void* DefOf(const SubDef& sub, RecordKind kind) {
    // SubDef has a separate part for each kind, so the address of a wrong part would look usable;
    // null keeps callers from reading or writing it. With no default label, a compiler can warn
    // when a new kind has no case.
    switch (kind) {
        case K::Bike: return sub.kind == SubDef::Kind::Bike ? &sub.bike : nullptr;
        case K::Flying: return sub.kind == SubDef::Kind::Flying ? &sub.flying : nullptr;
        case K::Boat: return sub.kind == SubDef::Kind::Boat ? &sub.boat : nullptr;
        case K::SeaPlane: return sub.kind == SubDef::Kind::SeaPlane ? &sub.seaPlane : nullptr;
        case K::Submarine: return sub.kind == SubDef::Kind::Submarine ? &sub.submarine : nullptr;
        case K::Trailer: return sub.kind == SubDef::Kind::Trailer ? &sub.trailer : nullptr;
        case K::Car: return sub.kind == SubDef::Kind::Car ? &sub.car : nullptr;
        case K::SpecialFlight: return sub.kind == SubDef::Kind::SpecialFlight ? &sub.specialFlight : nullptr;
        // The main record is a HandlingDef and is never held in a sub-handling entry.
        case K::Main: return nullptr;
    }
    return nullptr;
}

// The words the game works out as it loads a definition, beside the field's own (the builder's
// "own" values): never part of what a changed field stores.
bool AtLoadOnly(RecordKind kind, std::size_t offset) {
    // Looks only at the offset, whichever field moved the word. The offset must be the start of
    // the word, which is what Moved passes.
    switch (kind) {
        case K::Main: return offset == Stored::InverseMass || offset == Stored::BrakeForceWorking;
        case K::Bike: return offset == Stored::BikeInverseMaxBank;
        default: return false;
    }
}

// Three values of a field, far enough apart that every word derived from it moves between them:
// no bias is 0 or 1 among them, where the game stores its shares specially.
void SetTrial(HandlingDef* def, SubDef* sub, const FileFieldInfo& field, int trial) {
    // Either def or sub is given and the other is null. The trial must be 0, 1 or 2, as it indexes
    // lists of three without a check.
    double value = 0;
    switch (field.form) {
        case FileForm::Float:
        case FileForm::VectorComponent: value = std::initializer_list<double>{0.3, 0.7, 1.9}.begin()[trial]; break;
        case FileForm::Int:
        // All three fit in a byte, so a gear count keeps them distinct after it is cut to its low
        // byte.
        case FileForm::Gears: value = std::initializer_list<double>{3, 7, 19}.begin()[trial]; break;
        // Between the first two values every bit changes, so a word that keeps only some of the
        // flags still moves. The third is a mixed pattern, for words that come out alike for none
        // and all.
        case FileForm::Flags: value = std::initializer_list<double>{0, 0xFFFFFFFF, 0x12345678}.begin()[trial]; break;
        // Sets the text directly and returns, as there is no number to store. The form occurs only
        // in the main table, so def is not null here.
        case FileForm::ClassName: def->aiHandling = kAiClasses[trial]; return;
        case FileForm::TypeName:
            // Real type numbers are used, the field's own usual value among them.
            value = std::initializer_list<double>{HandlingType::Flying, HandlingType::VerticalFlying, HandlingType::Bike}.begin()[trial];
            break;
    }
    // The pointer that was given selects the overload, and that overload checks the field's kind
    // again before it writes.
    if (sub != nullptr) {
        SetFileNumber(*sub, field, value);
    } else {
        SetFileNumber(*def, field, value);
    }
}

// Expects three builds of equal length: the loop is bounded by the first one and reads the other
// two at the same index.
std::vector<ByteRange> Moved(RecordKind kind, const FileFieldInfo& field, const std::vector<std::uint8_t> (&built)[3]) {
    // A gear count is a single byte. If the one at offset 81 moves, the result is offset 81 with
    // size 1; steps of four would report offset 80 with size 4 and claim its neighbours as well.
    const std::size_t unit = field.form == FileForm::Gears ? 1 : 4;
    std::vector<ByteRange> words;
    // Adding before comparing leaves out an incomplete last word and makes an empty build yield no
    // ranges, with no unsigned subtraction that could wrap.
    for (std::size_t at = 0; at + unit <= built[0].size(); at += unit) {
        bool moved = false;
        for (std::size_t i = at; i < at + unit; ++i) {
            // Comparing both later builds with the first is enough: if neither differs from it,
            // they can't differ from each other.
            moved = moved || built[0][i] != built[1][i] || built[0][i] != built[2][i];
        }
        if (moved) {
            // Units are not merged, so a field that moves eight adjoining bytes gives two ranges
            // of four, each with its own load-only mark.
            words.push_back({at, unit, AtLoadOnly(kind, at)});
        }
    }
    return words;
}

}  // namespace

// For vecTurnRes.x this is vecTurnRes. Without a dot, find returns npos and substr takes the whole
// name, so fMass stays fMass.
std::string_view FileFieldInfo::Element() const { return name.substr(0, name.find('.')); }

std::string_view FileFieldInfo::Attribute() const {
    if (form == FileForm::VectorComponent) {
        // Gives x for vecTurnRes.x. The view points into the field's own name, so nothing is
        // copied.
        return name.substr(name.find('.') + 1);
    }
    // An empty result tells the caller that a text field has no attribute to look for.
    return IsText() ? "" : "value";
}

// The spans view tables that last as long as the program, so they and pointers to their entries
// can be kept.
std::span<const FileFieldInfo> FileFields(RecordKind kind) {
    switch (kind) {
        case K::Main: return kMain;
        case K::Bike: return kBike;
        case K::Flying: return kFlying;
        case K::Boat: return kBoat;
        case K::SeaPlane: return kSeaPlane;
        case K::Submarine: return kSubmarine;
        case K::Trailer: return kTrailer;
        case K::Car: return kCar;
        case K::SpecialFlight: return kSpecialFlight;
    }
    // Reached only by a value that is not one of the kinds; the empty span makes a loop over it do
    // nothing.
    return {};
}

// Compares exactly, including case, and needs the full name with its component: vecTurnRes alone
// finds nothing. The result points into the table and belongs to it; null means the kind has no
// such field.
const FileFieldInfo* FindFileField(RecordKind kind, std::string_view name) {
    for (const FileFieldInfo& field : FileFields(kind)) {
        if (field.name == name) {
            return &field;
        }
    }
    return nullptr;
}

std::string_view RecordClassName(RecordKind kind) {
    switch (kind) {
        case K::Main: return "CHandlingData";
        case K::Bike: return "CBikeHandlingData";
        case K::Flying: return "CFlyingHandlingData";
        case K::Boat: return "CBoatHandlingData";
        case K::SeaPlane: return "CSeaPlaneHandlingData";
        case K::Submarine: return "CSubmarineHandlingData";
        case K::Trailer: return "CTrailerHandlingData";
        case K::Car: return "CCarHandlingData";
        case K::SpecialFlight: return "CSpecialFlightHandlingData";
    }
    return "";
}

// Flying and vertical-flying entries both give Flying. Callers must be ready for no value, which
// is what empty slots and the weapon and train entries give.
std::optional<RecordKind> KindOf(const SubDef& sub) {
    switch (sub.kind) {
        case SubDef::Kind::Bike: return K::Bike;
        case SubDef::Kind::Flying: return K::Flying;
        case SubDef::Kind::Boat: return K::Boat;
        case SubDef::Kind::SeaPlane: return K::SeaPlane;
        case SubDef::Kind::Submarine: return K::Submarine;
        case SubDef::Kind::Trailer: return K::Trailer;
        case SubDef::Kind::Car: return K::Car;
        case SubDef::Kind::SpecialFlight: return K::SpecialFlight;
        case SubDef::Kind::Null:
        case SubDef::Kind::Other: return std::nullopt;
    }
    return std::nullopt;
}

std::string_view HandlingTypeName(int type) {
    // The type number is the index, so the order is fixed: 0 is the bike, 2 vertical flying and 10
    // special flight. The views refer to string literals, so a returned name outlives this local
    // array.
    constexpr std::string_view kNames[] = {
        "HANDLING_TYPE_BIKE",    "HANDLING_TYPE_FLYING",  "HANDLING_TYPE_VERTICAL_FLYING", "HANDLING_TYPE_BOAT",
        "HANDLING_TYPE_SEAPLANE", "HANDLING_TYPE_SUBMARINE", "HANDLING_TYPE_TRAIN",         "HANDLING_TYPE_TRAILER",
        "HANDLING_TYPE_CAR",     "HANDLING_TYPE_WEAPON",  "HANDLING_TYPE_SPECIALFLIGHT"};
    // The type is signed, so both ends are tested; -1 and 11 each give an empty name.
    return type >= 0 && type < static_cast<int>(std::size(kNames)) ? kNames[type] : "";
}

// A field of another kind reads as 0, which looks the same as a stored 0, so a caller that must
// tell them apart checks the kind first.
double FileNumber(const HandlingDef& def, const FileFieldInfo& field) {
    return field.kind == K::Main ? field.get(&def) : 0.0;
}

double FileNumber(const SubDef& sub, const FileFieldInfo& field) {
    const void* of = DefOf(sub, field.kind);
    return of != nullptr ? field.get(of) : 0.0;
}

void SetFileNumber(HandlingDef& def, const FileFieldInfo& field, double value) {
    if (field.kind == K::Main) {
        field.set(&def, value);
    }
}

// Does nothing and reports nothing when the entry is of another kind.
void SetFileNumber(SubDef& sub, const FileFieldInfo& field, double value) {
    if (const void* of = DefOf(sub, field.kind)) {
        // DefOf is written for const entries. Removing const is valid here because the entry
        // itself was passed as non-const.
        field.set(const_cast<void*>(of), value);
    }
}

// Covers only the AI class. A flying record's handlingType is also text in the file, but it is
// kept as a number and named by HandlingTypeName.
std::string FileText(const HandlingDef& def, const FileFieldInfo& field) {
    return field.kind == K::Main && field.form == FileForm::ClassName ? def.aiHandling : std::string();
}

bool SetFileText(HandlingDef& def, const FileFieldInfo& field, const std::string& text) {
    if (field.kind != K::Main || field.form != FileForm::ClassName) {
        return false;
    }
    // The text is stored as given, with no check against the known classes, so a test can set a
    // name that SetAiClass could never produce.
    def.aiHandling = text;
    return true;
}

std::vector<std::uint8_t> StoredBytes(const HandlingDef& def) {
    HandlingDef alone = def;
    // Works on a copy without sub-handlings, so none of them are built and the result depends on
    // the main fields alone.
    alone.subs.clear();
    GameHeap heap;
    const std::uint8_t* record = BuildHandlingRecord(heap, alone);
    // The bytes are copied out before the heap goes out of scope and frees the record. The copy
    // ends where the sub-handling array begins.
    return {record, record + Stored::SubArray};
}

std::vector<std::uint8_t> StoredBytes(const SubDef& sub) {
    SubDef alone = sub;
    // With entries present, the record would hold the address of their block, which can differ
    // from build to build and would then show up in StoredWordsOf as a word the field had moved.
    alone.car.advanced.clear();
    GameHeap heap;
    const std::uint8_t* record = BuildSubRecord(heap, alone);
    // An entry for which no record is built gives an empty result. SizeOf knows a block only by
    // its start, so the record has to begin its block for the length to be right.
    return record == nullptr ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>(record, record + heap.SizeOf(record));
}

std::vector<std::uint8_t> StoredAdvancedBytes(const SubDef& sub) {
    // Checked first because only a car with entries has a block to follow; past this point the
    // pointer in the record is relied on.
    if (sub.kind != SubDef::Kind::Car || sub.car.advanced.empty()) {
        return {};
    }
    GameHeap heap;
    // Builds the entry as it is, not stripped as in StoredBytes, since the list is what is wanted
    // here.
    const std::uint8_t* record = BuildSubRecord(heap, sub);
    const std::uint8_t* entries = GetPointer(record, Stored::CarAdvanced);
    // The length comes from the count stored in the record, not from the definition's list. The
    // bytes are copied before the heap is freed.
    return {entries, entries + Get<std::uint16_t>(record, Stored::CarAdvancedCount) * Stored::AdvancedStride};
}

std::vector<ByteRange> StoredWordsOf(const HandlingDef& def, const FileFieldInfo& field) {
    if (field.kind != K::Main) {
        return {};
    }
    std::vector<std::uint8_t> built[3];
    for (int trial = 0; trial < 3; ++trial) {
        // Each trial starts from a fresh copy, so the builds differ in this one field and the
        // caller's definition is never changed.
        HandlingDef changed = def;
        SetTrial(&changed, nullptr, field, trial);
        built[trial] = StoredBytes(changed);
    }
    return Moved(field.kind, field, built);
}

std::vector<ByteRange> StoredWordsOf(const SubDef& sub, const FileFieldInfo& field) {
    // Without this return, SetTrial would leave the entry alone and three equal builds would give
    // the same empty answer.
    if (DefOf(sub, field.kind) == nullptr) {
        return {};
    }
    std::vector<std::uint8_t> built[3];
    for (int trial = 0; trial < 3; ++trial) {
        SubDef changed = sub;
        SetTrial(nullptr, &changed, field, trial);
        built[trial] = StoredBytes(changed);
    }
    return Moved(field.kind, field, built);
}

namespace {

// The menu shows the seat offsets under names of their own; tests pass either.
const FileFieldInfo* NumericMainField(std::string_view name) {
    constexpr std::pair<std::string_view, std::string_view> kMenuNames[] = {
        {"vecSeatOffsetDistX", "fSeatOffsetDistX"},
        {"vecSeatOffsetDistY", "fSeatOffsetDistY"},
        {"vecSeatOffsetDistZ", "fSeatOffsetDistZ"},
    };
    // A menu name is swapped for the file's name before the lookup. The file names match no menu
    // name, so the rest of the loop changes nothing.
    for (const auto& [menu, file] : kMenuNames) {
        if (name == menu) {
            name = file;
        }
    }
    const FileFieldInfo* field = FindFileField(K::Main, name);
    // Text fields are refused, so AIHandling is not found here and has to go through FileText and
    // SetFileText.
    return field != nullptr && !field->IsText() ? field : nullptr;
}

}  // namespace

// True means the field exists, not that the value was kept unchanged: 300 for nInitialDriveGears
// succeeds and stores 44. On false the definition is untouched.
bool SetFileField(HandlingDef& def, std::string_view name, float value) {
    const FileFieldInfo* field = NumericMainField(name);
    if (field == nullptr) {
        return false;
    }
    SetFileNumber(def, *field, value);
    return true;
}

std::optional<float> FileField(const HandlingDef& def, std::string_view name) {
    const FileFieldInfo* field = NumericMainField(name);
    if (field == nullptr) {
        return std::nullopt;
    }
    // A float holds whole numbers exactly only up to 16777216, so a flag word such as 0x01000001
    // reads back as 0x01000000. FileNumber returns the exact value.
    return static_cast<float>(FileNumber(def, *field));
}

}  // namespace Sim
