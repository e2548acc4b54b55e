// The remote update of flags.json and notes.json. The two kinds differ only in their file, their
// address, their parser and their log wording, so one routine serves both.
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "info/flags.h"
#include "info/info_file.h"
#include "info/notes.h"
#include "info/info_update.h"
#include "info/remote.h"
#include "script/log.h"
#include "script/log_safe.h"
#include "script/platform.h"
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

// What the local file gave: the info and the version that the published one must beat.
template <typename TInfo>
struct LocalInfo {
    TInfo info;
    int major = 0;
    int minor = 0;
};

template <typename TInfo, typename ReadFn, typename ParseFn>
LocalInfo<TInfo> ReadLocal(const std::string& path, ReadFn read, ParseFn parse) {
    bool complete = false;
    LocalInfo<TInfo> local{parse(read(path), &complete)};
    // A local file that broke partway counts as no version at all, so that the version it
    // claims cannot keep a valid remote out.
    local.major = complete ? local.info.Major : 0;
    local.minor = complete ? local.info.Minor : 0;
    return local;
}

// Checks the downloaded text against the local version and makes the winner the active info,
// installing the download over the local file when it wins.
template <typename TInfo, typename ParseFn, typename SetFn>
void InstallNewer(const Kind& kind, const std::string& path, LocalInfo<TInfo>&& local, const std::string& remoteText,
                  ParseFn parse, SetFn setActive) {
    bool remoteComplete = false;
    TInfo remote = parse(remoteText, &remoteComplete);

    // A failed download is never installed, whatever version the local file claims.
    const bool newer = !remoteText.empty() && Info::IsNewer(remote.Major, remote.Minor, local.major, local.minor);
    if (!newer) {
        Log(LogLevel::Info, kind,
            fmt::format("Remote '{}.{}' was older than or same as local '{}.{}', ignoring remote", remote.Major,
                        remote.Minor, local.major, local.minor));
        setActive(std::move(local.info));
        return;
    }
    // A newer remote that broke partway would replace a good file with one that has gaps.
    if (!remoteComplete) {
        Log(LogLevel::Error, kind,
            fmt::format("Remote '{}.{}' did not parse completely, ignoring remote and keeping local '{}.{}'",
                        remote.Major, remote.Minor, local.major, local.minor));
        setActive(std::move(local.info));
        return;
    }
    Log(LogLevel::Info, kind,
        fmt::format("Remote '{}.{}' was newer than local '{}.{}', using remote", remote.Major, remote.Minor,
                    local.major, local.minor));
    ReplaceLocalFile(kind, path, remoteText, local.major, local.minor);
    setActive(std::move(remote));
}

template <typename TInfo, typename ReadFn, typename ParseFn, typename SetFn>
void UpdateInfo(const Kind& kind, const std::string& path, const std::string& url, ReadFn read, ParseFn parse,
                SetFn setActive) {
    try {
        LocalInfo<TInfo> local = ReadLocal<TInfo>(path, read, parse);
        const std::string remoteText = DownloadText(url, kind.tag);
        InstallNewer(kind, path, std::move(local), remoteText, parse, setActive);
    } catch (const std::exception& e) {
        // Nothing here may end the script; the info in use stays as it was.
        Log(LogLevel::Error, kind, fmt::format("Update failed: {}", LogSafe(e.what())));
    }
}

const Kind kFlagsKind{"[Flags]", "flags"};
const Kind kNotesKind{"[Notes]", "notes"};

Flags::SFlagsInfo ParseFlags(const std::string& text, bool* complete) { return Flags::Parse(text, complete); }
Notes::SNotesInfo ParseNotes(const std::string& text, bool* complete) { return Notes::Parse(text, complete); }

// ---- The update in the background ------------------------------------------------------------

// What the worker thread shares with the script thread. The worker only downloads: it logs
// nothing and calls no native, as the log's time stamps come from the game's clock and the
// script thread writes the lines in their usual order once both downloads are done.
struct DownloadJob {
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    std::string notesUrl;
    std::string flagsUrl;
    std::string notesText;
    std::string flagsText;
    DownloadLines notesLines;
    DownloadLines flagsLines;
};

struct BackgroundUpdate {
    std::shared_ptr<DownloadJob> job;
    std::thread worker;
    std::string notesPath;
    std::string flagsPath;
    LocalInfo<Notes::SNotesInfo> notesLocal;
    LocalInfo<Flags::SFlagsInfo> flagsLocal;
    bool localsRead = false;
    // A reload asked for while the downloads ran: it starts once they are installed.
    bool reloadQueued = false;

    // The worker holds the module (StartUpdate), which the platform may let it keep at unload.
    ~BackgroundUpdate() {
        if (!Platform::LetRunningWorkerGoAtUnload(worker, job)) {
            Stop();
        }
    }

