#pragma once
// A modder's library of handling files, for the benchmarks: cars with car sub-handling and
// advanced data, bikes, planes and boats, in the shares a modder's folder has them.

#include <string>

#include "handling/handling_item.h"

namespace Bench {

inline constexpr int kLibraryFiles = 700;

// The main record every fixture starts from, its numbers varied by the file's index.
inline VARN::CHandlingDataItem MainRecord(const std::string& name, int index) {
    VARN::CHandlingDataItem item;
    item.Name = name;
    item.fMass = 1000.0f + static_cast<float>(index);
    item.fInitialDragCoeff = 8.5f;
    item.fPercentSubmerged = 85.0f;
    item.vecCentreOfMassOffset = {0.0f, -0.05f, 0.1f};
    item.vecInertiaMultiplier = {1.0f, 1.2f, 1.5f};
    item.fDriveBiasFront = 0.2f;
    item.nInitialDriveGears = 6;
    item.fInitialDriveForce = 0.32f;
    item.fInitialDriveMaxFlatVel = 150.0f + static_cast<float>(index % 50);
    item.fBrakeForce = 1.1f;
    item.fSteeringLock = 40.0f;
    item.fTractionCurveMax = 2.45f;
    item.fTractionCurveMin = 2.2f;
    item.fSuspensionForce = 2.3f;
    item.nMonetaryValue = 25000 + index;
    item.strModelFlags = 0x440010;
    item.AIHandling = 0xBE32B83A;  // AVERAGE
    return item;
}

// The four kinds of file, in the shares a modder's folder has them.
inline VARN::CHandlingDataItem LibraryFixture(int index) {
    switch (index % 10) {
        case 7: {
            VARN::CHandlingDataItem bike = MainRecord("BIKE" + std::to_string(index), index);
            VARN::CBikeHandlingDataItem sub;
            sub.fLeanFwdCOMMult = 0.1f;
            sub.fMaxBankAngle = 0.8f;
            bike.BikeItems.push_back(sub);
            return bike;
        }
        case 8: {
            VARN::CHandlingDataItem plane = MainRecord("PLANE" + std::to_string(index), index);
            VARN::CFlyingHandlingDataItem sub;
            sub.fThrust = 0.6f;
            sub.handlingType = VARN::HANDLING_TYPE_FLYING;
            plane.FlyingItems.push_back(sub);
            return plane;
        }
        case 9: {
            VARN::CHandlingDataItem boat = MainRecord("BOAT" + std::to_string(index), index);
            VARN::CBoatHandlingDataItem sub;
            sub.fBoxFrontMult = 0.35f;
            boat.BoatItems.push_back(sub);
            return boat;
        }
        default: {
            VARN::CHandlingDataItem car = MainRecord("CAR" + std::to_string(index), index);
            VARN::CCarHandlingDataItem sub;
            sub.fToeFront = 0.05f;
            for (int slot = 0; slot < 4; ++slot) {
                VARN::CAdvancedData advanced;
                advanced.Slot = slot;
                advanced.Index = index % 3;
                advanced.Value = 1.0f + 0.25f * static_cast<float>(slot);
                sub.AdvancedDataItems.push_back(advanced);
            }
            car.CarItems.push_back(sub);
            return car;
        }
    }
}

}  // namespace Bench
