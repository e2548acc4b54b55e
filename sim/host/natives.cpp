/*
 * Backs the native call record and the registry that maps a native's hash to its handler. A
 * handler reads its arguments through Slot and U32, which the typed readers build on, and a bad
 * read fails the current session but still returns a value. The registry keeps its handlers apart
 * from the tally of pushed slot counts, so a call to a hash without a handler can be counted too.
 */
#include "sim/host/natives.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "sim/host/session.h"

namespace Sim {

std::uint64_t NativeCall::Slot(std::size_t i) const {
    if (i < args.size()) {
        return args[i];
    }
    // The game would read whatever lies beyond the pushed arguments.
    if (Session* session = Session::Current()) {
        session->Fail("native " + HashText(hash) + " argument " + std::to_string(i) + " was not pushed (" +
                      std::to_string(args.size()) + " pushed)");
    }
    // Fail records the error without throwing, so the handler goes on with a zero until CallNative
    // sees the failure.
    return 0;
}

std::uint32_t NativeCall::U32(std::size_t i) const {
    const std::uint64_t slot = Slot(i);
    if ((slot >> 32) != 0) {
        // The game reads only the low half; a caller that sign-extends is relying on luck.
        if (Session* session = Session::Current()) {
            session->Fail("native " + HashText(hash) + " argument " + std::to_string(i) +
                          " is not zero-extended: " + HashText(slot));
        }
    }
    return static_cast<std::uint32_t>(slot);
}

void NativeCall::ReturnVector(float x, float y, float z) {
    // Each float takes the low half of its own slot; the high halves keep their earlier content.
    std::memcpy(&result[0], &x, sizeof x);
    std::memcpy(&result[1], &y, sizeof y);
    std::memcpy(&result[2], &z, sizeof z);
}

void NativeRegistry::Register(std::uint64_t hash, NativeHandler handler) { handlers_[hash] = std::move(handler); }

const NativeHandler* NativeRegistry::Find(std::uint64_t hash) const {
    const auto it = handlers_.find(hash);
    return it == handlers_.end() ? nullptr : &it->second;
}

std::vector<std::uint64_t> NativeRegistry::RegisteredHashes() const {
    std::vector<std::uint64_t> hashes;
    hashes.reserve(handlers_.size());
    for (const auto& entry : handlers_) {
        hashes.push_back(entry.first);
    }
    std::sort(hashes.begin(), hashes.end());
    return hashes;
}

std::uint64_t NativeRegistry::CallCount(std::uint64_t hash) const {
    const auto it = pushed_.find(hash);
    if (it == pushed_.end()) {
        return 0;
    }
    // Two calls with three slots and one with four give 3.
    std::uint64_t calls = 0;
    for (const auto& [slots, count] : it->second) {
        calls += count;
    }
    return calls;
}

std::string HashText(std::uint64_t hash) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace Sim
