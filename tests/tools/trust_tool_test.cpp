// varnwright-handling on the files modders feed it: packs rewritten onto themselves, packs rooted
// at HandlingData, names the game does not know, values six decimals would change, and pipes and
// devices where a file should be, files alike but for their name, and values the game stores as
// one or as two. Every case runs the program and checks its exit code.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "files/handling_reader.h"
#include "memory/handling_access.h"
#include "sim/host/install.h"
#include "sim/world/game_memory.h"
#include "tests/support/handling_game.h"
#include "tests/support/pack_xml.h"
#include "tests/support/test_game.h"
#include "tests/tools/tool_run.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

using ToolResult = ToolCommand::ToolRun;

class TrustToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = Sim::MakeTempFolder("varnwright-trust");
        // Three definitions, the first lacking a required field and the second a flag word.
        pack_ = Put("pack.meta", ::Test::PackXml({::Test::PackEntry("FIRST", "", "fMass", ""),
                                                  ::Test::PackEntry("SECOND", "", "strModelFlags",
                                                                    "  <strModelFlags>XYZ</strModelFlags>"),
                                                  ::Test::PackEntry("THIRD")}));
        // The list alone as the root, as some packs ship it.
        bare_ = Put("bare.meta", "<?xml version=\"1.0\"?>\n<HandlingData>\n" + ::Test::PackEntry("BARE_A") +
                                     ::Test::PackEntry("BARE_B") + "</HandlingData>\n");
        unknownAi_ = Put("sportsbike.xml", ::Test::HandlingXml("BIKE", "", "AIHandling", "  <AIHandling>SPORTSBIKE</AIHandling>"));
        average_ = Put("average.xml", ::Test::HandlingXml("BIKE"));
        // 0.0001465 in six decimals is 0.000146 (-0.34 %), and -1.49e-09 is -0.
        fine_ = Put("fine.xml",
                    ::Test::HandlingXml("FINE",
                                        "  <SubHandlingData>\n    <Item type=\"CFlyingHandlingData\">\n"
                                        "      <fThrustFallOff value=\"0.0001465\" />\n"
                                        "      <handlingType>HANDLING_TYPE_FLYING</handlingType>\n    </Item>\n"
                                        "  </SubHandlingData>\n",
                                        "fSuspensionRaise", "  <fSuspensionRaise value=\"-1.49e-09\" />"));
        coarse_ = Put("coarse.xml",
                      ::Test::HandlingXml("FINE",
                                          "  <SubHandlingData>\n    <Item type=\"CFlyingHandlingData\">\n"
                                          "      <fThrustFallOff value=\"0.000146\" />\n"
                                          "      <handlingType>HANDLING_TYPE_FLYING</handlingType>\n    </Item>\n"
                                          "  </SubHandlingData>\n",
                                          "fSuspensionRaise", "  <fSuspensionRaise value=\"-1.49e-09\" />"));
        // Two masses a float tells apart, and one it does not.
        mass_ = Put("mass.xml", ::Test::HandlingXml("HEAVY", "", "fMass", "  <fMass value=\"1000.0\" />"));
        massApart_ = Put("mass_apart.xml", ::Test::HandlingXml("HEAVY", "", "fMass", "  <fMass value=\"1000.0009\" />"));
        massSame_ = Put("mass_same.xml", ::Test::HandlingXml("HEAVY", "", "fMass", "  <fMass value=\"1000.00001\" />"));
        pipe_ = (folder_ / "pipe").string();
        EXPECT_EQ(mkfifo(pipe_.c_str(), 0600), 0);
        fs::create_symlink(pack_, folder_ / "link.meta");
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(folder_, error);
    }

    ToolResult Tool(const std::vector<std::string>& args) const { return ToolCommand::RunTool(folder_, args); }
    std::string Put(const std::string& name, const std::string& text) const {
        ::Test::WriteFile(folder_ / name, text);
        return (folder_ / name).string();
    }
    std::string At(const std::string& name) const { return (folder_ / name).string(); }

    fs::path folder_;
    std::string pack_, bare_, unknownAi_, average_, fine_, coarse_, mass_, massApart_, massSame_, pipe_;
};

