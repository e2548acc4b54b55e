#pragma once
// Ways to make writing a file fail for real, even for root: a file-size limit, a full device, a
// tiny file system, a folder nobody may change.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace Test {

namespace fs = std::filesystem;

// Runs `body` in a child process whose files may not grow past `bytes` (writes beyond fail with
// EFBIG instead of a signal). The child's exit code (body's result), or -1 when it did not exit.
int RunUnderFileSizeLimit(std::size_t bytes, const std::function<int()>& body);

// Leaves a socket file at `path` (no one listens on it): a file that is neither regular, nor a
// folder, nor a pipe, like a device, made inside the test's own folder. False when it could not.
bool MakeSocketFile(const fs::path& path);

// The names of the entries of a folder.
std::set<std::string> FilesIn(const fs::path& folder);

// A tmpfs of a few kilobytes at a fresh folder, unmounted again on destruction. Mounting needs
// privileges a test machine may lack; then Mounted() is false and Why() says why.
class SmallFileSystem {
public:
    explicit SmallFileSystem(std::size_t kilobytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }
    const fs::path& Folder() const { return folder_; }

private:
    fs::path folder_;
    bool mounted_ = false;
    std::string why_;
};

// A folder made immutable (chattr +i): no file in it can be created, replaced or removed, not
// even by root. Undone on destruction. Ready() is false where the file system or the tools do
// not allow it; Why() says why.
class ImmutableFolder {
public:
    explicit ImmutableFolder(fs::path folder);
    ~ImmutableFolder();
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;
    bool Ready() const { return ready_; }
    const std::string& Why() const { return why_; }

private:
    fs::path folder_;
    bool ready_ = false;
    std::string why_;
};

}  // namespace Test
