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

#include "sim/world/vehicle_layout.h"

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
    ScriptThreads,   // loads the cell that says whether the game's script threads are up
    ScriptPrograms,  // indexes the table of loaded script programs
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

// The image's one writable page, standing for the game's data section: the cells the script
// sites address. Byte offsets within it.
inline constexpr std::size_t kDataPageSize = 4096;
inline constexpr std::size_t kScriptThreadsCell = 0;   // 8 bytes: non-null once scripts run
inline constexpr std::size_t kScriptProgramTable = 64;  // entries pointer at 0, count (int32) at 24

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
    // The writable data page inside the image.
    std::uint8_t* Data() const { return image_ + dataAt_; }

private:
    std::uint8_t* image_ = nullptr;
    std::map<ImageSite, std::size_t> sites_;
    std::size_t dataAt_ = 0;
};

}  // namespace Sim