TEST_F(TrustToolTest, RealShapedFilesGetTrueAnswersAndExitCodesAsDiffs) {
    const std::string packBefore = ::Test::ReadFile(pack_);
    const std::string link = At("link.meta");
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::string> outHas;
        std::vector<std::string> errHas;
        std::vector<std::string> outLacks;
    } cases[] = {
        // A pack rewritten onto itself, directly or through a link, is refused as it is.
        {{"rewrite", pack_, pack_}, 2, {}, {"holds 3 definitions"}, {}},
        {{"rewrite", "--item", "THIRD", pack_, link}, 2, {}, {"holds 3 definitions"}, {}},
        // Problems are listed under their Item, and each names its element and Item.
        {{"check", "--item", "SECOND", pack_},
         1,
         {"usable (handling SECOND, item 2 of 3, sets 48 of 53 fields), 1 error, 0 warnings\n"},
         {": error: strModelFlags \"XYZ\" is not a hexadecimal number: the vehicle keeps its own value\n"},
         {"fMass"}},
        // A field an Item leaves out, its mass here, is no problem: applying it keeps the vehicle's.
        {{"check", "--item", "FIRST", pack_},
         0,
         {"usable (handling FIRST, item 1 of 3, sets 48 of 53 fields), 0 errors, 0 warnings\n"},
         {},
         {"strModelFlags", "No error", "fMass"}},
        {{"check", "--item", "THIRD", pack_}, 0, {"usable (handling THIRD, item 3 of 3, sets 49 of 53 fields), 0 errors, 0 warnings\n"}, {}, {}},
        // HandlingData as the root is a pack for every command.
        {{"check", bare_}, 0, {"usable (2 items: BARE_A, BARE_B), 0 errors, 0 warnings\n"}, {}, {}},
        {{"show", "--item", "BARE_B", bare_}, 0, {"Item         2 of 2\nName         BARE_B\n"}, {}, {}},
        {{"split", bare_, At("split")}, 0, {}, {}, {"BARE"}},
        // An AI name the game does not know is shown as written.
        {{"show", unknownAi_}, 0, {"SPORTSBIKE (not a name the game knows; written as AVERAGE)\n"}, {}, {"hash"}},
        {{"diff", unknownAi_, average_},
         1,
         {"AIHandling: SPORTSBIKE (not a name the game knows; written as AVERAGE) -> AVERAGE\n"},
         {},
         {}},
        // Values a float tells apart differ, printed so that they do; a value given two ways is one.
        {{"diff", mass_, massApart_}, 1, {"fMass: 1000 -> 1000.0009\n"}, {}, {}},
        {{"diff", mass_, massSame_}, 0, {}, {}, {"fMass"}},
        {{"diff", fine_, coarse_}, 1, {"CFlyingHandlingData[0].fThrustFallOff: 0.0001465 -> 0.000146\n"}, {}, {"fSuspensionRaise"}},
        {{"diff", mass_, unknownAi_}, 1, {"handlingName: HEAVY -> BIKE\n"}, {}, {}},
        // A value six decimals would change is written so that it reads back the same.
        {{"rewrite", fine_, At("fine_out.xml")}, 0, {}, {}, {"FINE"}},
        // Pipes and devices are refused at once, as input and as log; so is a log that cannot be opened.
        {{"show", pipe_}, 2, {}, {"not a regular file"}, {}},
        {{"split", pipe_, At("split_pipe")}, 2, {}, {"not a regular file"}, {}},
        {{"split", "/dev/zero", At("split_zero")}, 2, {}, {"not a regular file"}, {}},
        {{"check", "/dev/zero"}, 2, {}, {"cannot read /dev/zero: the path is not a regular file"}, {}},
        {{"--log", pipe_, "show", average_}, 2, {}, {"cannot open the log file"}, {}},
        {{"--log", "/dev/zero", "show", average_}, 2, {}, {"cannot open the log file"}, {}},
        {{"--log", At("missing/x.log"), "diff", average_, average_}, 2, {}, {"cannot open the log file"}, {}},
        // A log onto a file of the command would spoil it.
        {{"--log", pack_, "check", pack_}, 2, {}, {"is also a file of the command"}, {}},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& arg : c.args) line += arg + " ";
        SCOPED_TRACE(line);
        const ToolResult run = Tool(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        for (const std::string& text : c.outHas) EXPECT_THAT(run.out, HasSubstr(text));
        for (const std::string& text : c.errHas) EXPECT_THAT(run.err, HasSubstr(text));
        for (const std::string& text : c.outLacks) EXPECT_THAT(run.out, Not(HasSubstr(text)));
    }

    EXPECT_EQ(::Test::ReadFile(pack_), packBefore);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_FALSE(fs::exists(At("split_pipe")));
    EXPECT_FALSE(fs::exists(At("split_zero")));
    EXPECT_TRUE(fs::is_regular_file(At("split/BARE_B.xml")));
    EXPECT_FALSE(fs::exists(At("missing")));

    // The rewritten file holds the shortest text of each value six decimals would change, six
    // decimals elsewhere, and reads back as the same definition.
    const std::string rewritten = ::Test::ReadFile(At("fine_out.xml"));
    EXPECT_THAT(rewritten, HasSubstr("<fThrustFallOff value=\"0.0001465\"/>"));
    EXPECT_THAT(rewritten, HasSubstr("<fSuspensionRaise value=\"-1.49e-09\"/>"));
    EXPECT_THAT(rewritten, HasSubstr("<fMass value=\"1500.000000\"/>"));
    const ToolResult same = Tool({"diff", fine_, At("fine_out.xml")});
    EXPECT_EQ(same.exitCode, 0) << same.out << same.err;
    EXPECT_EQ(same.out, "");
}

