// Typed values through the on-screen keyboard and notifications on the feed, run on a script
// thread of the simulated game as the editor runs them: the prompts block their script and yield
// a frame at a time until the player answers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "prompt/value_entry.h"
#include "script/host.h"
#include "sim/host/session.h"

namespace {

using Answer = Sim::KeyboardAnswer;

const std::string kHeader = "~b~Varnwright~w~\n";

// The body runs once on the script's thread; then the script idles a frame at a time.
std::function<void()> g_body;
// Registration takes a plain function, which can't capture anything, so the body reaches it
// through g_body.
void ScriptBody() {
    g_body();
    // The body refers to locals of the test and of RunScript. It is dropped before the script
    // first yields here, while those still exist.
    g_body = nullptr;
    // Scripts of earlier RunScript calls stay in this loop and never read g_body again, so one
    // test can run several bodies in turn.
    for (;;) {
        scriptWait(0);
    }
}

class ValueEntry : public testing::Test {
protected:
    // Runs `body` as a script until it has returned (at most `limit` frames).
    void RunScript(std::function<void()> body, int limit = 100) {
        bool done = false;
        g_body = [&done, body = std::move(body)] {
            body();
            done = true;
        };
        session.RegisterScript(session.AddModule("entry_test.asi", {}), ScriptBody);
        for (int i = 0; i < limit && !done; ++i) {
            // A failed ASSERT leaves only this helper; the test that called it goes on.
            ASSERT_TRUE(session.RunFrame()) << session.Error();
        }
        ASSERT_TRUE(done) << "the script is still waiting";
    }
    // The texts visible on the feed now, without the shared header.
    std::vector<std::string> Feed() {
        std::vector<std::string> texts;
        for (const Sim::Notification& note : session.Ui().feed.Visible()) {
            // Only texts posted with the shared header may be on the feed when this is called; any
            // other fails here.
            EXPECT_EQ(note.text.rfind(kHeader, 0), 0u) << note.text;
            texts.push_back(note.text.substr(kHeader.size()));
        }
        return texts;
    }
    // Everything posted so far in the session, including notifications since replaced or removed.
    // The header is cut off by length without a check, so this suits only tests whose
    // notifications all carry it.
    std::vector<std::string> Posted() {
        std::vector<std::string> texts;
        for (const Sim::Notification& note : session.Ui().feed.Posted()) {
            texts.push_back(note.text.substr(kHeader.size()));
        }
        return texts;
    }

