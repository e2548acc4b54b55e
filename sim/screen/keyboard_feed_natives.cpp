// The on-screen keyboard and the notification feed. The keyboard opens with a title label, a
// default text and a length limit; the player answers it some frames later (Session::
// AnswerKeyboard). The feed keeps what is visible: posting returns an id, removing takes one.
#include <string>

#include "sim/screen/game_ui.h"
#include "sim/host/session.h"

namespace Sim {

void RegisterKeyboardFeedNatives(Session& session) {
    NativeRegistry& natives = session.Natives();
    GameUi& ui = session.Ui();

    // Opens the keyboard: type, title label, a text, the default text, three more texts, the
    // maximum length.
    natives.Register(0x00DC833F2568DBF6, [&session, &ui](NativeCall& call) {
        KeyboardPrompt prompt;
        prompt.type = call.I32(0);
        const char* title = call.Text(1);
        const char* defaultText = call.Text(3);
        prompt.title = title != nullptr ? title : "";
        prompt.defaultText = defaultText != nullptr ? defaultText : "";
        prompt.maxLength = call.I32(7);
        prompt.openedFrame = session.Frame();
        ui.keyboard.Open(std::move(prompt));
    });
    // Input method: nonzero while the player uses keyboard and mouse.
    natives.Register(0x2BDD44CC428A7EAE, [&ui](NativeCall& call) { call.ReturnInt(ui.inputMethod); });
    // Keyboard status: 0 editing, 1 finished, 2 cancelled, 3 not shown.
    natives.Register(0x0CF2B696BBF945AE, [&ui](NativeCall& call) { call.ReturnInt(ui.keyboard.State()); });
    // The entered text, or null.
    natives.Register(0x8362B09B91893647, [&ui](NativeCall& call) { call.ReturnText(ui.keyboard.Result()); });

    // Removes a notification from the feed.
    natives.Register(0xBE4390CB40B3E627, [&ui](NativeCall& call) { ui.feed.Remove(call.I32(0)); });
    // Begins a feed entry.
    natives.Register(0x202709F4C58A0424, [&ui](NativeCall& call) {
        (void)call.Text(0);
        ui.text.Begin(TextCommand::Kind::FeedEntry);
    });
    // Posts the entry; the new notification's id.
    natives.Register(0x2ED7843F8F801023, [&session, &ui](NativeCall& call) {
        (void)call.Slot(1);
        if (ui.text.Open() != TextCommand::Kind::FeedEntry) {
            call.ReturnInt(0);
            return;
        }
        call.ReturnInt(ui.feed.Post(ui.text.End(), session.Frame(), session.NowMs()));
    });
}

}  // namespace Sim
