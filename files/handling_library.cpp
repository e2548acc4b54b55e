#include "files/handling_library.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "files/handling_reader.h"
#include "script/data_folder.h"
#include "script/log.h"
#include "script/log_safe.h"
#include "script/paths.h"
#include "script/platform.h"

namespace fs = std::filesystem;

namespace {

// Below this many files the threads would cost more than they save.
constexpr std::size_t kFilesPerThread = 16;
constexpr unsigned kMaxThreads = 8;

// The extension from the last period of the file name on, with A to Z lowered.
std::string LowerExtension(const std::string& fileName) {
    const auto dot = fileName.find_last_of('.');
    if (dot == std::string::npos) {
        return {};
    }
    std::string extension = fileName.substr(dot);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return extension;
}

// A path for the log whatever its characters: what cannot be converted shows as "?".
std::string DisplayName(const fs::path& path) {
    std::string shown;
    for (const auto c : path.native()) {
        const auto unit = static_cast<std::uint32_t>(c);
        shown += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return shown;
}

// A file of the listing: its narrow path, or, when the narrow code page cannot hold its name, the
// name as the log shows it. Its verdict is logged in its place in the listing either way.
struct Listed {
    std::string path;
    bool convertible = true;
};

// Reads one file and logs the scan's verdict on it.
VARN::CHandlingDataItem ReadEntry(const Listed& listed) {
    if (!listed.convertible) {
        // The reader could not open it under any name it can be given.
        Logger::Writef(LogLevel::Warning, "[Files] Handling file [%s] failed to parse, skipping...",
                       LogSafe(listed.path).c_str());
        return {};
    }
    VARN::CHandlingDataItem item = ReadHandlingFile(listed.path);
    if (!item.Name.empty()) {
        Logger::Writef(LogLevel::Debug, "[Files] Added handling [%s]", LogSafe(item.Name).c_str());
    } else {
        Logger::Writef(LogLevel::Warning, "[Files] Handling file [%s] failed to parse, skipping...",
                       LogSafe(listed.path).c_str());
    }
    return item;
}

void AddToLibrary(std::vector<VARN::CHandlingDataItem>& library, VARN::CHandlingDataItem&& item) {
    if (!item.Name.empty()) {
        library.push_back(std::move(item));
    }
}

// One file read on a helper thread: its item and its log lines, held until the files before it
// are written.
struct Reading {
    VARN::CHandlingDataItem item;
    std::string lines;
    std::exception_ptr failure;
    bool done = false;
};

// Reads the files on several threads, this one among them. Each file's lines are collected while
// it is read and go to the log together, file after file in the listing's order, and the library
// keeps that order, so that the result and the log are those of reading the files one by one.
void ReadInParallel(const std::vector<Listed>& paths, unsigned helperCount,
                    std::vector<VARN::CHandlingDataItem>& library) {
    std::vector<Reading> readings(paths.size());
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable ready;
    std::size_t awaited = paths.size();  // the reading this thread sleeps on, if any

    const auto readOne = [&](std::size_t i) {
        Reading result;
        Logger::Batch batch;
        try {
            result.item = ReadEntry(paths[i]);
        } catch (...) {
            result.failure = std::current_exception();
        }
        result.lines = batch.Take();
        std::lock_guard lock(mutex);
        readings[i] = std::move(result);
        readings[i].done = true;
        if (i == awaited) {
            ready.notify_one();
        }
    };

    // Writes out and adds every reading finished in order so far; waits for the next one first
    // when asked to.
    std::size_t written = 0;
    std::string pending;
    const auto flush = [&](bool wait) {
        std::unique_lock lock(mutex);
        if (wait) {
            awaited = written;
            ready.wait(lock, [&] { return readings[written].done; });
            awaited = paths.size();
        }
        std::size_t end = written;
        while (end < paths.size() && readings[end].done) {
            ++end;
        }
        lock.unlock();
        pending.clear();
        for (; written < end; ++written) {
            Reading& reading = readings[written];
            pending += reading.lines;
            if (reading.failure) {
                Logger::WriteLines(pending);
                std::rethrow_exception(reading.failure);
            }
            AddToLibrary(library, std::move(reading.item));
            std::string().swap(reading.lines);
        }
        Logger::WriteLines(pending);
    };

    std::vector<std::jthread> helpers;
    try {
        for (unsigned t = 0; t < helperCount; ++t) {
            helpers.emplace_back([&] {
                for (std::size_t i = next++; i < paths.size(); i = next++) {
                    readOne(i);
                }
            });
        }
    } catch (const std::system_error&) {
        // Fewer helpers than hoped for; this thread reads whatever they leave.
    }
    for (std::size_t i = next++; i < paths.size(); i = next++) {
        readOne(i);
        flush(false);
    }
    while (written < paths.size()) {
        flush(true);
    }
}

}  // namespace

std::string HandlingLibraryFolder() { return JoinPath(GetDataFolder(), "HandlingFiles"); }

std::vector<VARN::CHandlingDataItem>& HandlingLibrary() {
    static std::vector<VARN::CHandlingDataItem> library;
    return library;
}

void ScanHandlingFiles() {
    Logger::Write(LogLevel::Debug, "[Files] Clearing and handling items...");
    std::vector<VARN::CHandlingDataItem>& library = HandlingLibrary();
    library.clear();

    const std::string folder = HandlingLibraryFolder();
    // The folder's name is narrow, as the data folder is; the listing takes it through the
    // platform, which knows that code page.
    const fs::path listed = Platform::PathFromNarrow(folder);
    std::error_code error;
    if (!fs::is_directory(listed, error)) {
        Logger::Writef(LogLevel::Warning, "[Files] Directory [%s] not found!", folder.c_str());
        return;
    }

    std::vector<Listed> paths;
    fs::directory_iterator it(listed, fs::directory_options::skip_permission_denied, error);
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const fs::path& entry = it->path();
        if (const std::string extension = LowerExtension(DisplayName(entry.filename()));
            extension != ".meta" && extension != ".xml") {
            continue;
        }
        // A name the narrow code page cannot hold cannot be opened by the reader either.
        if (std::optional<std::string> narrow = Platform::NarrowFromPath(entry)) {
            paths.push_back({std::move(*narrow), true});
        } else {
            paths.push_back({DisplayName(entry), false});
        }
    }

    const unsigned threads = std::min({kMaxThreads, std::max(1u, std::thread::hardware_concurrency()),
                                       static_cast<unsigned>(paths.size() / kFilesPerThread)});
    if (threads > 1) {
        ReadInParallel(paths, threads - 1, library);
    } else {
        for (const Listed& path : paths) {
            AddToLibrary(library, ReadEntry(path));
        }
    }
    if (error) {
        Logger::Writef(LogLevel::Warning, "[Files] Listing [%s] stopped: %s", folder.c_str(), error.message().c_str());
    }
    Logger::Writef(LogLevel::Info, "[Files] Configs loaded: %d", static_cast<int>(library.size()));
}
