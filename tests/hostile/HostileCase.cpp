/*
 * Runs one row of a hostile table from start to finish. It starts a fresh HostileSession set up
 * for the attacked channel and lets the row's attack send its bytes through the peer. It then
 * waits until no dribbled bytes are left to go out and checks the outcome the row names. Each
 * outcome branch looks for its own log line or box in the log since `from`, then proves that a
 * later valid command is still answered. After that come the row's own check and the checks every
 * row shares: the latency probe, crashes, memory growth and the worst main-thread block.
 */
#include "tests/hostile/HostileCase.h"

#include <cstdio>

#include "wire/CommandIds.h"

using namespace std::chrono_literals;

namespace veltrin::testing {

namespace {

// 200 * 1024 KiB = 204800 KiB, which is 200 MiB. It is compared with the session's peak minus its
// baseline, so memory the client already held before the row does not count.
constexpr long kMaxGrowthKiB = 200 * 1024;
// Every latency report since `from`, or since `from` up to a reconnect, must stay below this.
constexpr int kMaxBlockMs = 200;

const QString kConnectionLostBox = QStringLiteral("automation: box \"Connection Lost\"");
const QString kAudioLostLine = QStringLiteral("Your audio connection was lost.");
// Built from the publisher's name, so only the watched video's window closing matches.
const QString kVideoClosed =
    QStringLiteral("automation: video window \"%1\" closed").arg(QString::fromLatin1(HostileSession::kPublisherName));

// The audio reader still reads at frame boundaries: a frame past the channel's ceiling is seen as
// one and ends the channel with its message.
std::string audioReaderInStep(HostileSession& s, qsizetype from) {
    // A header that claims 0xFFFFFFFF bytes and carries none. A reader at a frame boundary takes
    // it as a header and ends the channel. A reader stuck inside an earlier frame swallows it as
    // payload, and no loss line appears within the 15 s.
    const QByteArray ceiling = frameWithSize(cmd::AudioBlockIn, HostileSession::kOtherUid, 0xFFFFFFFFu, {});
    // inject fails when the audio link is gone or the client has closed it.
    if (!s.peer().inject(selector::Audio, ceiling)) return "the audio channel was closed";
    if (!waitUntil([&] { return s.logSince(from).contains(kAudioLostLine); }, 15s))
        return "a frame past the ceiling went unseen: the audio reader is out of step";
    return {};
}

}  // namespace

void runHostileCase(const HostileCase& row, Channel channel) {
    const bool audio = channel == Channel::Audio;
    if (row.knownFault != nullptr && !qEnvironmentVariableIsSet("VELTRIN_HOSTILE_KNOWN_FAULTS"))
        GTEST_SKIP() << "known fault: " << row.knownFault;
    HostileSession s;
    HostileSession::Options options;
    options.audio = audio;
    // Reconnect is enabled only for rows that expect the main connection to end, so those rows can
    // prove that Reconnect builds a working session.
    options.reconnect = row.outcome == Outcome::ConnectionLost;
    options.watchVideo = channel == Channel::Video;
    const std::string why = s.start(options);
    ASSERT_TRUE(why.empty()) << why;
    s.startMeasuring();
    row.attack(s);
    // Read after the attack, so that a startMeasuring the attack calls itself (as the tables' send
    // helpers do) moves `from` past the row's own setup.
    const qsizetype from = s.measuredFrom();
    // 120 s leaves room for slow dribbles, such as three voice blocks sent one byte per
    // millisecond.
    ASSERT_TRUE(waitUntil([&] { return !s.peer().dribbling(selector::Main) && !s.peer().dribbling(selector::Audio); },
                          120s));

    switch (row.outcome) {
    case Outcome::CarriesOn: {
        const std::string later = s.laterCommandsWork(30s);
        EXPECT_TRUE(later.empty()) << later;
        const QString expected = row.expectedBox ? QStringLiteral("automation: box \"%1\"").arg(QLatin1String(row.expectedBox)) : QString();
        const QString shown = s.logSince(from);
        const auto boxes = shown.count(QStringLiteral("automation: box"));
        // With an expected box, every box shown must be that one: three open requests shown three
        // times give 3 == 3. Without one, no box at all may appear.
        EXPECT_EQ(boxes, expected.isEmpty() ? 0 : shown.count(expected)) << shown.toStdString();
        if (audio) {
            // This must come before audioReaderInStep, because that probe ends the channel on
            // purpose and writes the same loss line into the log since `from`.
            EXPECT_FALSE(s.logSince(from).contains(kAudioLostLine)) << "the audio channel was lost";
            const std::string inStep = audioReaderInStep(s, from);
            EXPECT_TRUE(inStep.empty()) << inStep;
        }
        if (channel == Channel::Video) {
            // The publisher's later frames are still decoded and shown upright.
            const int before = s.lastUprightFrameSince(0);
            const qsizetype now = s.logSize();
            EXPECT_TRUE(waitUntil([&] { return s.lastUprightFrameSince(now) > before; }, 20s))
                << "the video shows no later frame: " << s.logSince(from).toStdString();
            EXPECT_FALSE(s.logSince(from).contains(kVideoClosed)) << "the video window closed";
        }
        break;
    }
    case Outcome::ConnectionLost: {
        EXPECT_TRUE(waitUntil([&] { return s.logSince(from).contains(kConnectionLostBox); }, 15s))
            << s.logSince(from).toStdString();
        // Reconnect: a second main connection that joins the room, and commands on it work.
        EXPECT_TRUE(waitUntil([&] {
            // At least two main links, and the newest has sent AfterJoin. sentCount looks only at
            // the newest link, so the AfterJoin must belong to the reconnect.
            return s.peer().linkCount(selector::Main) >= 2 && s.peer().sentCount(selector::Main, cmd::AfterJoin) > 0;
        }, 30s)) << s.logSince(from).toStdString();
        const std::string later = s.laterCommandsWork(30s);
        EXPECT_TRUE(later.empty()) << later;
        // Exactly one box: the Connection Lost box, with no second one from the reconnect.
        EXPECT_EQ(s.logSince(from).count(QStringLiteral("automation: box")), 1) << s.logSince(from).toStdString();
        break;
    }
    case Outcome::VideoLost: {
        EXPECT_TRUE(waitUntil([&] { return s.logSince(from).contains(kVideoClosed); }, 15s))
            << s.logSince(from).toStdString();
        // The window closes once; a second close line would mean the video was torn down twice.
        EXPECT_EQ(s.logSince(from).count(kVideoClosed), 1);
        const std::string later = s.laterCommandsWork(30s);
        EXPECT_TRUE(later.empty()) << later;
        EXPECT_FALSE(s.logSince(from).contains(QStringLiteral("automation: box"))) << s.logSince(from).toStdString();
        break;
    }
    case Outcome::AudioLost: {
        EXPECT_TRUE(waitUntil([&] { return s.logSince(from).contains(kAudioLostLine); }, 15s))
            << s.logSince(from).toStdString();
        const std::string later = s.laterCommandsWork(30s);
        EXPECT_TRUE(later.empty()) << later;
        EXPECT_FALSE(s.logSince(from).contains(QStringLiteral("automation: box"))) << s.logSince(from).toStdString();
        break;
    }
    }
    if (row.check) {
        const std::string own = row.check(s);
        EXPECT_TRUE(own.empty()) << own;
    }
    EXPECT_TRUE(s.mainThreadAnswers()) << "the latency probe fell silent";
    EXPECT_FALSE(s.crashed()) << s.logSince(from).toStdString();
    // Both values are in KiB; the printout below divides by 1024 to get whole MiB.
    const long grownKiB = s.peakKiB() - s.baselineKiB();
    EXPECT_LT(grownKiB, kMaxGrowthKiB);
    // After a lost connection only what the bad frame caused counts: Reconnect, which builds the
    // classroom anew, is the user's doing.
    const QString since = s.logSince(from);
    const qsizetype reconnectAt = since.indexOf(QStringLiteral("automation: reconnect"));
    // The probe reports four times a second; a reconnect sooner than its first report had no block.
    const int worstMs =
        reconnectAt < 0 ? s.worstLatencyMsSince(from) : std::max(0, s.worstLatencyMsIn(since.left(reconnectAt)));
    EXPECT_GE(worstMs, 0) << "no latency report";
    EXPECT_LT(worstMs, kMaxBlockMs);
    std::printf("hostile %s: peak growth %ld MiB, worst main-thread block %d ms\n", row.name, grownKiB / 1024, worstMs);
}

}  // namespace veltrin::testing
