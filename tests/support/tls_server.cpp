/*
 * Serves one fixed body over TLS from a background thread. The constructor makes the certificate,
 * writes it out for clients, fills the SSL context and opens a listening socket before it starts
 * the thread. AcceptLoop then handles connections one after another and counts failed handshakes
 * and answers in atomics, which WaitFor polls from the test's thread. The destructor wakes the
 * loop through a pipe and joins it before it releases what the loop uses.
 */
#include "tests/support/tls_server.h"

#include <chrono>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "sim/host/install.h"

namespace Test {

namespace {

// A fresh key and a certificate for 127.0.0.1 signed with it, valid for an hour.
void MakeCertificate(EVP_PKEY*& key, X509*& cert) {
    key = EVP_EC_gen("P-256");
    cert = X509_new();
    if (key == nullptr || cert == nullptr) {
        throw std::runtime_error("tls server: cannot make a key");
    }
    // The field counts from zero, so 2 means X.509 version 3, the version that allows the
    // extensions added below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Starts a minute in the past, so a clock slightly behind still finds the certificate valid.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                               -1, 0);
    // Issuer and subject are the same name, as the certificate is signed with its own key.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // Clients match an IP address against the subject alternative name, and CA:TRUE lets the
    // certificate act as its own trust anchor. Both must be added before signing, because the
    // signature covers them.
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(cert, extension, -1);
        X509_EXTENSION_free(extension);
    }
    // Returns the size of the signature, so zero means failure.
    if (X509_sign(cert, key, EVP_sha256()) == 0) {
        throw std::runtime_error("tls server: cannot sign the certificate");
    }
}

}  // namespace

SelfSignedTlsServer::SelfSignedTlsServer(std::string body) : body_(std::move(body)) {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    MakeCertificate(key, cert);
    folder_ = Sim::MakeTempFolder("varnwright-tls");
    certificateFile_ = folder_ / "server.pem";
    if (FILE* out = std::fopen(certificateFile_.c_str(), "w")) {
        PEM_write_X509(out, cert);
        std::fclose(out);
    }
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(context, cert);
    SSL_CTX_use_PrivateKey(context, key);
    // The context holds its own references to the certificate and key, so these can be dropped
    // here.
    X509_free(cert);
    EVP_PKEY_free(key);
    context_ = context;

    if (pipe2(wakeFds_, O_CLOEXEC) != 0) {
        throw std::runtime_error("tls server: no pipe");
    }
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, so the system picks a free one, and getsockname reads it back for
    // BaseUrl.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listenFd_, 8) != 0 || getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("tls server: cannot listen");
    }
    port_ = ntohs(address.sin_port);
    // Comes last, because the thread uses the context, the pipe and the listening socket from its
    // first moment.
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

SelfSignedTlsServer::~SelfSignedTlsServer() {
    // The byte ends the poll in AcceptLoop. A connection being served is finished first, so the
    // join can wait for it; only then may the descriptors and the context go.
    [[maybe_unused]] const ssize_t written = write(wakeFds_[1], "x", 1);
    acceptor_.join();
    close(listenFd_);
    close(wakeFds_[0]);
    close(wakeFds_[1]);
    SSL_CTX_free(static_cast<SSL_CTX*>(context_));
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

std::string SelfSignedTlsServer::BaseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }

// One connection at a time is enough for the tests; a receive time-out keeps a silent client
// from holding the server.
void SelfSignedTlsServer::AcceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        // The pipe is looked at before the listener, so a stop wins over a client that is waiting.
        if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) != 0) {
            return;
        }
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // Five seconds for each blocking receive or send, the handshake's included.
        timeval timeout{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        SSL* ssl = SSL_new(static_cast<SSL_CTX*>(context_));
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) != 1) {
            ++failedHandshakes_;
        } else {
            std::string request;
            char buffer[2048];
            // Searches all the text so far, so a blank line split over two reads is still found. A
            // read that fails or ends stops the loop, and the answer is tried anyway.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const int got = SSL_read(ssl, buffer, sizeof buffer);
                if (got <= 0) break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_.size()) +
                                       "\r\nConnection: close\r\n\r\n" + body_;
            if (SSL_write(ssl, answer.data(), static_cast<int>(answer.size())) > 0) {
                ++answered_;
            }
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        close(fd);
    }
}

// Looks every 5 ms for up to five seconds and returns the count it finds, which is below `count`
// after a time-out and may be above it.
int SelfSignedTlsServer::WaitFor(const std::atomic<int>& counter, int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (counter < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return counter;
}

}  // namespace Test
