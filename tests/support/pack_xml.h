#pragma once
// A file in the game's own layout: a CHandlingDataMgr whose HandlingData holds several
// definitions, as every vehicle pack ships it.

#include <string>
#include <vector>

#include "tests/support/handling_xml.h"

namespace Test {

// The definition as it sits inside HandlingData: HandlingXml's text, indented once more.
inline std::string PackEntry(const std::string& name, const std::string& tail = "", const std::string& field = "",
                             const std::string& replace = "") {
    std::string text = HandlingXml(name, tail, field, replace);
    std::string indented = "    ";
    for (const char c : text) {
        indented += c;
        if (c == '\n') {
            indented += "    ";
        }
    }
    return indented;
}

// The whole file: its entries in order, every line ended with CR LF, a comment between the
// first two.
inline std::string PackXml(const std::vector<std::string>& entries) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CHandlingDataMgr>\n  <HandlingData>\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        text += entries[i];
        if (i == 0) {
            text += "  <!-- the next vehicle -->\n";
        }
    }
    text += "  </HandlingData>\n</CHandlingDataMgr>\n";
    std::string crlf;
    for (const char c : text) {
        if (c == '\n') {
            crlf += '\r';
        }
        crlf += c;
    }
    return crlf;
}

// Three definitions with sub-handling of several kinds, and an Item of another type between
// them: SPORTY (car record with advanced data), an Item of type CVehicleWeaponHandlingData,
// MOTO (bike record and a placeholder), JET (flying record).
inline std::string ThreeVehiclePack() {
    return PackXml({
        PackEntry("SPORTY", "  <SubHandlingData>\n    <Item type=\"CCarHandlingData\">\n"
                            "      <fToeFront value=\"0.250000\" />\n      <strAdvancedFlags>8000</strAdvancedFlags>\n"
                            "      <AdvancedData>\n        <Item type=\"CAdvancedData\">\n          <Slot value=\"2\" />\n"
                            "          <Index value=\"1\" />\n          <Value value=\"0.750000\" />\n        </Item>\n"
                            "      </AdvancedData>\n    </Item>\n  </SubHandlingData>\n",
                  "fMass", "  <fMass value=\"1200.000000\" />"),
        "    <Item type=\"CVehicleWeaponHandlingData\">\n      <handlingName>NOT_A_CAR</handlingName>\n    </Item>\n",
        PackEntry("MOTO", "  <SubHandlingData>\n    <Item type=\"CBikeHandlingData\">\n"
                          "      <fMaxBankAngle value=\"45.000000\" />\n    </Item>\n    <Item type=\"NULL\" />\n"
                          "  </SubHandlingData>\n",
                  "fMass", "  <fMass value=\"220.000000\" />"),
        PackEntry("JET", "  <SubHandlingData>\n    <Item type=\"CFlyingHandlingData\">\n"
                         "      <fThrust value=\"0.600000\" />\n      <handlingType>HANDLING_TYPE_FLYING</handlingType>\n"
                         "    </Item>\n  </SubHandlingData>\n",
                  "fMass", "  <fMass value=\"9000.000000\" />"),
    });
}

}  // namespace Test
