#pragma once
// An HTTPS server on the loopback interface with a self-signed certificate made when it starts:
// a client that checks certificates refuses it, one that trusts CertificateFile() is answered.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

namespace Test {

class SelfSignedTlsServer {
public:
    // Answers every request with 200 and `body`.
    explicit SelfSignedTlsServer(std::string body);
    ~SelfSignedTlsServer();
    SelfSignedTlsServer(const SelfSignedTlsServer&) = delete;
    SelfSignedTlsServer& operator=(const SelfSignedTlsServer&) = delete;

    // "https://127.0.0.1:PORT"
    std::string BaseUrl() const;
    // The certificate in PEM form, for a client that is meant to trust it.
    const std::filesystem::path& CertificateFile() const { return certificateFile_; }
    // Handshakes that failed (the client refused the certificate) and requests answered.
    int FailedHandshakes() const { return failedHandshakes_; }
    int Answered() const { return answered_; }
    // The server's side of a connection ends on its own thread, after the client has given up or
    // finished; these wait (up to a few seconds) until it has counted `count` of them.
    int FailedHandshakesOnceAtLeast(int count) const { return WaitFor(failedHandshakes_, count); }
    int AnsweredOnceAtLeast(int count) const { return WaitFor(answered_, count); }

private:
    void AcceptLoop();
    static int WaitFor(const std::atomic<int>& counter, int count);

    std::string body_;
    std::filesystem::path folder_;
    std::filesystem::path certificateFile_;
    void* context_ = nullptr;  // SSL_CTX
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::atomic<int> failedHandshakes_{0};
    std::atomic<int> answered_{0};
    std::thread acceptor_;
};

}  // namespace Test
