#pragma once
// Writing a file so that a failure never costs the old one: the new content goes to a temporary
// file in the same folder, is flushed and closed with every error checked, and only then moves
// into place in one step (Platform::MoveFileIntoPlace). A reader, or the game after a crash, sees
// the old file or the new one, never an empty or partial file; a failed write leaves no
// temporary file behind.

#include <string>
#include <string_view>

#include "script/platform.h"

namespace SafeFile {

// Why a write failed, or that it did not.
enum class Status { Written, CreateFailed, WriteFailed, TargetExists, BackupFailed, MoveFailed };

struct Outcome {
    Status status = Status::Written;
    // The failing step and the system's text; empty when written.
    std::string error;
    // The temporary file the failing step used (already removed again).
    std::string temporary;
    explicit operator bool() const { return status == Status::Written; }
};

// How the content is written: text translates line feeds where the platform does (Windows).
enum class Mode { Binary, Text };

// The complete new content of a file, written out beside it; removed unless placed.
class TemporaryFile {
public:
    // Writes `bytes` to a new file in `folder` whose name starts with `stem` and ends in ".tmp".
    static TemporaryFile Write(const std::string& folder, std::string_view stem, std::string_view bytes, Mode mode);
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    // Whether the whole content was written and closed; the outcome says why not.
    bool Ready() const { return static_cast<bool>(outcome_); }
    const Outcome& Result() const { return outcome_; }
    // Moves the file to `target` (see Platform::MoveFileIntoPlace). After success the temporary
    // file is gone; after a failure it stays for another try, until destruction.
    Outcome PlaceAs(const std::string& target, Platform::ExistingFile existing, const std::string& backup = {});

private:
    TemporaryFile() = default;
    std::string path_;
    Outcome outcome_;
};

// Replaces (or creates) the file at `path` with `bytes`. With a non-empty `backup`, an existing
// file at `path` is kept under that name, which must not be taken (BackupFailed otherwise).
// A link at `path` (Platform::IsLink) is never written through, nor replaced: CreateFailed, the
// link and what it leads to as they were. A target that exists and is not a regular file (a
// pipe, a device, a folder) is never opened: CreateFailed, nothing changed.
Outcome WriteFile(const std::string& path, std::string_view bytes, Mode mode = Mode::Binary,
                  const std::string& backup = {});

// Creates the file at `path` with `bytes`, never replacing anything: when the name is taken by
// then, the result is TargetExists and the existing file stays as it was.
Outcome WriteNewFile(const std::string& path, std::string_view bytes, Mode mode = Mode::Binary);

// The folder part of a path (before its last separator), "." when it has none.
std::string FolderOf(const std::string& path);

}  // namespace SafeFile
