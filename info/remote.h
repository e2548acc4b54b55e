#pragma once
// Where the published flags.json and notes.json live, and how they are fetched.
//
// The files are refreshed from our information repository on a worker thread (info_update.h);
// the limits below bound how long a download may take and the size of what we accept.

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "script/log.h"

namespace Info {

// Raw-file address of the main branch of the information repository; the file names are appended.
inline constexpr const char* kRemoteBaseUrl = "https://raw.githubusercontent.com/varnwright/varnwright-info/main";
inline constexpr const char* kFlagsFileName = "flags.json";
inline constexpr const char* kNotesFileName = "notes.json";

// A server that accepts and then says nothing must not freeze the game for long.
inline constexpr long kConnectTimeoutMs = 3000;
inline constexpr long kTotalTimeoutMs = 5000;
// The published files are tens of kilobytes; anything far larger is not one of them.
inline constexpr std::size_t kMaxAnswerBytes = 2 * 1024 * 1024;

// The base address the updates fetch from: kRemoteBaseUrl unless a test or the simulated game
// pointed it elsewhere.
std::string RemoteBase();
// Points the updates at another base address (tests, the simulated game); "" restores the default.
void SetRemoteBase(std::string_view base);
// RemoteBase() + "/" + the file name.
std::string FlagsUrl();
std::string NotesUrl();

}  // namespace Info

// Fetches `url`; the body when the server answered 200 within the limits above, else "".
// `tag` ("[Flags]", "[Notes]") starts the log lines.
std::string DownloadText(const std::string& url, std::string_view tag);

// A log line kept for later: a download on a worker thread leaves the log to the script thread.
struct DownloadLine {
    LogLevel level;
    std::string text;
};
using DownloadLines = std::vector<DownloadLine>;

// The same, for a worker thread: the log lines go to `lines` instead of the log, and the transfer
// ends (as failed) soon after `cancel` turns true.
std::string DownloadText(const std::string& url, std::string_view tag, DownloadLines& lines,
                         const std::atomic<bool>* cancel);

// Sets the download library up for use from several threads; true. Call it before the first
// download, on one thread: whatever it registers for the end of the process then runs after
// the clean-up of anything made later.
bool PrepareDownloads();

// The same as Info::SetRemoteBase, under a plain name, for a host that loads the plug-in file and
// looks the function up by name (the simulated game). Not exported from the Windows build.
extern "C" void VarnwrightSetInfoBase(const char* base);
