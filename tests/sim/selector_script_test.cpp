// The game's script memory leads to the "selector" script's test of the phone-block global, as a
// plug-in walking it from the executable's code would find it.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "script/platform.h"
#include "sim/world/game_memory.h"
#include "sim/world/script_programs.h"
#include "sim/host/session.h"

namespace {

using Sim::Get;
using Sim::GetPointer;

// Byte pattern with -1 for any byte; every match position.
std::vector<std::size_t> Matches(const std::uint8_t* begin, std::size_t size, const std::vector<int>& pattern) {
    // The start moves on by one byte after a hit, so overlapping matches are found too. The bound
    // adds on the left and does not subtract on the right, because an unsigned difference would
    // wrap round for a pattern longer than the data.
    std::vector<std::size_t> out;
    for (std::size_t at = 0; at + pattern.size() <= size; ++at) {
        std::size_t i = 0;
        while (i < pattern.size() && (pattern[i] < 0 || begin[at + i] == pattern[i])) {
            ++i;
        }
        if (i == pattern.size()) {
            out.push_back(at);
        }
    }
    return out;
}

// The signed 32-bit distance at offset 3 counts from the end of a seven-byte instruction. A match
// at 0x1000 with a distance of 0x20 leads to 0x1027; a negative distance leads backwards.
const std::uint8_t* RipTarget(const std::uint8_t* match) { return match + 7 + Get<std::int32_t>(match, 3); }

// The members fill up as the walk advances, so those still empty show how far it came.
struct Walk {
    const std::uint8_t* threadsCell = nullptr;
    const std::uint8_t* selectorEntry = nullptr;
    std::optional<int> global;
};

Walk WalkScripts() {
    const Platform::ImageRange image = Platform::MainModuleImage();
    Walk walk;
    // Both patterns leave bytes 3 to 6 open, the ones RipTarget reads as the distance.
    const auto a = Matches(image.begin, image.size, {0x4C, 0x8D, 0x05, -1, -1, -1, -1, 0x4D, 0x8B, 0x08, 0x4D, 0x85, 0xC9, 0x74, 0x11});
    const auto b = Matches(image.begin, image.size, {0x48, 0x03, 0x15, -1, -1, -1, -1, 0x4C, 0x23, 0xC2, 0x49, 0x8B, 0x08});
    // Exactly one match is demanded because a second would leave open which place is meant. These
    // are EXPECTs since an ASSERT cannot be used in a function that returns a value, hence the
    // explicit return below.
    EXPECT_EQ(a.size(), 1u);
    EXPECT_EQ(b.size(), 1u);
    if (a.empty() || b.empty()) {
        return walk;
    }
    walk.threadsCell = RipTarget(image.begin + a[0]);
    const std::uint8_t* table = RipTarget(image.begin + b[0]);
    // Both cells lie inside the image, as the game's data section does.
    EXPECT_GE(walk.threadsCell, image.begin);
    EXPECT_LT(table + 32, image.begin + image.size);
    const std::uint8_t* entries = GetPointer(table, 0);
    const int count = Get<std::int32_t>(table, 24);
    // An entry takes 16 bytes, with the program pointer at 0 and the name's hash at 12. For entry
    // 2 the hash is read at 44.
    for (int i = 0; i < count; ++i) {
        if (Get<std::uint32_t>(entries, 16 * i + 12) == Sim::GameHash("selector")) {
            walk.selectorEntry = entries + 16 * i;
            break;
        }
    }
    // A registered script may have no program yet. The entry stays set in the result while the
    // global stays empty, so callers can tell the two states apart.
    const std::uint8_t* program = walk.selectorEntry != nullptr ? GetPointer(walk.selectorEntry, 0) : nullptr;
    if (program == nullptr) {
        return walk;
    }
    const std::uint8_t* pages = GetPointer(program, 16);
    const int size = Get<std::int32_t>(program, 28);
    // The division rounds up: a size of 16385 gives two pages, of which the last holds one byte.
    // Each page is a separate block reached through its own pointer and is searched on its own.
    const int pageCount = (size + 16383) / 16384;
    const std::vector<int> test = {0x70, 0x25, 0x13, 0x2C, 0x09, -1, -1, 0x06, 0x2A, 0x56, 0x09, 0x00, 0x70, 0x25, 0x13, 0x2C,
                                   0x09, -1, -1, 0x06, 0x1F, 0x56, 0x06, 0x00, 0x6E, 0x52, -1, -1, 0x42, -1, 0x70};
    for (int p = 0; p < pageCount && !walk.global; ++p) {
        const std::size_t length = p + 1 < pageCount ? 16384 : static_cast<std::size_t>(size - 16384 * p);
        const std::uint8_t* page = GetPointer(pages, 8 * p);
        const auto hits = Matches(page, length, test);
        if (!hits.empty()) {
            // The index is split in the script code: a 16-bit base at 26 plus a single byte at 29,
            // all open in the pattern. A base of 20000 and a byte of 10 would give 20010.
            walk.global = static_cast<std::uint16_t>(Get<std::uint16_t>(page, hits[0] + 26) + page[hits[0] + 29]);
        }
    }
    return walk;
}

TEST(SelectorScript, TheWalkFromTheCodeFindsTheGlobalTheScriptTests) {
    Sim::Session session{Sim::SessionOptions{}};
    session.RunFrame();
    const Walk walk = WalkScripts();
    ASSERT_NE(walk.threadsCell, nullptr);
    EXPECT_NE(GetPointer(walk.threadsCell, 0), nullptr);
    ASSERT_NE(walk.selectorEntry, nullptr);
    EXPECT_EQ(walk.global, Sim::kPhoneBlockGlobal);
    EXPECT_NE(getGlobalPtr(Sim::kPhoneBlockGlobal), nullptr);
}

TEST(SelectorScript, TheScriptAndTheThreadsCanComeLateOrNever) {
    Sim::Session session{Sim::SessionOptions{}};
    Sim::ScriptPrograms& scripts = session.GameWorld().Scripts();
    // An empty load time means the program never arrives, while the threads appear after 500 ms.
    scripts.SetTiming({.threadsUpAtMs = 500, .selectorLoadedAtMs = std::nullopt});
    session.RunFrame();
    Walk walk = WalkScripts();
    ASSERT_NE(walk.threadsCell, nullptr);
    EXPECT_EQ(GetPointer(walk.threadsCell, 0), nullptr);
    ASSERT_NE(walk.selectorEntry, nullptr);  // registered, but its program is not loaded
    EXPECT_EQ(GetPointer(walk.selectorEntry, 0), nullptr);
    EXPECT_FALSE(walk.global);

    // The 640 ms exceed the 500 set for the threads, so their pointer is now there and the program
    // is still absent.
    session.RunFrames(40);  // 640 ms of game time
    EXPECT_NE(GetPointer(WalkScripts().threadsCell, 0), nullptr);
    EXPECT_FALSE(WalkScripts().global);

    // The load time is set relative to now. Three frames of 16 ms make 48 ms, too early; five more
    // make 128 ms, past the 100.
    scripts.SetTiming({.threadsUpAtMs = 0, .selectorLoadedAtMs = session.NowMs() + 100});
    session.RunFrames(3);
    EXPECT_FALSE(WalkScripts().global);
    session.RunFrames(5);
    EXPECT_EQ(WalkScripts().global, Sim::kPhoneBlockGlobal);
}

TEST(SelectorScript, TheImageStillHoldsTheScriptSitesAfterALayoutChange) {
    Sim::Session session{Sim::SessionOptions{}};
    Sim::CodeImageOptions options;
    // Leaving one site out must not disturb the two that the walk needs. WalkScripts itself also
    // checks that each is still found exactly once.
    options.omitted = {Sim::ImageSite::Turbo};
    session.GameWorld().SetImageOptions(options);
    session.RunFrame();
    EXPECT_EQ(WalkScripts().global, Sim::kPhoneBlockGlobal);
}

}  // namespace
