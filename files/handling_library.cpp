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
#include <string_view>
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

// Whether the file name's extension (from its last period on), with A to Z lowered, is ".meta" or
// ".xml"; read from the name's own characters.
bool IsHandlingFileName(const fs::path::string_type& name) {
    std::size_t dot = name.size();
    while (dot > 0 && name[dot - 1] != '.') {
        --dot;
    }
    if (dot == 0 || name[dot - 1] != '.') {
        return false;
    }
    const auto is = [&](std::string_view extension) {
        if (name.size() - dot != extension.size()) {
            return false;
        }
        for (std::size_t i = 0; i < extension.size(); ++i) {
            auto c = static_cast<std::uint32_t>(name[dot + i]);
            c = c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
            if (c != static_cast<unsigned char>(extension[i])) {
                return false;
            }
        }
        return true;
    };
    return is("meta") || is("xml");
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

// How close to a scan a write may be and still be missed by a check of name, size and time: a
// write within the file system's time resolution of the read before it may leave the time as it
// was. Two seconds is the coarsest resolution in use (FAT); NTFS and ext4 are far finer.
constexpr std::int64_t kWriteTimeResolution = 2 * Platform::kWriteTimeTicksPerSecond;

using Items = std::vector<VARN::CHandlingDataItem>;

// A file of the listing: its narrow path, or, when the narrow code page cannot hold its name, the
// name as the log shows it. Its verdict is logged in its place in the listing either way. A file
// kept from the last scan has no path: nothing opens it.
struct Listed {
    std::string path;
    bool convertible = true;
    Platform::ListedEntry entry;
};

// What the last scan knows of a file: what the listing said of it, whether its read logged
// problems and where its entries are in the library.
struct KnownFile {
    Platform::ListedEntry entry;
    bool trusted = false;  // written long enough before the scan that read it
    bool problems = false;
    bool listed = false;   // in this scan's listing too; one that is not was removed
    std::size_t first = 0;
    std::size_t count = 0;
};

struct LibraryState {
    Items library;
    std::vector<LibraryPlace> places;  // one per entry of the library
    std::vector<KnownFile> known;      // the last scan's files, in listing order
    std::size_t scannedSize = 0;       // the library's size as the last scan left it
    bool rescan = false;               // a scan since the cache was last forgotten
    std::uint64_t generation = 0;
    std::uint64_t contentGeneration = 0;
};

LibraryState& State() {
    static LibraryState state;
    return state;
}

// Reads one file and logs the scan's verdict on it.
Items ReadEntry(const Listed& listed) {
    if (!listed.convertible) {
        // The reader could not open it under any name it can be given.
        Logger::Writef(LogLevel::Warning, "[Files] Handling file [%s] failed to parse, skipping...",
                       LogSafe(listed.path).c_str());
        return {};
    }
    Items items = ReadHandlingEntries(listed.path);
    for (const VARN::CHandlingDataItem& item : items) {
        Logger::Writef(LogLevel::Debug, "[Files] Added handling [%s]", LogSafe(VARN::ShownHandlingName(item.Name)).c_str());
    }
    if (items.empty()) {
        Logger::Writef(LogLevel::Warning, "[Files] Handling file [%s] failed to parse, skipping...",
                       LogSafe(listed.path).c_str());
    }
    return items;
}

// One file of this scan: kept from the last scan (its entries still in `old`), or read now.
struct Slot {
    Listed* listed = nullptr;  // its entry moves to the file's record once added
    KnownFile* kept = nullptr;  // the last scan's record, whose entries move over
    Items items;
    std::string lines;
    std::exception_ptr failure;
    bool done = false;
    bool written = false;   // its lines are in the log already
    bool problems = false;  // its read logged a WARNING or worse
};

// Puts the scan together in listing order: the lines of each file read go to the log, file after
// file, and every file's entries to the library; what is needed to keep the file at the next scan
// is remembered. A kept file writes nothing: its lines are in the log from when it was read.
class Assembly {
public:
    // `files`: how many files the scan adds. The library grows by moving its entries, which are
    // large, so it is given room for as many as the last scan had at once.
    // `inPlace`: every file is kept, and the library already holds their entries in order.
    Assembly(LibraryState& state, Items& old, std::int64_t scanTime, std::size_t files, bool inPlace)
        : state_(state), old_(old), scanTime_(scanTime), inPlace_(inPlace) {
        if (!inPlace_) {
            state_.library.reserve(old_.size());
            state_.places.reserve(old_.size());
        }
        known_.reserve(files);
    }

    // Adds the slot's lines to those pending and its entries to the library.
    void Add(Slot& slot) {
        KnownFile known;
        known.first = inPlace_ ? next_ : state_.library.size();
        if (slot.kept != nullptr) {
            ++kept_;
            known.trusted = true;
            known.problems = slot.kept->problems;
            known.count = slot.kept->count;
            next_ += known.count;
            for (std::size_t i = 0; !inPlace_ && i < known.count; ++i) {
                state_.library.push_back(std::move(old_[slot.kept->first + i]));
            }
        } else {
            ++read_;
            const Platform::ListedEntry& entry = slot.listed->entry;
            known.trusted = slot.listed->convertible && !entry.folder && !entry.link &&
                            entry.writeTime < scanTime_ - kWriteTimeResolution;
            known.problems = slot.problems;
            if (!slot.written) {
                pending_.append(slot.lines);
            }
            std::string().swap(slot.lines);
            known.count = slot.items.size();
            for (VARN::CHandlingDataItem& item : slot.items) {
                state_.library.push_back(std::move(item));
            }
            Items().swap(slot.items);
        }
        for (std::size_t i = 0; !inPlace_ && i < known.count; ++i) {
            state_.places.push_back({i + 1, known.count, known.problems});
        }
        // Nothing reads the listing's entry after this.
        known.entry = std::move(slot.listed->entry);
        known_.push_back(std::move(known));
    }

    // Hands the pending lines to the log.
    void Flush() {
        Logger::WriteLines(pending_);
        pending_.clear();
    }

    std::vector<KnownFile> TakeKnown() { return std::move(known_); }
    std::size_t Read() const { return read_; }
    std::size_t Kept() const { return kept_; }

private:
    LibraryState& state_;
    Items& old_;
    std::int64_t scanTime_;
    std::string pending_;  // the lines of files read, on their way to the log, in order
    std::vector<KnownFile> known_;
    std::size_t read_ = 0;
    std::size_t kept_ = 0;
    bool inPlace_ = false;
    std::size_t next_ = 0;  // in place: where the next file's entries are
};

// Reads one slot, collecting its lines.
void ReadSlot(Slot& slot, bool batched) {
    const std::size_t problemsBefore = Logger::ProblemCount();
    try {
        if (batched) {
            Logger::Batch batch;
            slot.items = ReadEntry(*slot.listed);
            slot.lines = batch.Take();
        } else {
            // The lines are written as they come: the reader's first line at once, so that a
            // crash still names the file.
            slot.items = ReadEntry(*slot.listed);
            slot.written = true;
        }
    } catch (...) {
        slot.failure = std::current_exception();
    }
    slot.problems = Logger::ProblemCount() != problemsBefore;
}

// Reads the slots to be read on several threads, this one among them. Each file's lines are
// collected while it is read and go to the log together, file after file in the listing's order,
// kept files' lines in their places, and the library keeps that order, so that the result and the
// log are those of reading the files one by one.
void ReadInParallel(std::vector<Slot>& slots, const std::vector<std::size_t>& toRead, unsigned helperCount,
                    Assembly& assembly) {
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable ready;
    std::size_t awaited = slots.size();  // the slot this thread sleeps on, if any

    const auto readOne = [&](std::size_t i) {
        Slot& slot = slots[toRead[i]];
        ReadSlot(slot, true);
        std::lock_guard lock(mutex);
        slot.done = true;
        if (toRead[i] == awaited) {
            ready.notify_one();
        }
    };

    // Writes out and adds every slot finished in order so far; waits for the next one first
    // when asked to.
    std::size_t written = 0;
    const auto flush = [&](bool wait) {
        std::unique_lock lock(mutex);
        if (wait) {
            awaited = written;
            ready.wait(lock, [&] { return slots[written].done; });
            awaited = slots.size();
        }
        std::size_t end = written;
        while (end < slots.size() && slots[end].done) {
            ++end;
        }
        lock.unlock();
        for (; written < end; ++written) {
            Slot& slot = slots[written];
            if (slot.failure) {
                assembly.Flush();
                std::rethrow_exception(slot.failure);
            }
            assembly.Add(slot);
        }
        assembly.Flush();
    };

    std::vector<std::jthread> helpers;
    try {
        for (unsigned t = 0; t < helperCount; ++t) {
            helpers.emplace_back([&] {
                for (std::size_t i = next++; i < toRead.size(); i = next++) {
                    readOne(i);
                }
            });
        }
    } catch (const std::system_error&) {
        // Fewer helpers than hoped for; this thread reads whatever they leave.
    }
    for (std::size_t i = next++; i < toRead.size(); i = next++) {
        readOne(i);
        flush(false);
    }
    while (written < slots.size()) {
        flush(true);
    }
}

// The last scan's record of the same file, when the listing shows it unchanged and it may be
// trusted: written before that scan by more than the time resolution. The record found by name is
// marked as listed, changed or not.
// `next`: where the last scan's record of the previous file was, plus one. The listing's order
// rarely changes, and a file added or removed only shifts the files after it, so the record is
// looked for there first.
KnownFile* Unchanged(std::vector<KnownFile>& known, std::size_t& next, const Listed& listed) {
    const auto same = [&](const KnownFile& file) { return file.entry.name == listed.entry.name; };
    KnownFile* file = nullptr;
    for (std::size_t at = next; at < known.size() && at < next + 2; ++at) {
        if (same(known[at])) {
            file = &known[at];
            break;
        }
    }
    if (file == nullptr) {
        if (const auto it = std::find_if(known.begin(), known.end(), same); it != known.end()) {
            file = &*it;
        }
    }
    if (file != nullptr) {
        next = static_cast<std::size_t>(file - known.data()) + 1;
        file->listed = true;
    }
    if (file == nullptr || !file->trusted || listed.entry.link ||
        listed.entry.folder || file->entry.size != listed.entry.size ||
        file->entry.writeTime != listed.entry.writeTime) {
        return nullptr;
    }
    return file;
}

}  // namespace

