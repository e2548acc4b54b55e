#pragma once
// A fresh folder with the log pointed into it, and handling XML built from parts, for the
// handling file tests.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/log.h"
#include "sim/install.h"
#include "tests/support/test_game.h"

namespace FilesTest {

namespace fs = std::filesystem;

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

class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = Sim::MakeTempFolder("varnwright-files");
        Logger::SetFile((folder_ / "test.log").string());
        Logger::SetMinLevel(LogLevel::Debug);
        Logger::Clear();
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(folder_, error);
    }

    const fs::path& Folder() const { return folder_; }
    // Writes a file in the test's folder and gives its path as the reader takes it.
    std::string Put(const std::string& name, const std::string& text) {
        ::Test::WriteFile(folder_ / name, text);
        return (folder_ / name).string();
    }
    std::vector<std::string> Log() const { return ::Test::ReadLines(folder_ / "test.log"); }
    // Log lines whose message (after the level tag) is exactly `message`.
    std::vector<std::string> LogLines(LogLevel level, const std::string& message) const {
        const std::string expected = "[" + std::string(Logger::LevelName(level)) + "] " + message;
        std::vector<std::string> found;
        for (const std::string& line : Log()) {
            if (line.size() > 15 && line.compare(15, std::string::npos, expected) == 0) {
                found.push_back(line);
            }
        }
        return found;
    }
    // Log lines of this level or above.
    std::vector<std::string> LinesAtLeast(LogLevel level) const {
        std::vector<std::string> found;
        for (const std::string& line : Log()) {
            for (int l = static_cast<int>(level); l <= static_cast<int>(LogLevel::Fatal); ++l) {
                if (line.find("[" + std::string(Logger::LevelName(static_cast<LogLevel>(l))) + "]") == 15) {
                    found.push_back(line);
                }
            }
        }
        return found;
    }

private:
    fs::path folder_;
};

}  // namespace FilesTest
