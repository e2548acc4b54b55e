#include "sim/world/code_image.h"

#include <sys/mman.h>

#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/world/game_memory.h"

namespace Sim {

namespace {

constexpr int kNoOperand = INT_MIN;

// One site: the game's code in the text notation ("?" where the game's bytes do not matter to
// the plug-in; filler shows there) and the 32-bit operand it carries, relative to its start.
struct SiteCode {
    ImageSite site;
    std::string code;
    int operandAt = kNoOperand;
    std::int32_t operand = 0;
};

struct Token {
    std::uint8_t byte = 0;
    bool any = false;
};

std::vector<Token> Tokens(const std::string& text) {
    std::vector<Token> tokens;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string token = text.substr(at, end - at);
        if (token == "?") {
            tokens.push_back({0, true});
        } else {
            tokens.push_back({static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)), false});
        }
        at = end + 1;
    }
    return tokens;
}

// The sim's own check of its image: first position where the code's fixed bytes all match.
std::optional<std::size_t> FirstMatch(const std::uint8_t* image, std::size_t size, const std::vector<Token>& code) {
    if (code.empty() || code.size() > size) {
        return std::nullopt;
    }
    std::size_t anchor = 0;
    while (anchor < code.size() && code[anchor].any) {
        ++anchor;
    }
    const std::size_t last = size - code.size();
    for (std::size_t at = 0; at <= last;) {
        const void* hit = std::memchr(image + at + anchor, code[anchor].byte, last - at + 1);
        if (hit == nullptr) {
            return std::nullopt;
        }
        const std::size_t start = static_cast<const std::uint8_t*>(hit) - image - anchor;
        bool match = true;
        for (std::size_t i = 0; i < code.size() && match; ++i) {
            match = code[i].any || image[start + i] == code[i].byte;
        }
        if (match) {
            return start;
        }
        at = start + 1;
    }
    return std::nullopt;
}