// A file of one definition may be rewritten onto itself: it loses nothing.
TEST_F(TrustToolTest, ARewriteOntoItselfKeepsItsOneDefinition) {
    const ToolResult run = Tool({"rewrite", fine_, fine_});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const ToolResult back = Tool({"diff", coarse_, fine_});
    EXPECT_EQ(back.exitCode, 1);
    EXPECT_EQ(back.out, "CFlyingHandlingData[0].fThrustFallOff: 0.000146 -> 0.0001465\n");
}

// Two drag coefficients a float tells apart that the game keeps as one (it stores a ten-thousandth
// of the file's value): the same to the game, so the files do not differ.
TEST_F(TrustToolTest, DiffComparesWhatTheGameWouldStore) {
    float low = 8.0f;
    float high = std::nextafter(low, 16.0f);
    while (low * 0.0001f != high * 0.0001f) {
        low = high;
        high = std::nextafter(low, 16.0f);
    }
    const auto drag = [](float value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
        return std::string("  <fInitialDragCoeff value=\"") + text + "\" />";
    };
    const std::string a = Put("drag_a.xml", ::Test::HandlingXml("DRAG", "", "fInitialDragCoeff", drag(low)));
    const std::string b = Put("drag_b.xml", ::Test::HandlingXml("DRAG", "", "fInitialDragCoeff", drag(high)));
    const std::string c = Put("drag_c.xml", ::Test::HandlingXml("DRAG", "", "fInitialDragCoeff", drag(low * 2.0f)));
    const ToolResult same = Tool({"diff", a, b});
    EXPECT_EQ(same.exitCode, 0) << same.out << same.err;
    EXPECT_EQ(same.out, "");
    const ToolResult other = Tool({"diff", a, c});
    EXPECT_EQ(other.exitCode, 1) << other.out << other.err;
    EXPECT_THAT(other.out, HasSubstr("fInitialDragCoeff: "));
}

