#pragma once
// A modder's library in the shape real handling files have, written as text rather than by the
// plug-in's writer: tab-indented, six decimals on every value, about four Items a file (the main
// record and sub-handling records of several kinds, placeholders and a kind the editor does not
// read) and elements the editor does not know. Real files cost the reader more than the writer's
// own output, so the opening's benchmark measures these.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "bench/library_fixture.h"
#include "files/handling_fields.h"

namespace Bench {

// Writes one record's fields as the game's files have them.
class RealShapeWriter {
public:
    RealShapeWriter(std::string& out, int depth, int seed) : out_(out), indent_(depth, '\t'), seed_(seed) {}

    void Float(const char* name, float value, bool) {
        out_ += fmt::format("{}<{} value=\"{:.6f}\" />\n", indent_, name, Vary(value));
    }
    void Vector(const char* name, const VARN::CVector3& v, bool) {
        out_ += fmt::format("{}<{} x=\"{:.6f}\" y=\"{:.6f}\" z=\"{:.6f}\" />\n", indent_, name, Vary(v.x), Vary(v.y),
                            Vary(v.z));
    }
    void Int(const char* name, std::int32_t value, bool) { out_ += fmt::format("{}<{} value=\"{}\" />\n", indent_, name, value); }
    void Gears(const char* name, std::uint8_t value, bool) {
        out_ += fmt::format("{}<{} value=\"{}\" />\n", indent_, name, static_cast<unsigned>(value));
    }
    void Flags(const char* name, std::uint32_t value, bool) { out_ += fmt::format("{}<{}>{:X}</{}>\n", indent_, name, value, name); }
    void ClassName(const char* name, std::uint32_t, bool) { out_ += fmt::format("{}<{}>AVERAGE</{}>\n", indent_, name, name); }
    void TypeName(const char* name, std::int32_t) {
        out_ += fmt::format("{}<{}>HANDLING_TYPE_FLYING</{}>\n", indent_, name, name);
    }
    // An element the editor has no field for.
    void Unknown(const char* name, float value) { Float(name, value, false); }

private:
    float Vary(float value) const { return value + 0.000137f * static_cast<float>(seed_ % 97); }

    std::string& out_;
    std::string indent_;
    int seed_;
};

// The text of file `index`: one definition, with the sub-handling records its kind has.
inline std::string RealShapeFile(int index) {
    VARN::CHandlingDataItem item = LibraryFixture(index);
    item.Name = fmt::format("REAL{:04d}", index);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<Item type=\"CHandlingData\">\n";
    out += fmt::format("\t<handlingName>{}</handlingName>\n", item.Name);
    RealShapeWriter main(out, 1, index);
    HandlingFields::VisitMain(item, main);
    main.Unknown("fBackEndPopUpCarImpulseMult", 0.1f);
    main.Unknown("fBackEndPopUpBuildingImpulseMult", 0.03f);
    main.Unknown("fBackEndPopUpMaxDeltaSpeed", 0.6f);
    out += "\t<SubHandlingData>\n";
    const auto sub = [&](const char* type, auto record, bool unknownFields) {
        out += fmt::format("\t\t<Item type=\"{}\">\n", type);
        RealShapeWriter fields(out, 3, index);
        HandlingFields::VisitSub(record, fields);
        if (unknownFields) {
            fields.Unknown("fMaxDriveBiasTransfer", -1.0f);
        }
        out += "\t\t</Item>\n";
    };
    switch (index % 10) {
        case 7: sub("CBikeHandlingData", VARN::CBikeHandlingData{}, true); break;
        case 8: sub("CFlyingHandlingData", VARN::CFlyingHandlingData{}, true); break;
        case 9: sub("CBoatHandlingData", VARN::CBoatHandlingData{}, true); break;
        default: {
            out += "\t\t<Item type=\"CCarHandlingData\">\n";
            RealShapeWriter fields(out, 3, index);
            HandlingFields::VisitSub(item.CarItems.front(), fields);
            out += "\t\t\t<AdvancedData>\n";
            for (const VARN::CAdvancedData& advanced : item.CarItems.front().AdvancedDataItems) {
                out += "\t\t\t\t<Item type=\"CAdvancedData\">\n";
                RealShapeWriter a(out, 5, index);
                VARN::CAdvancedData copy = advanced;
                HandlingFields::VisitAdvanced(copy, a);
                out += "\t\t\t\t</Item>\n";
            }
            out += "\t\t\t</AdvancedData>\n\t\t</Item>\n";
        }
    }
    // A kind the editor does not read, with its own unknown elements, and a placeholder.
    out += "\t\t<Item type=\"CVehicleWeaponHandlingData\">\n\t\t\t<uWeaponHash>\n\t\t\t\t<Item>VEHICLE_WEAPON_NONE</Item>\n"
           "\t\t\t</uWeaponHash>\n\t\t\t<fWeaponDamageScaledToVehHealthMult value=\"0.500000\" />\n\t\t</Item>\n";
    out += "\t\t<Item type=\"NULL\" />\n";
    out += "\t</SubHandlingData>\n</Item>\n";
    return out;
}

// Writes `count` such files, "real0.meta" to "real{count-1}.meta", into `folder`.
inline void WriteRealShapeLibrary(const std::filesystem::path& folder, int count = kLibraryFiles) {
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        std::ofstream(folder / ("real" + std::to_string(i) + ".meta"), std::ios::binary) << RealShapeFile(i);
    }
}

// Writes `count` packs in the game's own layout, "pack0.meta" on, each as many Items of real
// shape (with their sub-handling records) as a pack may hold: under 4 MiB and its tag limit.
inline void WriteRealShapePacks(const std::filesystem::path& folder, int count) {
    constexpr std::size_t kMostBytes = (std::size_t{4} << 20) - 4096;
    constexpr std::size_t kMostTags = 131072 - 1024;
    std::filesystem::create_directories(folder);
    int index = 0;
    for (int pack = 0; pack < count; ++pack) {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CHandlingDataMgr>\n<HandlingData>\n";
        std::size_t tags = 4;
        for (;; ++index) {
            std::string item = RealShapeFile(index);
            item.erase(0, item.find("<Item"));
            const auto itemTags = static_cast<std::size_t>(std::count(item.begin(), item.end(), '<'));
            if (text.size() + item.size() + 64 > kMostBytes || tags + itemTags > kMostTags) {
                break;
            }
            text += item;
            tags += itemTags;
        }
        text += "</HandlingData>\n</CHandlingDataMgr>\n";
        std::ofstream(folder / ("pack" + std::to_string(pack) + ".meta"), std::ios::binary) << text;
    }
}

// Writes one pack of `count` Items that hold nothing but their name, "names.meta".
inline void WriteNamesOnlyPack(const std::filesystem::path& folder, int count) {
    std::filesystem::create_directories(folder);
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CHandlingDataMgr>\n  <HandlingData>\n";
    for (int i = 0; i < count; ++i) {
        text += fmt::format("<Item type=\"CHandlingData\"><handlingName>NAME{:05d}</handlingName></Item>\n", i);
    }
    text += "  </HandlingData>\n</CHandlingDataMgr>\n";
    std::ofstream(folder / "names.meta", std::ios::binary) << text;
}

}  // namespace Bench