std::vector<SiteCode> Sites(int version, const VehicleLayout& l) {
    const bool v46 = version >= 46;
    const bool v50 = version >= 50;
    const bool v58 = version >= 58;
    const bool v59 = version >= 59;
    std::vector<SiteCode> sites;
    sites.push_back({ImageSite::ModelInfo,
                     v58 ? "EB 09 41 3B 0A 74 54"
                         : "0F B7 05 ? ? ? ? 45 33 C9 4C 8B DA 66 85 C0 0F 84 ? ? ? ? 44 0F B7 C0 33 D2 8B C1 41 F7 "
                           "F0 48 8B 05 ? ? ? ? 4C 8B 14 D0 EB 09 41 3B 0A 74 54"});
    sites.push_back({ImageSite::RocketBoostActive, "3A 91 ? ? ? ? 74 ? 84 D2", 2, l.rocketBoostActive});
    sites.push_back({ImageSite::RocketBoostCharge, "48 8B 47 ? F3 44 0F 10 9F ? ? ? ?", 9, l.rocketBoostCharge});
    sites.push_back({ImageSite::HoverTransform, "F3 0F 11 B3 ? ? ? ? 44 88 ? ? ? ? ? 48 85 C9", 4,
                     l.hoverTransformActive});
    sites.push_back({ImageSite::FuelLevel, "74 26 0F 57 C9", 8, l.fuelLevel});
    sites.push_back({ImageSite::Gears, "48 8D 8F ? ? ? ? 4C 8B C3 F3 0F 11 7C 24", 3, l.nextGear});
    if (v46) {
        sites.push_back({ImageSite::DriveForce, "F3 0F 10 8F ? ? ? ? F3 0F 5E ? 41 0F 2F ?", 4, l.driveForce});
    }
    sites.push_back({ImageSite::Rpm, "76 03 0F 28 F0 F3 44 0F 10 93", 10, l.rpm});
    sites.push_back({ImageSite::Turbo, v46 ? "F3 0F 10 9F ? ? ? ? 0F 2F DF 73 0A" : "F3 0F 10 8F ? ? ? ? 88 4D 8C ? ? ?",
                     4, l.turbo});
    sites.push_back({ImageSite::Handling, "3C 03 0F 85 ? ? ? ? 48 8B 41 20 48 8B 88", 22, l.handling});
    // The game keeps the light states one byte before the displacement its code uses.
    sites.push_back({ImageSite::LightStates, "FD 02 DB 08 98 ? ? ? ? 48 8B 5C 24 30", -4, l.lightStates + 1});
    sites.push_back({ImageSite::SteeringInput, "74 0A F3 0F 11 B3 ? ? ? ? EB 25", 6, l.steeringInput});
    if (v59) {
        sites.push_back({ImageSite::Handbrake, "8A C2 24 01 C0 E0 04 08 81", 0x13, l.handbrake});
    } else {
        sites.push_back({ImageSite::Handbrake, "44 88 A3 ? ? ? ? 45 8A F4", 3, l.handbrake});
    }
    sites.push_back({ImageSite::DirtLevel, "0F 29 ? ? ? 0F 85 ? ? ? ? F3 0F 10 B9 ? ? ? ?", 15, l.dirtLevel});
    sites.push_back({ImageSite::EngineTemperature, "F3 0F 11 9B ? ? ? ? 0F 84 B1 ? ? ?", 4, l.engineTemperature});
    sites.push_back({ImageSite::DashboardSpeed, "F3 0F 10 8F ? ? ? ? F3 0F 59 05 ? ? ? ?", 4, l.dashboardSpeed});
    sites.push_back({ImageSite::ModelType, "8B 83 ? ? ? ? 83 E8 ? 83 F8 02", 2, l.modelType});
    sites.push_back({ImageSite::WheelCount, "3B B7 ? ? ? ? 7D 0D", 2, l.wheelCount});
    sites.push_back({ImageSite::VehicleFlags, "48 85 C0 74 3C 8B 80 ? ? ? ? C1 E8 0F", 7, l.vehicleFlags});
    sites.push_back({ImageSite::SteeringMultiplier, "0F BA ? ? ? ? ? 09 0F 2F ? ? ? 00 00 48 8B ? ? ? ? ?", 11,
                     l.steeringMultiplier});
    sites.push_back({ImageSite::WheelFlags, "75 11 48 8B 01 8B 88", 7, l.wheelFlags});
    sites.push_back({ImageSite::WheelHealth, "75 24 F3 0F 10 ? ? ? 00 00 F3 0F ? ?", 6, l.wheelHealth});
    sites.push_back({ImageSite::WheelSuspension, "45 0F 57 ? F3 0F 11 ? ? ? 00 00 F3 0F 5C", 8,
                     l.wheelSuspensionCompression});
    sites.push_back({ImageSite::WheelSteeringAngle,
                     v50 ? "0F 2F ? ? ? 00 00 0F 97 C0 EB ? D1 ?" : "0F 2F ? ? ? 00 00 0F 97 C0 EB DA", 3,
                     l.wheelSteeringAngle});
    // Both address cells of the data page, rip-relative: their operands are set once placed.
    sites.push_back({ImageSite::ScriptThreads, "4C 8D 05 ? ? ? ? 4D 8B 08 4D 85 C9 74 11"});
    sites.push_back({ImageSite::ScriptPrograms, "48 03 15 ? ? ? ? 4C 23 C2 49 8B 08"});
    return sites;
}

// Code of other game versions: none of it may appear, so that choosing the wrong variant finds
// nothing.
std::vector<std::string> OtherVersionsCode(int version) {
    std::vector<std::string> code;
    if (version >= 58) {
        code.push_back("0F B7 05 ? ? ? ? 45 33 C9 4C 8B DA 66 85 C0 0F 84");
    }
    if (version < 46) {
        code.push_back("F3 0F 10 8F ? ? ? ? F3 0F 5E ? 41 0F 2F ?");
        code.push_back("F3 0F 10 9F ? ? ? ? 0F 2F DF 73 0A");
    } else {
        code.push_back("F3 0F 10 8F ? ? ? ? 88 4D 8C ? ? ?");
    }
    code.push_back(version >= 59 ? "44 88 A3 ? ? ? ? 45 8A F4" : "8A C2 24 01 C0 E0 04 08 81");
    code.push_back(version >= 50 ? "0F 2F ? ? ? 00 00 0F 97 C0 EB DA" : "0F 2F ? ? ? 00 00 0F 97 C0 EB ? D1 ?");
    return code;
}