std::string HandlingLibraryFolder() { return JoinPath(GetDataFolder(), "HandlingFiles"); }

std::vector<VARN::CHandlingDataItem>& HandlingLibrary() { return State().library; }

LibraryPlace HandlingLibraryPlace(std::size_t entry) {
    const LibraryState& state = State();
    return entry < state.places.size() && state.places.size() == state.library.size() ? state.places[entry]
                                                                                       : LibraryPlace{};
}

std::uint64_t HandlingLibraryGeneration() { return State().generation; }

std::uint64_t HandlingLibraryContentGeneration() { return State().contentGeneration; }

void ForgetHandlingFileCache() {
    StopHandlingScan();
    LibraryState& state = State();
    state.known.clear();
    state.scannedSize = 0;
    state.rescan = false;
}

namespace {

// A scan's listing, the files it keeps and those it reads: what a background scan hands the
// script thread, which installs it.
struct ScanJob {
    std::string folder;
    std::vector<KnownFile> known;  // the last scan's files; marked as listed by this one
    bool folderMissing = false;
    std::int64_t scanTime = 0;
    std::string listingError;
    std::vector<Listed> paths;
    std::vector<Slot> slots;  // one per path, pointing into `paths`
    std::vector<std::size_t> toRead;
    bool read = false;  // the files to read were read, their lines collected
    std::exception_ptr failure;
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
};

// Lists the folder and tells the files kept from those to read. Touches nothing of the library:
// a background scan runs it while the menu shows the library as last read.
void ListScan(ScanJob& job) {
    // The folder's name is narrow, as the data folder is; the listing takes it through the
    // platform, which knows that code page.
    const fs::path listed = Platform::PathFromNarrow(job.folder);
    std::error_code error;
    if (!fs::is_directory(listed, error)) {
        job.folderMissing = true;
        return;
    }
    // The time is taken before the listing: a write after it shows in this listing or the next.
    job.scanTime = Platform::FileSystemNow();
    for (Platform::ListedEntry& entry : Platform::ListFolder(listed, job.listingError)) {
        if (IsHandlingFileName(entry.name)) {
            job.paths.push_back({{}, true, std::move(entry)});
        }
    }
    job.slots.resize(job.paths.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < job.paths.size(); ++i) {
        Listed& file = job.paths[i];
        Slot& slot = job.slots[i];
        slot.listed = &file;
        // A file kept from the last scan had a name the narrow code page holds, and is not read:
        // only the files to read are given their narrow paths, one conversion and join each.
        slot.kept = Unchanged(job.known, next, file);
        slot.done = slot.kept != nullptr;
        if (slot.kept != nullptr) {
            continue;
        }
        job.toRead.push_back(i);
        // A name the narrow code page cannot hold cannot be opened by the reader either.
        if (const std::optional<std::string> narrow = Platform::NarrowFromPath(fs::path(file.entry.name))) {
            file.path = JoinPath(job.folder, *narrow);
        } else {
            file.path = DisplayName(listed / file.entry.name);
            file.convertible = false;
        }
    }
}

// How many threads read `files` files, this one among them.
unsigned ReadingThreads(std::size_t files) {
    return std::min({kMaxThreads, std::max(1u, std::thread::hardware_concurrency()),
                     static_cast<unsigned>(files / kFilesPerThread)});
}

// Reads the job's files to read, each one's lines collected in its slot, on several threads for
// many: the background scan's reading, which writes nothing anywhere. A cancelled job stops
// between files.
void ReadScan(ScanJob& job) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < job.toRead.size() && !job.cancel; i = next++) {
            ReadSlot(job.slots[job.toRead[i]], true);
        }
    };
    std::vector<std::jthread> helpers;
    try {
        for (unsigned t = 1; t < ReadingThreads(job.toRead.size()); ++t) {
            helpers.emplace_back(work);
        }
    } catch (const std::system_error&) {
        // Fewer helpers than hoped for; this thread reads whatever they leave.
    }
    work();
    helpers.clear();
    job.read = true;
}

