// The simulated script hook as a module of its own: its operations are in it, and it exports the
// exact-build query only when the session is given a build.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>

#include "script/host.h"
#include "script/platform.h"
#include "sim/host/install.h"
#include "sim/host/session.h"

namespace {

namespace fs = std::filesystem;

void NotTheHooks() {}

TEST(SimHookModule, HoldsTheHooksOperationsAndExportsTheBuildWhenGivenOne) {
    const fs::path folder = Sim::MakeTempFolder("varnwright-hook");
    for (const bool withBuild : {false, true}) {
        SCOPED_TRACE(withBuild);
        Sim::SessionOptions options;
        options.gameFolder = folder;
        if (withBuild) {
            options.gameBuild = std::array<std::uint16_t, 4>{1, 0, 3788, 0};
        }
        Sim::Session session(options);
        void* const hook = Platform::ModuleOfAddress(reinterpret_cast<const void*>(&getGameVersion));
        ASSERT_NE(hook, nullptr);
        EXPECT_EQ(Platform::ModuleOfAddress(reinterpret_cast<const void*>(&scriptRegister)), hook);
        EXPECT_EQ(Platform::ModuleOfAddress(reinterpret_cast<const void*>(&NotTheHooks)), nullptr);
        EXPECT_EQ(Platform::ModuleOfAddress(nullptr), nullptr);
        EXPECT_EQ(Platform::FindLoadedModule("ScriptHookV.dll"), hook);
        void* const query = Platform::FindExport(hook, kGameVersionInfoExport);
        EXPECT_EQ(query != nullptr, withBuild);
        if (query != nullptr) {
            // Four words, major lowest, as the hook's struct lays them out.
            EXPECT_EQ(reinterpret_cast<GameVersionInfoFunction>(query)(), 0x0000'0ECC'0000'0001ull);
        }
    }
    fs::remove_all(folder);
}

}  // namespace