    // Asks a running download to end and waits for it, at most a few seconds: a transfer checks
    // the request at least once a second.
    void Stop() {
        if (!worker.joinable()) {
            return;
        }
        reloadQueued = false;
        job->cancel = true;
        for (int waited = 0; !job->done && waited < 3000; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (job->done) {
            worker.join();
            Platform::ReleaseThisModule();
        } else {
            // Still held, the module stays loaded for the worker, which ends on its own.
            worker.detach();
        }
        job.reset();
    }
};

BackgroundUpdate& Background() {
    // The download library's own clean-up at exit must come after the worker stopped: made
    // first, it is undone last.
    static const bool prepared = PrepareDownloads();
    static BackgroundUpdate update;
    (void)prepared;
    return update;
}

void WriteLines(const DownloadLines& lines) {
    for (const DownloadLine& line : lines) {
        Logger::Write(line.level, line.text);
    }
}

}  // namespace

void Flags::Update() {
    UpdateInfo<Flags::SFlagsInfo>(kFlagsKind, Flags::LocalPath(), Info::FlagsUrl(), Flags::ReadFile, ParseFlags,
                                  Flags::SetActiveInfo);
}

void Notes::Update() {
    UpdateInfo<Notes::SNotesInfo>(kNotesKind, Notes::LocalPath(), Info::NotesUrl(), Notes::ReadFile, ParseNotes,
                                  Notes::SetActiveInfo);
}

bool Info::StartUpdate() {
    BackgroundUpdate& update = Background();
    if (update.worker.joinable()) {
        update.reloadQueued = true;
        return false;
    }
    update.localsRead = false;
    bool held = false;
    try {
        // The local files are read and in use at once; only the install waits for the downloads.
        update.notesPath = Notes::LocalPath();
        update.notesLocal = ReadLocal<Notes::SNotesInfo>(update.notesPath, Notes::ReadFile, ParseNotes);
        Notes::SetActiveInfo(update.notesLocal.info);
        update.flagsPath = Flags::LocalPath();
        update.flagsLocal = ReadLocal<Flags::SFlagsInfo>(update.flagsPath, Flags::ReadFile, ParseFlags);
        Flags::SetActiveInfo(update.flagsLocal.info);
        update.localsRead = true;

        // Code of the library runs on the worker: the host's unloading must wait for it.
        Platform::HoldThisModule();
        held = true;
        auto job = std::make_shared<DownloadJob>();
        job->notesUrl = Info::NotesUrl();
        job->flagsUrl = Info::FlagsUrl();
        update.worker = std::thread([job] {
            try {
                job->notesText = DownloadText(job->notesUrl, kNotesKind.tag, job->notesLines, &job->cancel);
                job->flagsText = DownloadText(job->flagsUrl, kFlagsKind.tag, job->flagsLines, &job->cancel);
            } catch (const std::exception& e) {
                job->notesLines.push_back({LogLevel::Error, fmt::format("{} Update failed: {}", kNotesKind.tag,
                                                                        LogSafe(e.what()))});
            }
            job->done = true;
        });
        update.job = std::move(job);
    } catch (const std::exception& e) {
        // A thread that cannot start leaves the local files in use, as a failed download does.
        if (held) {
            Platform::ReleaseThisModule();
        }
        Logger::Write(LogLevel::Error, fmt::format("[Info] Update failed: {}", LogSafe(e.what())));
        return false;
    }
    return true;
}

bool Info::UpdateRunning() { return Background().worker.joinable(); }

bool Info::DownloadsDone() {
    const BackgroundUpdate& update = Background();
    return !update.worker.joinable() || update.job->done;
}

bool Info::FinishUpdate() {
    BackgroundUpdate& update = Background();
    if (!update.worker.joinable() || !update.job->done) {
        return false;
    }
    update.worker.join();
    Platform::ReleaseThisModule();
    const std::shared_ptr<DownloadJob> job = std::move(update.job);
    try {
        WriteLines(job->notesLines);
        InstallNewer(kNotesKind, update.notesPath, std::move(update.notesLocal), job->notesText, ParseNotes,
                     Notes::SetActiveInfo);
    } catch (const std::exception& e) {
        Log(LogLevel::Error, kNotesKind, fmt::format("Update failed: {}", LogSafe(e.what())));
    }
    try {
        WriteLines(job->flagsLines);
        InstallNewer(kFlagsKind, update.flagsPath, std::move(update.flagsLocal), job->flagsText, ParseFlags,
                     Flags::SetActiveInfo);
    } catch (const std::exception& e) {
        Log(LogLevel::Error, kFlagsKind, fmt::format("Update failed: {}", LogSafe(e.what())));
    }
    if (std::exchange(update.reloadQueued, false)) {
        StartUpdate();
    }
    return true;
}

void Info::StopUpdate() { Background().Stop(); }
