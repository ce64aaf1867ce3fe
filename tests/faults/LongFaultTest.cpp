// The fault cases that take minutes: a line that carries one byte every 100 ms, one that stalls for
// 30 seconds, a peer that vanishes, and a hundred join-and-leave cycles of one client process, after
// which its descriptors and threads must be back where they were and its temporary folder must hold
// no more than one session's files.

#include <sched.h>

#include <QProcess>

#include <cerrno>
#include <cstring>

#include "app/SingleInstance.h"
#include "platform/net/TcpStreamPair.h"
#include "tests/faults/FaultClient.h"

namespace veltrin::testing {
namespace {

// One byte every 100 ms each way: the session goes on, slowly. Another participant's arrival and
// chat line (some 900 bytes for the client, a minute and a half) reach the teacher, and nothing is reported lost.
TEST_F(ThroughRelay, AOneBytePerTenthOfASecondLineStillCarriesTheLesson) {
    join();
    relay->setMode(FaultRelay::Mode::Trickle);
    const std::size_t before = relay->bytesToClient();
    ClientProcess other;
    const QString line = QStringLiteral("slow line check");
    EXPECT_TRUE(lineArrives(other, line, 180s)) << client.log().toStdString();
    std::printf("the line arrived after %zu bytes at one byte per 100 ms\n", relay->bytesToClient() - before);
    EXPECT_EQ(client.count(kAnyBox), 0);
    EXPECT_FALSE(client.logContains(QStringLiteral("classroom status:")));
}

// Shorter than anything that ends a session: the kernel's keep-alive probes start only after 20
// idle seconds and are answered by the relay's kernel, and nothing the client writes goes
// unacknowledged, so a 30-second silence is waited out and the lesson goes on.
TEST_F(ThroughRelay, AThirtySecondStallIsWaitedOut) {
    join();
    relay->setMode(FaultRelay::Mode::Stall);
    ClientProcess other;
    onPacedDevices(other);
    const QString line = QStringLiteral("said during the stall");
    other.setEnvironment(QStringLiteral("VELTRIN_AUTOMATION_SAY"), line);
    ASSERT_TRUE(other.start({link(server.port(), QStringLiteral("student2"))}));
    waitUntil([] { return false; }, 30s);
    EXPECT_FALSE(client.logContains(line)) << "nothing passes a stalled line";
    relay->setMode(FaultRelay::Mode::Pass);
    EXPECT_TRUE(waitUntil([&] { return client.logContains(line); }, 20s)) << client.log().toStdString();
    EXPECT_EQ(client.count(kAnyBox), 0) << client.log().toStdString();
    EXPECT_FALSE(client.logContains(QStringLiteral("classroom status:")));
}

// A peer that vanishes at the TCP level (its host crashed, a cable pulled): nothing it sends or
// acknowledges arrives any more while the client's socket stays open. The test runs in a network
// namespace of its own, where the relay listens on 127.0.0.2 and a blackhole route for that address
// silences it. The client must notice through its silence limit: keep-alive probes after 20 idle
// seconds, three 5 s apart (35 s), or, when it has just written (its keep-alive every 30 s), that
// data left unacknowledged for 45 s: at most 30 + 45 = 75 s, plus room for a loaded machine.
//
// A peer whose process merely stops reading while its kernel still acknowledges is another matter:
// no TCP limit tells it from a quiet server, and the client writes too little (a keep-alive every
// 30 s) to fill the peer's window in any useful time, so it is not noticed at all.
class VanishingPeer : public ThroughRelay {
protected:
    void SetUp() override {
        if (::unshare(CLONE_NEWNET) != 0) GTEST_SKIP() << "no network namespace of its own: " << std::strerror(errno);
        if (QProcess::execute(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
                                                      QStringLiteral("up")}) != 0)
            GTEST_SKIP() << "iproute2's ip cannot bring up the namespace's loopback";
        relayAddress = "127.0.0.2";
        ThroughRelay::SetUp();
    }

