#pragma once
// Handling XML built from parts, for the tests of the handling files and of the tool.

#include <string>

namespace Test {

// Every required main field with a plain value, in file order, as lines inside the Item.
inline std::string RequiredMainFields() {
    return R"(  <fMass value="1500.000000" />
  <fInitialDragCoeff value="10.000000" />
  <fPercentSubmerged value="85.000000" />
  <vecCentreOfMassOffset x="0.000000" y="0.000000" z="0.000000" />
  <vecInertiaMultiplier x="1.000000" y="1.000000" z="1.000000" />
  <fDriveBiasFront value="0.500000" />
  <nInitialDriveGears value="5" />
  <fInitialDriveForce value="0.300000" />
  <fDriveInertia value="1.000000" />
  <fClutchChangeRateScaleUpShift value="2.000000" />
  <fClutchChangeRateScaleDownShift value="2.000000" />
  <fInitialDriveMaxFlatVel value="140.000000" />
  <fBrakeForce value="1.000000" />
  <fBrakeBiasFront value="0.500000" />
  <fHandBrakeForce value="0.700000" />
  <fSteeringLock value="35.000000" />
  <fTractionCurveMax value="2.500000" />
  <fTractionCurveMin value="2.000000" />
  <fTractionCurveLateral value="22.500000" />
  <fTractionSpringDeltaMax value="0.150000" />
  <fLowSpeedTractionLossMult value="1.000000" />
  <fCamberStiffnesss value="0.000000" />
  <fTractionBiasFront value="0.500000" />
  <fTractionLossMult value="1.000000" />
  <fSuspensionForce value="2.000000" />
  <fSuspensionCompDamp value="1.000000" />
  <fSuspensionReboundDamp value="1.500000" />
  <fSuspensionUpperLimit value="0.100000" />
  <fSuspensionLowerLimit value="-0.100000" />
  <fSuspensionRaise value="0.000000" />
  <fSuspensionBiasFront value="0.500000" />
  <fAntiRollBarForce value="0.500000" />
  <fAntiRollBarBiasFront value="0.500000" />
  <fRollCentreHeightFront value="0.200000" />
  <fRollCentreHeightRear value="0.200000" />
  <fCollisionDamageMult value="1.000000" />
  <fWeaponDamageMult value="1.000000" />
  <fDeformationDamageMult value="1.000000" />
  <fEngineDamageMult value="1.000000" />
  <fPetrolTankVolume value="65.000000" />
  <fOilVolume value="5.000000" />
  <fSeatOffsetDistX value="0.000000" />
  <fSeatOffsetDistY value="0.000000" />
  <fSeatOffsetDistZ value="0.000000" />
  <nMonetaryValue value="25000" />
  <strModelFlags>440010</strModelFlags>
  <strHandlingFlags>0</strHandlingFlags>
  <strDamageFlags>0</strDamageFlags>
  <AIHandling>AVERAGE</AIHandling>
)";
}

// A handling file: one Item with handlingName `name`, the required fields with `replace`
// substituted for the line holding `field` (when given), and `tail` before the closing tag.
inline std::string HandlingXml(const std::string& name, const std::string& tail = "",
                               const std::string& field = "", const std::string& replace = "") {
    std::string fields = RequiredMainFields();
    if (!field.empty()) {
        const auto at = fields.find("<" + field + ">") != std::string::npos ? fields.find("<" + field + ">")
                                                                                : fields.find("<" + field + " ");
        if (at == std::string::npos) {
            fields += replace + "\n";
        } else {
            fields.replace(at, fields.find('\n', at) - at, replace);
        }
    }
    return "<Item type=\"CHandlingData\">\n  <handlingName>" + name + "</handlingName>\n" + fields + tail + "</Item>\n";
}

// The same file with a SubHandlingData element holding `entries`.
inline std::string WithSubHandling(const std::string& name, const std::string& entries) {
    return HandlingXml(name, "  <SubHandlingData>\n" + entries + "  </SubHandlingData>\n");
}

}  // namespace Test
