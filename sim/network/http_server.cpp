/*
 * Answers HTTP requests on the loopback interface with replies set per path, including
 * deliberately broken ones such as hanging, cut-off or oversized answers. One thread accepts
 * connections and gives each its own thread, which reads a single request head, looks up the
 * answer, sends it and closes the socket. The answers, request counts and connection list are
 * shared between threads under one mutex. Threads wait through WaitFor, which also watches a pipe
 * that the destructor writes to when the server has to stop.
 */
#include "sim/network/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace Sim {

namespace {

// An unlisted code still gets a phrase, so 503 gives "HTTP/1.1 503 Status".
const char* ReasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

std::string StatusLine(int status) { return "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) + "\r\n"; }

}  // namespace

HttpAnswer HttpAnswer::Ok(std::string body) { return Status(200, std::move(body)); }

HttpAnswer HttpAnswer::Status(int status, std::string body) {
    HttpAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    return answer;
}

// The target travels as an ordinary header, which only the Respond branch of ServeConnection
// writes out.
HttpAnswer HttpAnswer::Redirect(int status, std::string location) {
    HttpAnswer answer = Status(status, "Moved");
    answer.headers.emplace_back("Location", std::move(location));
    return answer;
}

HttpAnswer HttpAnswer::Hang() {
    HttpAnswer answer;
    answer.kind = Kind::Hang;
    return answer;
}

HttpAnswer HttpAnswer::CloseAtOnce() {
    HttpAnswer answer;
    answer.kind = Kind::CloseAtOnce;
    return answer;
}

// Stores just a byte count; the filler is produced while sending, so a huge answer takes no
// matching memory here. Without an announced length, the client learns the end only from the
// closed connection.
HttpAnswer HttpAnswer::Oversized(std::size_t bytes, bool announceLength) {
    HttpAnswer answer;
    answer.kind = Kind::Stream;
    answer.streamBytes = bytes;
    answer.announceLength = announceLength;
    return answer;
}

// The claimed length goes out as Content-Length whatever the body holds. With a 10-byte body and a
// claim of 100, the client is still waiting for 90 bytes when the connection closes.
HttpAnswer HttpAnswer::Truncated(std::string body, std::size_t claimedLength) {
    HttpAnswer answer;
    answer.kind = Kind::Truncated;
    answer.body = std::move(body);
    answer.claimedLength = claimedLength;
    return answer;
}

LoopbackHttpServer::LoopbackHttpServer() {
    if (pipe2(wakeFds_, O_CLOEXEC) != 0) {
        throw std::runtime_error("http server: cannot create its wake-up pipe");
    }
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below writes the chosen one back into
    // `address`.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listenFd_, 16) != 0 || getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The destructor doesn't run for a constructor that throws, so the descriptors are closed
        // by hand.
        if (listenFd_ >= 0) close(listenFd_);
        close(wakeFds_[0]);
        close(wakeFds_[1]);
        throw std::runtime_error("http server: cannot listen on the loopback interface");
    }
    port_ = ntohs(address.sin_port);
    // Started last, because the loop uses the listening socket and the pipe at once.
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    stopping_ = true;
    // The pipe is never read, so it stays readable and wakes every poll from now on.
    [[maybe_unused]] const ssize_t written = write(wakeFds_[1], "x", 1);
    // The acceptor goes first: once it has ended, no connection can be added to the list taken
    // below.
    acceptor_.join();
    std::vector<Connection> connections;
    {
        // The list is taken out under the lock but joined without it, since a connection thread
        // may still need the mutex in AnswerFor and would otherwise never finish.
        std::lock_guard lock(mutex_);
        connections.swap(connections_);
    }
    for (Connection& connection : connections) {
        connection.thread.join();
    }
    // Closed only after every thread has been joined, as they poll these descriptors.
    close(listenFd_);
    close(wakeFds_[0]);
    close(wakeFds_[1]);
}

std::string LoopbackHttpServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

// Replaces an earlier answer for the path, also while the server runs. A request already looked up
// keeps its own copy.
void LoopbackHttpServer::Serve(const std::string& path, HttpAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_[path] = std::move(answer);
}

int LoopbackHttpServer::Requests(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = requests_.find(path);
    return it != requests_.end() ? it->second : 0;
}

// Counts the request even when the path is unknown, and before anything is sent. The whole path is
// compared, so a query string makes it a different one. Returning a copy lets the sending go on
// without the lock.
HttpAnswer LoopbackHttpServer::AnswerFor(const std::string& path) {
    std::lock_guard lock(mutex_);
    ++requests_[path];
    const auto it = answers_.find(path);
    return it != answers_.end() ? it->second : HttpAnswer::NotFound();
}