// A pack of two is as much a pack as one of three: rewritten onto itself it would lose one.
// `check --item` reads the lines of the Item it names by its place among all the pack's Items,
// another type's Item before it counted, so the problem of the second definition is its own.
TEST_F(TrustToolTest, APackOfTwoIsKeptWholeAndCheckFindsAnItemBehindAnotherType) {
    const std::string two = Put("two.meta", ::Test::PackXml({::Test::PackEntry("ONE"), ::Test::PackEntry("TWO")}));
    const std::string before = ::Test::ReadFile(two);
    const ToolResult rewrite = Tool({"rewrite", two, two});
    EXPECT_EQ(rewrite.exitCode, 2) << rewrite.out << rewrite.err;
    EXPECT_THAT(rewrite.err, HasSubstr("holds 2 definitions"));
    EXPECT_EQ(::Test::ReadFile(two), before);

    const std::string behind = Put(
        "behind.meta",
        ::Test::PackXml({"    <Item type=\"CVehicleWeaponHandlingData\">\n      <handlingName>GUNS</handlingName>\n    </Item>\n",
                         ::Test::PackEntry("CLEAN"),
                         ::Test::PackEntry("FAULTY", "", "strModelFlags", "  <strModelFlags>XYZ</strModelFlags>")}));
    const ToolResult faulty = Tool({"check", "--item", "FAULTY", behind});
    EXPECT_EQ(faulty.exitCode, 1) << faulty.out << faulty.err;
    // The flag word that cannot be read is not set, and its one line on standard error is the
    // only one: the clean Item's lines are not FAULTY's.
    EXPECT_THAT(faulty.out, HasSubstr("(handling FAULTY, item 2 of 2, sets 48 of 53 fields), 1 error, 0 warnings\n"));
    EXPECT_THAT(faulty.err, HasSubstr(": error: strModelFlags \"XYZ\" is not a hexadecimal number"));
    EXPECT_EQ(std::count(faulty.err.begin(), faulty.err.end(), '\n'), 1) << faulty.err;
    const ToolResult clean = Tool({"check", "--item", "CLEAN", behind});
    EXPECT_EQ(clean.exitCode, 0) << clean.out << clean.err;
    EXPECT_THAT(clean.out, HasSubstr("(handling CLEAN, item 1 of 2, sets 49 of 53 fields), 0 errors, 0 warnings\n"));
    EXPECT_EQ(clean.err, "");
}

// Two files alike but for the handling name differ: diff says so and exits as diff(1) does.
TEST_F(TrustToolTest, FilesThatDifferOnlyInTheirNameDiffer) {
    const std::string a = Put("name_a.xml", ::Test::HandlingXml("ALPHA"));
    const std::string b = Put("name_b.xml", ::Test::HandlingXml("BRAVO"));
    const ToolResult run = Tool({"diff", a, b});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_EQ(run.out, "handlingName: ALPHA -> BRAVO\n");
}