// Puts the job's files into the library, in the listing's order, and writes the scan's lines.
// The files to read are read now, unless the job read them already.
void InstallScan(LibraryState& state, ScanJob& job, bool begun = false) {
    if (job.failure) {
        // The library stays as it was; the next scan compares with what it knew.
        state.known = std::move(job.known);
        std::rethrow_exception(job.failure);
    }
    if (!begun) {
        Logger::Write(LogLevel::Debug, "[Files] Clearing and handling items...");
    }
    ++state.generation;
    // Assumed changed until the listing shows every file kept in its place.
    ++state.contentGeneration;
    const std::uint64_t contentBefore = state.contentGeneration - 1;
    Items old = std::move(state.library);
    state.library.clear();
    std::vector<LibraryPlace> oldPlaces = std::move(state.places);
    state.places.clear();
    std::vector<KnownFile>& known = job.known;
    state.known.clear();
    state.scannedSize = 0;
    if (job.folderMissing) {
        Logger::Writef(LogLevel::Warning, "[Files] Directory [%s] not found!", job.folder.c_str());
        state.rescan = true;
        return;
    }
    std::vector<Slot>& slots = job.slots;
    const std::vector<std::size_t>& toRead = job.toRead;

    bool sameFiles = toRead.empty() && slots.size() == known.size();
    for (std::size_t i = 0; sameFiles && i < slots.size(); ++i) {
        sameFiles = slots[i].kept == &known[i];
    }
    if (sameFiles) {
        state.contentGeneration = contentBefore;
    }

    // Nothing to read and every kept file's entries where they lie: the library stays in its
    // memory. Moved into new memory, tens of thousands of entries cost the opening's frame its
    // page faults.
    bool inPlace = toRead.empty() && oldPlaces.size() == old.size();
    std::size_t covered = 0;
    for (std::size_t i = 0; inPlace && i < slots.size(); ++i) {
        inPlace = slots[i].kept->first == covered;
        covered += slots[i].kept->count;
    }
    inPlace = inPlace && covered == old.size();
    if (inPlace) {
        state.library = std::move(old);
        state.places = std::move(oldPlaces);
    }
    Assembly assembly(state, old, job.scanTime, slots.size(), inPlace);
    const unsigned threads = ReadingThreads(toRead.size());
    if (job.read) {
        for (Slot& slot : slots) {
            if (slot.failure) {
                assembly.Flush();
                std::rethrow_exception(slot.failure);
            }
            assembly.Add(slot);
        }
        assembly.Flush();
    } else if (threads > 1) {
        ReadInParallel(slots, toRead, threads - 1, assembly);
    } else {
        for (Slot& slot : slots) {
            if (slot.kept == nullptr) {
                // Lines already written as read: the pending ones before them go first.
                assembly.Flush();
                ReadSlot(slot, false);
                if (slot.failure) {
                    std::rethrow_exception(slot.failure);
                }
            }
            assembly.Add(slot);
        }
        assembly.Flush();
    }
    std::size_t removed = 0;
    const fs::path listed = Platform::PathFromNarrow(job.folder);
    for (const KnownFile& file : known) {
        if (!file.listed) {
            ++removed;
            const std::optional<std::string> narrow = Platform::NarrowFromPath(fs::path(file.entry.name));
            const std::string path = narrow ? JoinPath(job.folder, *narrow) : DisplayName(listed / file.entry.name);
            Logger::Writef(LogLevel::Info, "[Files] Handling file [%s] was removed", LogSafe(path).c_str());
        }
    }
    state.known = assembly.TakeKnown();
    state.scannedSize = state.library.size();
    if (!job.listingError.empty()) {
        Logger::Writef(LogLevel::Warning, "[Files] Listing [%s] stopped: %s", job.folder.c_str(),
                       job.listingError.c_str());
    }
    if (state.rescan) {
        Logger::Writef(LogLevel::Info, "[Files] Configs loaded: %d (%d read, %d unchanged, %d removed)",
                       static_cast<int>(state.library.size()), static_cast<int>(assembly.Read()),
                       static_cast<int>(assembly.Kept()), static_cast<int>(removed));
    } else {
        Logger::Writef(LogLevel::Info, "[Files] Configs loaded: %d", static_cast<int>(state.library.size()));
    }
    state.rescan = true;
}

