// The remote update of flags.json and notes.json. The two kinds differ only in their file, their
// address, their parser and their log wording, so one routine serves both.
#include <fmt/format.h>

#include <filesystem>
#include <system_error>

#include "info/flags.h"
#include "info/info_file.h"
#include "info/notes.h"
#include "info/remote.h"
#include "script/log.h"
#include "script/log_safe.h"
#include "script/safe_file.h"

namespace fs = std::filesystem;

namespace {

struct Kind {
    const char* tag;   // "[Flags]"
    const char* word;  // "flags"
};

void Log(LogLevel level, const Kind& kind, const std::string& message) {
    Logger::Write(level, fmt::format("{} {}", kind.tag, message));
}

// A path that cannot be examined counts as present, so the old file is never overwritten unseen.
bool MayExist(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec) {
        return status.type() != fs::file_type::not_found;
    }
    return fs::exists(status);
}

// The new text is written beside the old file and then takes its place in one step, the old one
// moving to its backup name in the same step: there is never a moment without the file, and a
// failed write leaves the old one as it was.
void ReplaceLocalFile(const Kind& kind, const std::string& path, const std::string& text, int localMajor,
                      int localMinor) {
    const std::string backup = fmt::format("{}.{}.{}.bak", path, localMajor, localMinor);
    const bool existed = MayExist(path);
    if (existed && MayExist(backup)) {
        Logger::Writef(LogLevel::Error, "%s Failed to rename old %s file, not replacing it. Error: %d", kind.tag,
                       kind.word, -1);
        return;
    }
    const SafeFile::Outcome outcome = SafeFile::WriteFile(path, text, SafeFile::Mode::Binary, existed ? backup : "");
    switch (outcome.status) {
        case SafeFile::Status::Written:
            Log(LogLevel::Info, kind, fmt::format("Downloaded new {} file", kind.word));
            return;
        case SafeFile::Status::BackupFailed:
            Logger::Writef(LogLevel::Error, "%s Failed to rename old %s file, not replacing it. Error: %d", kind.tag,
                           kind.word, -1);
            Log(LogLevel::Error, kind, LogSafe(outcome.error));
            return;
        case SafeFile::Status::CreateFailed:
        case SafeFile::Status::WriteFailed:
            Log(LogLevel::Error, kind,
                fmt::format("Failed to write new {} file, keeping the old one: {}", kind.word, LogSafe(outcome.error)));
            return;
        case SafeFile::Status::TargetExists:
        case SafeFile::Status::MoveFailed:
            break;
    }
    Log(LogLevel::Error, kind,
        fmt::format("Failed to put new {} file in place, keeping the old one: {}", kind.word, LogSafe(outcome.error)));
}

template <typename TInfo, typename ReadFn, typename ParseFn, typename SetFn>
void UpdateInfo(const Kind& kind, const std::string& path, const std::string& url, ReadFn read, ParseFn parse,
                SetFn setActive) {
    try {
        bool localComplete = false;
        TInfo local = parse(read(path), &localComplete);
        // A local file that broke partway counts as no version at all, so that the version it
        // claims cannot keep a valid remote out.
        const int localMajor = localComplete ? local.Major : 0;
        const int localMinor = localComplete ? local.Minor : 0;
        const std::string remoteText = DownloadText(url, kind.tag);
        bool remoteComplete = false;
        TInfo remote = parse(remoteText, &remoteComplete);

        // A failed download is never installed, whatever version the local file claims.
        const bool newer =
            !remoteText.empty() && Info::IsNewer(remote.Major, remote.Minor, localMajor, localMinor);
        if (!newer) {
            Log(LogLevel::Info, kind,
                fmt::format("Remote '{}.{}' was older than or same as local '{}.{}', ignoring remote", remote.Major,
                            remote.Minor, localMajor, localMinor));
            setActive(std::move(local));
            return;
        }
        // A newer remote that broke partway would replace a good file with one that has gaps.
        if (!remoteComplete) {
            Log(LogLevel::Error, kind,
                fmt::format("Remote '{}.{}' did not parse completely, ignoring remote and keeping local '{}.{}'",
                            remote.Major, remote.Minor, localMajor, localMinor));
            setActive(std::move(local));
            return;
        }
        Log(LogLevel::Info, kind,
            fmt::format("Remote '{}.{}' was newer than local '{}.{}', using remote", remote.Major, remote.Minor,
                        localMajor, localMinor));
        ReplaceLocalFile(kind, path, remoteText, localMajor, localMinor);
        setActive(std::move(remote));
    } catch (const std::exception& e) {
        // Nothing here may end the script; the info in use stays as it was.
        Log(LogLevel::Error, kind, fmt::format("Update failed: {}", LogSafe(e.what())));
    }
}

}  // namespace

void Flags::Update() {
    UpdateInfo<Flags::SFlagsInfo>({"[Flags]", "flags"}, Flags::LocalPath(), Info::FlagsUrl(), Flags::ReadFile,
                                  [](const std::string& text, bool* complete) { return Flags::Parse(text, complete); },
                                  Flags::SetActiveInfo);
}

void Notes::Update() {
    UpdateInfo<Notes::SNotesInfo>({"[Notes]", "notes"}, Notes::LocalPath(), Info::NotesUrl(), Notes::ReadFile,
                                  [](const std::string& text, bool* complete) { return Notes::Parse(text, complete); },
                                  Notes::SetActiveInfo);
}