// Two values one float apart differ in the diff exactly when applying each to a vehicle leaves
// different words in the game's record. The pairs are found with the game's own scalings (the top
// speed kept twice, as m/s and as the gears' speed; the dampings a tenth; the mass as it is), so
// that each kind shows: both words alike, only one of the two alike, a tenth alike.
TEST_F(TrustToolTest, DiffSaysTwoValuesDifferExactlyWhenTheGameStoresThemApart) {
    struct Field {
        const char* name;
        float start;
        std::vector<std::size_t> words;  // where the game keeps it
        std::function<std::vector<float>(float)> stored;
    };
    const Field fields[] = {
        {"fInitialDriveMaxFlatVel", 240.0f, {0x64, 0x68}, [](float v) { return std::vector<float>{v * 0.33333334f, v * 0.2777778f}; }},
        {"fSuspensionCompDamp", 1.4f, {0xC0}, [](float v) { return std::vector<float>{v * 0.1f}; }},
        {"fSuspensionReboundDamp", 1.9f, {0xC4}, [](float v) { return std::vector<float>{v * 0.1f}; }},
        // Kept as it is: masses a tenth would make one are still two.
        {"fMass", 1000.0f, {0x0C}, [](float v) { return std::vector<float>{v, v * 0.1f}; }},
    };
    ::Test::HandlingGame game;
    const std::int32_t car = game.Vehicle("corsair");
    // The record's words after applying a file that sets the field to `value`.
    const auto applied = [&](const Field& f, float value, const std::string& file) {
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
        const std::string path = Put(file, "<Item type=\"CHandlingData\"><handlingName>PAIR</handlingName><" +
                                               std::string(f.name) + " value=\"" + text + "\" /></Item>");
        EXPECT_TRUE(SetHandling(car, ReadHandlingFile(path)));
        std::vector<std::uint32_t> words;
        for (const std::size_t offset : f.words) words.push_back(Sim::Get<std::uint32_t>(game.Record(car), offset));
        return std::make_pair(path, words);
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        // The first pair of each kind: which of the stored forms are alike, as a bit each.
        std::vector<std::pair<float, float>> pairs;
        std::vector<unsigned> kinds;
        float a = f.start;
        for (int step = 0; step < 200000; ++step, a = std::nextafter(a, 1e9f)) {
            const float b = std::nextafter(a, 1e9f);
            const std::vector<float> x = f.stored(a), y = f.stored(b);
            unsigned alike = 0;
            for (std::size_t i = 0; i < x.size(); ++i) alike |= (x[i] == y[i] ? 1u : 0u) << i;
            if (std::find(kinds.begin(), kinds.end(), alike) == kinds.end()) {
                kinds.push_back(alike);
                pairs.emplace_back(a, b);
            }
        }
        ASSERT_GE(pairs.size(), f.words.size() == 2 ? 3u : 2u) << "a kind of pair is missing from the fixture";
        for (const auto& [left, right] : pairs) {
            SCOPED_TRACE(fmt::format("{} and {}", left, right));
            const auto [leftFile, leftWords] = applied(f, left, "pair_left.xml");
            const auto [rightFile, rightWords] = applied(f, right, "pair_right.xml");
            const ToolResult run = Tool({"diff", leftFile, rightFile});
            EXPECT_EQ(run.exitCode, leftWords == rightWords ? 0 : 1) << run.out << run.err;
        }
    }
}

// split reads a pack up to its cap of 4 MiB exactly, and refuses one a byte larger.
TEST_F(TrustToolTest, SplitReadsAPackAtItsCapAndRefusesOneBytePast) {
    constexpr std::size_t kCap = std::size_t{4} << 20;
    const std::string pack = ::Test::PackXml({::Test::PackEntry("CAPPED")});
    const std::string close = "</CHandlingDataMgr>";
    const std::size_t at = pack.rfind(close);
    ASSERT_NE(at, std::string::npos);
    for (const std::size_t size : {kCap, kCap + 1}) {
        SCOPED_TRACE(size);
        // Padded with a comment after the root's end to the size wanted.
        const std::string padding = "\r\n<!--" + std::string(size - pack.size() - 9, 'p') + "-->";
        const std::string text = pack + padding;
        ASSERT_EQ(text.size(), size);
        const std::string file = Put("capped.meta", text);
        const std::string out = At(fmt::format("split_{}", size));
        const ToolResult run = Tool({"split", file, out});
        if (size == kCap) {
            EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
            EXPECT_TRUE(fs::is_regular_file(fs::path(out) / "CAPPED.xml"));
        } else {
            EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
            EXPECT_THAT(run.err, HasSubstr("larger than 4194304 bytes"));
            EXPECT_FALSE(fs::exists(out));
        }
    }
}

}  // namespace