// The last scan's files, for a new scan to compare with: none when the library was changed from
// outside, whose places are then not known.
std::vector<KnownFile> TakeKnown(LibraryState& state) {
    std::vector<KnownFile> known = std::move(state.known);
    state.known.clear();
    if (state.library.size() != state.scannedSize) {
        known.clear();
    }
    return known;
}

// The scan that runs on a worker thread, if one does.
struct BackgroundScan {
    std::shared_ptr<ScanJob> job;
    std::thread worker;
    // The worker of a scan installed already, joined (and its hold released) a frame later: the
    // thread that has just said it is done may not have ended yet, and waiting for it in the
    // install's frame could wait for the system to give it its turn again.
    std::thread ended;
    // The library's storage and size when it started: changed from outside meanwhile, the places
    // the job knows are not the library's.
    const void* libraryData = nullptr;
    std::size_t librarySize = 0;
    // An opening while it ran: the files may have changed after its listing.
    bool again = false;
    // Which call of FinishHandlingScan is next, and the one that came next when this scan started:
    // that one leaves it alone, so that the opening's frame never installs it, however soon a
    // small folder is read.
    std::uint64_t turn = 0;
    std::uint64_t startedBefore = 0;
    // Finished, its lines are being written, a frame's share at a time: the slots written so far.
    bool writing = false;
    std::size_t slotsWritten = 0;
    std::size_t lineBytesWritten = 0;  // of the slot written next

