// The on-screen keyboard answers as the player does, some frames after it opened; the feed keeps
// what is visible.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "script/host.h"
#include "sim/host/session.h"
#include "tests/support/next_frame.h"

namespace {

using Native::Invoke;
using Answer = Sim::KeyboardAnswer;

// A new fixture, and with it a new session, is made for each test, so the keyboard, its queued
// answers and the feed start empty. The natives are called by hash, as a script would call them.
class KeyboardAndFeed : public testing::Test {
protected:
    // Runs the body within the next frame and returns that frame's record by reference. The tests
    // read a record before they run another frame.
    const Sim::FrameRecord& InFrame(const std::function<void()>& body = [] {}) {
        return ::Test::InNextFrame(session, body);
    }
    void Open(const char* defaultText, int limit = 64) {
        Invoke(0x00DC833F2568DBF6, 1, "FMMC_KEY_TIP8", "", defaultText, "", "", "", limit);
    }
    // Frames until the keyboard leaves the editing state (at most `limit`), and then the status
    // and the text.
    struct Outcome {
        int frames = 0;
        int status = 0;
        std::optional<std::string> text;
    };
    // Runs at least one frame and asks for the status inside each. If the limit is reached first,
    // the status is still 0, the editing state, and the frames equal the limit.
    Outcome WaitForKeyboard(int limit = 50) {
        Outcome out;
        while (out.frames < limit) {
            ++out.frames;
            InFrame([&] { out.status = Invoke<int>(0x0CF2B696BBF945AE); });
            if (out.status != 0) {
                break;
            }
        }
        // The result is null unless the keyboard finished, and a string cannot be built from null.
        // The optional therefore tells a cancelled entry (no value) from one confirmed empty ("").
        if (const char* text = Invoke<const char*>(0x8362B09B91893647)) {
            out.text = text;
        }
        return out;
    }
    // Three steps in a fixed order: begin the entry, add its text, then post it, which gives the
    // notification's id.
    int Post(const char* text) {
        Invoke(0x202709F4C58A0424, "STRING");
        Invoke(0x6C188BE134E074AA, text);
        return Invoke<int>(0x2ED7843F8F801023, 0, 0);
    }

