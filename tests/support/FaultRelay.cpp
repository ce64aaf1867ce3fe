/*
 * Relays loopback TCP connections on one background thread that owns every link and socket. The
 * test's thread only sets shared flags under the mutex and writes a byte to the wake pipe, which
 * makes the thread's poll return at once. Each round the thread reads the flags, rebuilds the poll
 * set (wake pipe, listener, then two slots per link), accepts a new client, reads each side into
 * its link's pending buffer and pumps pending bytes out as the mode allows. closeAll and
 * resetMidFrame then wait for the thread to clear or report the flag they armed. FullBacklogPort
 * fills a listener's accept queue with nonblocking connects until one hangs.
 */
#include "FaultRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace veltrin::testing {

namespace {

using Clock = std::chrono::steady_clock;
// In Trickle mode each direction sends one byte, then waits this long, so 10 bytes take about a
// second; run() polls every 10 ms in that mode, so a due byte is late by at most that.
constexpr auto kTrickleGap = std::chrono::milliseconds(100);
// Past this much waiting in the relay a direction stops reading, as a full socket buffer would.
constexpr std::size_t kMaxPending = 4 * 1024 * 1024;

// Port 0 lets bind pick a free port; address and port are stored in network byte order.
sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Answers the port the kernel picked for a socket bound to port 0, or 0 when getsockname fails,
// which leaves port() at 0.
int boundPort(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

// Keeps the existing flags and adds O_NONBLOCK, so reads and sends on the relay thread answer
// EAGAIN instead of blocking the poll loop.
void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }

// SO_LINGER on with a zero timeout makes close discard unsent data and send RST instead of FIN,
// which the client sees as a reset connection.
void resetAndClose(int fd) {
    const linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
}

}  // namespace

// One client connection and its paired server connection, with the bytes read from each side that
// still wait to go to the other; used by the relay thread, and by the destructor only after that
// thread is joined.
struct FaultRelay::Link {
    int client = -1;
    int server = -1;
    std::vector<char> toClient;
    std::vector<char> toServer;
    // When the next trickled byte may go in each direction; the zero start lets the first byte go
    // at once.
    Clock::time_point nextToClient{};
    Clock::time_point nextToServer{};
    // Set once the sockets are closed; run() deletes dead links at the end of its round.
    bool dead = false;
    // A side hung up while nothing was read: left out of the polls until the line moves again,
    // when reading finds the end.
    bool hungUp = false;

    // A second call closes nothing more, since both descriptors are already -1.
    void close() {
        if (client >= 0) ::close(client);
        if (server >= 0) ::close(server);
        client = server = -1;
        dead = true;
    }
};

// On any setup failure the constructor returns early with port_ 0 and no thread, so port() 0 tells
// the test the relay is not running.
FaultRelay::FaultRelay(int targetPort, const char* listenAddress) : target_(targetPort) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // SO_REUSEADDR lets the listener bind even while earlier connections on the port are in
    // TIME_WAIT.
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in any = loopback(0);
    // A listenAddress that is not a dotted IPv4 address stops the setup here.
    if (::inet_pton(AF_INET, listenAddress, &any.sin_addr) != 1) return;
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0 || ::listen(listener_, 16) != 0)
        return;
    setNonBlocking(listener_);
    port_ = boundPort(listener_);
    // The pipe is nonblocking, so a setter never blocks on a full pipe and run() can drain it
    // until read fails.
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    // The thread starts last, once listener_ and wake_ are set, since run() reads them without the
    // mutex.
    thread_ = std::thread([this] { run(); });
}

// stop_ plus a wake byte end the thread's current poll at once; links are closed and freed only
// after join.
FaultRelay::~FaultRelay() {
    stop_ = true;
    if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
    if (thread_.joinable()) thread_.join();
    for (Link* link : links_) {
        link->close();
        delete link;
    }
    if (listener_ >= 0) ::close(listener_);
    for (int fd : wake_)
        if (fd >= 0) ::close(fd);
}

// Once HalfOpen is set every later mode is ignored, so the relay stays silent for the rest of the
// test. The wake byte makes run() pick up the new mode without waiting out its 200 ms poll.
void FaultRelay::setMode(Mode mode) {
    {
        std::lock_guard lock(mutex_);
        // A half-open peer does not come back.
        if (mode_ != Mode::HalfOpen) mode_ = mode;
    }
    (void)!::write(wake_[1], "x", 1);
}