    ~BackgroundScan() { StopAtUnload(); }

    // The library is unloading: a worker still running ends first, but for the one the platform
    // lets go (it holds the module).
    void StopAtUnload() {
        if (!Platform::LetRunningWorkerGoAtUnload(worker, job)) {
            Stop();
        }
    }

    void JoinEnded() {
        if (ended.joinable()) {
            ended.join();
            Platform::ReleaseThisModule();
        }
    }

    // Ends a running scan, its result unused: the worker stops after the file it reads.
    void Stop() {
        JoinEnded();
        again = false;
        writing = false;
        slotsWritten = 0;
        lineBytesWritten = 0;
        if (!worker.joinable()) {
            return;
        }
        job->cancel = true;
        worker.join();
        Platform::ReleaseThisModule();
        // What the last scan knew goes back for the next one, none of it seen in a listing yet.
        LibraryState& state = State();
        if (state.library.data() == libraryData && state.library.size() == librarySize) {
            state.known = std::move(job->known);
            for (KnownFile& file : state.known) {
                file.listed = false;
            }
        }
        job.reset();
    }
};

BackgroundScan& Background() {
    static BackgroundScan scan;
    return scan;
}

}  // namespace

void ScanHandlingFiles() {
    Background().Stop();
    LibraryState& state = State();
    ScanJob job;
    job.folder = HandlingLibraryFolder();
    job.known = TakeKnown(state);
    ListScan(job);
    InstallScan(state, job);
}

