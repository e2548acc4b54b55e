// The marks file's text: what reads as a mark and what does not, and marks written out reading
// back as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/autoload_marks.h"

namespace {

using Autoload::Mark;
using Autoload::ParseMarks;

TEST(AutoloadMarks, WrittenMarksReadBackAsTheyWere) {
    // These marks sit at the edges a round trip must carry: model 0 and the largest 32-bit model,
    // the largest 32-bit place, UTF-8 bytes in both names and an empty item. The first leaves its
    // place at the default of 1, which is not written, so the reader has to supply it again.
    const std::vector<Mark> marks = {{3187329226u, "my tune.xml", "MY_TUNE"},
                                     {7u, "pack.meta", "TWIN", 2},
                                     {8u, "pack.meta", "TWIN", 0xFFFFFFFFu},
                                     {0u, "caf\xC3\xA9.meta", ""},
                                     {0xFFFFFFFFu, "b.xml", "\xC3\x89T\xC3\x89"}};
    const Autoload::ParsedMarks parsed = ParseMarks(Autoload::FormatMarks(marks));
    EXPECT_TRUE(parsed.usable);
    EXPECT_EQ(parsed.skipped, 0u);
    EXPECT_EQ(parsed.marks, marks);
}

TEST(AutoloadMarks, AMarkWithoutAnItemNamesTheFilesFirstEntry) {
    const Autoload::ParsedMarks parsed = ParseMarks(R"({"marks": [{"model": 5, "file": "a.xml"}]})");
    ASSERT_EQ(parsed.marks.size(), 1u);
    // A missing item reads as an empty string and a missing place as 1, so this equals a Mark
    // built from model and file alone.
    EXPECT_EQ(parsed.marks[0], (Mark{5u, "a.xml", ""}));
}

TEST(AutoloadMarks, APlaceIsAPositiveCountOrTheMarkIsSkipped) {
    // Models 1 to 3 are kept. Models 4 to 8 are skipped for a place that is zero, negative,
    // fractional, a string, or 4294967296, one more than 32 bits hold.
    const Autoload::ParsedMarks parsed = ParseMarks(
        R"({"marks":[{"model":1,"file":"a.xml","item":"A","place":3},)"
        R"({"model":2,"file":"a.xml","item":"A"},)"
        R"({"model":3,"file":"a.xml","place":4},)"
        R"({"model":4,"file":"a.xml","item":"A","place":0},)"
        R"({"model":5,"file":"a.xml","item":"A","place":-1},)"
        R"({"model":6,"file":"a.xml","item":"A","place":1.5},)"
        R"({"model":7,"file":"a.xml","item":"A","place":"2"},)"
        R"({"model":8,"file":"a.xml","item":"A","place":4294967296}]})");
    // Skipped marks are counted but leave the rest of the text usable.
    EXPECT_TRUE(parsed.usable);
    EXPECT_EQ(parsed.marks, (std::vector<Mark>{{1u, "a.xml", "A", 3}, {2u, "a.xml", "A", 1}, {3u, "a.xml", "", 1}}));
    EXPECT_EQ(parsed.skipped, 5u);
}

TEST(AutoloadMarks, MarksAreWrittenCompactlyAndAFirstPlaceIsNotWritten) {
    // The comparison is exact, so key order, escaped quotes and the single closing newline are all
    // part of the format.
    EXPECT_EQ(Autoload::FormatMarks({{5u, "a.xml", "A"}, {6u, "b \"x\".xml", "B", 2}}),
              "{\"marks\":[{\"model\":5,\"file\":\"a.xml\",\"item\":\"A\"},"
              "{\"model\":6,\"file\":\"b \\\"x\\\".xml\",\"item\":\"B\",\"place\":2}]}\n");
}

TEST(AutoloadMarks, AnObjectWithoutMarksIsAFileOfNoMarks) {
    for (const char* text : {"{}", R"({"marks": []})", R"({"version": 2, "marks": []})"}) {
        const Autoload::ParsedMarks parsed = ParseMarks(text);
        EXPECT_TRUE(parsed.usable) << text;
        EXPECT_TRUE(parsed.marks.empty()) << text;
        EXPECT_EQ(parsed.skipped, 0u) << text;
    }
}

TEST(AutoloadMarks, OnlyPlainFileNamesOfTheLibraryFolderAreNames) {
    // Leading dots are fine in a longer name; only "." and ".." as whole names are refused below.
    for (const char* name : {"a.xml", "my tune.meta", "..a.xml", "caf\xC3\xA9.xml"}) {
        EXPECT_TRUE(Autoload::IsPlainFileName(name)) << name;
    }
    // A colon is refused both after a drive letter and before a stream name.
    for (const char* name : {"", ".", "..", "../a.xml", "a/b.xml", "a\\b.xml", "C:a.xml", "a\nb.xml", "a.xml:stream"}) {
        EXPECT_FALSE(Autoload::IsPlainFileName(name)) << name;
    }
    // Every character here is allowed, so length alone refuses the name.
    EXPECT_FALSE(Autoload::IsPlainFileName(std::string(256, 'a')));
}

}  // namespace
