/*
 * Runs the info download against scripted loopback servers and checks what each answer leads to.
 * The fixture tests call DownloadText directly and judge it by the returned text and the log
 * lines. Where the local info matters, they then run Flags::Update and check that the local file
 * and its version survive a failed download. The last test loads the whole script instead, and
 * follows the update across frames while the server's answers change under it.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "info/flags.h"
#include "info/info_update.h"
#include "info/notes.h"
#include "info/remote.h"
#include "tests/info/info_fixtures.h"
#include "tests/support/tls_server.h"

namespace {

using InfoTest::FlagsDocument;
using InfoTest::NotesDocument;
using Sim::HttpAnswer;

class Download : public InfoTest::AttachedGame {
protected:
    // The active flags and notes are process-wide, so whatever an update left there would still be
    // active in the next test.
    void TearDown() override {
        Flags::SetActiveInfo({});
        Notes::SetActiveInfo({});
    }
    std::string Url(const std::string& path) { return game.InfoServer().BaseUrl() + path; }
};

TEST_F(Download, OkAnswerGivesTheBodyByteForByte) {
    std::string body = "{\"version\": \"1.0\"}\r\n";
    // The length must be given: built from the literal alone, the string would end at its leading
    // NUL. With the CR LF before it, this shows that no byte is dropped or converted.
    body += std::string("\0\xff\x01", 3);
    game.InfoServer().Serve("/flags.json", HttpAnswer::Ok(body));
    EXPECT_EQ(DownloadText(Url("/flags.json"), "[Flags]"), body);
    EXPECT_EQ(LogWith("[ INFO  ] [Flags] Successfully got json file").size(), 1u);
    EXPECT_TRUE(LogWith("ERROR").empty());
}

// The body has exactly kMaxAnswerBytes bytes, so the cap itself is still allowed; the
// OversizedAnnounced case below fails with one byte more.
TEST_F(Download, AnswerJustBelowTheCapIsAccepted) {
    const std::string body(Info::kMaxAnswerBytes, 'x');
    game.InfoServer().Serve("/notes.json", HttpAnswer::Ok(body));
    EXPECT_EQ(DownloadText(Url("/notes.json"), "[Notes]").size(), body.size());
}

// The expected status is 0 when the connection ends without an HTTP answer. Once a status has
// arrived, the log keeps it, even if the body fails afterwards.
struct FailureCase {
    const char* name;
    HttpAnswer answer;
    long status;  // what the status-code line reports
};

// GoogleTest finds this by argument-dependent lookup and shows the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class DownloadFailure : public Download, public ::testing::WithParamInterface<FailureCase> {};

// Every way a server can fail us ends as an empty text, the status-code line, and the local info
// still active.
TEST_P(DownloadFailure, EndsEmptyWithTheStatusLineAndKeepsTheLocalInfo) {
    const FailureCase& c = GetParam();
    game.InfoServer().Serve("/flags.json", c.answer);
    // The redirect target holds a valid document with a newer version, so a followed redirect
    // would show up as version 9.0 and not pass for one more failure.
    game.InfoServer().Serve("/moved/flags.json", HttpAnswer::Ok(FlagsDocument("9.0").dump()));
    const std::string localText = FlagsDocument("1.0").dump();
    ::Test::WriteFile(FlagsFile(), localText);

    EXPECT_EQ(DownloadText(Url("/flags.json"), "[Flags]"), "");
    // Counted before Flags::Update() runs, because that downloads again and logs a failure of its
    // own.
    EXPECT_EQ(LogWith("[ ERROR ] [Flags] Failed to get json file, status code: " + std::to_string(c.status)).size(), 1u);
    EXPECT_TRUE(LogWith("Successfully got json file").empty());

    Flags::Update();
    EXPECT_EQ(Flags::GetVersionString(), "1.0");
    EXPECT_EQ(Flags::ActiveInfo().ModelFlags.size(), 32u);
    EXPECT_EQ(::Test::ReadFile(FlagsFile()), localText);
    // Redirects are never followed.
    EXPECT_EQ(game.InfoServer().Requests("/moved/flags.json"), 0);
}

// Must stay the path that the test body serves, otherwise a followed redirect would end in a
// failure too and go unnoticed.
std::string Moved() { return "/moved/flags.json"; }

// The last argument turns the case names into test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, DownloadFailure,
    ::testing::Values(FailureCase{"NotFound", HttpAnswer::NotFound(), 404},
                      FailureCase{"ServerError", HttpAnswer::Status(500, "{}"), 500},
                      FailureCase{"MovedPermanently", HttpAnswer::Redirect(301, Moved()), 301},
                      FailureCase{"Found", HttpAnswer::Redirect(302, Moved()), 302},
                      FailureCase{"ClosesAtOnce", HttpAnswer::CloseAtOnce(), 0},
                      FailureCase{"NeverAnswers", HttpAnswer::Hang(), 0},
                      // The header said 200, but the body broke a limit: still a failure.
                      FailureCase{"OversizedAnnounced", HttpAnswer::Oversized(Info::kMaxAnswerBytes + 1, true), 200},
                      FailureCase{"OversizedStreamed", HttpAnswer::Oversized(Info::kMaxAnswerBytes * 4, false), 200},
                      FailureCase{"Truncated", HttpAnswer::Truncated(FlagsDocument("9.0").dump(), 100000), 200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Download, RefusedConnectionReportsStatusZero) {
    std::string base;
    {
        // The server lives only for this block. Its address is copied out first, and once the
        // server is destroyed nothing listens on that port, so the connection is refused.
        Sim::LoopbackHttpServer gone;
        base = gone.BaseUrl();
    }
    EXPECT_EQ(DownloadText(base + "/flags.json", "[Flags]"), "");
    EXPECT_EQ(LogWith("[Flags] Failed to get json file, status code: 0").size(), 1u);
}

// The status line alone would read 200 here, which does not explain the failure, so the log must
// also name the limit that was broken.
TEST_F(Download, OversizedAnswerIsNamedInTheLog) {
    game.InfoServer().Serve("/flags.json", HttpAnswer::Oversized(Info::kMaxAnswerBytes * 2, false));
    EXPECT_EQ(DownloadText(Url("/flags.json"), "[Flags]"), "");
    EXPECT_EQ(LogWith("answer larger than " + std::to_string(Info::kMaxAnswerBytes) + " bytes").size(), 1u);
}

// The server itself works for a client that trusts its certificate, so the plug-in's failure is
// the certificate check and nothing else.
TEST_F(Download, SelfSignedCertificateFailsVerification) {
    const std::string body = FlagsDocument("9.0").dump();
    ::Test::SelfSignedTlsServer tls(body);
    const std::string url = tls.BaseUrl() + "/flags.json";
    const std::string localText = FlagsDocument("1.0").dump();
    ::Test::WriteFile(FlagsFile(), localText);

    EXPECT_EQ(DownloadText(url, "[Flags]"), "");
    // Verification fails during the TLS handshake, before any HTTP status can arrive, hence 0.
    EXPECT_EQ(LogWith("[Flags] Failed to get json file, status code: 0").size(), 1u);
    // This is the start of libcurl's own error text for a peer that failed verification, so it
    // tells this failure from a refused or dropped connection.
    EXPECT_EQ(LogWith("SSL peer certificate").size(), 1u);
    // Must come before Flags::Update(), whose own attempt would add to the count.
    EXPECT_EQ(tls.FailedHandshakesOnceAtLeast(1), 1);

    // Flags::Update() builds its address from the remote base, so this sends the full update to
    // the same untrusted server.
    Info::SetRemoteBase(tls.BaseUrl());
    Flags::Update();
    EXPECT_EQ(Flags::GetVersionString(), "1.0");
    EXPECT_EQ(::Test::ReadFile(FlagsFile()), localText);

    // A control client that differs in one point: it is given the server's certificate as its CA
    // file.
    CURL* curl = curl_easy_init();
    std::string got;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, tls.CertificateFile().c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 5000L);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &got);
    // curl_easy_setopt is variadic and converts nothing, so the plus sign turns the lambda into a
    // plain function pointer first. The callback must return the full byte count; libcurl takes
    // any other number as a write error and stops.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* target) {
        static_cast<std::string*>(target)->append(data, size * count);
        return size * count;
    });
    EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
    curl_easy_cleanup(curl);
    EXPECT_EQ(got, body);
    // Exactly one answer in total, the control client's: neither attempt of the plug-in got as far
    // as an HTTP answer.
    EXPECT_EQ(tls.AnsweredOnceAtLeast(1), 1);
}

// The script's own loop: both downloads fail at start, the local info is used, the loop keeps
// running, and the reload cheat later picks up a published update.
TEST(InfoInTheScript, FailedDownloadsAtStartLeaveTheLoopRunningAndTheCheatReloads) {
    ::Test::TestGame game;
    ::Test::WriteFile(game.ModuleDataFolder() / "flags.json", FlagsDocument("1.0").dump());
    ::Test::WriteFile(game.ModuleDataFolder() / "notes.json", NotesDocument("1.0").dump());
    game.InfoServer().Serve("/notes.json", HttpAnswer::Hang());
    game.InfoServer().Serve("/flags.json", HttpAnswer::CloseAtOnce());

    // The hanging server holds no frame: the loop runs on while the download waits for it.
    game.Session().At(5, [&] {
        // Only requests made from frame 5 on see these answers. The notes request that already
        // hangs keeps hanging, so the first update still fails.
        game.InfoServer().Serve("/notes.json", HttpAnswer::Ok(NotesDocument("1.1").dump()));
        game.InfoServer().Serve("/flags.json", HttpAnswer::Ok(FlagsDocument("1.1").dump()));
    });
    game.Session().TypeCheat("VARNRLD", 8);
    Sim::Session& session = game.Session();
    game.Load();
    EXPECT_TRUE(session.RunFrames(1));
    // The answers change on frame 5: the first download must have asked before then, in real time.
    for (int waited = 0; game.InfoServer().Requests("/notes.json") == 0 && waited < 10000; ++waited) {
        // Gives up after 10000 sleeps of at least 1 ms, so a download that never starts fails the
        // assertion below after ten seconds or somewhat more instead of blocking the run.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(game.InfoServer().Requests("/notes.json"), 1);
    EXPECT_TRUE(session.RunFrames(10));
    // One frame before the wait and ten after it, so both the answer change on frame 5 and the
    // cheat typed at frame 8 lie behind us.
    EXPECT_EQ(session.Frame(), 11u);
    EXPECT_TRUE(Info::UpdateRunning());
    EXPECT_FALSE(Info::DownloadsDone());
    // The local files are active although no download has finished, so the script does not wait
    // for the server before using them.
    EXPECT_EQ(Notes::GetVersionString(), "1.0");
    EXPECT_EQ(Flags::GetVersionString(), "1.0");
    ASSERT_NE(Notes::Lookup("fMass"), nullptr);
    EXPECT_EQ(Notes::Lookup("fMass")->Description, "mass from 1.0");

    // The cheat, typed while the first downloads still ran, runs once they have given up.
    ASSERT_TRUE(game.FinishInfoUpdate());

    EXPECT_EQ(Notes::GetVersionString(), "1.1");
    EXPECT_EQ(Flags::GetVersionString(), "1.1");
    EXPECT_EQ(Notes::Lookup("fMass")->Description, "mass from 1.1");
    EXPECT_EQ(::Test::ReadFile(game.ModuleDataFolder() / "flags.json"), FlagsDocument("1.1").dump());
    // The backup is named after the version it holds, 1.0, not after the 1.1 that replaced it.
    EXPECT_EQ(::Test::ReadFile(game.ModuleDataFolder() / "notes.json.1.0.bak"), NotesDocument("1.0").dump());

    // Start-up and the reload each update the notes first, then the flags.
    const auto log = ::Test::ReadLines(game.ModuleDataFolder() / "Varnwright.log");
    // Each update of a kind logs one line about its remote address, so the tags of these lines in
    // log order give the sequence of updates.
    std::vector<std::string> order;
    for (const auto& line : log) {
        for (const char* tag : {"[Notes]", "[Flags]"}) {
            if (line.find(std::string(tag) + " Remote '") != std::string::npos) order.push_back(tag);
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"[Notes]", "[Flags]", "[Notes]", "[Flags]"}));
    // This test does not use the Download fixture, so it has to clear the process-wide info
    // itself.
    Flags::SetActiveInfo({});
    Notes::SetActiveInfo({});
}

}  // namespace