// True when `fd` is ready; false on a timeout, a poll error or a stopping server, even if data is
// waiting too. A hang-up or error on `fd` counts as ready, so that the caller's next read or write
// meets it. A signal restarts the wait with the full timeout.
bool LoopbackHttpServer::WaitFor(int fd, short events, int timeoutMs) const {
    pollfd fds[2] = {{fd, events, 0}, {wakeFds_[0], POLLIN, 0}};
    for (;;) {
        const int ready = poll(fds, 2, timeoutMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0 || stopping_ || (fds[1].revents & POLLIN) != 0) {
            return false;
        }
        return (fds[0].revents & (events | POLLHUP | POLLERR)) != 0;
    }
}

bool LoopbackHttpServer::SendAll(int fd, const char* data, std::size_t size) const {
    while (size > 0) {
        if (!WaitFor(fd, POLLOUT)) {
            return false;
        }
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE could end the whole process. A send may take only part of the data, hence the
        // loop.
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

void LoopbackHttpServer::AcceptLoop() {
    while (WaitFor(listenFd_, POLLIN)) {
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        std::lock_guard lock(mutex_);
        // Threads that have finished are joined at each new connection, so the list doesn't keep
        // growing. Joining under the lock can't deadlock here, because `done` is set after the
        // thread's last use of the mutex.
        std::erase_if(connections_, [](Connection& connection) {
            if (!*connection.done) {
                return false;
            }
            connection.thread.join();
            return true;
        });
        // Shared by the thread and its list entry, so the flag stays valid when the vector moves
        // its entries.
        auto done = std::make_shared<std::atomic<bool>>(false);
        connections_.push_back({std::thread([this, fd, done] {
                                    // The thread owns the socket: closing it here covers each
                                    // early return in ServeConnection.
                                    ServeConnection(fd);
                                    close(fd);
                                    *done = true;
                                }),
                                done});
    }
}

void LoopbackHttpServer::ServeConnection(int fd) {
    // Read the request head; the path is all that decides the answer.
    std::string request;
    char buffer[4096];
    // The blank line may arrive split over two reads, so the whole text is searched each time.
    // Reading also stops once 64 KiB are reached, and a request body is not waited for.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        // Ten seconds for each wait, not for the whole head; a silent client is dropped without an
        // answer.
        if (!WaitFor(fd, POLLIN, 10000)) {
            return;
        }
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            return;
        }
        request.append(buffer, static_cast<std::size_t>(got));
    }
    // In "GET /flags.json HTTP/1.1" the spaces are at 3 and 15, giving 11 characters from position
    // 4. With fewer than two spaces the path becomes "/".
    const auto firstSpace = request.find(' ');
    const auto secondSpace = request.find(' ', firstSpace + 1);
    const std::string path = firstSpace == std::string::npos || secondSpace == std::string::npos
                                 ? std::string("/")
                                 : request.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    const HttpAnswer answer = AnswerFor(path);

    switch (answer.kind) {
        case HttpAnswer::Kind::CloseAtOnce:
            // The client gets a connection that ends without a single byte of answer.
            return;
        case HttpAnswer::Kind::Hang:
            // Until the client gives up (its close makes the socket readable) or the server stops.
            WaitFor(fd, POLLIN);
            return;
        case HttpAnswer::Kind::Respond: {
            std::string head = StatusLine(answer.status);
            for (const auto& [name, value] : answer.headers) {
                head += name + ": " + value + "\r\n";
            }
            head += "Content-Type: application/json\r\nContent-Length: " + std::to_string(answer.body.size()) +
                    "\r\nConnection: close\r\n\r\n";
            if (SendAll(fd, head.data(), head.size())) {
                SendAll(fd, answer.body.data(), answer.body.size());
            }
            return;
        }
        case HttpAnswer::Kind::Truncated: {
            // The status is always 200 here and in the stream below; the answer's own status and
            // headers are not used.
            const std::string head = StatusLine(200) + "Content-Length: " + std::to_string(answer.claimedLength) +
                                     "\r\nConnection: close\r\n\r\n";
            if (SendAll(fd, head.data(), head.size())) {
                SendAll(fd, answer.body.data(), answer.body.size());
            }
            return;
        }
        case HttpAnswer::Kind::Stream: {
            std::string head = StatusLine(200);
            if (answer.announceLength) {
                head += "Content-Length: " + std::to_string(answer.streamBytes) + "\r\n";
            }
            head += "Connection: close\r\n\r\n";
            if (!SendAll(fd, head.data(), head.size())) {
                return;
            }
            const std::string filler(64 * 1024, ' ');
            // 150000 bytes go out as chunks of 65536, 65536 and 18928; zero bytes send the head
            // alone.
            for (std::size_t left = answer.streamBytes; left > 0;) {
                const std::size_t chunk = std::min(left, filler.size());
                if (!SendAll(fd, filler.data(), chunk)) {
                    return;
                }
                left -= chunk;
            }
            return;
        }
    }
}

}  // namespace Sim
