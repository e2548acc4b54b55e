#pragma once
// Platform::MoveFileIntoPlace with the C++ library's file operations, for the simulated game and
// the command-line tool on Linux: rename(2) replaces in one step, a hard link keeps an existing
// name (link(2) fails on an existing target), so neither the backup nor a kept file is overwritten.

#include <filesystem>
#include <string>
#include <system_error>

#include "script/platform.h"

namespace Sim {

// Platform::IsLink on Linux.
inline bool PortableIsLink(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec));
}

// Hard links are refused by some file systems; a copy that also refuses an existing target serves
// for the backup there (the old file itself stays in place until the rename).
inline bool LinkOrCopyNew(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec) {
    namespace fs = std::filesystem;
    fs::create_hard_link(from, to, ec);
    if (ec && ec != std::errc::file_exists && ec != std::errc::no_such_file_or_directory) {
        std::error_code exists;
        if (fs::exists(fs::symlink_status(to, exists))) {
            ec = std::make_error_code(std::errc::file_exists);
            return false;
        }
        ec.clear();
        fs::copy_file(from, to, fs::copy_options::none, ec);
    }
    return !ec;
}

// `refuseMove` makes the final step fail as a folder that turned read-only would, after the
// backup was made (the simulated game's fault injection).
inline Platform::MoveOutcome PortableMoveFileIntoPlace(const std::string& from, const std::string& to,
                                                       Platform::ExistingFile existing, const std::string& backup,
                                                       std::string& error, bool refuseMove = false) {
    namespace fs = std::filesystem;
    using Platform::MoveOutcome;
    std::error_code ec;
    if (existing == Platform::ExistingFile::Keep) {
        if (refuseMove) {
            ec = std::make_error_code(std::errc::permission_denied);
        }
        if (ec || !LinkOrCopyNew(from, to, ec)) {
            error = ec.message();
            return ec == std::errc::file_exists ? MoveOutcome::TargetExists : MoveOutcome::Failed;
        }
        fs::remove(from, ec);
        return MoveOutcome::Moved;
    }
    bool backedUp = false;
    if (!backup.empty()) {
        std::error_code status;
        const fs::file_status existing = fs::symlink_status(to, status);
        if (fs::is_symlink(existing)) {
            error = "'" + to + "' is a link, which is not kept as a backup";
            return MoveOutcome::BackupFailed;
        }
        if (fs::exists(existing)) {
            if (!LinkOrCopyNew(to, backup, ec)) {
                error = ec.message();
                return MoveOutcome::BackupFailed;
            }
            backedUp = true;
        }
    }
    if (refuseMove) {
        ec = std::make_error_code(std::errc::permission_denied);
    } else {
        fs::rename(from, to, ec);
    }
    if (ec) {
        error = ec.message();
        if (backedUp) {
            std::error_code ignored;
            fs::remove(backup, ignored);
        }
        return MoveOutcome::Failed;
    }
    return MoveOutcome::Moved;
}

}  // namespace Sim