// Waits up to 200 rounds of 5 ms, about a second, for run() to clear the flag after closing the
// links, and returns either way without saying which happened.
void FaultRelay::closeAll() {
    {
        std::lock_guard lock(mutex_);
        closeAll_ = true;
    }
    (void)!::write(wake_[1], "x", 1);
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard lock(mutex_);
            if (!closeAll_) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Arms the cut and checks every 2 ms for run() to report it. On timeout the flag is disarmed and
// resetDone_ read under one lock, so a cut made just before the deadline still answers true.
bool FaultRelay::resetMidFrame(std::chrono::milliseconds timeout) {
    {
        std::lock_guard lock(mutex_);
        resetArmed_ = true;
        resetDone_ = false;
    }
    (void)!::write(wake_[1], "x", 1);
    const auto until = Clock::now() + timeout;
    while (Clock::now() < until) {
        {
            std::lock_guard lock(mutex_);
            if (resetDone_) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::lock_guard lock(mutex_);
    resetArmed_ = false;
    return resetDone_;
}

// The target is reached with a blocking connect before the socket is made nonblocking, so a link
// starts only once both ends exist; a refused target drops the client's connection at once.
void FaultRelay::acceptOne() {
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) return;
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in target = loopback(target_);
    if (::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        ::close(server);
        ::close(client);
        return;
    }
    setNonBlocking(server);
    // TCP_NODELAY on both sides keeps single trickled bytes from being held back by Nagle's
    // algorithm.
    const int on = 1;
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto* link = new Link;
    link->client = client;
    link->server = server;
    links_.push_back(link);
    // Counts only connections whose target connect succeeded.
    ++accepted_;
}

// Writes what waits for one side: all of it, or one byte when trickling and the byte is due.
void FaultRelay::pump(Link& link, bool toClient, Clock::time_point now) {
    std::vector<char>& pending = toClient ? link.toClient : link.toServer;
    Clock::time_point& next = toClient ? link.nextToClient : link.nextToServer;
    if (pending.empty() || link.dead) return;
    Mode mode;
    {
        std::lock_guard lock(mutex_);
        mode = mode_;
    }
    std::size_t n = pending.size();
    // Stall and HalfOpen keep the bytes in pending; they go out if the mode returns to Pass or
    // Trickle, which HalfOpen never does.
    if (mode == Mode::Stall || mode == Mode::HalfOpen) return;
    if (mode == Mode::Trickle) {
        // Example: a byte sent at t sets next to t + 100 ms, so a call at t + 40 ms sends nothing.
        if (now < next) return;
        n = 1;
        next = now + kTrickleGap;
    }
    const ssize_t k = ::send(toClient ? link.client : link.server, pending.data(), n, MSG_NOSIGNAL);
    // A full socket buffer or an interrupt leaves pending as it is for the next round; any other
    // failure, or nothing sent, ends the link.
    if (k < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (k <= 0) {
        link.close();
        return;
    }
    // Only the k bytes the kernel took are removed, so a partial send keeps the rest in order.
    pending.erase(pending.begin(), pending.begin() + k);
    // Counts bytes handed to the client's socket, not bytes the client has read.
    if (toClient) toClient_ += static_cast<std::size_t>(k);
}

void FaultRelay::run() {
    std::vector<pollfd> fds;
    // A 64 KiB buffer on the thread's stack, reused for every recv.
    char chunk[65536];
    while (!stop_) {
        Mode mode;
        bool closeAll;
        bool resetArmed;
        {
            std::lock_guard lock(mutex_);
            mode = mode_;
            closeAll = closeAll_;
            resetArmed = resetArmed_;
        }
        // shutdown sends FIN to each peer; the flag is cleared only after all links are closed,
        // which is what closeAll() waits for.
        if (closeAll) {
            for (Link* link : links_) {
                if (link->dead) continue;
                ::shutdown(link->client, SHUT_RDWR);
                ::shutdown(link->server, SHUT_RDWR);
                link->close();
            }
            std::lock_guard lock(mutex_);
            closeAll_ = false;
        }
        // Only Pass and Trickle read or write; in Stall and HalfOpen the sockets are polled with
        // no events, so the kernel buffers fill as a stuck peer's would.
        const bool moving = mode == Mode::Pass || mode == Mode::Trickle;
        fds.clear();
        fds.push_back({wake_[0], POLLIN, 0});
        fds.push_back({listener_, POLLIN, 0});
        for (Link* link : links_) {
            short clientEvents = 0;
            short serverEvents = 0;
            if (!link->dead && moving) {
                if (link->toServer.size() < kMaxPending) clientEvents |= POLLIN;
                if (link->toClient.size() < kMaxPending) serverEvents |= POLLIN;
                // POLLOUT is asked only in Pass; in Trickle the 10 ms timeout wakes the loop for
                // each due byte instead.
                if (mode == Mode::Pass && !link->toClient.empty()) clientEvents |= POLLOUT;
                if (mode == Mode::Pass && !link->toServer.empty()) serverEvents |= POLLOUT;
            }
            if (moving) link->hungUp = false;
            // A negative descriptor makes poll skip the slot, yet every link still takes two slots
            // so the index 2 + 2 * i below finds it.
            const bool out = link->dead || link->hungUp;
            fds.push_back({out ? -1 : link->client, clientEvents, 0});
            fds.push_back({out ? -1 : link->server, serverEvents, 0});
        }
        const int timeout = mode == Mode::Trickle ? 10 : 200;
        // An interrupted poll just runs the round again; any other poll failure ends the thread.
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
        // Reads the pipe dry, so one wake-up answers every byte written since the last round.
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(wake_[0], drain, sizeof drain) > 0) {
            }
        }
        // One accept per round; further waiting clients keep the listener readable and are taken
        // in later rounds.
        if (fds[1].revents & POLLIN) acceptOne();
        const auto now = Clock::now();
        // The bound on fds skips a link acceptOne added this round, which has no slots yet; it is
        // first polled next round.
        for (std::size_t i = 0; i < links_.size() && 2 + 2 * i + 1 < fds.size(); ++i) {
            Link& link = *links_[i];
            if (link.dead) continue;
            const short fromClient = fds[2 + 2 * i].revents;
            const short fromServer = fds[2 + 2 * i + 1].revents;
            // In Stall or HalfOpen a hang-up would make poll return at once every round; hungUp
            // leaves the link out of the polls until the mode moves again.
            if (!moving && ((fromClient | fromServer) & (POLLHUP | POLLERR))) link.hungUp = true;
            if (moving && (fromServer & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t k = ::recv(link.server, chunk, sizeof chunk, 0);
                if (k == 0 || (k < 0 && errno != EAGAIN && errno != EINTR)) {
                    // The server went: pass on what is left, then the end.
                    if (!link.toClient.empty()) (void)!::send(link.client, link.toClient.data(), link.toClient.size(), MSG_NOSIGNAL);
                    link.close();
                    continue;
                }
                // The cut needs at least 2 bytes so the half passed on is at least one; e.g. a
                // 10-byte piece sends what was pending plus its first 5 bytes, then resets.
                if (k > 0 && resetArmed && k >= 2) {
                    std::vector<char> cut(link.toClient);
                    cut.insert(cut.end(), chunk, chunk + k / 2);
                    std::size_t sent = 0;
                    // Up to 100 tries with 1 ms sleeps, about 100 ms, to get the cut bytes out
                    // before the reset; whatever did not fit is dropped with the connection.
                    for (int tries = 0; sent < cut.size() && tries < 100; ++tries) {
                        const ssize_t w = ::send(link.client, cut.data() + sent, cut.size() - sent, MSG_NOSIGNAL);
                        if (w > 0) sent += static_cast<std::size_t>(w);
                        else std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                    toClient_ += sent;
                    // RST goes to the client only; the server side gets a plain close.
                    resetAndClose(link.client);
                    ::close(link.server);
                    link.client = link.server = -1;
                    link.dead = true;
                    // The local copy is cleared too, so no other link is cut in this round.
                    std::lock_guard lock(mutex_);
                    resetArmed_ = false;
                    resetDone_ = true;
                    resetArmed = false;
                    continue;
                }
                if (k > 0) link.toClient.insert(link.toClient.end(), chunk, chunk + k);
            }
            if (moving && (fromClient & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t k = ::recv(link.client, chunk, sizeof chunk, 0);
                // The client went: what it sent is passed to the server in one try, then both
                // sides close.
                if (k == 0 || (k < 0 && errno != EAGAIN && errno != EINTR)) {
                    if (!link.toServer.empty()) (void)!::send(link.server, link.toServer.data(), link.toServer.size(), MSG_NOSIGNAL);
                    link.close();
                    continue;
                }
                if (k > 0) link.toServer.insert(link.toServer.end(), chunk, chunk + k);
            }
            // Pumping after reading lets bytes read in this round go out at once in Pass mode.
            pump(link, true, now);
            pump(link, false, now);
        }
        // Finished links go; their pairs of slots are rebuilt on the next round.
        links_.erase(std::remove_if(links_.begin(), links_.end(),
                                    [](Link* link) {
                                        if (!link->dead) return false;
                                        delete link;
                                        return true;
                                    }),
                     links_.end());
    }
}

// Opens up to 8 nonblocking connects to its own listener; completed ones sit in the queue, and the
// first still pending after 300 ms shows the queue full and sets port_. If none hangs or a connect
// fails outright, port_ stays 0.
FullBacklogPort::FullBacklogPort() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in any = loopback(0);
    // A backlog of 0 holds one finished handshake; once that one waits, SYNs are dropped.
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0 || ::listen(listener_, 0) != 0)
        return;
    const int port = boundPort(listener_);
    const sockaddr_in target = loopback(port);
    for (int i = 0; i < 8; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        // Every filler is kept until the destructor, since closing one would free its place in the
        // queue.
        fillers_.push_back(fd);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) continue;
        if (errno != EINPROGRESS) return;
        pollfd p{fd, POLLOUT, 0};
        // This one hangs: the queue is full.
        if (::poll(&p, 1, 300) == 0) {
            port_ = port;
            return;
        }
    }
}

FullBacklogPort::~FullBacklogPort() {
    for (int fd : fillers_) ::close(fd);
    if (listener_ >= 0) ::close(listener_);
}

}  // namespace veltrin::testing
