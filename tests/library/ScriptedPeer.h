#pragma once

// A stand-in for the server's file channel: accepts connections on loopback and runs a script
// against each one on its own thread, with the wire's own stream classes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "wire/ServerHandshake.h"
#include "wire/Streams.h"
#include "wire/VCTools.h"

namespace veltrin::test {

class ScriptedPeer {
public:
    using Script = std::function<void(InputStream& in, OutputStream& out)>;

    explicit ScriptedPeer(Script script) : script_(std::move(script)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
        ::listen(listener_, 8);
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { run(); });
    }
    ~ScriptedPeer() {
        stopping_ = true;
        acceptor_.join();
        {
            std::lock_guard lock(lock_);
            for (const int fd : connections_) ::shutdown(fd, SHUT_RDWR);
        }
        for (auto& t : sessions_) t.join();
        for (const int fd : connections_) ::close(fd);
        ::close(listener_);
    }
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    int port() const { return port_; }
    int connections() const { return accepted_; }

private:
    void run() {
        while (!stopping_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            ++accepted_;
            std::lock_guard lock(lock_);
            connections_.push_back(fd);
            sessions_.emplace_back([this, fd] {
                FdInputStream in(fd);
                FdOutputStream out(fd);
                script_(in, out);
                ::shutdown(fd, SHUT_WR);
                char sink[4096];
                while (::recv(fd, sink, sizeof sink, 0) > 0) {
                }
            });
        }
    }

    Script script_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::thread acceptor_;
    std::mutex lock_;
    std::vector<int> connections_;
    std::vector<std::thread> sessions_;
};

// The server's side of the opening: reads the version exchange, answers `result`, and reads the
// selector when the client should send one. Answers the selector (or nothing).
inline std::optional<std::int32_t> acceptOpening(InputStream& in, OutputStream& out, std::uint16_t result = 0) {
    if (!readVersionExchange(in)) return std::nullopt;
    writeVersionAnswer(out, result, nullptr);
    if (result != 0) return std::nullopt;
    return readChannelSelector(in);
}

}  // namespace veltrin::test
