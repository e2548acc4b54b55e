// The flags.json and notes.json we ship beside the plug-in: complete, readable, installed where
// the updates look for them, and a note for every field the edit menus show.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "info/flags.h"
#include "info/notes.h"
#include "sim/host/install.h"
#include "tests/info/info_fixtures.h"

namespace {

namespace fs = std::filesystem;

// The copy the build puts beside the simulated game, which its installer ships.
fs::path ShippedFolder() { return fs::path(VARN_BIN_DIR) / "data"; }

// The labels of one edit menu. The menu's name serves only to say in a failure message where a
// missing note belongs.
struct MenuFields {
    const char* menu;
    std::vector<std::string> fields;
};

// Every option label of the edit menus that looks up a note, menu by menu.
const std::vector<MenuFields>& FieldOptions() {
    // Labels have to be spelt exactly as the menus spell them, "fCamberStiffnesss" and
    // "fTurublenceMagnitudeMax" included, because a corrected spelling would look up a different
    // key. A label may stand under several menus: "fKeelSphereSize" is listed for boats and
    // seaplanes, and since a lookup takes the label alone, both get the same note. The table is
    // built on the first call and shared by reference after that.
    static const std::vector<MenuFields> menus = {
        {"EditMenu",
         {"fMass", "fInitialDragCoeff", "fDownforceModifier", "fPopUpLightRotation", "fPercentSubmerged",
          "vecCentreOfMassOffset.x", "vecCentreOfMassOffset.y", "vecCentreOfMassOffset.z", "vecInertiaMultiplier.x",
          "vecInertiaMultiplier.y", "vecInertiaMultiplier.z", "fDriveBiasFront", "nInitialDriveGears",
          "fInitialDriveForce", "fDriveInertia", "fClutchChangeRateScaleUpShift", "fClutchChangeRateScaleDownShift",
          "fInitialDriveMaxFlatVel", "fBrakeForce", "fBrakeBiasFront", "fHandBrakeForce", "fSteeringLock",
          "fTractionCurveMax", "fTractionCurveMin", "fTractionCurveLateral", "fTractionSpringDeltaMax",
          "fLowSpeedTractionLossMult", "fCamberStiffnesss", "fTractionBiasFront", "fTractionLossMult",
          "fSuspensionForce", "fSuspensionCompDamp", "fSuspensionReboundDamp", "fSuspensionUpperLimit",
          "fSuspensionLowerLimit", "fSuspensionRaise", "fSuspensionBiasFront", "fAntiRollBarForce",
          "fAntiRollBarBiasFront", "fRollCentreHeightFront", "fRollCentreHeightRear", "fCollisionDamageMult",
          "fWeaponDamageMult", "fDeformationDamageMult", "fEngineDamageMult", "fPetrolTankVolume", "fOilVolume",
          "vecSeatOffsetDistX", "vecSeatOffsetDistY", "vecSeatOffsetDistZ", "nMonetaryValue", "fRocketBoostCapacity",
          "fBoostMaxSpeed"}},
        {"EditCBikeHandlingDataMenu",
         {"fLeanFwdCOMMult", "fLeanFwdForceMult", "fLeanBakCOMMult", "fLeanBakForceMult", "fMaxBankAngle",
          "fFullAnimAngle", "fDesLeanReturnFrac", "fStickLeanMult", "fBrakingStabilityMult", "fInAirSteerMult",
          "fWheelieBalancePoint", "fStoppieBalancePoint", "fWheelieSteerMult", "fRearBalanceMult",
          "fFrontBalanceMult", "fBikeGroundSideFrictionMult", "fBikeWheelGroundSideFrictionMult",
          "fBikeOnStandLeanAngle", "fBikeOnStandSteerAngle", "fJumpForce"}},
        {"EditCFlyingHandlingDataMenu",
         {"fThrust", "fThrustFallOff", "fThrustVectoring", "fInitialThrust", "fInitialThrustFallOff", "fYawMult",
          "fYawStabilise", "fSideSlipMult", "fInitialYawMult", "fRollMult", "fRollStabilise", "fInitialRollMult",
          "fPitchMult", "fPitchStabilise", "fInitialPitchMult", "fFormLiftMult", "fAttackLiftMult",
          "fAttackDiveMult", "fGearDownDragV", "fGearDownLiftMult", "fWindMult", "fMoveRes", "vecTurnRes.x",
          "vecTurnRes.y", "vecTurnRes.z", "vecSpeedRes.x", "vecSpeedRes.y", "vecSpeedRes.z", "fGearDoorFrontOpen",
          "fGearDoorRearOpen", "fGearDoorRearOpen2", "fGearDoorRearMOpen", "fTurublenceMagnitudeMax",
          "fTurublenceForceMulti", "fTurublenceRollTorqueMulti", "fTurublencePitchTorqueMulti",
          "fBodyDamageControlEffectMult", "fInputSensitivityForDifficulty", "fOnGroundYawBoostSpeedPeak",
          "fOnGroundYawBoostSpeedCap", "fEngineOffGlideMulti", "fAfterburnerEffectRadius",
          "fAfterburnerEffectDistance", "fAfterburnerEffectForceMulti", "fSubmergeLevelToPullHeliUnderwater",
          "fExtraLiftWithRoll"}},
        {"EditCSpecialFlightHandlingDataMenu",
         {"vecAngularDamping.x", "vecAngularDamping.y", "vecAngularDamping.z", "vecAngularDampingMin.x",
          "vecAngularDampingMin.y", "vecAngularDampingMin.z", "vecLinearDamping.x", "vecLinearDamping.y",
          "vecLinearDamping.z", "vecLinearDampingMin.x", "vecLinearDampingMin.y", "vecLinearDampingMin.z", "fLiftCoefficient", "fCriticalLiftAngle", "fInitialLiftAngle",
          "fMaxLiftAngle", "fDragCoefficient", "fBrakingDrag", "fMaxLiftVelocity", "fMinLiftVelocity",
          "fRollTorqueScale", "fMaxTorqueVelocity", "fMinTorqueVelocity", "fYawTorqueScale",
          "fSelfLevelingPitchTorqueScale", "fInitalOverheadAssist", "fMaxPitchTorque", "fMaxSteeringRollTorque",
          "fPitchTorqueScale", "fSteeringTorqueScale", "fMaxThrust", "fTransitionDuration", "fHoverVelocityScale",
          "fStabilityAssist", "fMinSpeedForThrustFalloff", "fBrakingThrustScale"}},
        {"EditCBoatHandlingDataMenu",
         {"fBoxFrontMult", "fBoxRearMult", "fBoxSideMult", "fSampleTop", "fSampleBottom",
          "fSampleBottomTestCorrection", "fAquaplaneForce", "fAquaplanePushWaterMult", "fAquaplanePushWaterCap",
          "fAquaplanePushWaterApply", "fRudderForce", "fRudderOffsetSubmerge", "fRudderOffsetForce",
          "fRudderOffsetForceZMult", "fWaveAudioMult", "vecMoveResistance.x", "vecMoveResistance.y",
          "vecMoveResistance.z", "vecTurnResistance.x", "vecTurnResistance.y", "vecTurnResistance.z",
          "fLook_L_R_CamHeight", "fDragCoefficient", "fKeelSphereSize", "fPropRadius", "fLowLodAngOffset",
          "fLowLodDraughtOffset", "fImpellerOffset", "fImpellerForceMult", "fDinghySphereBuoyConst",
          "fProwRaiseMult", "fDeepWaterSampleBuoyancyMult", "fTransmissionMultiplier", "fTractionMultiplier"}},
        {"EditCSeaPlaneHandlingDataMenu",
         {"fLeftPontoonComponentId", "fRightPontoonComponentId", "fPontoonBuoyConst", "fPontoonSampleSizeFront",
          "fPontoonSampleSizeMiddle", "fPontoonSampleSizeRear", "fPontoonLengthFractionForSamples",
          "fPontoonDragCoefficient", "fPontoonVerticalDampingCoefficientUp",
          "fPontoonVerticalDampingCoefficientDown", "fKeelSphereSize"}},
        {"EditCSubmarineHandlingDataMenu",
         {"vTurnRes.x", "vTurnRes.y", "vTurnRes.z", "fMoveResXY", "fMoveResZ", "fPitchMult", "fPitchAngle",
          "fYawMult", "fDiveSpeed", "fRollMult", "fRollStab"}},
        {"EditCTrailerHandlingDataMenu",
         {"fAttachLimitPitch", "fAttachLimitRoll", "fAttachLimitYaw", "fUprightSpringConstant",
          "fUprightDampingConstant", "fAttachedMaxDistance", "fAttachedMaxPenetration", "fAttachRaiseZ",
          "fPosConstraintMassRatio"}},
        {"EditCCarHandlingDataMenu",
         {"fBackEndPopUpCarImpulseMult", "fBackEndPopUpBuildingImpulseMult", "fBackEndPopUpMaxDeltaSpeed",
          "fToeFront", "fToeRear", "fCamberFront", "fCamberRear", "fCastor", "fEngineResistance",
          "fMaxDriveBiasTransfer", "fJumpForceScale", "fIncreasedRammingForceScale"}},
    };
    return menus;
}

// Parsing needs no running game, but the attached one supplies the log, and the log is where a
// shipped file that broke partway gives itself away.
class ShippedFiles : public InfoTest::AttachedGame {
protected:
    // Active flags and notes are shared by the whole process, so both are put back to empty
    // whatever the test set.
    void TearDown() override {
        Flags::SetActiveInfo({});
        Notes::SetActiveInfo({});
    }
};

TEST_F(ShippedFiles, FlagsFileHasEveryListFullAndNamedOnce) {
    // The file is parsed without being made active, so the checks below work on this local value
    // alone.
    const Flags::SFlagsInfo info = Flags::Parse(Flags::ReadFile((ShippedFolder() / "flags.json").string()));
    // Checked first because a parse that stops partway still returns a version and the lists it
    // had read, which could make the later checks fail for reasons that are hard to see.
    EXPECT_TRUE(LogWith("ERROR").empty());
    EXPECT_EQ(info.Major, 1);
    EXPECT_EQ(info.Minor, 0);
    // Pairs each list with its key in flags.json so that failures name the key. The pointers lead
    // into info, which outlives the loop.
    const std::pair<const char*, const std::vector<Flags::SFlag>*> lists[] = {
        {"strModelFlags", &info.ModelFlags},
        {"strHandlingFlags", &info.HandlingFlags},
        {"strDamageFlags", &info.DamageFlags},
        {"strAdvancedFlags", &info.AdvancedFlags},
    };
    for (const auto& [word, list] : lists) {
        // An item's position is its bit number, so a list needs exactly 32 items: one left out
        // would shift the name of each later bit. The check ends the test, as the per-bit messages
        // would mislead on a list of the wrong length.
        ASSERT_EQ(list->size(), 32u) << word;
        // A new set for each list: names must be unique within a word, while two words may use the
        // same name.
        std::set<std::string> names;
        for (std::size_t bit = 0; bit < list->size(); ++bit) {
            const Flags::SFlag& flag = (*list)[bit];
            EXPECT_FALSE(flag.Name.empty()) << word << " bit " << bit;
            EXPECT_FALSE(flag.Description.empty()) << word << " bit " << bit;
            // insert reports false in second when the name is already there, so with equal names
            // on bits 3 and 7 the failure is reported for bit 7.
            EXPECT_TRUE(names.insert(flag.Name).second) << word << " names bit " << bit << " like another: " << flag.Name;
        }
    }
}

TEST_F(ShippedFiles, EveryFieldOptionOfTheEditMenusFindsANote) {
    // Lookup reads the active info, so the parsed notes have to be activated before the loop
    // below.
    Notes::SetActiveInfo(Notes::Parse(Notes::ReadFile((ShippedFolder() / "notes.json").string())));
    EXPECT_TRUE(LogWith("ERROR").empty());
    // An exact match, repeated in ShippedInstall below, so raising the version in the shipped
    // notes.json means changing both tests.
    EXPECT_EQ(Notes::GetVersionString(), "1.1");
    for (const MenuFields& menu : FieldOptions()) {
        for (const std::string& field : menu.fields) {
            const Notes::SNote* note = Notes::Lookup(field);
            // Records the failure and goes on, so that one run lists every label without a note
            // and not just the first. The continue also keeps a null pointer away from the checks
            // that follow.
            if (note == nullptr) {
                ADD_FAILURE() << menu.menu << ": no note for " << field;
                continue;
            }
            // The description is the option's single detail line.
            EXPECT_FALSE(note->Description.empty()) << field;
            EXPECT_EQ(note->Description.find('\n'), std::string::npos) << field;
        }
    }
}

// A note under a misspelt key would never be shown; every key must serve some option.
TEST_F(ShippedFiles, EveryNoteServesAnOption) {
    const Notes::SNotesInfo info = Notes::Parse(Notes::ReadFile((ShippedFolder() / "notes.json").string()));
    // The keys that at least one label leads to. Aliases are resolved first, so
    // "vecCentreOfMassOffset.x", ".y" and ".z" all add "vecCentreOfMassOffset", while a label
    // without an alias adds itself.
    std::set<std::string> keys;
    for (const MenuFields& menu : FieldOptions()) {
        for (const std::string& field : menu.fields) {
            const auto alias = Notes::FieldAliases().find(field);
            keys.insert(alias != Notes::FieldAliases().end() ? alias->second : field);
        }
    }
    // With no notes at all the loop below would check nothing and pass.
    ASSERT_FALSE(info.Notes.empty());
    // This is the reverse of the test before it: that one catches a label without a note, this one
    // a note without a label. A key renamed in the file alone fails both.
    for (const auto& [key, note] : info.Notes) {
        EXPECT_TRUE(keys.count(key)) << "no option uses the note " << key;
    }
}

// Installed as a player would, with the published copies unreachable, the shipped files are
// what the game starts with: flags in the data folder, notes beside the plug-in.
TEST(ShippedInstall, StartsWithTheShippedInfoWhenNothingIsPublished) {
    ::Test::TestGame game;
    // Installing has to come before Start so that the files are in place when the game first reads
    // them. That is why this test makes its own game: the AttachedGame fixture loads the plug-in
    // in SetUp, before a test body could install anything.
    Sim::InstallPlugin(game.GameFolder(), {}, ShippedFolder());
    game.Start(1);

    // These checks stand ahead of FinishInfoUpdate on purpose: the shipped files have to be in use
    // without waiting for the downloads.
    EXPECT_EQ(Flags::GetVersionString(), "1.0");
    EXPECT_EQ(Notes::GetVersionString(), "1.1");
    EXPECT_EQ(Flags::ActiveInfo().ModelFlags.size(), 32u);
    EXPECT_EQ(Flags::ActiveInfo().HandlingFlags.size(), 32u);
    EXPECT_EQ(Flags::ActiveInfo().DamageFlags.size(), 32u);
    EXPECT_EQ(Flags::ActiveInfo().AdvancedFlags.size(), 32u);
    // One label with a key of its own and one that is reached through an alias, so both ways of
    // lookup are seen to work on the installed file.
    EXPECT_NE(Notes::Lookup("fSteeringLock"), nullptr);
    EXPECT_NE(Notes::Lookup("vecSeatOffsetDistY"), nullptr);
    // The downloads' failure is checked once they are done, which keeps the same files in use.
    ASSERT_TRUE(game.FinishInfoUpdate());
    // Same versions as before the downloads ended: a failed download must not replace or empty the
    // info in use.
    EXPECT_EQ(Flags::GetVersionString(), "1.0");
    EXPECT_EQ(Notes::GetVersionString(), "1.1");
    const auto log = ::Test::ReadLines(game.ModuleDataFolder() / "Varnwright.log");
    // Shows that both files were found where the update looks for them. A file installed in the
    // wrong folder would leave this line in the log.
    EXPECT_TRUE(::Test::LinesWith(log, "Failed to open file").empty());
    // A failed download counts as version 0.0, which is lower than 1.0 and 1.1, so the ordinary
    // version comparison turns it down.
    EXPECT_EQ(::Test::LinesWith(log, "[Flags] Remote '0.0' was older than or same as local '1.0'").size(), 1u);
    EXPECT_EQ(::Test::LinesWith(log, "[Notes] Remote '0.0' was older than or same as local '1.1'").size(), 1u);
    // There is no fixture here to clear the shared state, so the test does it for the tests that
    // run after it.
    Flags::SetActiveInfo({});
    Notes::SetActiveInfo({});
}

}  // namespace
