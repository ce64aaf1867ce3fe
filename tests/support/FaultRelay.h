#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace veltrin::testing {

// A TCP relay on a loopback port of its own between the client and a server, which breaks the
// connections it carries on request, the way networks and servers break them. Every connection the
// client opens to the relay's port (the main channel and the media channels the server names with
// the same port) is paired with a fresh connection to the target port. Plain sockets and one
// thread, so that what the relay does is not delayed by the test's event loop.
class FaultRelay {
public:
    enum class Mode {
        Pass,      // bytes go through as they come
        Trickle,   // one byte every 100 ms in each direction, the rest waits in the relay
        Stall,     // nothing goes through, nothing is read; the sockets stay open
        HalfOpen,  // as Stall, for good: a peer that stopped reading and answering
    };

    // Listens on port 0 of `listenAddress` (a loopback address) and relays to the target port on
    // 127.0.0.1.
    explicit FaultRelay(int targetPort, const char* listenAddress = "127.0.0.1");
    ~FaultRelay();
    FaultRelay(const FaultRelay&) = delete;
    FaultRelay& operator=(const FaultRelay&) = delete;

    int port() const { return port_; }
    void setMode(Mode mode);
    // Closes every connection in order (FIN to both sides).
    void closeAll();
    // Waits for the next piece the server sends (at most `timeout`), passes the first half of it to
    // the client and resets the client's connection (RST, SO_LINGER 0) there: a frame cut in the
    // middle. Answers whether a piece came. The server's side is closed.
    bool resetMidFrame(std::chrono::milliseconds timeout);
    // How many connections the client has opened through the relay so far.
    int accepted() const { return accepted_.load(); }
    // Bytes passed to the client so far.
    std::size_t bytesToClient() const { return toClient_.load(); }

private:
    struct Link;
    void run();
    void acceptOne();
    void pump(Link& link, bool toClient, std::chrono::steady_clock::time_point now);

    int target_;
    int listener_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::mutex mutex_;
    Mode mode_ = Mode::Pass;
    bool closeAll_ = false;
    bool resetArmed_ = false;
    bool resetDone_ = false;
    std::vector<Link*> links_;
    std::atomic<int> accepted_{0};
    std::atomic<std::size_t> toClient_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A loopback port whose listener never accepts and whose accept queue is already full: the kernel
// drops further SYNs, so a connect to it neither succeeds nor fails until the caller gives up.
class FullBacklogPort {
public:
    FullBacklogPort();
    ~FullBacklogPort();
    FullBacklogPort(const FullBacklogPort&) = delete;
    FullBacklogPort& operator=(const FullBacklogPort&) = delete;
    // 0 when the queue could not be filled.
    int port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

}  // namespace veltrin::testing
