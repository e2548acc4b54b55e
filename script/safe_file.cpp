/*
 * Turns a write into two steps: TemporaryFile::Write fills and closes a new file beside the
 * target, then PlaceAs has the platform move it there. WriteFile and WriteNewFile both run these
 * steps and differ in their checks beforehand and in whether an existing target may be replaced.
 * The member path_ stands for ownership of the file on disk: while it is non-empty the destructor
 * deletes that file, so a step that gives the file up clears it. Failures travel back as Outcome
 * values.
 */
#include "script/safe_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "script/paths.h"

namespace SafeFile {

namespace fs = std::filesystem;

namespace {

// Names differ between processes and between calls, so that two writers never share one.
std::string UniqueSuffix() {
    static const std::uint64_t seed = [] {
        std::uint64_t value = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        try {
            std::random_device random;
            // The first draw fills the upper 32 bits and the second the lower. If either throws,
            // the assignment never happens and value keeps the clock reading.
            value ^= (static_cast<std::uint64_t>(random()) << 32) ^ random();
        } catch (const std::exception&) {
            // The clock alone still differs between processes.
        }
        return value;
    }();
    static std::atomic<std::uint64_t> counter{0};
    // The mask keeps the low 40 bits, at most ten hex digits: a seed of 0x12AB34CD56EF gives
    // "ab34cd56ef-0", then "ab34cd56ef-1".
    return fmt::format("{:x}-{}", seed & 0xFFFFFFFFFFull, counter.fetch_add(1));
}

std::size_t LastSeparator(const std::string& path) {
    // Where '/' is the separator, a backslash is an ordinary character in a file name and must not
    // split the path.
    return path.find_last_of(Platform::PathSeparator == '/' ? "/" : "/\\");
}

// Zero means the failing call left no error number, and strerror(0) would describe a success.
std::string SystemText(int code) { return code != 0 ? std::string(std::strerror(code)) : std::string("unknown error"); }

void Remove(const std::string& path) {
    if (!path.empty()) {
        std::remove(path.c_str());
    }
}

}  // namespace

std::string FolderOf(const std::string& path) {
    const auto at = LastSeparator(path);
    if (at == std::string::npos) {
        return ".";
    }
    // A separator at index 0 is the root and has to stay: "/a.txt" gives "/", while "data/a.txt"
    // gives "data".
    return at == 0 ? path.substr(0, 1) : path.substr(0, at);
}

TemporaryFile TemporaryFile::Write(const std::string& folder, std::string_view stem, std::string_view bytes,
                                   Mode mode) {
    TemporaryFile file;
    std::FILE* stream = nullptr;
    int code = 0;
    // "x": never open a file someone else already made under the name.
    const char* openMode = mode == Mode::Text ? "wx" : "wbx";
    // Only a taken name (EEXIST) earns another try, with a fresh suffix each time. Other errors,
    // such as a missing folder, would just repeat, so they end the loop.
    for (int attempt = 0; attempt < 8 && stream == nullptr; ++attempt) {
        file.path_ = JoinPath(folder, fmt::format("{}.{}.tmp", stem, UniqueSuffix()));
        // Cleared so that an error number left by an earlier call is not reported as this one's.
        errno = 0;
        stream = std::fopen(file.path_.c_str(), openMode);
        code = errno;
        if (stream == nullptr && code != EEXIST) {
            break;
        }
    }
    file.outcome_.temporary = file.path_;
    if (stream == nullptr) {
        file.outcome_.status = Status::CreateFailed;
        file.outcome_.error = fmt::format("cannot create the temporary file '{}': {}", file.path_, SystemText(code));
        // After eight collisions this name belongs to another writer's file, which the destructor
        // would delete if the path stayed.
        file.path_.clear();
        return file;
    }
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    // Skipped after a short write, so that errno still describes the write. Flushing hands the
    // buffered bytes to the system, so a full disk can show up here.
    const bool flushed = written && std::fflush(stream) == 0;
    code = errno;
    const bool closed = std::fclose(stream) == 0;
    // The first error is kept; the one from closing counts only when writing and flushing left
    // none.
    if (code == 0) {
        code = errno;
    }
    if (!written || !flushed || !closed) {
        file.outcome_.status = Status::WriteFailed;
        file.outcome_.error = fmt::format("writing {} bytes to the temporary file '{}' failed: {}", bytes.size(),
                                          file.path_, SystemText(code));
        // Has to come after fclose, because Windows normally refuses to delete a file that is
        // still open.
        Remove(file.path_);
        file.path_.clear();
    }
    return file;
}

// std::exchange leaves the source's path empty for certain, which a plain string move does not
// promise; otherwise both destructors could delete the same file.
TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : path_(std::exchange(other.path_, {})), outcome_(std::move(other.outcome_)) {}

TemporaryFile::~TemporaryFile() { Remove(path_); }

// Move failures go into a local Outcome, so outcome_ stays Written and the caller may try again.
// After a success path_ is empty although Ready() still holds, so place each object only once.
Outcome TemporaryFile::PlaceAs(const std::string& target, Platform::ExistingFile existing, const std::string& backup) {
    if (!Ready()) {
        return outcome_;
    }
    Outcome outcome;
    outcome.temporary = path_;
    std::string error;
    switch (Platform::MoveFileIntoPlace(path_, target, existing, backup, error)) {
        case Platform::MoveOutcome::Moved:
            path_.clear();
            return outcome;
        case Platform::MoveOutcome::TargetExists:
            outcome.status = Status::TargetExists;
            outcome.error = fmt::format("'{}' already exists: {}", target, error);
            return outcome;
        case Platform::MoveOutcome::BackupFailed:
            outcome.status = Status::BackupFailed;
            outcome.error = fmt::format("cannot keep '{}' as '{}': {}", target, backup, error);
            return outcome;
        case Platform::MoveOutcome::Failed:
            break;
    }
    outcome.status = Status::MoveFailed;
    outcome.error = fmt::format("cannot move '{}' to '{}': {}", path_, target, error);
    return outcome;
}

Outcome WriteFile(const std::string& path, std::string_view bytes, Mode mode, const std::string& backup) {
    // A link may lead anywhere, outside the data folder too: a player's own file would get the
    // content, or be carried off as the backup. Nor is the link replaced, since someone made it
    // on purpose: the write is refused and both stay as they are.
    if (Platform::IsLink(path)) {
        Outcome outcome;
        outcome.status = Status::CreateFailed;
        outcome.error = fmt::format("'{}' is not a regular file: it is a link, which is never written through", path);
        return outcome;
    }
    const std::string& target = path;
    std::error_code ec;
    // Opening a pipe waits for a reader that may never come, and a device is not ours to
    // replace: only a regular file, or none, is ever written.
    const fs::file_status status = fs::status(fs::path(target), ec);
    // This overload of status does not throw. A missing file gets the type not_found, for which
    // exists is false, so the write goes on and creates it.
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        Outcome outcome;
        outcome.status = Status::CreateFailed;
        outcome.error = fmt::format("'{}' is not a regular file", target);
        return outcome;
    }
    const auto at = LastSeparator(target);
    // For "data/a.xml" the separator is at 4, so the stem is "a.xml" and the folder "data".
    const std::string stem = at == std::string::npos ? target : target.substr(at + 1);
    TemporaryFile temporary = TemporaryFile::Write(FolderOf(target), stem, bytes, mode);
    if (!temporary.Ready()) {
        return temporary.Result();
    }
    // On failure the destructor deletes the temporary file as this function returns, so the
    // outcome names a file that is already gone.
    return temporary.PlaceAs(target, Platform::ExistingFile::Replace, backup);
}

Outcome WriteNewFile(const std::string& path, std::string_view bytes, Mode mode) {
    const auto at = LastSeparator(path);
    const std::string stem = at == std::string::npos ? path : path.substr(at + 1);
    TemporaryFile temporary = TemporaryFile::Write(FolderOf(path), stem, bytes, mode);
    if (!temporary.Ready()) {
        return temporary.Result();
    }
    // Nothing is checked beforehand: the move itself finds out whether the name is taken, so a
    // file that appears while the bytes are being written is still noticed.
    return temporary.PlaceAs(path, Platform::ExistingFile::Keep);
}

}  // namespace SafeFile
