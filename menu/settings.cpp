#include "menu/settings.h"

// The file is read as bytes: no wide-character conversion, which would pull in an operating-system
// header on Windows and a conversion library elsewhere. The reader's template code is compiled
// here, in its only user, rather than linked from the system's build of it.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <limits>
#include <string_view>

#include "menu/menu.h"
#include "script/log.h"
#include "script/platform.h"
#include "script/log_safe.h"

namespace Tessel {

namespace {

// The file's bytes, or nothing when it is missing, unreadable, not a file or larger than
// kMostSettingsBytes. Read here rather than by the INI reader, which sizes its buffer from a seek
// that a folder answers with nonsense. The file is read at every opening of the menu: one far
// larger than any settings file would hold that frame up for seconds.
std::string ReadWholeFile(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    // Opened without waiting and kept only as a regular file: a pipe swapped in after a check of
    // the path would hold the menu until a writer came.
    std::string bytes;
    switch (Platform::ReadRegularFile(path, kMostSettingsBytes, bytes)) {
    case Platform::ReadOutcome::Read: return bytes;
    case Platform::ReadOutcome::TooLarge:
        Logger::Write(LogLevel::Error, fmt::format("[Menu] Settings file '{}' is larger than {} bytes, not read; "
                                                   "every setting keeps its default",
                                                   LogSafe(path), kMostSettingsBytes));
        return {};
    default: return {};
    }
}

// A value the float field cannot hold, or one that is not a number at all ("nan", "inf"),
// is as malformed as text: the setting keeps its default.
float ReadFloat(const CSimpleIniA& ini, const char* section, const char* key, double fallback) {
    const double value = ini.GetDoubleValue(section, key, fallback);
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
        return static_cast<float>(fallback);
    }
    return static_cast<float>(value);
}

// Saturated to 32 bits, as the reader already does on Windows where long has 32 bits; cutting the
// high bits off would turn a huge colour into an arbitrary one.
std::int32_t ReadInt(const CSimpleIniA& ini, const char* section, const char* key, long fallback) {
    const long value = ini.GetLongValue(section, key, fallback);
    return static_cast<std::int32_t>(std::clamp<long>(value, std::numeric_limits<std::int32_t>::min(),
                                                      std::numeric_limits<std::int32_t>::max()));
}

Color ReadColor(const CSimpleIniA& ini, const char* section, Color fallback) {
    return {ReadInt(ini, section, "Red", fallback.R), ReadInt(ini, section, "Green", fallback.G),
            ReadInt(ini, section, "Blue", fallback.B), ReadInt(ini, section, "Alpha", fallback.A)};
}

// The key named by the file's `key`, read without regard to case; `fallback` (a name of the
// table) when the file leaves it out or names no key, the latter with a WARNING.
std::int32_t ReadKey(const CSimpleIniA& ini, const char* key, const char* fallback) {
    const char* text = ini.GetValue("MENU", key, nullptr);
    if (text == nullptr) {
        return KeyFromName(fallback);
    }
    std::string name(text);
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    const std::int32_t code = KeyFromName(name);
    if (code >= 0) {
        return code;
    }
    Logger::Write(LogLevel::Warning, fmt::format("[Menu] {} = '{}' in {} names no key; it stays {}", key,
                                                 LogSafe(std::string_view(text).substr(0, 64)), kSettingsFileName,
                                                 fallback));
    return KeyFromName(fallback);
}

}  // namespace

std::optional<std::filesystem::file_time_type> SettingsFile::WriteTime() {
    if (fsPathOf_ != path) {
        fsPathOf_ = path;
        fsPath_ = std::filesystem::path(path);
    }
    std::error_code error;
    if (path.empty()) {
        return std::nullopt;
    }
    const auto time = std::filesystem::last_write_time(fsPath_, error);
    if (error) {
        return std::nullopt;
    }
    return time;
}

bool SettingsFile::ChangedOnDisk(std::uint64_t nowMilliseconds) {
    if (nowMilliseconds - lastLook_ < kSettingsLookMilliseconds) {
        return false;
    }
    lastLook_ = nowMilliseconds;
    return WriteTime() != readTime_;
}

void SettingsFile::LoadSettings(NavigationInput& input, Menu& menu) {
    // Taken before the read: a write during the read is then seen as a change at the next look.
    readTime_ = WriteTime();
    // Section and key names are compared without regard to case; a byte order mark is skipped.
    // A missing or empty file leaves the document empty, so every setting takes its default.
    CSimpleIniA ini;
    const std::string bytes = ReadWholeFile(path);
    if (!bytes.empty()) {
        ini.LoadData(bytes.data(), bytes.size());
    }

    input.Key(NavKey::Menu) = ReadKey(ini, "MenuKey", "VK_OEM_4");
    input.Key(NavKey::Up) = ReadKey(ini, "MenuUp", "UP");
    input.Key(NavKey::Down) = ReadKey(ini, "MenuDown", "DOWN");
    input.Key(NavKey::Left) = ReadKey(ini, "MenuLeft", "LEFT");
    input.Key(NavKey::Right) = ReadKey(ini, "MenuRight", "RIGHT");
    input.Key(NavKey::Select) = ReadKey(ini, "MenuSelect", "RETURN");
    input.Key(NavKey::Cancel) = ReadKey(ini, "MenuCancel", "BACKSPACE");
    input.controllerButton1 = ReadInt(ini, "MENU", "ControllerButton1", -1);
    input.controllerButton2 = ReadInt(ini, "MENU", "ControllerButton2", -1);
    menu.cheatString = ini.GetValue("MENU", "CheatString", "");
    menu.menuX = ReadFloat(ini, "MENU", "MenuX", 0.0);
    menu.menuY = ReadFloat(ini, "MENU", "MenuY", 0.0);

    menu.smoothScrolling = ini.GetBoolValue("Navigation", "Smooth Scrolling", false);
    menu.smoothFactor = ReadFloat(ini, "Navigation", "Smooth Factor", 0.00001);

    menu.titleTextColor = ReadColor(ini, "Title Text", {255, 255, 255, 255});
    menu.titleFont = ReadInt(ini, "Title Text", "Font", 1);
    menu.titleRectColor = ReadColor(ini, "Title Rect", {255, 255, 255, 255});
    menu.scrollerColor = ReadColor(ini, "Scroller", {255, 255, 255, 255});
    menu.optionsTextColor = ReadColor(ini, "Options Text", {255, 255, 255, 255});
    menu.optionsFont = ReadInt(ini, "Options Text", "Font", 0);
    menu.optionsRectColor = ReadColor(ini, "Options Rect", {0, 0, 0, 255});
}

}  // namespace Tessel
