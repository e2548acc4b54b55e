// The script hook's module as the simulated game provides it: the exports the plug-in looks up at
// run time, and which addresses are the hook's own. Apart from host_ops.cpp, so that a benchmark
// host that answers the operations itself still links the session.
#include <cstdint>

#include "script/host.h"
#include "sim/host/session.h"

using Sim::Session;

namespace Sim {

namespace {

// The hook's own declaration, a struct of four words returned by value; the plug-in reads the
// same eight bytes as one integer, so this layout is the one to agree with.
struct GameVersionInfo {
    std::uint16_t major;
    std::uint16_t minor;
    std::uint16_t build;
    std::uint16_t revision;
};

#if defined(__x86_64__)
__attribute__((ms_abi))
#endif
GameVersionInfo getGameVersionInfo() {
    Session* s = Session::Current();
    if (s == nullptr || !s->Options().gameBuild) {
        return {};
    }
    const auto& words = *s->Options().gameBuild;
    return {words[0], words[1], words[2], words[3]};
}

}  // namespace

std::map<std::string, void*> HookRuntimeExports(const SessionOptions& options) {
    std::map<std::string, void*> exports;
    if (options.gameBuild) {
        exports["?getGameVersionInfo@@YA?AUGameVersionInfo@@XZ"] = reinterpret_cast<void*>(&getGameVersionInfo);
    }
    return exports;
}

bool IsHostOperation(const void* address) {
    const void* const operations[] = {
        reinterpret_cast<const void*>(&scriptRegister),  reinterpret_cast<const void*>(&scriptUnregister),
        reinterpret_cast<const void*>(&keyboardHandlerRegister),
        reinterpret_cast<const void*>(&keyboardHandlerUnregister), reinterpret_cast<const void*>(&scriptWait),
        reinterpret_cast<const void*>(&nativeInit),      reinterpret_cast<const void*>(&nativePush64),
        reinterpret_cast<const void*>(&nativeCall),      reinterpret_cast<const void*>(&getGlobalPtr),
        reinterpret_cast<const void*>(&getGameVersion),  reinterpret_cast<const void*>(&drawTexture),
    };
    for (const void* operation : operations) {
        if (operation == address) {
            return true;
        }
    }
    return false;
}

}  // namespace Sim
