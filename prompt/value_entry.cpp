/*
 * Opens the on-screen keyboard, polls it while yielding to the game, and turns what was typed into
 * a float, a string or a flag word. Each prompt posts its message, opens the keyboard, waits for a
 * nonzero status, takes the message down and only then reads the text. Parsing is left to pure
 * functions whose status is mapped here to a message, and the caller's variable is written only on
 * success.
 */
#include "prompt/value_entry.h"

#include <fmt/format.h>

#include <optional>

#include "prompt/editor_natives.h"
#include "prompt/entry_parsing.h"
#include "menu/menu_natives.h"
#include "script/host.h"

namespace {

// Id of the entry Notify posted last, or 0 when there is none to remove.
std::int32_t g_notificationHandle = 0;

// Takes the prompt off the feed: it asked for what the closed keyboard took, and would stay on
// screen for seconds over whatever the player does next.
void RemovePrompt() {
    if (g_notificationHandle != 0) {
        Natives::RemoveNotification(g_notificationHandle);
        g_notificationHandle = 0;
    }
}

// Shows the keyboard and yields until the player closes it; nothing when cancelled or empty.
std::optional<std::string> KeyboardEntry(const std::string& defaultText) {
    Notify(kValuePrompt);
    ShowKeyboard(Natives::InputMethod() == 0 ? 1 : 0, defaultText);
    while (Natives::OnScreenKeyboardStatus() == 0) {
        scriptWait(0);
    }
    // Has to precede the cancel message: both use the shared handle, so removing afterwards would
    // take down that message instead.
    RemovePrompt();
    const char* typed = Natives::OnScreenKeyboardText();
    if (typed == nullptr || *typed == '\0') {
        Notify("Cancelled value entry");
        return std::nullopt;
    }
    return std::string(typed);
}

}  // namespace

void ShowKeyboard(std::int32_t type, const std::string& defaultText) {
    Natives::OpenOnScreenKeyboard(type, defaultText.c_str());
}

bool PromptFloat(float& value) {
    // The current value is the default text, in fixed notation with six decimals: 1.5 is offered
    // as "1.500000".
    const auto typed = KeyboardEntry(fmt::format("{:f}", value));
    if (!typed) {
        return false;
    }
    const FloatEntry entry = ParseFloatEntry(*typed);
    switch (entry.status) {
        case FloatEntry::Status::NoNumber:
            Notify("Failed to parse entry.");
            return false;
        case FloatEntry::Status::OutOfRange:
            Notify("Error: Entered value out of range.");
            return false;
        case FloatEntry::Status::Ok:
            break;
    }
    value = entry.value;
    return true;
}

std::string PromptText(const std::string& defaultText) { return KeyboardEntry(defaultText).value_or(""); }

std::optional<std::string> PromptTextOrCancel(const std::string& defaultText, const char* prompt) {
    Notify(prompt);
    ShowKeyboard(Natives::InputMethod() == 0 ? 1 : 0, defaultText);
    std::int32_t status = 0;
    while ((status = Natives::OnScreenKeyboardStatus()) == 0) {
        scriptWait(0);
    }
    RemovePrompt();
    // 1 is a finished entry; a cancelled keyboard (2) or one gone (3) gives no text.
    const char* typed = status == 1 ? Natives::OnScreenKeyboardText() : nullptr;
    if (typed == nullptr) {
        Notify("Cancelled value entry");
        return std::nullopt;
    }
    return std::string(typed);
}

void ParseFlagsText(std::uint32_t& flags, const std::string& text) {
    // Always base 16, with or without the prefix: "10" stores 16, "-1" stores 0xFFFFFFFF, and
    // "1FFFFFFFF" is out of range. Only a text of length zero is Empty; blanks alone give
    // NoDigits.
    const FlagsEntry entry = ParseFlagsEntry(text);
    switch (entry.status) {
        case FlagsEntry::Status::Empty:
            Notify("Error: No flags entered.");
            return;
        case FlagsEntry::Status::NoDigits:
            Notify("Error: Couldn't convert entered value to int.");
            return;
        case FlagsEntry::Status::OutOfRange:
            Notify("Error: Entered value out of range.");
            return;
        case FlagsEntry::Status::Ok:
            flags = entry.value;
            return;
    }
}

// With a null handle the entry is posted without removing an earlier one, and its id is not kept.
void ShowNotification(const std::string& text, std::int32_t* handle) {
    if (handle != nullptr && *handle != 0) {
        Natives::RemoveNotification(*handle);
    }
    Natives::BeginFeedEntry();
    Tessel::Natives::AddTextComponent(text.c_str());
    const std::int32_t id = Natives::PostFeedEntry();
    if (handle != nullptr) {
        *handle = id;
    }
}

void Notify(const std::string& message) {
    ShowNotification(fmt::format("{}\n{}", kNotificationHeader, message), &g_notificationHandle);
}
