#pragma once
// A file swapped for a pipe just after its path was looked at, as the plug-in opens it. Should
// the open wait for a writer, one comes after a few seconds, so that the test ends and says so.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "sim/host/session.h"

namespace Test {

class PipeSwap {
public:
    PipeSwap(Sim::Session& session, std::string path) : session_(session), path_(std::move(path)) {
        session_.OnFileOpen([this](const std::string& opened) {
            if (opened == path_ && std::filesystem::is_regular_file(path_)) {
                std::filesystem::remove(path_);
                if (mkfifo(path_.c_str(), 0600) != 0) {
                    ADD_FAILURE() << "mkfifo: " << std::strerror(errno);
                }
            }
        });
        rescue_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            if (!finished_.wait_for(lock, std::chrono::seconds(5), [this] { return done_; })) {
                const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
                waited_ = fd >= 0;
                if (fd >= 0) close(fd);
            }
        });
    }
    ~PipeSwap() {
        Waited();
        session_.OnFileOpen({});
    }
    PipeSwap(const PipeSwap&) = delete;
    PipeSwap& operator=(const PipeSwap&) = delete;

    // Ends the rescue; true when the writer had to come, so the open waited.
    bool Waited() {
        if (rescue_.joinable()) {
            {
                std::lock_guard lock(mutex_);
                done_ = true;
            }
            finished_.notify_all();
            rescue_.join();
        }
        return waited_;
    }

private:
    Sim::Session& session_;
    std::string path_;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    bool waited_ = false;
    std::thread rescue_;
};

}  // namespace Test
