/*
 * Sets up one hostile case and gives it ways to measure and probe the client. `start` brings up
 * the reference server with the test rooms, puts a HostilePeer in front of its port and launches
 * the client through the peer (plus, for video, a publisher straight to the server). It then waits
 * on what the peer saw and on the client's log until the requested channels are up. Log offsets
 * are lengths of `log()`, so `logSince` and the latency and frame scans look only past a mark.
 * `ping` and `chatLine` build frames a case injects, and `laterCommandsWork` uses them to show the
 * main channel still works.
 */
#include "tests/hostile/HostileSession.h"

#include <QFile>
#include <QRegularExpression>

#include "tests/support/TestRooms.h"
#include "wire/CommandIds.h"
#include "wire/PingPacket.h"
#include "wire/TextMessage.h"

using namespace std::chrono_literals;

namespace veltrin::testing {

namespace {


// Takes the first token after the label on the first line starting with `field`. For example,
// "VmRSS:   52340 kB" gives 52340. Answers -1 when the status file cannot be opened or has no such
// line.
long statusField(qint64 pid, const char* field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

}  // namespace

// The server starts first because the peer needs its port. Every environment value is set before
// `client_.start`, which launches the process with them.
std::string HostileSession::start(const Options& options) {
    server_ = std::make_unique<ServerProcess>();
    if (!server_->start(1, {QStringLiteral("--rooms"), writeTempFile(QString::fromLatin1(kTestRooms))}))
        return "server: " + server_->error().toStdString();
    peer_ = std::make_unique<HostilePeer>(server_->port());
    client_.setEnvironment(QStringLiteral("VELTRIN_AUTOMATION_LATENCY"), QStringLiteral("1"));
    client_.setEnvironment(QStringLiteral("ALSA_CONFIG_PATH"),
                           QStringLiteral("/usr/share/alsa/alsa.conf:") + QStringLiteral(VELTRIN_PACED_ALSA_CONF));
    client_.setEnvironment(QStringLiteral("VELTRIN_ALSA_DIR"), alsa_.path());
    // A sanitizer build keeps freed memory aside for a while; a small quarantine keeps the growth
    // measured here about what the client holds.
    client_.setEnvironment(QStringLiteral("ASAN_OPTIONS"),
                           qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":quarantine_size_mb=16"));
    if (options.reconnect) client_.setEnvironment(QStringLiteral("VELTRIN_AUTOMATION_RECONNECT"), QStringLiteral("1"));
    if (options.watchVideo) {
        client_.setEnvironment(QStringLiteral("VELTRIN_AUTOMATION_WATCH"), QString::fromLatin1(kPublisherName));
        publisher_ = std::make_unique<ClientProcess>();
        publisher_->setSettings({QStringLiteral("VideoSelectedWebCam=test-pattern")});
        publisher_->setEnvironment(QStringLiteral("VELTRIN_AUTOMATION_WEBCAM"), QStringLiteral("1"));
        // The publisher joins at the server's own port, not the peer's, so only the watching
        // client's traffic passes through the peer.
        if (!publisher_->start({QStringLiteral("vcc8join://127.0.0.1:%1/student1/student1/1001").arg(server_->port())}))
            return "the publisher did not start";
    }
    const QString link = QStringLiteral("vcc8join://127.0.0.1:%1/teacher/teacher/1001").arg(peer_->port());
    if (!client_.start({link})) return "the client did not start";
    // The join counts once the peer has seen an AfterJoin frame from the client on the main
    // channel. `hasExited` in the predicate ends the wait early when the client dies, and the
    // check below then reports its log.
    const bool joined = waitUntil(
        [&] { return peer_->sentCount(selector::Main, cmd::AfterJoin) > 0 || client_.hasExited(); }, 60s);
    if (!joined || client_.hasExited()) return "the client did not join: " + client_.log().toStdString();
    if (options.audio) {
        const bool up = waitUntil([&] {
            return client_.logContains(QStringLiteral("Init Audio: Result")) || client_.hasExited();
        }, 60s);
        // The speakers must play: voice then reaches the decoder.
        static const QRegularExpression playing(QStringLiteral("Init Audio: Result 0, .*AcmOut Device -?\\d+, Status 1"));
        if (!up || !playing.match(client_.log()).hasMatch() || peer_->latest(selector::Audio) == nullptr)
            return "the audio channel did not come up: " + client_.log().toStdString();
    }
    if (options.watchVideo) {
        // A frame number of 0 or more means at least one upright frame of the publisher's pattern
        // is in the whole log.
        if (!waitUntil([&] { return lastUprightFrameSince(0) >= 0 || client_.hasExited(); }, 60s) ||
            peer_->latest(selector::Video) == nullptr)
            return "the client shows no video: " + client_.log().toStdString() + "\n---- publisher\n" +
                   publisher_->log().toStdString();
    }
    // Whatever the client shows of its start is over before the case begins.
    if (!mainThreadAnswers()) return "no latency report: " + client_.log().toStdString();
    return {};
}

// Both values are in KiB as the kernel reports them, or -1 when the status file is unreadable.
long HostileSession::rssKiB() { return statusField(client_.processId(), "VmRSS:"); }
long HostileSession::peakKiB() { return statusField(client_.processId(), "VmHWM:"); }

void HostileSession::resetPeak() {
    // "5" resets the peak resident set to the current one.
    QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(client_.processId()));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// The log length is taken first, then the resident baseline. The peak is reset last, so `peakKiB`
// covers only what happens from here.
void HostileSession::startMeasuring() {
    measuredFrom_ = logSize();
    baselineKiB_ = rssKiB();
    resetPeak();
}

// Keeps the largest value, not the last. Reports of 3, 41 and 7 ms give 41; no report gives -1.
int HostileSession::worstLatencyMsIn(const QString& log) {
    static const QRegularExpression line(QStringLiteral("automation: latency (\\d+) ms"));
    int worst = -1;
    auto it = line.globalMatch(log);
    while (it.hasNext()) worst = std::max(worst, it.next().captured(1).toInt());
    return worst;
}

// The pattern is built on each call because it names the publisher. The scan answers the highest
// frame number seen, whatever order the lines came in.
int HostileSession::lastUprightFrameSince(qsizetype offset) {
    const QRegularExpression line(QStringLiteral("automation: video window \"%1\" frame (\\d+) upright 1")
                                      .arg(QString::fromLatin1(kPublisherName)));
    int last = -1;
    auto it = line.globalMatch(logSince(offset));
    while (it.hasNext()) last = std::max(last, it.next().captured(1).toInt());
    return last;
}

// Counts only reports written after `from`, so reports from before the call do not satisfy the
// wait.
bool HostileSession::mainThreadAnswers(std::chrono::milliseconds timeout) {
    const qsizetype from = logSize();
    return waitUntil([&] { return logSince(from).count(QStringLiteral("automation: latency ")) >= 2; }, timeout);
}

// The marker goes into both FromID and the frame's user id. The client's ContentDone answer names
// it, which lets `sentCount(..., ContentDone, marker)` find the answer to this ping alone.
QByteArray HostileSession::ping(std::uint32_t marker) {
    TPingPacket packet;
    packet.ID = 1;
    packet.FromID = static_cast<std::int32_t>(marker);
    packet.ToID = static_cast<std::int32_t>(kOwnUid);
    Bytes md;
    packet.writeToMD(md);
    return frame(cmd::PingPacket, marker, bytesOf(md));
}

// The line comes from kOtherUid in room 1001, the room the client joined.
QByteArray HostileSession::chatLine(const QString& text) {
    TTextMessage message;
    message.FromUID = static_cast<std::int32_t>(kOtherUid);
    message.RoomID = 1001;
    message.Text = text.toStdString();
    Bytes md;
    message.writeToMD(md);
    return frame(cmd::TextMessage, kOtherUid, bytesOf(md));
}

std::string HostileSession::laterCommandsWork(std::chrono::milliseconds timeout) {
    // Each call uses a new marker, starting at 7000, so an earlier answer is never counted for
    // this ping.
    const std::uint32_t marker = nextMarker_++;
    const QString text = QStringLiteral("still here %1").arg(marker);
    const qsizetype from = logSize();
    // Ping and chat line go in one write, so they reach the client right after whatever the case
    // sent.
    if (!peer_->inject(selector::Main, ping(marker) + chatLine(text))) return "no open main connection";
    if (!waitUntil([&] { return peer_->sentCount(selector::Main, cmd::ContentDone, marker) > 0; }, timeout))
        return "the ping was not answered";
    if (!waitUntil([&] { return logSince(from).contains(text); }, timeout)) return "the chat line did not arrive";
    return {};
}

// True once the process is gone or the log holds an AddressSanitizer, LeakSanitizer or UBSan
// "runtime error:" report.
bool HostileSession::crashed() {
    const QString log = client_.log();
    return client_.hasExited() || log.contains(QStringLiteral("AddressSanitizer")) ||
           log.contains(QStringLiteral("runtime error:")) || log.contains(QStringLiteral("LeakSanitizer"));
}

}  // namespace veltrin::testing
