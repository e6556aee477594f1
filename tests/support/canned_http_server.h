#pragma once
// A canned HTTP server for tests that talk to the network on the loopback interface only.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cb::testsupport {

using Clock = std::chrono::steady_clock;

// A one-shot HTTP server on 127.0.0.1 and an ephemeral port. Each of up to `connections`
// clients gets the same raw canned bytes (status line, headers and body exactly as given), then
// the connection is closed. With `hang` it reads the request and never answers. It gives up by
// itself after a few seconds, so a test that goes wrong cannot hang the suite.
class CannedHttpServer {
public:
    explicit CannedHttpServer(std::string response, int connections = 1, bool hang = false)
        : response_(std::move(response)), connections_(connections), hang_(hang) {
        listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) ||
            ::listen(listen_fd_, 4)) {
            ADD_FAILURE() << "test server could not listen";
            return;
        }
        socklen_t len = sizeof addr;
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~CannedHttpServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listen_fd_ >= 0) ::close(listen_fd_);
    }

    std::string Url(const std::string& path = "/remote-config.json") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::vector<std::string> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    static constexpr auto kLifetime = std::chrono::seconds(3);

    bool WaitReadable(int fd, Clock::time_point deadline) {
        while (!stop_ && Clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) return true;
        }
        return false;
    }

    void Serve() {
        const auto deadline = Clock::now() + kLifetime;
        for (int i = 0; i < connections_; ++i) {
            if (!WaitReadable(listen_fd_, deadline)) return;
            const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            std::string request;
            char buf[4096];
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384 &&
                   WaitReadable(fd, deadline)) {
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, static_cast<size_t>(n));
            }
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            if (hang_) {
                // Until the client goes away or the server's time is up.
                while (WaitReadable(fd, deadline) && ::recv(fd, buf, sizeof buf, 0) > 0) {
                }
            } else {
                size_t sent = 0;
                while (sent < response_.size()) {
                    const ssize_t n =
                        ::send(fd, response_.data() + sent, response_.size() - sent, MSG_NOSIGNAL);
                    if (n <= 0) break;  // the client may hang up early (a body over the cap)
                    sent += static_cast<size_t>(n);
                }
            }
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
        }
    }

    std::string response_;
    int connections_;
    bool hang_;
    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

inline std::string Http(int status, const std::string& body, bool contentLength = true) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " X\r\nConnection: close\r\n";
    if (contentLength) out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "Content-Type: application/json\r\n\r\n" + body;
    return out;
}

// A loopback port that refuses connections for as long as this lives: a socket bound to it
// that never listens, so a connection attempt is reset, and no other test (or process) can
// take the port meanwhile.
class RefusingPort {
public:
    RefusingPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            ADD_FAILURE() << "cannot reserve a loopback port";
            return;
        }
        port_ = ntohs(addr.sin_port);
    }
    ~RefusingPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    [[nodiscard]] std::string Url() const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/cfg.json";
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace cb::testsupport
