// A vehicle's look as the game keeps it, and the natives that read and set it. The rules the
// plug-in has to live with are the game's: modifications only take once the modification kit is
// set, a new wheel type puts the wheel modifications back to stock, extras exist per model, and
// the headlight, interior and dashboard colour functions only exist in newer game versions.
#include <cstdio>
#include <cstring>
#include <string>

#include "sim/host/session.h"
#include "sim/world/world.h"

namespace Sim {

namespace {

// The extras each model is built with: number to switched on.
std::map<int, int> ModelExtras(const FleetModel& model) {
    if (model.name == "corsair") {
        return {{1, 1}, {2, 0}, {5, 1}, {12, 0}};
    }
    if (model.name == "kestrel" || model.name == "skylark") {
        return {{1, 0}, {3, 1}};
    }
    return {};
}

// Game versions from which a function exists.
constexpr int kInteriorColourVersion = 26;
constexpr int kHeadlightColourVersion = 46;

}  // namespace

Appearance FactoryLook(const FleetModel& model, std::int32_t handle) {
    Appearance look;
    char plate[16];
    std::snprintf(plate, sizeof plate, "%02dSIM%03d", static_cast<int>(model.name.size()), (handle >> 8) & 0xFF);
    look.plate = plate;
    look.primaryColour = 111;
    look.secondaryColour = 111;
    look.pearlescentColour = 0;
    look.wheelColour = 156;
    look.extras = ModelExtras(model);
    return look;
}

Appearance TunedLook(const FleetModel& model, std::int32_t handle, int gameVersion) {
    Appearance look = FactoryLook(model, handle);
    look.plate = "VARN 42";
    look.modKit = 0;
    for (int slot = 0; slot < kModSlots; ++slot) {
        if (slot >= kFirstToggleMod && slot <= kLastToggleMod) {
            look.toggles[static_cast<std::size_t>(slot)] = slot % 2;  // turbo (18) and xenon (22) off, others on
            continue;
        }
        // A spread of modifications, stock in some slots, with custom tyres on the wheels.
        look.mods[static_cast<std::size_t>(slot)] = slot % 7 == 3 ? -1 : (slot * 3) % 11;
    }
    look.modVariation[kFrontWheelMod] = 1;
    look.modVariation[kRearWheelMod] = 1;
    look.wheelType = 7;
    look.windowTint = 3;
    look.tyresCanBurst = 0;
    look.livery = 2;
    look.tyreSmoke = {12, 200, 34};
    look.modPaint1Type = 3;
    look.modPaint1Colour = 64;
    look.modPaint1Pearl = 5;
    look.modPaint2Type = 1;
    look.modPaint2Colour = 27;
    for (auto& [number, on] : look.extras) {
        on = on != 0 ? 0 : 1;  // the opposite of the factory's choice
    }
    look.neon = {1, 0, 1, 1};
    look.neonColour = {0, 150, 255};
    if (gameVersion >= kHeadlightColourVersion) {
        look.headlightColour = 8;
    }
    look.plateStyle = 4;
    if (gameVersion >= kInteriorColourVersion) {
        look.interiorColour = 93;
        look.dashboardColour = 158;
    }
    look.primaryColour = 29;
    look.secondaryColour = 12;
    look.pearlescentColour = 36;
    look.wheelColour = 88;
    look.customPrimary = 1;
    look.customPrimaryRgb = {201, 17, 90};
    look.customSecondary = 0;
    look.customSecondaryRgb = {0, 0, 0};
    if (model.name != "corsair") {
        // Only the car has a custom secondary; the others keep the standard one.
        return look;
    }
    look.customSecondary = 1;
    look.customSecondaryRgb = {40, 40, 44};
    return look;
}

void RegisterAppearanceNatives(Session& session) {
    NativeRegistry& natives = session.Natives();
    World& world = session.GameWorld();

    // Every handler records its call, then works on the vehicle's look; calls about a vehicle
    // that does not exist change nothing and read zeros.
    auto on = [&natives, &world](std::uint64_t hash, std::function<void(NativeCall&, Appearance&)> handler) {
        natives.Register(hash, [&world, hash, handler](NativeCall& call) {
            world.VehicleCalls().push_back({hash, call.args});
            if (VehicleState* state = world.StateOf(call.I32(0))) {
                handler(call, state->look);
            } else {
                call.ReturnInt(0);
            }
        });
    };
    // A function the game only has from `version` on.
    auto since = [&session](int version, NativeCall& call) {
        if (session.Options().gameVersion < version) {
            session.Fail("native " + HashText(call.hash) + " does not exist in game version " +
                         std::to_string(session.Options().gameVersion));
            return false;
        }
        return true;
    };
    auto out = [](NativeCall& call, std::size_t i, int value) {
        if (std::int32_t* p = call.Pointer<std::int32_t>(i)) {
            *p = value;
        }
    };
    auto outRgb = [out](NativeCall& call, const Rgb& c) {
        out(call, 1, c.r);
        out(call, 2, c.g);
        out(call, 3, c.b);
    };
    auto rgb = [](NativeCall& call) { return Rgb{call.I32(1), call.I32(2), call.I32(3)}; };
    auto slot = [](NativeCall& call) { return call.I32(1); };
    auto validSlot = [](int s) { return s >= 0 && s < kModSlots; };

    // Number plate text: the game returns its own buffer and keeps eight characters.
    on(0x7CE1CCB9B293020E, [](NativeCall& call, Appearance& a) { call.ReturnText(a.plate.c_str()); });
    on(0x95A88F0B409CDA47, [](NativeCall& call, Appearance& a) {
        const char* text = call.Text(1);
        a.plate = std::string(text != nullptr ? text : "").substr(0, kPlateLength);
    });
    // Modification kit.
    on(0x1F2AA07F00B3217A, [](NativeCall& call, Appearance& a) { a.modKit = call.I32(1); });
    // Modifications: index and variation; setting needs the kit.
    on(0x772960298DA26FDB, [=](NativeCall& call, Appearance& a) {
        const int s = slot(call);
        call.ReturnInt(validSlot(s) && (s < kFirstToggleMod || s > kLastToggleMod) ? a.mods[static_cast<std::size_t>(s)] : -1);
    });
    on(0xB3924ECD70E095DC, [=](NativeCall& call, Appearance& a) {
        const int s = slot(call);
        call.ReturnBool(validSlot(s) && a.modVariation[static_cast<std::size_t>(s)] != 0);
    });
    on(0x6AF0636DDEDCB6DD, [=](NativeCall& call, Appearance& a) {
        const int s = slot(call);
        if (a.modKit != 0 || !validSlot(s) || (s >= kFirstToggleMod && s <= kLastToggleMod)) {
            return;
        }
        a.mods[static_cast<std::size_t>(s)] = call.I32(2);
        a.modVariation[static_cast<std::size_t>(s)] = call.Bool(3) ? 1 : 0;
    });
    // Toggle modifications.
    on(0x84B233A8C8FC8AE7, [=](NativeCall& call, Appearance& a) {
        const int s = slot(call);
        call.ReturnBool(s >= kFirstToggleMod && s <= kLastToggleMod && a.toggles[static_cast<std::size_t>(s)] != 0);
    });
    on(0x2A1F4F37F95BAD08, [=](NativeCall& call, Appearance& a) {
        const int s = slot(call);
        if (a.modKit == 0 && s >= kFirstToggleMod && s <= kLastToggleMod) {
            a.toggles[static_cast<std::size_t>(s)] = call.Bool(2) ? 1 : 0;
        }
    });
    // Wheel type; a change puts the wheels back to stock.
    on(0xB3ED1BFB4BE636DC, [](NativeCall& call, Appearance& a) { call.ReturnInt(a.wheelType); });
    on(0x487EB21CC7295BA1, [](NativeCall& call, Appearance& a) {
        if (call.I32(1) != a.wheelType) {
            a.mods[kFrontWheelMod] = a.mods[kRearWheelMod] = -1;
            a.modVariation[kFrontWheelMod] = a.modVariation[kRearWheelMod] = 0;
        }
        a.wheelType = call.I32(1);
    });
    // Window tint, burstable tyres, livery, plate style.
    on(0x0EE21293DAD47C95, [](NativeCall& call, Appearance& a) { call.ReturnInt(a.windowTint); });
    on(0x57C51E6BAD752696, [](NativeCall& call, Appearance& a) { a.windowTint = call.I32(1); });
    on(0x678B9BB8C3F58FEB, [](NativeCall& call, Appearance& a) { call.ReturnBool(a.tyresCanBurst != 0); });
    on(0xEB9DC3C7D8596C46, [](NativeCall& call, Appearance& a) { a.tyresCanBurst = call.Bool(1) ? 1 : 0; });
    on(0x2BB9230590DA5E8A, [](NativeCall& call, Appearance& a) { call.ReturnInt(a.livery); });
    on(0x60BF608F1B8CD1B6, [](NativeCall& call, Appearance& a) { a.livery = call.I32(1); });
    on(0xF11BC2DD9A3E7195, [](NativeCall& call, Appearance& a) { call.ReturnInt(a.plateStyle); });
    on(0x9088EB5A43FFB0A1, [](NativeCall& call, Appearance& a) { a.plateStyle = call.I32(1); });
    // Tyre smoke, neon colour: out-parameters 1 to 3, and the three components to set.
    on(0xB635392A4938B3C3, [=](NativeCall& call, Appearance& a) { outRgb(call, a.tyreSmoke); });
    on(0xB5BA80F839791C0F, [=](NativeCall& call, Appearance& a) { a.tyreSmoke = rgb(call); });
    on(0x7619EEE8C886757F, [=](NativeCall& call, Appearance& a) { outRgb(call, a.neonColour); });
    on(0x8E0A582209A62695, [=](NativeCall& call, Appearance& a) { a.neonColour = rgb(call); });
    // Modification paints.
    on(0xE8D65CA700C9A693, [=](NativeCall& call, Appearance& a) {
        out(call, 1, a.modPaint1Type);
        out(call, 2, a.modPaint1Colour);
        out(call, 3, a.modPaint1Pearl);
    });
    on(0x43FEB945EE7F85B8, [](NativeCall& call, Appearance& a) {
        a.modPaint1Type = call.I32(1);
        a.modPaint1Colour = call.I32(2);
        a.modPaint1Pearl = call.I32(3);
    });
    on(0x81592BE4E3878728, [=](NativeCall& call, Appearance& a) {
        out(call, 1, a.modPaint2Type);
        out(call, 2, a.modPaint2Colour);
    });
    on(0x816562BADFDEC83E, [](NativeCall& call, Appearance& a) {
        a.modPaint2Type = call.I32(1);
        a.modPaint2Colour = call.I32(2);
    });
    // Extras: only those the model has.
    on(0x1262D55792428154, [](NativeCall& call, Appearance& a) { call.ReturnBool(a.extras.count(call.I32(1)) != 0); });
    on(0xD2E6822DBFD6C8BD, [](NativeCall& call, Appearance& a) {
        const auto it = a.extras.find(call.I32(1));
        call.ReturnBool(it != a.extras.end() && it->second != 0);
    });
    on(0x7EE3A3C5E4A40CC9, [](NativeCall& call, Appearance& a) {
        const auto it = a.extras.find(call.I32(1));
        if (it != a.extras.end()) {
            it->second = call.Bool(2) ? 0 : 1;  // the argument disables
        }
    });
    // Neon sides.
    on(0x8C4B92553E4766A5, [](NativeCall& call, Appearance& a) {
        const int side = call.I32(1);
        call.ReturnBool(side >= 0 && side < 4 && a.neon[static_cast<std::size_t>(side)] != 0);
    });
    on(0x2AA720E4287BF269, [](NativeCall& call, Appearance& a) {
        const int side = call.I32(1);
        if (side >= 0 && side < 4) {
            a.neon[static_cast<std::size_t>(side)] = call.Bool(2) ? 1 : 0;
        }
    });
    // Headlight colour, from version 46.
    on(0x3DFF319A831E0CDB, [=](NativeCall& call, Appearance& a) {
        if (since(kHeadlightColourVersion, call)) call.ReturnInt(a.headlightColour);
    });
    on(0xE41033B25D003A07, [=](NativeCall& call, Appearance& a) {
        if (since(kHeadlightColourVersion, call)) a.headlightColour = call.I32(1);
    });
    // Interior and dashboard colours, from version 26.
    on(0x7D1464D472D32136, [=](NativeCall& call, Appearance& a) {
        if (since(kInteriorColourVersion, call)) out(call, 1, a.interiorColour);
    });
    on(0xF40DD601A65F7F19, [=](NativeCall& call, Appearance& a) {
        if (since(kInteriorColourVersion, call)) a.interiorColour = call.I32(1);
    });
    on(0xB7635E80A5C31BFF, [=](NativeCall& call, Appearance& a) {
        if (since(kInteriorColourVersion, call)) out(call, 1, a.dashboardColour);
    });
    on(0x6089CDF6A57F326C, [=](NativeCall& call, Appearance& a) {
        if (since(kInteriorColourVersion, call)) a.dashboardColour = call.I32(1);
    });
    // Standard colours, pearlescent and wheel colours.
    on(0xA19435F193E081AC, [=](NativeCall& call, Appearance& a) {
        out(call, 1, a.primaryColour);
        out(call, 2, a.secondaryColour);
    });
    on(0x4F1D4BE3A7F24601, [](NativeCall& call, Appearance& a) {
        a.primaryColour = call.I32(1);
        a.secondaryColour = call.I32(2);
    });
    on(0x3BC4245933A166F7, [=](NativeCall& call, Appearance& a) {
        out(call, 1, a.pearlescentColour);
        out(call, 2, a.wheelColour);
    });
    on(0x2036F561ADD12E33, [](NativeCall& call, Appearance& a) {
        a.pearlescentColour = call.I32(1);
        a.wheelColour = call.I32(2);
    });
    // Custom primary and secondary colours: whether set, the components, clearing, setting.
    on(0xF095C0405307B21B, [](NativeCall& call, Appearance& a) { call.ReturnBool(a.customPrimary != 0); });
    on(0xB64CF2CCA9D95F52, [=](NativeCall& call, Appearance& a) { outRgb(call, a.customPrimaryRgb); });
    on(0x55E1D2758F34E437, [](NativeCall&, Appearance& a) {
        a.customPrimary = 0;
        a.customPrimaryRgb = {};
    });
    on(0x7141766F91D15BEA, [=](NativeCall& call, Appearance& a) {
        a.customPrimary = 1;
        a.customPrimaryRgb = rgb(call);
    });
    on(0x910A32E7AAD2656C, [](NativeCall& call, Appearance& a) { call.ReturnBool(a.customSecondary != 0); });
    on(0x8389CD56CA8072DC, [=](NativeCall& call, Appearance& a) { outRgb(call, a.customSecondaryRgb); });
    on(0x5FFBDEEC3E8E2009, [](NativeCall&, Appearance& a) {
        a.customSecondary = 0;
        a.customSecondaryRgb = {};
    });
    on(0x36CED73BFED89754, [=](NativeCall& call, Appearance& a) {
        a.customSecondary = 1;
        a.customSecondaryRgb = rgb(call);
    });
}

}  // namespace Sim