    // Packets to 127.0.0.2 go nowhere: the route is looked up before the local table.
    static bool cutOff() {
        const QStringList commands{
            QStringLiteral("route add blackhole 127.0.0.2 table 100"),
            QStringLiteral("rule add to 127.0.0.2 lookup 100 pref 10"),
            QStringLiteral("rule del pref 0 table local"),
            QStringLiteral("rule add pref 20 table local"),
        };
        for (const QString& command : commands)
            if (QProcess::execute(QStringLiteral("ip"), command.split(u' ')) != 0) return false;
        return true;
    }
};

TEST_F(VanishingPeer, IsNoticedWithinTheSilenceLimit) {
    join();
    relay->setMode(FaultRelay::Mode::HalfOpen);
    ASSERT_TRUE(cutOff());
    const auto limit = std::chrono::seconds(30) + std::chrono::milliseconds(TcpStreamPair::kUnacknowledgedLimitMs) + 15s;
    const auto ms = msUntilLost(std::chrono::duration_cast<std::chrono::milliseconds>(limit));
    ASSERT_TRUE(ms.has_value()) << client.log().toStdString();
    std::printf("the vanished peer was noticed after %lld ms\n", static_cast<long long>(*ms));
    expectOneLostMessage();
}

// One client process joins, leaves and joins again a hundred times: each cycle hands it the same
// link, as the desktop does when the user opens a link while in a classroom, which ends the session
// (every connection, worker and window of it) and starts the next. Afterwards its open descriptors
// and threads are back at what they were after the first join, and its temporary folder holds no
// more files than one session's.
TEST_F(ThroughRelay, AHundredJoinAndLeaveCyclesGiveBackDescriptorsThreadsAndFiles) {
    constexpr int kCycles = 100;
    const QString teacher = link(server.port(), QStringLiteral("teacher"));
    ASSERT_TRUE(client.start({teacher}));
    ASSERT_TRUE(waitUntil([&] { return joins() >= 1; }, 30s)) << client.log().toStdString();
    const std::vector<pid_t> pids = childrenRunning(clientExecutable());
    ASSERT_EQ(pids.size(), 1u);
    const pid_t pid = pids.front();
    // The audio channel and its devices come up after the join; the baseline is a settled session.
    waitUntil([] { return false; }, 3s);
    const int fdBaseline = openDescriptors(pid);
    const int threadBaseline = threads(pid);
    const qsizetype filesAfterFirstJoin = filesBelow(temporary.path()).size();
    const QString instance =
        QFileInfo(client.settingsFile()).dir().filePath(QStringLiteral("../../runtime/veltrin-%1").arg(::getuid()));
    QElapsedTimer t;
    t.start();
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        ASSERT_TRUE(SingleInstance::sendToRunning(instance, teacher, 10000)) << "cycle " << cycle;
        ASSERT_TRUE(waitUntil([&] { return joins() >= cycle + 1; }, 30s))
            << "cycle " << cycle << "\n" << client.log().toStdString();
    }
    std::printf("%d cycles took %lld ms\n", kCycles, static_cast<long long>(t.elapsed()));
    waitUntil([] { return false; }, 3s);
    // Threads of a session end on the workers after it; give them time to be joined.
    waitUntil([&] { return openDescriptors(pid) <= fdBaseline && threads(pid) <= threadBaseline; }, 30s);
    std::printf("descriptors %d -> %d, threads %d -> %d\n", fdBaseline, openDescriptors(pid), threadBaseline,
                threads(pid));
    EXPECT_LE(openDescriptors(pid), fdBaseline);
    EXPECT_LE(threads(pid), threadBaseline);
    EXPECT_EQ(client.count(kAnyBox), 0) << client.log().toStdString();
    // One session's board files, not a hundred.
    EXPECT_EQ(filesBelow(temporary.path()).size(), filesAfterFirstJoin)
        << filesBelow(temporary.path()).join(u' ').toStdString();
}

}  // namespace
}  // namespace veltrin::testing
