#pragma once

#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <memory>

#include "tests/hostile/HostilePeer.h"
#include "tests/support/ClientProcess.h"
#include "tests/support/ServerProcess.h"

namespace veltrin::testing {

// One hostile case's world: the reference server, the hostile peer in front of it and a fresh real
// client (offscreen, automation mode, a paced file-backed sound device, the event-loop latency
// probe on) that has joined the room as the teacher through the peer.
class HostileSession {
public:
    static constexpr std::uint32_t kOwnUid = 101;
    // The sender of the test's own frames: an account of the rooms file that never joins.
    static constexpr std::uint32_t kOtherUid = 102;

    HostileSession() = default;
    HostileSession(const HostileSession&) = delete;
    HostileSession& operator=(const HostileSession&) = delete;

    struct Options {
        // Wait until the audio channel is up with both devices.
        bool audio = false;
        // Let the client press Reconnect when a lost connection offers it.
        bool reconnect = false;
        // A second participant (straight to the server) publishes the test pattern, and the client
        // watches it through the peer until its window has shown a frame.
        bool watchVideo = false;
    };
    static constexpr const char* kPublisherName = "Sam Student";

    // Starts everything and waits until the client is in the room as the options ask. Answers an
    // empty string or what went wrong.
    std::string start(const Options& options);
    // The highest test-pattern frame number the watched window showed upright since `offset`.
    int lastUprightFrameSince(qsizetype offset);

    HostilePeer& peer() { return *peer_; }
    ClientProcess& client() { return client_; }

    // The client's resident set now and its peak since the last resetPeak(), in KiB.
    long rssKiB();
    long peakKiB();
    void resetPeak();

    // Marks where a case's measures begin: the log's length, the resident set and its peak. Called
    // again once a case has built its bytes, so that the test's own work is not counted.
    void startMeasuring();
    qsizetype measuredFrom() const { return measuredFrom_; }
    long baselineKiB() const { return baselineKiB_; }

    // The log from `offset` on (an offset is a length of log()).
    QString logSince(qsizetype offset) { return client_.log().mid(offset); }
    qsizetype logSize() { return client_.log().size(); }
    // The worst lateness the latency probe reported in the log since `offset` (-1 without a report).
    int worstLatencyMsSince(qsizetype offset) { return worstLatencyMsIn(logSince(offset)); }
    static int worstLatencyMsIn(const QString& log);
    // Waits until the probe has reported twice more from now on: the main thread serves its events.
    bool mainThreadAnswers(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // A ping (a poll packet of type 0) from the frame user `marker` on the main channel; the client
    // answers it with "content done" naming `marker`.
    static QByteArray ping(std::uint32_t marker);
    // A public chat line from the other participant.
    static QByteArray chatLine(const QString& text);
    // Sends a ping and a chat line on the newest main connection and waits for the answer to the
    // ping and for the line in the client's chat.
    std::string laterCommandsWork(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Sanitizer reports and other signs of a crash in the log.
    bool crashed();

private:
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<HostilePeer> peer_;
    ClientProcess client_;
    std::unique_ptr<ClientProcess> publisher_;
    QTemporaryDir alsa_;
    std::uint32_t nextMarker_ = 7000;
    qsizetype measuredFrom_ = 0;
    long baselineKiB_ = 0;
};

}  // namespace veltrin::testing
