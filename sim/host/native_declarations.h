#pragma once
// The game's declarations of the natives the simulated game provides: how many argument slots
// each takes. Written from the game's own declarations of their arguments (DRAW_SPRITE's
// thirteenth among them), never from the plug-in's wrappers, so that a wrapper pushing one slot
// too few or too many cannot agree with itself.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Sim {

class NativeRegistry;

// One native as the game declares it.
struct NativeDeclaration {
    std::uint64_t hash = 0;
    // The argument slots the game reads: one per argument, three for a vector passed by value.
    std::size_t slots = 0;
    // What it does, for messages.
    const char* what = "";
    // Its arguments, one name per slot, separated by ", " (a vector's three as "x, y, z").
    const char* arguments = "";
};

// Every native the simulated game provides.
std::span<const NativeDeclaration> NativeDeclarations();
// The declaration of the native with this hash, or null.
const NativeDeclaration* FindNativeDeclaration(std::uint64_t hash);

// One line per native that the registry saw called with a count of argument slots other than its
// declaration's, naming both counts; empty when every call pushed what the game reads.
std::vector<std::string> ArgumentCountMismatches(const NativeRegistry& natives);
// One line per native the registry saw called that has no declaration.
std::vector<std::string> UndeclaredNativesCalled(const NativeRegistry& natives);

}  // namespace Sim
