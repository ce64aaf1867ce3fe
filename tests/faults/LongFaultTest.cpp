// The fault cases that take minutes: a line that carries one byte every 100 ms, one that stalls
// for 30 seconds, a peer that stops reading and answering, and a hundred join-and-leave cycles of
// one client process, after which its descriptors and threads must be back where they were and no
// file may be left in its temporary folder.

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

// A peer that stops reading and answering while its socket stays open. As long as the peer's kernel
// acknowledges what arrives, no TCP limit can tell it from a quiet server; the client notices it
// once what it writes is no longer acknowledged. The relay shrinks its receive buffer to the least,
// so the client's next writes (a keep-alive every 30 s on the main and the audio channel) find no
// room; the unacknowledged-data limit then ends the connection. The bound: two keep-alive periods
// for the writes, the limit itself, and room for a loaded machine.
TEST_F(ThroughRelay, AHalfOpenPeerIsNoticedWithinTheSilenceLimit) {
    join();
    relay->setMode(FaultRelay::Mode::HalfOpen);
    const auto limit = 2 * 30s + std::chrono::milliseconds(TcpStreamPair::kUnacknowledgedLimitMs) + 20s;
    const auto ms = msUntilLost(std::chrono::duration_cast<std::chrono::milliseconds>(limit));
    ASSERT_TRUE(ms.has_value()) << client.log().toStdString();
    std::printf("the half-open peer was noticed after %lld ms\n", static_cast<long long>(*ms));
    expectOneLostMessage();
}

// One client process joins, leaves and joins again a hundred times: each cycle hands it the same
// link, as the desktop does when the user opens a link while in a classroom, which ends the session
// (every connection, worker and window of it) and starts the next. Afterwards its open descriptors
// and threads are back at what they were after the first join, and its temporary folder is empty.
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
    std::printf("files in the temporary folder while joined: %lld\n", static_cast<long long>(filesBelow(temporary.path()).size()));
    client.stop();
    EXPECT_TRUE(filesBelow(temporary.path()).isEmpty())
        << "left in the temporary folder: " << filesBelow(temporary.path()).join(u' ').toStdString();
}

}  // namespace
}  // namespace veltrin::testing
