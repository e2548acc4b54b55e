// The remote update of flags.json and notes.json. The two kinds differ only in their file, their
// address, their parser and their log wording, so one routine serves both.
#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "info/flags.h"
#include "info/info_file.h"
#include "info/notes.h"
#include "info/remote.h"
#include "script/log.h"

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

// The rename that keeps the old file fails when the backup name is already taken; the C library's
// rename would replace it on some systems, so that is checked first. Returns rename's result.
int RenameToBackup(const std::string& path, const std::string& backup) {
    if (MayExist(backup)) {
        return -1;
    }
    return std::rename(path.c_str(), backup.c_str());
}

bool WriteWhole(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        return false;
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    return !out.fail();
}

// The new text goes to a file beside the old one first and replaces it by a rename, so a failed
// or partial write never leaves a truncated file at the path.
void ReplaceLocalFile(const Kind& kind, const std::string& path, const std::string& text, int localMajor,
                      int localMinor) {
    const std::string temporary = path + ".download";
    if (!WriteWhole(temporary, text)) {
        std::error_code ec;
        fs::remove(temporary, ec);
        Log(LogLevel::Error, kind, fmt::format("Failed to write new {} file '{}', keeping the old one", kind.word,
                                               temporary));
        return;
    }
    const bool existed = MayExist(path);
    const std::string backup = fmt::format("{}.{}.{}.bak", path, localMajor, localMinor);
    if (existed) {
        const int renamed = RenameToBackup(path, backup);
        if (renamed != 0) {
            std::error_code ec;
            fs::remove(temporary, ec);
            Logger::Writef(LogLevel::Error, "%s Failed to rename old %s file, not replacing it. Error: %d", kind.tag,
                           kind.word, renamed);
            return;
        }
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        if (existed) {
            fs::rename(backup, path, ignored);
        }
        Log(LogLevel::Error, kind, fmt::format("Failed to put new {} file in place: {}", kind.word, ec.message()));
        return;
    }
    Log(LogLevel::Info, kind, fmt::format("Downloaded new {} file", kind.word));
}

template <typename TInfo, typename ReadFn, typename ParseFn, typename SetFn>
void UpdateInfo(const Kind& kind, const std::string& path, const std::string& url, ReadFn read, ParseFn parse,
                SetFn setActive) {
    try {
        TInfo local = parse(read(path));
        const std::string remoteText = DownloadText(url, kind.tag);
        TInfo remote = parse(remoteText);

        // A failed download is never installed, whatever version the local file claims.
        const bool newer =
            !remoteText.empty() && Info::IsNewer(remote.Major, remote.Minor, local.Major, local.Minor);
        if (!newer) {
            Log(LogLevel::Info, kind,
                fmt::format("Remote '{}.{}' was older than or same as local '{}.{}', ignoring remote", remote.Major,
                            remote.Minor, local.Major, local.Minor));
            setActive(std::move(local));
            return;
        }
        Log(LogLevel::Info, kind,
            fmt::format("Remote '{}.{}' was newer than local '{}.{}', using remote", remote.Major, remote.Minor,
                        local.Major, local.Minor));
        ReplaceLocalFile(kind, path, remoteText, local.Major, local.Minor);
        setActive(std::move(remote));
    } catch (const std::exception& e) {
        // Nothing here may end the script; the info in use stays as it was.
        Log(LogLevel::Error, kind, fmt::format("Update failed: {}", e.what()));
    }
}

}  // namespace

void Flags::Update() {
    UpdateInfo<Flags::SFlagsInfo>({"[Flags]", "flags"}, Flags::LocalPath(), Info::FlagsUrl(), Flags::ReadFile,
                                  Flags::Parse, Flags::SetActiveInfo);
}

void Notes::Update() {
    UpdateInfo<Notes::SNotesInfo>({"[Notes]", "notes"}, Notes::LocalPath(), Info::NotesUrl(), Notes::ReadFile,
                                  Notes::Parse, Notes::SetActiveInfo);
}