    Sim::Session session{Sim::SessionOptions{}};
};

TEST_F(KeyboardAndFeed, TheKeyboardOpensWithItsTitleDefaultTextAndLimit) {
    // Before the first opening the status is one of its own, different from editing.
    EXPECT_EQ(Invoke<int>(0x0CF2B696BBF945AE), Sim::OnScreenKeyboard::NotShown);
    const Sim::FrameRecord& record = InFrame([&] { Open("1500.000000"); });
    ASSERT_TRUE(record.keyboard.has_value());
    EXPECT_EQ(record.keyboard->type, 1);
    EXPECT_EQ(record.keyboard->title, "FMMC_KEY_TIP8");
    EXPECT_EQ(record.keyboard->defaultText, "1500.000000");
    EXPECT_EQ(record.keyboard->maxLength, 64);
    EXPECT_EQ(Invoke<int>(0x0CF2B696BBF945AE), Sim::OnScreenKeyboard::Editing);
    // There is no result while the player is still editing, although a default text is shown.
    EXPECT_EQ(Invoke<const char*>(0x8362B09B91893647), nullptr);
    // Nobody answers: the keyboard stays open.
    EXPECT_EQ(WaitForKeyboard(20).status, Sim::OnScreenKeyboard::Editing);
}

TEST_F(KeyboardAndFeed, ThePlayerTypesCancelsOrLeavesItEmpty) {
    struct Case {
        const char* name;
        Answer answer;
        int limit;
        int status;
        std::optional<std::string> text;
    };
    // Longer than the limit of 64, so the last case must come back with its first 64 characters
    // only.
    const std::string tooLong(80, '7');
    const Case cases[] = {
        {"typed", {Answer::Kind::Text, "12abc", 0}, 64, Sim::OnScreenKeyboard::Finished, "12abc"},
        {"empty", {Answer::Kind::Empty, "", 0}, 64, Sim::OnScreenKeyboard::Finished, ""},
        {"cancelled", {Answer::Kind::Cancel, "", 0}, 64, Sim::OnScreenKeyboard::Cancelled, std::nullopt},
        {"cut to the limit", {Answer::Kind::Text, tooLong, 0}, 64, Sim::OnScreenKeyboard::Finished, tooLong.substr(0, 64)},
    };
    for (const Case& c : cases) {
        // Queued before the opening that takes it. All cases share one session, so an answer left
        // over from one case would turn up in the next.
        session.AnswerKeyboard(c.answer);
        InFrame([&] { Open("0", c.limit); });
        const Outcome out = WaitForKeyboard();
        EXPECT_EQ(out.status, c.status) << c.name;
        EXPECT_EQ(out.text, c.text) << c.name;
        // The answer comes a frame after the opening at the earliest, never in the same frame.
        EXPECT_GE(out.frames, 1) << c.name;
    }
}

TEST_F(KeyboardAndFeed, AnAnswerWaitsForItsFrameAndForTheNextOpening) {
    // The opening takes the first of these ten frames and the wait the other nine, so the wait
    // ends exactly on the due frame.
    const std::uint64_t due = session.Frame() + 10;
    session.AnswerKeyboard({Answer::Kind::Text, "first", due});
    // Due at once, yet it does not overtake the first answer: the queue keeps its order, and one
    // opening takes one answer.
    session.AnswerKeyboard({Answer::Kind::Text, "second", 0});
    InFrame([&] { Open(""); });
    const Outcome first = WaitForKeyboard();
    EXPECT_EQ(first.text, "first");
    EXPECT_EQ(session.Frame(), due);
    InFrame([&] { Open(""); });
    EXPECT_EQ(WaitForKeyboard().text, "second");
    EXPECT_EQ(session.Ui().keyboard.Openings().size(), 2u);
}

TEST_F(KeyboardAndFeed, TheFeedKeepsWhatIsVisible) {
    int first = 0, second = 0;
    const Sim::FrameRecord& posted = InFrame([&] {
        first = Post("~b~Varnwright~w~\nEnter value");
        second = Post("~b~Varnwright~w~\nCancelled value entry");
    });
    // An id of 0 means that nothing was posted, so a real one must differ from it.
    EXPECT_NE(first, 0);
    EXPECT_NE(second, first);
    ASSERT_EQ(posted.notifications.size(), 2u);
    EXPECT_EQ(posted.notifications[0].text, "~b~Varnwright~w~\nEnter value");

    const Sim::FrameRecord& removed = InFrame([&] { Invoke(0xBE4390CB40B3E627, first); });
    ASSERT_EQ(removed.notifications.size(), 1u);
    EXPECT_EQ(removed.notifications[0].id, second);
    // Removing an id twice, or one never given, changes nothing.
    EXPECT_EQ(InFrame([&] { Invoke(0xBE4390CB40B3E627, first); Invoke(0xBE4390CB40B3E627, 999); })
                  .notifications.size(),
              1u);

    // The feed shows a handful at once; the oldest make room.
    const Sim::FrameRecord& crowded = InFrame([&] {
        // Together with the second message from above, eight are posted and not yet removed, more
        // than the feed has rows.
        for (int i = 0; i < 7; ++i) {
            Post(("message " + std::to_string(i)).c_str());
        }
    });
    ASSERT_EQ(crowded.notifications.size(), Sim::kFeedRows);
    EXPECT_EQ(crowded.notifications.back().text, "message 6");
    // And after a few seconds of game time they are gone.
    session.RunFrames(static_cast<int>(Sim::kNotificationMs / session.Options().frameMs) + 1);
    // The run above is the display time divided by the frame length, plus one frame, so that even
    // the newest message has passed its time.
    EXPECT_TRUE(session.LastRecord().notifications.empty());
    // The history counts what was posted, 2 + 7 = 9, including the removed message and those that
    // made room.
    EXPECT_EQ(session.Ui().feed.Posted().size(), 9u);
}

TEST_F(KeyboardAndFeed, PostingWithoutABegunEntryGivesNoNotification) {
    // Only the last of the three steps in Post is made here; without a begun entry it returns 0.
    const Sim::FrameRecord& record = InFrame([&] { EXPECT_EQ(Invoke<int>(0x2ED7843F8F801023, 0, 0), 0); });
    EXPECT_TRUE(record.notifications.empty());
}

}  // namespace
