#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace veltrin {

class ConnectionObserver;
class TSocketConnector;

// What the connect sequence works from: a copy the owner takes on the main thread, so that the
// sequence's thread never reads state the main thread may change meanwhile.
struct ConnectRequest {
    std::string host;
    int port1 = 0;
    int port2 = 0;
    int port3 = 0;
    std::string userName;
    std::string password;
    int roomId = 0;
    std::string token;
    bool sendToken = false;
};

// Opens the main connection and asks for the room, on a thread of its own ("ConnectSequence"):
//
//   1. connects on port1, then on port2 and port3 while an attempt answers neither success (0, or
//      400: the server is newer) nor 21 (this client is outdated, which no other port changes);
//      the observer learns each port before it is tried;
//   2. after success: reports status 0, logs on (a refusal ends the sequence with its code), starts
//      the connector's reader and writer, offers the update after a 400 and waits for the answer,
//      then sends the token (when asked to), the connection speed, the time zone, the request for
//      the remote ports and the request to join the room;
//   3. hands the result to the observer (Safe_ReceiveConnectionResult, not waited for).
//
// cancel() makes the thread stop before its next step; a cancelled sequence shuts the connection
// down instead of reporting a result.
//
// Threads: the connector and the observer must outlive the sequence. Until its result call, the
// thread makes calls to the observer that wait for the owner's main thread (the ports, the statuses,
// the outdated notice, the client record read by the log-on, the update offer). The destructor joins
// the thread, so it must never run on the main thread while the thread may be inside one of those
// calls: the two would wait for each other. The owner therefore either
//   - destroys the sequence on the main thread only once it can no longer wait: from the result
//     call on (posted, and after it the thread only ends) or once finished() answers true; or
//   - lets go of a sequence it no longer wants by calling cancel(), which never blocks, and hands
//     the sequence (together with the connector and whatever the observer needs) to a Workers task
//     that destroys it away from the main thread; before quitting, the application waits until its
//     Workers are idle while it keeps serving main-thread calls.
class ConnectSequence {
public:
    static constexpr int kConnectTimeoutMs = 4000;
    // The connection speed every client announces, in bytes per second in and out.
    static constexpr int kSpeedBytesIn = 1000;
    static constexpr int kSpeedBytesOut = 2000;

    ConnectSequence(TSocketConnector& connector, ConnectionObserver& observer, ConnectRequest request);
    // Cancels and joins; see the threading note above for where it may run.
    ~ConnectSequence();
    ConnectSequence(const ConnectSequence&) = delete;
    ConnectSequence& operator=(const ConnectSequence&) = delete;

    // Starts the thread; the owner calls it once, later calls do nothing.
    void start();
    // Any thread; never blocks. The thread stops before its next step, shuts the connection down and
    // reports no result; a step under way (an attempt, the log-on, an observer call) runs to its end
    // first. A result already being handed over is not taken back: an owner that cancelled ignores
    // results that still reach it.
    void cancel();
    bool cancelled() const;
    // Whether the thread has made its last call (the result, or shutting the connection down).
    bool finished() const;

private:
    void run();
    int connectAndJoin();
    int connectOn(int port);

    TSocketConnector& connector_;
    ConnectionObserver& observer_;
    const ConnectRequest request_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

}  // namespace veltrin
