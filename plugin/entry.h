#pragma once
#include <cstdint>

// Reasons the loader passes to the entry point.
namespace EntryReason {
inline constexpr std::uint32_t ProcessDetach = 0;
inline constexpr std::uint32_t ProcessAttach = 1;
inline constexpr std::uint32_t ThreadAttach = 2;
inline constexpr std::uint32_t ThreadDetach = 3;
}  // namespace EntryReason

// The library's entry point, called by the loader; returns TRUE (1) for every reason.
extern "C" int DllMain(void* module, std::uint32_t reason, void* reserved);