// The entity-address function. It takes the handle in ECX (Windows x64) and returns the entity's
// address in RAX, or 0. Handles are (pool index << 8) | generation; a pool entry holds the
// entity's address and the full handle it was given, so a stale handle finds nothing.
constexpr std::size_t kEntityCodeSize = 0x39;
constexpr std::size_t kEntityPoolSlot = 0x40;  // the 8-byte slot the function loads the pool from
constexpr std::size_t kEntitySiteSize = kEntityPoolSlot + 8;

std::vector<std::uint8_t> EntityAddressCode(std::int32_t poolSlotDisplacement) {
    std::vector<std::uint8_t> code = {
        0x83, 0xF9, 0xFF,                    // 00: cmp ecx, -1          ; the invalid handle
        0x74, 0x31,                          // 03: je 0x36              ; -> return 0
        0x4C, 0x8B, 0x0D, 0, 0, 0, 0,        // 05: mov r9, [rip+slot]   ; r9 = the pool header
        0x44, 0x8B, 0xC1,                    // 0C: mov r8d, ecx
        0x49, 0x8B, 0x41, 0x08,              // 0F: mov rax, [r9+8]      ; rax = the pool's entries
        0x41, 0xC1, 0xE8, 0x08,              // 13: shr r8d, 8           ; r8 = pool index
        0x45, 0x3B, 0x01,                    // 17: cmp r8d, [r9]        ; against the entry count
        0x73, 0x1A,                          // 1A: jae 0x36             ; out of range -> return 0
        0x49, 0xC1, 0xE0, 0x04,              // 1C: shl r8, 4            ; 16 bytes per entry
        0x4C, 0x01, 0xC0,                    // 20: add rax, r8          ; rax = the entry
        0x3B, 0x48, 0x08,                    // 23: cmp ecx, [rax+8]     ; the handle it was given
        0x75, 0x0E,                          // 26: jne 0x36             ; stale or free -> return 0
        0x48, 0x8B, 0x00,                    // 28: mov rax, [rax]       ; the entity's address
        0xC3,                                // 2B: ret
        0xCC, 0xCC, 0xCC, 0xCC, 0xCC,        // 2C: int3 padding
        0xCC, 0xCC, 0xCC, 0xCC, 0xCC,        //
        0x31, 0xC0,                          // 36: xor eax, eax
        0xC3,                                // 38: ret
    };
    std::memcpy(&code[8], &poolSlotDisplacement, 4);
    return code;
}

struct Placed {
    std::size_t at;
    std::vector<Token> tokens;
};

