#include "script/data_folder.h"

#include <filesystem>
#include <system_error>

#include "script/log.h"
#include "script/paths.h"
#include "script/platform.h"

namespace fs = std::filesystem;

namespace {

struct DataFolderState {
    void* module = nullptr;
    std::string dataFolder;
};

DataFolderState& State() {
    // Built on the first call, so the state is ready even for a caller that runs during static
    // initialisation.
    static DataFolderState state;
    return state;
}

std::string::size_type LastSeparator(const std::string& path) {
    return path.find_last_of(Platform::PathSeparator);
}

bool Exists(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow a link, so a link whose target is gone still counts as
    // existing.
    return fs::exists(fs::symlink_status(path, ec)) && !ec;
}

void CreateFolder(const std::string& path) {
    std::error_code ec;
    if (!fs::is_directory(path, ec)) {
        fs::create_directories(path, ec);
    }
}

// A file is copied only when the target is missing or older; files only in the target stay.
void CopyNewer(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (!fs::is_directory(from, ec)) {
        return;
    }
    for (fs::recursive_directory_iterator it(from, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        const fs::path relative = it->path().lexically_relative(from);
        const fs::path target = fs::path(to) / relative;
        std::error_code entryError;
        if (it->is_directory(entryError)) {
            fs::create_directories(target, entryError);
            continue;
        }
        if (!it->is_regular_file(entryError)) {
            continue;
        }
        // A link in the copy may lead anywhere, outside the folder too: the copy never writes
        // through it.
        if (Platform::IsLink(target.string())) {
            continue;
        }
        bool copy = !fs::exists(target, entryError);
        if (!copy) {
            const auto sourceTime = fs::last_write_time(it->path(), entryError);
            const auto targetTime = fs::last_write_time(target, entryError);
            copy = !entryError && targetTime < sourceTime;
        }
        if (copy) {
            fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, entryError);
        }
    }
}

void MakeTreeWritable(const std::string& root) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string path = it->path().string();
        // What a link leads to is not the folder's own.
        if (Platform::IsLink(path)) {
            continue;
        }
        std::string error;
        if (!Platform::MakeWritable(path, error)) {
            Logger::Writef(LogLevel::Error, "Failed to set permissions on [%s]: %s.", path.c_str(),
                           error.c_str());
        }
    }
}

}  // namespace

std::string ModuleFolder(void* module) {
    const std::string path = Platform::ModuleFileName(module);
    const auto cut = LastSeparator(path);
    return cut == std::string::npos ? path : path.substr(0, cut);
}

std::string ModuleFileName(void* module) {
    const std::string path = Platform::ModuleFileName(module);
    const auto cut = LastSeparator(path);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string ModuleBaseName(void* module) {
    const std::string name = ModuleFileName(module);
    // Only the last dot counts: notes.v2.asi gives notes.v2, and so the log name notes.v2.log.
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string GetDataFolder() { return State().dataFolder; }

void* GetModuleHandleValue() { return State().module; }

bool SetupDataFolder(void* module) {
    DataFolderState& state = State();
    state.module = module;

    const std::optional<std::string> appData = Platform::LocalAppDataFolder();
    // When the system names no local folder, this is a bare relative name, resolved against the
    // current directory.
    const std::string localCandidate = appData ? JoinPath(*appData, kDataFolderName) : kDataFolderName;
    // Without its own path the plug-in cannot tell where its folder is: a folder cut from a part
    // of the path would land anywhere, even outside the game.
    if (Platform::ModuleFileName(module).empty()) {
        state.dataFolder.clear();
        CreateFolder(localCandidate);
        Logger::SetFile(JoinPath(localCandidate, std::string(kDataFolderName) + ".log"));
        Logger::Clear();
        Logger::Write(LogLevel::Fatal, "Cannot get the plug-in's file name from the system; Varnwright stays off");
        return false;
    }
    const std::string moduleCandidate = JoinPath(ModuleFolder(module), kDataFolderName);
    const std::string logName = ModuleBaseName(module) + ".log";

    // A local folder left by an earlier fallback wins here, so later starts use it directly and
    // copy again only if its log fails.
    state.dataFolder = Exists(localCandidate) ? localCandidate : moduleCandidate;
    CreateFolder(state.dataFolder);
    Logger::SetFile(JoinPath(state.dataFolder, logName));
    Logger::Clear();

    // Game folders are often not writable; the local copy then takes the module folder's place.
    if (Logger::HasError()) {
        state.dataFolder = localCandidate;
        CreateFolder(localCandidate);
        Logger::SetFile(JoinPath(localCandidate, logName));
        // The error belongs to the previous log file, so it is dropped before Clear tries the
        // local one.
        Logger::ClearError();
        Logger::Clear();
        CopyNewer(moduleCandidate, localCandidate);
        // Comes after the copy so that the copied files are covered too, and after SetFile so that
        // failures are logged locally.
        MakeTreeWritable(localCandidate);
        Logger::Writef(LogLevel::Warning, "Copied to [%s] from [%s] due to read/write issues.",
                       localCandidate.c_str(), moduleCandidate.c_str());
    }
    return true;
}
