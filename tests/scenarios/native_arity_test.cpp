// Every native call the plug-in makes pushes as many argument slots as the game reads. The
// simulated game counts the slots of each call; the game's declarations (sim/native_declarations)
// say how many each native takes, written apart from the plug-in's wrappers. Every test game
// (tests/support/test_game) checks its own calls when it ends; here the demo's whole tour is
// played and every call of it is checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>

#include "handling/handling_names.h"
#include "sim/programs/input_script.h"
#include "sim/host/install.h"
#include "sim/host/native_declarations.h"
#include "tests/support/test_game.h"

namespace {

std::size_t ArgumentNames(const char* arguments) {
    const std::string text = arguments;
    if (text.empty()) return 0;
    std::size_t names = 1;
    for (std::size_t at = text.find(", "); at != std::string::npos; at = text.find(", ", at + 2)) ++names;
    return names;
}

TEST(NativeDeclarations, EachNamesOneArgumentPerSlotAndEachHashOnce) {
    std::set<std::uint64_t> hashes;
    for (const Sim::NativeDeclaration& d : Sim::NativeDeclarations()) {
        SCOPED_TRACE(Sim::HashText(d.hash));
        EXPECT_TRUE(hashes.insert(d.hash).second) << "declared twice";
        EXPECT_EQ(ArgumentNames(d.arguments), d.slots) << d.arguments;
    }
    const Sim::NativeDeclaration* sprite = Sim::FindNativeDeclaration(0xE7FFAE5EBF23D890);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->slots, 13u) << "DRAW_SPRITE: after the BOOL, an integer the game's scripts pass as 0";
}

TEST(NativeDeclarations, DeclareExactlyTheNativesTheSimulatedGameProvides) {
    ::Test::TestGame game;
    std::set<std::uint64_t> declared;
    for (const Sim::NativeDeclaration& d : Sim::NativeDeclarations()) declared.insert(d.hash);
    for (const std::uint64_t hash : game.Session().Natives().RegisteredHashes()) {
        EXPECT_EQ(declared.erase(hash), 1u) << Sim::HashText(hash) << " has a handler but no declaration";
    }
    for (const std::uint64_t hash : declared) {
        ADD_FAILURE() << Sim::HashText(hash) << " is declared but the simulated game does not provide it";
    }
}

TEST(NativeArity, EveryCallOfTheTourPushesTheSlotsTheGameReads) {
    std::ifstream in(std::string(VARN_SOURCE_DIR) + "/scripts/tour.txt");
    const Sim::InputScript tour =
        Sim::ParseInputScript(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    ::Test::TestGame game;
    for (const char* file : {"flags.json", "notes.json"}) {
        std::filesystem::create_directories(game.ModuleDataFolder());
        std::filesystem::copy_file(std::filesystem::path(VARN_BIN_DIR) / "data" / file, game.ModuleDataFolder() / file,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    Sim::InstallCarvaultCache(game.GameFolder());
    GetHandlingNameMap().clear();
    Sim::ApplyInputScript(game.Session(), tour);
    game.Start(1);
    game.Session().RunFrames(static_cast<int>(tour.ShotFrames().back()) + 10);
    ASSERT_FALSE(game.Session().Failed()) << game.Session().Error();

    const Sim::NativeRegistry& natives = game.Session().Natives();
    for (const std::string& line : Sim::UndeclaredNativesCalled(natives)) ADD_FAILURE() << line;
    for (const std::string& line : Sim::ArgumentCountMismatches(natives)) ADD_FAILURE() << line;
    EXPECT_GT(natives.CallCount(0xE7FFAE5EBF23D890), 0u) << "the tour draws sprites";

    // Which declared natives the tour leaves to the other scenarios, for whoever extends it.
    std::size_t called = 0;
    std::string uncalled;
    for (const Sim::NativeDeclaration& d : Sim::NativeDeclarations()) {
        if (natives.CallCount(d.hash) > 0) {
            ++called;
        } else {
            uncalled += "\n  " + Sim::HashText(d.hash) + " " + d.what;
        }
    }
    std::cout << "the tour called " << called << " of the " << Sim::NativeDeclarations().size()
              << " declared natives; not:" << uncalled << "\n";
}

}  // namespace