std::uint64_t Next(std::uint64_t& state) {
    // splitmix64: cheap, deterministic filler.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

CodeImage::CodeImage(int gameVersion, const VehicleLayout& layout, const void* entityPool,
                     const CodeImageOptions& options) {
    void* map = mmap(nullptr, kCodeImageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) {
        throw std::runtime_error("cannot map the code image");
    }
    image_ = static_cast<std::uint8_t*>(map);

    std::vector<SiteCode> sites = Sites(gameVersion, layout);
    std::vector<std::string> absent = OtherVersionsCode(gameVersion);
    const bool withEntity = options.omitted.count(ImageSite::EntityAddress) == 0;
    if (!withEntity) {
        absent.push_back("83 F9 FF 74 31 4C 8B 0D ? ? ? ? 44 8B C1 49 8B 41 08");
    }
    std::erase_if(sites, [&](const SiteCode& s) {
        if (options.omitted.count(s.site) != 0) {
            absent.push_back(s.code);
            return true;
        }
        return false;
    });

    const std::size_t slots = sites.size() + 2;
    const std::size_t spacing = kCodeImageSize / slots;
    for (std::uint64_t seed = 1; seed <= 32; ++seed) {
        std::uint64_t state = seed * 0x2545F4914F6CDD1Dull + static_cast<std::uint64_t>(gameVersion);
        for (std::size_t i = 0; i < kCodeImageSize; i += 8) {
            const std::uint64_t r = Next(state);
            std::memcpy(image_ + i, &r, 8);
        }
        sites_.clear();
        std::vector<Placed> placed;

        if (withEntity) {
            const std::size_t at = (spacing / 2) & ~std::size_t{15};
            const auto displacement = static_cast<std::int32_t>(kEntityPoolSlot - 0x0C);
            const std::vector<std::uint8_t> code = EntityAddressCode(displacement);
            std::memcpy(image_ + at, code.data(), code.size());
            PutPointer(image_ + at, kEntityPoolSlot, entityPool);
            sites_[ImageSite::EntityAddress] = at;
            placed.push_back({at, Tokens("83 F9 FF 74 31 4C 8B 0D ? ? ? ? 44 8B C1 49 8B 41 08")});
        }

        for (std::size_t i = 0; i < sites.size(); ++i) {
            const SiteCode& s = sites[i];
            const std::vector<Token> tokens = Tokens(s.code);
            std::size_t at = (i + 1) * spacing + kEntitySiteSize + Next(state) % (spacing / 2);
            if (options.atStart == s.site) {
                at = 0;
            } else if (options.atEnd == s.site) {
                at = kCodeImageSize - tokens.size();
            }
            for (std::size_t t = 0; t < tokens.size(); ++t) {
                if (!tokens[t].any) {
                    image_[at + t] = tokens[t].byte;
                }
            }
            if (s.operandAt != kNoOperand) {
                // Operand bytes outside the image are simply not there.
                for (int b = 0; b < 4; ++b) {
                    const long long where = static_cast<long long>(at) + s.operandAt + b;
                    if (where >= 0 && where < static_cast<long long>(kCodeImageSize)) {
                        image_[where] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(s.operand) >> (8 * b));
                    }
                }
            }
            sites_[s.site] = at;
            placed.push_back({at, tokens});
        }

        // The data page lies between the entity-address site and the first other site, clear
        // of both; the script sites' displacements reach it from wherever they landed.
        dataAt_ = ((spacing / 2) + kEntitySiteSize + 256 + 4095) & ~std::size_t{4095};
        std::memset(image_ + dataAt_, 0, kDataPageSize);
        for (const auto& [site, cell] : {std::pair{ImageSite::ScriptThreads, kScriptThreadsCell},
                                         std::pair{ImageSite::ScriptPrograms, kScriptProgramTable}}) {
            if (const auto it = sites_.find(site); it != sites_.end()) {
                const auto rel = static_cast<std::int32_t>(static_cast<long long>(dataAt_ + cell) -
                                                           static_cast<long long>(it->second + 7));
                std::memcpy(image_ + it->second + 3, &rel, 4);
            }
        }

        bool clean = true;
        for (const Placed& p : placed) {
            clean = clean && FirstMatch(image_, kCodeImageSize, p.tokens) == p.at;
        }
        for (const std::string& code : absent) {
            clean = clean && !FirstMatch(image_, kCodeImageSize, Tokens(code));
        }
        if (clean) {
            if (mprotect(image_, dataAt_, PROT_READ | PROT_EXEC) != 0 ||
                mprotect(image_ + dataAt_ + kDataPageSize, kCodeImageSize - dataAt_ - kDataPageSize,
                         PROT_READ | PROT_EXEC) != 0) {
                munmap(image_, kCodeImageSize);
                throw std::runtime_error("cannot make the code image executable");
            }
            return;
        }
    }
    munmap(image_, kCodeImageSize);
    image_ = nullptr;
    // An operand whose bytes the code does not allow (a displacement too large for the site's
    // fixed zero bytes) or one that repeats another site's code.
    throw std::runtime_error("the code image cannot hold this vehicle layout");
}

CodeImage::~CodeImage() {
    if (image_ != nullptr) {
        munmap(image_, kCodeImageSize);
    }
}

const std::uint8_t* CodeImage::SiteAddress(ImageSite site) const {
    const auto it = sites_.find(site);
    return it == sites_.end() ? nullptr : image_ + it->second;
}

}  // namespace Sim
