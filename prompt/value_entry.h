#pragma once
// Typed values through the game's on-screen keyboard, and notifications on its feed.

#include <cstdint>
#include <optional>
#include <string>

// The header of every notification: the product name in blue, then white.
inline constexpr const char* kNotificationHeader = "~b~Varnwright~w~";

// The feed's prompt while the keyboard asks for a value; it goes when the keyboard closes.
inline constexpr const char* kValuePrompt = "Enter value";

// Opens the on-screen keyboard of this type with a default text.
void ShowKeyboard(std::int32_t type, const std::string& defaultText);
// Asks for a float, yielding to the game until the keyboard closes; the accept action of float
// options. True when a number was typed and stored into `value` (as typed, without range limits).
bool PromptFloat(float& value);
// Asks for a text; empty when the entry was cancelled or left empty.
std::string PromptText(const std::string& defaultText);
// Asks for a text and tells a cancelled keyboard (nothing, "Cancelled value entry" posted) from an
// empty answer (an empty text, nothing posted). `prompt` is on the feed while the keyboard is open.
std::optional<std::string> PromptTextOrCancel(const std::string& defaultText, const char* prompt = kValuePrompt);
// Stores a typed hexadecimal flag word into `flags`; on any error `flags` stays as it was and a
// notification says why.
void ParseFlagsText(std::uint32_t& flags, const std::string& text);

// Replaces the notification `*handle` (when nonzero) with `text`, storing the new id there.
void ShowNotification(const std::string& text, std::int32_t* handle);
// Posts the header and `message`; every notification of the plug-in shares one handle, so each
// new one replaces the one on screen.
void Notify(const std::string& message);
