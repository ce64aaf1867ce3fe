// The real client binary when the network or the server breaks under it: each way a live session
// can end must reach the user as exactly one lost-connection box, within two seconds, with the
// client still running and no file left in its temporary folder; a port that never completes a
// connection must end in one connection-failed box; and a client ended by SIGTERM must leave no
// file behind. The cases that take minutes are in LongFaultTest.cpp.

#include "tests/faults/FaultClient.h"

namespace veltrin::testing {
namespace {

struct Ending {
    const char* name;
    // Breaks the session; answers false when the fault could not be made.
    bool (*cause)(ServerProcess& server, FaultRelay& relay, ClientProcess& other, const QString& alsaDir);
};

bool killServer(ServerProcess&, FaultRelay&, ClientProcess&, const QString&) {
    const std::vector<pid_t> servers = childrenRunning(serverExecutable());
    if (servers.size() != 1) return false;
    return ::kill(servers.front(), SIGKILL) == 0;
}

bool closeLine(ServerProcess&, FaultRelay& relay, ClientProcess&, const QString&) {
    relay.closeAll();
    return true;
}

// Another participant's arrival makes the server send to the client; the first piece it sends is
// cut in half and the connection reset.
bool resetMidFrame(ServerProcess& server, FaultRelay& relay, ClientProcess& other, const QString& alsaDir) {
    other.setEnvironment(QStringLiteral("ALSA_CONFIG_PATH"),
                         QStringLiteral("/usr/share/alsa/alsa.conf:") + QStringLiteral(VELTRIN_PACED_ALSA_CONF));
    other.setEnvironment(QStringLiteral("VELTRIN_ALSA_DIR"), alsaDir);
    if (!other.start({link(server.port(), QStringLiteral("student2"))})) return false;
    return relay.resetMidFrame(30s);
}

void PrintTo(const Ending& ending, std::ostream* os) { *os << ending.name; }

const Ending kEndings[] = {
    {"ServerKilled", killServer},
    {"LineClosed", closeLine},
    {"ResetInTheMiddleOfAFrame", resetMidFrame},
};

class SessionEnding : public ThroughRelay, public ::testing::WithParamInterface<Ending> {};

TEST_P(SessionEnding, IsReportedOnceWithinTwoSeconds) {
    join();
    ClientProcess other;
    ASSERT_TRUE(GetParam().cause(server, *relay, other, alsa.path()));
    const auto ms = msUntilLost(10s);
    ASSERT_TRUE(ms.has_value()) << client.log().toStdString();
    std::printf("%s: reported after %lld ms\n", GetParam().name, static_cast<long long>(*ms));
    EXPECT_LT(*ms, 2000);
    expectOneLostMessage();
    client.stop();
    EXPECT_TRUE(filesBelow(temporary.path()).isEmpty())
        << "left in the temporary folder: " << filesBelow(temporary.path()).join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Faults, SessionEnding, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<Ending>& row) { return std::string(row.param.name); });

// Every port of the link leads to a listener whose accept queue is full: each connect waits for its
// deadline, and the user then sees one connection-failed box.
TEST_F(ThroughRelay, APortThatNeverCompletesAConnectionEndsInOneFailedBox) {
    FullBacklogPort full;
    ASSERT_GT(full.port(), 0) << "the accept queue could not be filled";
    const QString hanging = QStringLiteral("vcc8join://127.0.0.1:%1/teacher/teacher/1001/%2/%1/%1")
                                .arg(full.port())
                                .arg(QStringLiteral("5a1c9e37-b2d4-4f86-a3e1-7c9d2b6f8e42"));
    ASSERT_TRUE(client.start({hanging}));
    QElapsedTimer t;
    t.start();
    // Three ports, each given the connect sequence's 4 s, and some room for a loaded machine.
    ASSERT_TRUE(waitUntil([&] { return client.logContains(QStringLiteral("classroom status:")); }, 30s))
        << client.log().toStdString();
    std::printf("the failed connection was reported after %lld ms\n", static_cast<long long>(t.elapsed()));
    waitUntil([] { return false; }, 1000ms);
    EXPECT_TRUE(client.logContains(QStringLiteral("classroom status: -7")));
    EXPECT_EQ(client.count(QStringLiteral("automation: box \"Connection Failed\"")), 1) << client.log().toStdString();
    EXPECT_EQ(client.count(kAnyBox), 1);
    EXPECT_FALSE(client.hasExited());
}

// A desktop session that ends (log-out, shut-down) ends its programs with SIGTERM; a client ended
// so must not leave its session's files behind: nothing else ever removes them.
TEST_F(ThroughRelay, AClientEndedBySigtermLeavesNoFilesInItsTemporaryFolder) {
    join();
    ASSERT_TRUE(waitUntil([&] { return !filesBelow(temporary.path()).isEmpty(); }, 15s))
        << "a joined session keeps its boards in files";
    client.stop();
    EXPECT_TRUE(filesBelow(temporary.path()).isEmpty())
        << "left in the temporary folder: " << filesBelow(temporary.path()).join(u' ').toStdString();
}

}  // namespace
}  // namespace veltrin::testing