bool StartHandlingScan() {
    BackgroundScan& scan = Background();
    if (scan.worker.joinable()) {
        scan.again = true;
        return false;
    }
    LibraryState& state = State();
    auto job = std::make_shared<ScanJob>();
    job->folder = HandlingLibraryFolder();
    job->known = TakeKnown(state);
    scan.libraryData = state.library.data();
    scan.librarySize = state.library.size();
    // Code of the library runs on the worker: the host's unloading must wait for it.
    Platform::HoldThisModule();
    try {
        // The worker logs nothing and calls no native: the lines of what it read wait in the job
        // for the script thread, which writes them when it installs the scan.
        scan.worker = std::thread([job] {
            try {
                ListScan(*job);
                ReadScan(*job);
            } catch (...) {
                job->failure = std::current_exception();
            }
            job->done = true;
        });
    } catch (const std::system_error&) {
        Platform::ReleaseThisModule();
        // No thread to spare: the scan runs here, as at start-up.
        state.known = std::move(job->known);
        ScanHandlingFiles();
        return true;
    }
    scan.job = std::move(job);
    scan.startedBefore = scan.turn;
    return true;
}

bool HandlingScanRunning() { return Background().worker.joinable(); }

bool HandlingScanDone() {
    const BackgroundScan& scan = Background();
    return !scan.worker.joinable() || scan.job->done;
}

bool FinishHandlingScan() {
    // A frame writes this much of the lines of the files read, file by file; a pack's megabytes of
    // lines written at once would hold the frame as reading it would.
    constexpr std::size_t kLineBytesPerFrame = 256 * 1024;
    BackgroundScan& scan = Background();
    struct NextTurn {
        std::uint64_t& turn;
        ~NextTurn() { ++turn; }
    } const next{scan.turn};
    scan.JoinEnded();
    if (!scan.worker.joinable() || scan.startedBefore == scan.turn || !scan.job->done) {
        return false;
    }
    ScanJob& job = *scan.job;
    if (!job.failure && !job.folderMissing) {
        if (!scan.writing) {
            scan.writing = true;
            scan.slotsWritten = 0;
            scan.lineBytesWritten = 0;
            Logger::Write(LogLevel::Debug, "[Files] Clearing and handling items...");
        }
        std::size_t budget = kLineBytesPerFrame;
        for (; scan.slotsWritten < job.slots.size() && budget > 0; ++scan.slotsWritten) {
            Slot& slot = job.slots[scan.slotsWritten];
            if (slot.kept != nullptr || slot.failure) {
                continue;
            }
            const std::string_view rest = std::string_view(slot.lines).substr(scan.lineBytesWritten);
            // Whole lines only: up to the last line end within the budget, or one line longer.
            std::size_t take = rest.size();
            if (take > budget) {
                const std::size_t end = rest.rfind('\n', budget - 1);
                take = end != std::string_view::npos ? end + 1 : std::min(rest.size(), rest.find('\n') + 1);
            }
            Logger::WriteLines(rest.substr(0, take));
            budget -= std::min(budget, take);
            if (take < rest.size()) {
                scan.lineBytesWritten += take;
                break;
            }
            scan.lineBytesWritten = 0;
            std::string().swap(slot.lines);
            slot.written = true;
        }
        if (scan.slotsWritten < job.slots.size()) {
            return false;
        }
    }
    const bool begun = std::exchange(scan.writing, false);
    // Done, it touches the job no more; the next call joins it.
    scan.ended = std::move(scan.worker);
    const std::shared_ptr<ScanJob> finished = std::move(scan.job);
    LibraryState& state = State();
    const bool again = std::exchange(scan.again, false);
    if (state.library.data() != scan.libraryData || state.library.size() != scan.librarySize) {
        // The library was filled from outside meanwhile: the job's places are not its own, and
        // the next scan reads every file.
        StartHandlingScan();
        return false;
    }
    InstallScan(state, *finished, begun);
    if (again) {
        StartHandlingScan();
    }
    return true;
}

void StopHandlingScan() { Background().Stop(); }

void StopHandlingScanAtUnload() { Background().StopAtUnload(); }
