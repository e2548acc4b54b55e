#pragma once
// A small HTTP server on the loopback interface, for the info updates: the simulated game serves
// its shipped files with it, and tests make it misbehave in the ways a real server can.
//
// Each path gets an answer; a path without one gets 404. Every connection is served on its own
// thread, so one that never answers does not hold up the next.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Sim {

// How the server treats a request for one path.
struct HttpAnswer {
    enum class Kind {
        Respond,      // status line, headers, the body, then close
        Hang,         // read the request, then say nothing until the server stops
        CloseAtOnce,  // read the request, then close the connection without a byte of answer
        Stream,       // 200 and `streamBytes` bytes of filler (with or without a length), then close
        Truncated,    // 200 announcing `claimedLength` bytes, send the body, then close
    };
    Kind kind = Kind::Respond;
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::size_t streamBytes = 0;
    bool announceLength = true;
    std::size_t claimedLength = 0;

    static HttpAnswer Ok(std::string body);
    static HttpAnswer Status(int status, std::string body = {});
    static HttpAnswer NotFound() { return Status(404, "Not Found"); }
    static HttpAnswer Redirect(int status, std::string location);
    static HttpAnswer Hang();
    static HttpAnswer CloseAtOnce();
    static HttpAnswer Oversized(std::size_t bytes, bool announceLength);
    static HttpAnswer Truncated(std::string body, std::size_t claimedLength);
};

class LoopbackHttpServer {
public:
    // Listens on 127.0.0.1 on a port the system picks.
    LoopbackHttpServer();
    // Stops listening, wakes and closes every connection still open, joins every thread.
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::uint16_t Port() const { return port_; }
    // "http://127.0.0.1:PORT"
    std::string BaseUrl() const;

    // The answer for requests of `path` ("/flags.json") from now on.
    void Serve(const std::string& path, HttpAnswer answer);
    // Requests received for `path` so far.
    int Requests(const std::string& path) const;

private:
    void AcceptLoop();
    void ServeConnection(int fd);
    HttpAnswer AnswerFor(const std::string& path);
    // Waits until `fd` is ready for `events` or the server stops; false when stopping or on error.
    bool WaitFor(int fd, short events, int timeoutMs = -1) const;
    bool SendAll(int fd, const char* data, std::size_t size) const;

    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::map<std::string, HttpAnswer> answers_;
    std::map<std::string, int> requests_;
    // One thread per connection; finished ones are joined at the next accept, so a long run
    // does not keep every thread's stack.
    struct Connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Connection> connections_;
    std::thread acceptor_;
};

}  // namespace Sim
