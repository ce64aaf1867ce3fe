#include "TcpStreamPair.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace veltrin {
namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// A peer that vanishes without closing (a pulled cable, a suspended laptop's router, a crashed
// host) leaves the socket open forever, and the protocol answers no keep-alive. The kernel notices
// instead: probes while the line is idle, and a limit on data that goes unacknowledged (the main
// channel's keep-alive every 30 seconds is such data), after which reads and writes fail as for any
// lost connection.
void watchForSilence(int fd) {
    const int on = 1;
    const int idle = TcpStreamPair::kKeepAliveIdleSeconds;
    const int interval = TcpStreamPair::kKeepAliveIntervalSeconds;
    const int count = TcpStreamPair::kKeepAliveProbes;
    const unsigned int userTimeout = TcpStreamPair::kUnacknowledgedLimitMs;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, sizeof userTimeout);
}

// Connects one resolved address before the deadline; answers the socket or -1 with errno set.
int connectOne(const addrinfo* ai, Clock::time_point deadline) {
    const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) return -1;
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int rc = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
    if (rc < 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        do {
            rc = ::poll(&p, 1, remainingMs(deadline));
        } while (rc < 0 && errno == EINTR);
        if (rc == 0) {
            ::close(fd);
            errno = ETIMEDOUT;
            return -1;
        }
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (rc < 0 || err != 0) {
            ::close(fd);
            errno = err != 0 ? err : errno;
            return -1;
        }
    } else if (rc < 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    watchForSilence(fd);
    return fd;
}

int connectTcp(const std::string& host, int port, Clock::time_point deadline, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    const int gai = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
    if (gai != 0) {
        error = "cannot resolve " + host + ": " + ::gai_strerror(gai);
        return -1;
    }
    int fd = -1;
    int lastErr = 0;
    for (const addrinfo* ai = list; ai != nullptr && fd < 0; ai = ai->ai_next) {
        fd = connectOne(ai, deadline);
        if (fd < 0) lastErr = errno;
        if (remainingMs(deadline) == 0 && fd < 0) break;
    }
    ::freeaddrinfo(list);
    if (fd < 0) error = std::string("cannot connect to ") + host + ":" + service + ": " + std::strerror(lastErr);
    return fd;
}

// Blocking exchange helpers bounded by the deadline (the socket is blocking; poll guards each wait).
bool sendAll(int fd, const std::uint8_t* p, std::size_t n, Clock::time_point deadline) {
    while (n > 0) {
        pollfd pfd{fd, POLLOUT, 0};
        if (::poll(&pfd, 1, remainingMs(deadline)) <= 0) return false;
        const ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

bool recvAll(int fd, std::uint8_t* p, std::size_t n, Clock::time_point deadline) {
    while (n > 0) {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, remainingMs(deadline)) <= 0) return false;
        const ssize_t k = ::recv(fd, p, n, 0);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

// The proxy's socket as the handshake sees it, every exchange bounded by the connection's deadline.
class SocketLink final : public SocksLink {
public:
    SocketLink(int fd, Clock::time_point deadline) : fd_(fd), deadline_(deadline) {}
    bool send(const std::uint8_t* data, std::size_t size) override { return sendAll(fd_, data, size, deadline_); }
    bool receive(std::uint8_t* data, std::size_t size) override { return recvAll(fd_, data, size, deadline_); }

private:
    int fd_;
    Clock::time_point deadline_;
};

}  // namespace

TcpStreamPair::TcpStreamPair(std::string host, int port) : host_(std::move(host)), port_(port) {}

TcpStreamPair::~TcpStreamPair() { close(); }

bool TcpStreamPair::open(int timeoutMs) {
    close();
    error_.clear();
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (port_ < 0 || port_ > 65535) {
        error_ = "invalid port " + std::to_string(port_);
        return false;
    }
    int fd = -1;
    if (proxy_.enabled()) {
        fd = connectTcp(proxy_.host, proxy_.port, deadline, error_);
        if (fd >= 0) {
            SocketLink link(fd, deadline);
            const bool ok = proxy_.version == 4 ? socks4Handshake(link, host_, port_, proxy_, error_)
                                                : socks5Handshake(link, host_, port_, proxy_, error_);
            if (!ok) {
                if (error_.empty()) error_ = "SOCKS proxy failed";
                ::close(fd);
                fd = -1;
            }
        }
    } else {
        fd = connectTcp(host_, port_, deadline, error_);
    }
    if (fd < 0) return false;
    fd_ = fd;
    in_ = std::make_unique<FdInputStream>(fd_);
    out_ = std::make_unique<FdOutputStream>(fd_);
    return true;
}

int TcpStreamPair::setNoDelay() {
    const int on = 1;
    return ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

int TcpStreamPair::setReceiveTimeout(int timeoutMs) {
    timeval tv{};
    if (timeoutMs > 0) {
        tv.tv_sec = timeoutMs / 1000;
        tv.tv_usec = static_cast<suseconds_t>(timeoutMs % 1000) * 1000;
    }
    return ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

void TcpStreamPair::shutdown() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void TcpStreamPair::close() {
    if (in_) in_->close();
    if (out_) out_->close();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace veltrin
