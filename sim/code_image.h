#pragma once
// The game's executable as the simulated game maps it: pseudo-random filler bytes with, spread
// through them, the code sites the plug-in looks for. Each site's operands encode the world's
// own vehicle layout, and its bytes follow the game version's variant of that code. At the
// entity-address site lies real x86-64 machine code that looks entities up in the world's pool.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "sim/vehicle_layout.h"

namespace Sim {

// The code sites of the image, in the order they lie in it.
enum class ImageSite {
    EntityAddress,  // the entity-address function itself
    ModelInfo,
    RocketBoostActive,
    RocketBoostCharge,
    HoverTransform,
    FuelLevel,
    Gears,
    DriveForce,  // only from version 46 on
    Rpm,
    Turbo,
    Handling,
    LightStates,
    SteeringInput,
    Handbrake,
    DirtLevel,
    EngineTemperature,
    DashboardSpeed,
    ModelType,
    WheelCount,
    VehicleFlags,
    SteeringMultiplier,
    WheelFlags,
    WheelHealth,
    WheelSuspension,
    WheelSteeringAngle,
};

struct CodeImageOptions {
    // Sites left out of the image, as if the game's code had changed.
    std::set<ImageSite> omitted;
    // A site whose code begins at the image's first byte (operands before it are lost).
    std::optional<ImageSite> atStart;
    // A site whose code ends at the image's last byte (operands after it are lost).
    std::optional<ImageSite> atEnd;
};

// The image's size: tens of megabytes in the game, enough here to hold every site among filler.
inline constexpr std::size_t kCodeImageSize = 1u << 20;

class CodeImage {
public:
    // `entityPool` is what the entity-address function's code reads through its pointer slot:
    // the pool header (32-bit count, then at +8 the address of 16-byte entries: entity address,
    // then its 32-bit handle).
    CodeImage(int gameVersion, const VehicleLayout& layout, const void* entityPool, const CodeImageOptions& options);
    ~CodeImage();
    CodeImage(const CodeImage&) = delete;
    CodeImage& operator=(const CodeImage&) = delete;

    const std::uint8_t* Begin() const { return image_; }
    std::size_t Size() const { return kCodeImageSize; }
    // Where the site's code begins, or null when it is not in the image.
    const std::uint8_t* SiteAddress(ImageSite site) const;

private:
    std::uint8_t* image_ = nullptr;
    std::map<ImageSite, std::size_t> sites_;
};

}  // namespace Sim
