// The handling-name map from Carvault's hash cache: the pairs it reads, where reading stops, and
// that garbage never crashes it.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "handling/handling_names.h"
#include "script/log.h"
#include "tests/support/test_game.h"

namespace {

HandlingNameMap Read(const std::string& text) {
    std::istringstream in(text);
    HandlingNameMap map;
    ReadHandlingNameCache(in, map);
    return map;
}

TEST(HandlingNameCache, ReadsPairsUntilThePairThatCannotBeReadWhole) {
    const struct {
        const char* name;
        std::string text;
        HandlingNameMap expected;
    } cases[] = {
        {"lines", "1234 adder\n5678 kestrel\n", {{1234, "adder"}, {5678, "kestrel"}}},
        {"any whitespace", "  1\tone\r\n\n2\n two 3 three", {{1, "one"}, {2, "two"}, {3, "three"}}},
        {"first occurrence wins", "1234 adder\n1234 other\n", {{1234, "adder"}}},
        {"third pair not numeric", "1 a\n2 b\nthree c\n4 d\n", {{1, "a"}, {2, "b"}}},
        {"number glued to text", "1 a\n2b c\n3 d\n", {{1, "a"}}},
        {"negative number", "1 a\n-2 b\n", {{1, "a"}}},
        {"largest 32-bit number", "4294967295 max\n", {{4294967295u, "max"}}},
        {"number past 32 bits", "1 a\n4294967296 b\n", {{1, "a"}}},
        {"hexadecimal", "1 a\n0x10 b\n", {{1, "a"}}},
        {"truncated after a number", "1 a\n2 b\n3", {{1, "a"}, {2, "b"}}},
        {"truncated mid-name", "1 a\n2 b\n3 ze", {{1, "a"}, {2, "b"}, {3, "ze"}}},
        {"name that looks like a number", "1 2\n3 4\n", {{1, "2"}, {3, "4"}}},
        {"leading zeros", "0007 bond\n", {{7, "bond"}}},
        {"empty", "", {}},
        {"whitespace only", " \n\t\r\n", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(c.text), c.expected) << c.name;
    }
}

TEST(HandlingNameCache, KeepsWhatTheMapAlreadyHeld) {
    std::istringstream in("1 new\n2 two\n");
    HandlingNameMap map{{1, "old"}};
    ReadHandlingNameCache(in, map);
    EXPECT_EQ(map, (HandlingNameMap{{1, "old"}, {2, "two"}}));
}

TEST(HandlingNameCache, GarbageNeverCrashesAndKeepsThePairsBeforeIt) {
    std::mt19937 random(20240601);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(static_cast<std::size_t>(random() % 4096), '\0');
        for (char& byte : bytes) {
            byte = static_cast<char>(random() & 0xFF);
        }
        if (round % 2 == 0) {
            // Make some rounds mostly digits and spaces, so that the reader gets deep into them.
            for (char& byte : bytes) {
                const unsigned pick = random() % 4;
                byte = pick == 0 ? ' ' : pick == 1 ? '\n' : pick == 2 ? static_cast<char>('0' + random() % 10) : byte;
            }
        }
        const HandlingNameMap map = Read("42 kept\n" + bytes);
        ASSERT_EQ(map.count(42), 1u);
        EXPECT_EQ(map.at(42), "kept");
    }
}

// ---- The process-wide map, from the cache beside the plug-in --------------------------------

TEST(HandlingNameMapFile, LoadsFromTheCacheBesideThePluginAndRetriesWhileEmpty) {
    ::Test::TestGame game;
    game.Load();
    const std::filesystem::path cache = game.GameFolder() / "Carvault" / "hashes.cache";
    EXPECT_EQ(std::filesystem::path(HandlingNameCachePath()), cache);

    // No cache yet: empty, and looked for again on the next call.
    EXPECT_TRUE(GetHandlingNameMap().empty());
    ::Test::WriteFile(cache, "");
    EXPECT_TRUE(GetHandlingNameMap().empty());
    // A folder where the file should be reads as nothing.
    std::filesystem::remove(cache);
    std::filesystem::create_directories(cache);
    EXPECT_TRUE(GetHandlingNameMap().empty());
    std::filesystem::remove(cache);
    // A pipe is not opened: that would wait for a writer forever.
    ASSERT_EQ(mkfifo(cache.c_str(), 0600), 0);
    EXPECT_TRUE(GetHandlingNameMap().empty());
    std::filesystem::remove(cache);

    ::Test::WriteFile(cache, "3062211596 ADDER\n1234 adder\n1234 other\n2 b\nbad c\n4 d\n");
    const HandlingNameMap expected{{3062211596u, "ADDER"}, {1234, "adder"}, {2, "b"}};
    EXPECT_EQ(GetHandlingNameMap(), expected);

    // Filled once; a later cache file is not read again.
    ::Test::WriteFile(cache, "99 later\n");
    EXPECT_EQ(GetHandlingNameMap(), expected);
    EXPECT_EQ(&GetHandlingNameMap(), &GetHandlingNameMap());
}

// A cache past its cap of 2 MiB is not read at all, whatever it holds (a 1 GB file of zeros
// would hold the Save frame for seconds): no names and an ERROR line. At the cap it is read.
TEST(HandlingNameMapFile, ACacheLargerThanItsCapIsNotRead) {
    ::Test::TestGame game;
    game.Load();
    const std::filesystem::path cache = game.GameFolder() / "Carvault" / "hashes.cache";
    const std::string pair = "1234 adder\n";
    struct Case {
        const char* what;
        std::uintmax_t size;
        bool read;
    };
    const Case cases[] = {
        {"at the cap", 2 * 1024 * 1024, true},
        {"one byte past the cap", 2 * 1024 * 1024 + 1, false},
        {"a sparse gigabyte", 1024ull * 1024 * 1024, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GetHandlingNameMap().clear();
        ::Test::WriteFile(cache, pair);
        // Blanks after the first pair, then a hole of zeros for the rest.
        std::filesystem::resize_file(cache, c.size);
        if (c.read) {
            std::string text = pair + std::string(c.size - pair.size(), ' ');
            ::Test::WriteFile(cache, text);
        }
        const auto errors = [] {
            return ::Test::LinesWith(::Test::ReadLines(Logger::File()), "[Names] Hash cache '").size();
        };
        const std::size_t before = errors();
        const HandlingNameMap& map = GetHandlingNameMap();
        EXPECT_EQ(map.size(), c.read ? 1u : 0u);
        EXPECT_EQ(errors(), before + (c.read ? 0 : 1));
    }
    GetHandlingNameMap().clear();
}

}  // namespace