    // Each test gets its own session, so its feed and list of keyboard openings start empty.
    Sim::Session session{Sim::SessionOptions{}};
};

TEST_F(ValueEntry, AFloatPromptOpensWithTheValueAndStoresWhatIsTyped) {
    struct Case {
        const char* typed;
        bool stored;
        float value;  // after the prompt
        const char* notification;  // on the feed after the prompt; "" for none
    };
    // As much of the text as forms a number counts: "12abc" gives 12, and "1e", whose exponent has
    // no digits, gives 1. "1e39" is a number but lies beyond the largest float, about 3.4e38, so
    // the value stays 1500. A null notification means that some other error text is expected.
    const Case cases[] = {
        {"12abc", true, 12.0f, ""},
        {" 7", true, 7.0f, ""},
        {"-3.5e2", true, -350.0f, ""},
        {"+.5", true, 0.5f, ""},
        {"99999", true, 99999.0f, ""},  // the option's range is not applied
        {"1e", true, 1.0f, ""},
        {"abc", false, 1500.0f, "Failed to parse entry."},
        {"-", false, 1500.0f, "Failed to parse entry."},
        {".e5", false, 1500.0f, "Failed to parse entry."},
        {"1e39", false, 1500.0f, nullptr},
        {"-4e38", false, 1500.0f, nullptr},
        {"1e999999999999", false, 1500.0f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Queued before the script runs, because RunScript returns only once the prompt is done.
        // The answer falls due three frames on, so the prompt has to wait for it.
        session.AnswerKeyboard({Answer::Kind::Text, c.typed, session.Frame() + 3});
        float value = 1500.0f;
        bool stored = false;
        RunScript([&] { stored = PromptFloat(value); });
        EXPECT_EQ(stored, c.stored);
        EXPECT_FLOAT_EQ(value, c.value);
        const auto& prompt = session.Ui().keyboard.Openings().back();
        EXPECT_EQ(prompt.defaultText, "1500.000000");
        EXPECT_EQ(prompt.title, "FMMC_KEY_TIP8");
        EXPECT_EQ(prompt.maxLength, 64);
        const auto feed = Feed();
        if (c.notification != nullptr && *c.notification == '\0') {
            ASSERT_FALSE(Posted().empty());
            EXPECT_EQ(Posted().back(), "Enter value") << "while the keyboard was open";
            // The message after << is evaluated only when the check fails, so front() is never
            // called on an empty list.
            EXPECT_TRUE(feed.empty()) << "the prompt goes with the keyboard: " << feed.front();
            continue;
        }
        // The session is shared by all cases, so the error from the case before may still be
        // showing when a prompt opens. A count of one proves it was replaced.
        ASSERT_EQ(feed.size(), 1u) << "every notification replaces the one before";
        if (c.notification != nullptr) {
            EXPECT_EQ(feed[0], c.notification);
        } else {
            // Beyond the float range: rejected with a message of its own.
            EXPECT_NE(feed[0], "Enter value");
            EXPECT_NE(feed[0], "Failed to parse entry.");
        }
    }
}

TEST_F(ValueEntry, TheKeyboardTypeFollowsTheInputMethodAndThePromptWaitsForThePlayer) {
    session.Ui().inputMethod = 0;
    // The 30 is an absolute frame number, within the 100 frames RunScript allows. Reaching it
    // shows that the prompt kept yielding until the answer was due.
    session.AnswerKeyboard({Answer::Kind::Text, "2", 30});
    float value = 0.25f;
    RunScript([&] { PromptFloat(value); });
    EXPECT_GE(session.Frame(), 30u);
    // The two numberings run opposite ways: input method 0 opens keyboard type 1, and input method
    // 1 opens type 0.
    EXPECT_EQ(session.Ui().keyboard.Openings().back().type, 1);
    EXPECT_EQ(session.Ui().keyboard.Openings().back().defaultText, "0.250000");
    EXPECT_FLOAT_EQ(value, 2.0f);

    session.Ui().inputMethod = 1;
    session.AnswerKeyboard({Answer::Kind::Text, "3", 0});
    RunScript([&] { PromptFloat(value); });
    EXPECT_EQ(session.Ui().keyboard.Openings().back().type, 0);
}

TEST_F(ValueEntry, CancellingOrLeavingItEmptyIsACancelledEntry) {
    for (const Answer::Kind kind : {Answer::Kind::Cancel, Answer::Kind::Empty}) {
        session.AnswerKeyboard({kind, "", 0});
        float value = 5.0f;
        // Starts as true, so that false can only have come from the prompt.
        bool stored = true;
        RunScript([&] { stored = PromptFloat(value); });
        EXPECT_FALSE(stored);
        EXPECT_EQ(value, 5.0f);
        EXPECT_EQ(Feed(), (std::vector<std::string>{"Cancelled value entry"}));

        session.AnswerKeyboard({kind, "", 0});
        // The placeholder tells an empty result from a variable never assigned. The default text
        // is not handed back on cancel.
        std::string text = "unset";
        RunScript([&] { text = PromptText("default"); });
        EXPECT_EQ(text, "");
        EXPECT_EQ(session.Ui().keyboard.Openings().back().defaultText, "default");
    }
}

TEST_F(ValueEntry, ATextPromptGivesWhatWasTyped) {
    session.AnswerKeyboard({Answer::Kind::Text, "0x1F", 0});
    std::string text;
    RunScript([&] { text = PromptText("0000001F"); });
    EXPECT_EQ(text, "0x1F");
    EXPECT_EQ(session.Ui().keyboard.Openings().back().defaultText, "0000001F");
}

TEST_F(ValueEntry, FlagWordsAreHexadecimalWithinThirtyTwoBits) {
    struct Case {
        const char* typed;
        std::uint32_t flags;   // after parsing, from 0xABCD
        const char* message;   // the notification, or null for none
    };
    // A minus sign wraps within 32 bits: "-0x10" is 2^32 - 16, or 0xFFFFFFF0. The limit is on the
    // magnitude, not the number of digits: "00000000FF" is 255, while "100000000" is 2^32, one too
    // many, with or without a minus. "0x" and "0xg" give 0, since the zero before the x already
    // counts as a number.
    const Case cases[] = {
        {"0x1F", 31, nullptr},
        {"1f", 31, nullptr},
        {"1F", 31, nullptr},
        {"  0X1f", 31, nullptr},
        {"+10", 16, nullptr},
        {"-1", 0xFFFFFFFF, nullptr},
        {"-0x10", 0xFFFFFFF0, nullptr},
        {"FFFFFFFF", 0xFFFFFFFF, nullptr},
        {"00000000FF", 0xFF, nullptr},
        {"12zz", 0x12, nullptr},
        {"0x", 0, nullptr},
        {"0xg", 0, nullptr},
        {"100000000", 0xABCD, "Error: Entered value out of range."},
        {"-100000000", 0xABCD, "Error: Entered value out of range."},
        {"FFFFFFFFFFFFFFFFFFFFFFFF", 0xABCD, "Error: Entered value out of range."},
        {"", 0xABCD, "Error: No flags entered."},
        {"xyz", 0xABCD, "Error: Couldn't convert entered value to int."},
        {"  ", 0xABCD, "Error: Couldn't convert entered value to int."},
        {"-", 0xABCD, "Error: Couldn't convert entered value to int."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The list of posted texts grows from case to case, so each case compares against its own
        // starting count.
        const std::size_t before = session.Ui().feed.Posted().size();
        std::uint32_t flags = 0xABCD;
        RunScript([&] { ParseFlagsText(flags, c.typed); });
        EXPECT_EQ(flags, c.flags);
        const auto posted = Posted();
        if (c.message == nullptr) {
            EXPECT_EQ(posted.size(), before);
        } else {
            ASSERT_EQ(posted.size(), before + 1);
            EXPECT_EQ(posted.back(), c.message);
        }
    }
}

TEST_F(ValueEntry, ACancelledFlagPromptEndsWithOnlyTheNoFlagsError) {
    session.AnswerKeyboard({Answer::Kind::Cancel, "", 0});
    std::uint32_t flags = 7;
    // The prompt finishes before parsing starts, since it supplies the argument. Cancelling yields
    // an empty text, which the parser then reports as an error of its own and leaves the flags at
    // 7.
    RunScript([&] { ParseFlagsText(flags, PromptText("00000007")); });
    EXPECT_EQ(flags, 7u);
    // All three were posted through the shared handle, each replacing the last, so only the final
    // one is still visible below.
    EXPECT_EQ(Posted(), (std::vector<std::string>{"Enter value", "Cancelled value entry", "Error: No flags entered."}));
    EXPECT_EQ(Feed(), (std::vector<std::string>{"Error: No flags entered."}));
}

TEST_F(ValueEntry, NotificationsShareOneHandleUnlessTheCallerKeepsItsOwn) {
    RunScript([] {
        Notify("first");
        Notify("second");
    });
    EXPECT_EQ(Feed(), (std::vector<std::string>{"second"}));

    // Starts at 0, before any notification is held. The first call stores a handle here, and the
    // later call with the same variable replaces that notification.
    std::int32_t own = 0;
    RunScript([&] {
        ShowNotification("mine", &own);
        ShowNotification("loose", nullptr);
    });
    EXPECT_NE(own, 0);
    // "second" from the shared handle, "mine" and "loose" stand side by side, as none of them
    // replaces another.
    EXPECT_EQ(session.Ui().feed.Visible().size(), 3u);
    RunScript([&] { ShowNotification("mine again", &own); });
    std::vector<std::string> texts;
    // Reads the raw texts, because ShowNotification adds no header and Feed would fail on these.
    for (const Sim::Notification& note : session.Ui().feed.Visible()) {
        texts.push_back(note.text);
    }
    // The replacement takes the last place on the feed, not the one "mine" had ahead of "loose".
    EXPECT_EQ(texts, (std::vector<std::string>{kHeader + "second", "loose", "mine again"}));
}

}  // namespace
