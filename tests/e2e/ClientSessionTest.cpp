// The real client binary against the reference server: what a user launching a link sees, read
// from the unattended run's log, and what the server receives.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <algorithm>

#include "app/settings/SettingsWindow.h"
#include "core/DefaultFlags.h"
#include "tests/support/ClientProcess.h"
#include "tests/support/DanteServer.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TestRooms.h"
#include "wire/CommandIds.h"

using namespace std::chrono_literals;

namespace veltrin::testing {
namespace {


QString joinLink(int port, const QString& user, const QString& extra = {}) {
    return QStringLiteral("vcc8join://127.0.0.1:%1/%2/%2/1001%3").arg(port).arg(user, extra);
}

// Each test gets a freshly started reference server loaded with the standard test rooms file. The
// server lives as long as the fixture.
class ClientSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start(1, {QStringLiteral("--rooms"), writeTempFile(QString::fromLatin1(kTestRooms))}))
            << server.error().toStdString();
    }

    bool contains(const std::vector<int>& commands, int command) {
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    }

    ServerProcess server;
};

// The server numbers the teacher 101 and the student 102. Both must open with exactly these 18
// commands, in order.
TEST_F(ClientSession, TwoClientsJoinTheRoomWithTheExactOpeningSequence) {
    ClientProcess teacher;
    ClientProcess student;
    ASSERT_TRUE(teacher.start({joinLink(server.port(), QStringLiteral("teacher"))}));
    ASSERT_TRUE(student.start({joinLink(server.port(), QStringLiteral("student1"))}));
    const std::vector<int> expected{
        cmd::ConnectionSpeed, cmd::TimeZone,          cmd::NeedRemotePorts,       cmd::JoinVirtualRoom,
        cmd::GetClientIDs,    cmd::LoadServerBoards,  cmd::GetActiveBoard,        cmd::GetUrl,
        cmd::GetBoardView,    cmd::ClientStatusPack,  cmd::GetChatStatus,         cmd::GetNotesStatus,
        cmd::BreakoutRoomStatus, cmd::HostAccountType, cmd::TextChatLog,          cmd::AccountAdditionalData,
        cmd::AfterJoin,       cmd::ClientSystemRecord,
    };
    // The wait uses at least, not equal to, because commands sent after the opening may already
    // have arrived. The loop below truncates each list to its first 18 before comparing.
    ASSERT_TRUE(waitUntil([&] {
        return server.commandsFrom(101).size() >= expected.size() && server.commandsFrom(102).size() >= expected.size();
    }, 20s)) << teacher.log().toStdString();
    for (const int uid : {101, 102}) {
        std::vector<int> opening = server.commandsFrom(uid);
        opening.resize(expected.size());
        EXPECT_EQ(opening, expected) << "user " << uid;
    }
    EXPECT_TRUE(teacher.logContains(QStringLiteral("joinedVirtualRoom: selector on main thread")));
    EXPECT_TRUE(student.logContains(QStringLiteral("joinedVirtualRoom: selector on main thread")));
    // A joined client shows no message box at all.
    EXPECT_FALSE(teacher.logContains(QStringLiteral("automation: box")));
}

TEST_F(ClientSession, SecondPortTakesOverWhenTheFirstRefuses) {
    ClientProcess client;
    // Port 1 refuses; the link's fifth and sixth components name the fallback ports.
    const QString link = QStringLiteral("vcc8join://127.0.0.1:%1/teacher/teacher/1001/%2/%3/%4")
                             .arg(closedPort())
                             .arg(QStringLiteral("5a1c9e37-b2d4-4f86-a3e1-7c9d2b6f8e42"))
                             .arg(server.port())
                             .arg(closedPort());
    // The link's ports are tried in turn: the first refuses, the second is the live server, and
    // the third is never needed. The status line must name the second port.
    ASSERT_TRUE(client.start({link}));
    ASSERT_TRUE(waitUntil([&] { return client.logContains(QStringLiteral("joinedVirtualRoom")); }, 20s))
        << client.log().toStdString();
    EXPECT_TRUE(client.logContains(QStringLiteral("status line: Connected to: 127.0.0.1:%1").arg(server.port())));
}

TEST_F(ClientSession, AllPortsFailingShowsTheConnectionFailedBoxAndTheWelcomeArea) {
    ClientProcess client;
    const QString link = QStringLiteral("vcc8join://127.0.0.1:%1/teacher/teacher/1001/%2/%3/%4")
                             .arg(closedPort())
                             .arg(QStringLiteral("5a1c9e37-b2d4-4f86-a3e1-7c9d2b6f8e42"))
                             .arg(closedPort())
                             .arg(closedPort());
    // Every port refuses. Exactly one "Connection Failed" box appears, the status is -7, and the
    // client keeps running instead of quitting.
    ASSERT_TRUE(client.start({link}));
    ASSERT_TRUE(waitUntil([&] { return client.logContains(QStringLiteral("classroom status:")); }, 30s))
        << client.log().toStdString();
    EXPECT_EQ(client.count(QStringLiteral("automation: box")), 1);
    EXPECT_TRUE(client.logContains(QStringLiteral("automation: box \"Connection Failed\" \"Unable to connect")));
    EXPECT_TRUE(client.logContains(QStringLiteral("classroom status: -7")));
    EXPECT_FALSE(client.hasExited());
}

TEST_F(ClientSession, OutdatedClientIsToldAndQuits) {
    ServerProcess outdated;
    // This server answers the version check with result 21, the code TranslateErrorCode maps to
    // the outdated-version text.
    ASSERT_TRUE(outdated.start(1, {QStringLiteral("--rooms"),
                                   writeTempFile(QString::fromLatin1(kTestRooms) +
                                                 QStringLiteral("version 8.0 Mar-01-2015 result=21 payload=no\n"))}));
    // A listener on the fallback port catches any retry. An outdated answer must end the attempt,
    // so no connection may arrive here.
    QTcpServer secondPort;
    ASSERT_TRUE(secondPort.listen(QHostAddress::LocalHost, 0));
    ClientProcess client;
    const QString link = QStringLiteral("vcc8join://127.0.0.1:%1/teacher/teacher/1001/%2/%3")
                             .arg(outdated.port())
                             .arg(QStringLiteral("5a1c9e37-b2d4-4f86-a3e1-7c9d2b6f8e42"))
                             .arg(secondPort.serverPort());
    ASSERT_TRUE(client.start({link}));
    ASSERT_TRUE(waitUntil([&] { return client.hasExited(); }, 20s)) << client.log().toStdString();
    EXPECT_TRUE(client.logContains(QStringLiteral("classroom status: -6")));
    EXPECT_EQ(client.count(QStringLiteral("automation: box")), 1);
    EXPECT_FALSE(secondPort.hasPendingConnections());
}

// A once-only token admits its first user. A second client presenting the same token gets status
// -3 and a single box, and no "Connection Lost" box follows it.
TEST_F(ClientSession, RefusedTokenShowsOneBoxAndQuits) {
    ClientProcess first;
    ASSERT_TRUE(first.start({joinLink(server.port(), QStringLiteral("teacher"), QStringLiteral("/once-only"))}));
    ASSERT_TRUE(waitUntil([&] { return first.logContains(QStringLiteral("joinedVirtualRoom")); }, 20s));
    ClientProcess second;
    ASSERT_TRUE(second.start({joinLink(server.port(), QStringLiteral("student1"), QStringLiteral("/once-only"))}));
    ASSERT_TRUE(waitUntil([&] { return second.hasExited(); }, 20s)) << second.log().toStdString();
    EXPECT_TRUE(second.logContains(QStringLiteral("classroom status: -3")));
    EXPECT_EQ(second.count(QStringLiteral("automation: box")), 1);
    EXPECT_TRUE(second.logContains(QStringLiteral("automation: box \"Session Entry Point Already Used Once.\"")));
    EXPECT_FALSE(second.logContains(QStringLiteral("Connection Lost")));
}

TEST_F(ClientSession, LostConnectionAfterJoiningIsReportedOnceAndOffersReconnect) {
    ClientProcess client;
    ASSERT_TRUE(client.start({joinLink(server.port(), QStringLiteral("teacher"))}));
    ASSERT_TRUE(waitUntil([&] { return client.logContains(QStringLiteral("joinedVirtualRoom")); }, 20s));
    // Waiting for all 18 opening commands makes the drop land after the join has fully completed.
    ASSERT_TRUE(waitUntil([&] { return server.commandsFrom(101).size() >= 18; }));
    server.control(QStringLiteral("drop-all"));
    ASSERT_TRUE(waitUntil([&] { return client.logContains(QStringLiteral("classroom status:")); }, 20s))
        << client.log().toStdString();
    EXPECT_TRUE(client.logContains(QStringLiteral("classroom status: -2")));
    EXPECT_EQ(client.count(QStringLiteral("automation: box \"Connection Lost\"")), 1);
    EXPECT_EQ(client.count(QStringLiteral("automation: box")), 1);
    EXPECT_FALSE(client.hasExited());
}

TEST_F(ClientSession, LostConnectionBeforeTheJoinAnswerShowsNoBox) {
    // With the join answer held back, the drop happens before the client counts as joined.
    server.control(QStringLiteral("hold-join on"));
    ClientProcess client;
    ASSERT_TRUE(client.start({joinLink(server.port(), QStringLiteral("teacher"))}));
    ASSERT_TRUE(waitUntil([&] { return contains(server.commandsFrom(101), cmd::JoinVirtualRoom); }, 20s));
    server.control(QStringLiteral("drop-all"));
    ASSERT_TRUE(waitUntil([&] { return client.logContains(QStringLiteral("status line: Disconnected")); }, 20s));
    // The predicate never holds, so this is a plain 500 ms wait. It gives a late box time to
    // appear before asserting there is none.
    waitUntil([] { return false; }, 500ms);
    EXPECT_EQ(client.count(QStringLiteral("automation: box")), 0);
    EXPECT_FALSE(client.logContains(QStringLiteral("classroom status:")));
}

TEST_F(ClientSession, JoinsThroughSocks4AndSocks5Proxies) {
    if (!test::DanteServer::installed()) GTEST_SKIP() << "dante-server is not installed";
    // Types 1 and 2 are the values ConfigureStreamsForProxy turns into SOCKS 4 and SOCKS 5.
    for (const int proxyType : {1, 2}) {
        SCOPED_TRACE(proxyType);
        test::DanteServer dante;
        const std::string why = dante.start("none");
        ASSERT_TRUE(why.empty()) << why;
        ClientProcess client;
        client.setSettings({QStringLiteral("VCProxyType=%1").arg(proxyType), QStringLiteral("VCProxyAddress=127.0.0.1"),
                            QStringLiteral("VCProxyPort=%1").arg(dante.port())});
        ASSERT_TRUE(client.start({joinLink(server.port(), QStringLiteral("teacher"))}));
        ASSERT_TRUE(waitUntil([&] { return client.logContains(QStringLiteral("joinedVirtualRoom")); }, 20s))
            << client.log().toStdString();
        client.stop();
        // Nothing reached the server but through the proxy: stopping it now cuts the next attempt.
        dante.stop();
        // This client points its proxy at a closed port, so it must fail with -7. It must not
        // connect directly to the server, which is still reachable.
        ClientProcess direct;
        direct.setSettings({QStringLiteral("VCProxyType=%1").arg(proxyType), QStringLiteral("VCProxyAddress=127.0.0.1"),
                            QStringLiteral("VCProxyPort=%1").arg(closedPort())});
        ASSERT_TRUE(direct.start({joinLink(server.port(), QStringLiteral("teacher"))}));
        ASSERT_TRUE(waitUntil([&] { return direct.logContains(QStringLiteral("classroom status:")); }, 30s))
            << direct.log().toStdString();
        EXPECT_TRUE(direct.logContains(QStringLiteral("classroom status: -7")));
    }
}

// The proxy chosen in the settings window, not one written into the file by hand: the window's own
// Apply writes the preferences the client reads when it starts, and the join goes through dante.
TEST_F(ClientSession, Socks5SetInTheSettingsWindowTakesTheNextJoinThroughTheProxy) {
    if (!test::DanteServer::installed()) GTEST_SKIP() << "dante-server is not installed";
    test::DanteServer dante;
    const std::string why = dante.start("none");
    ASSERT_TRUE(why.empty()) << why;
    ClientProcess client;
    {
        DefaultFlags flags(DefaultFlags::Storage{client.settingsFile(), QSettings::IniFormat});
        SettingsSession session;
        // Each session callback is stubbed with fixed answers, so the window can be built without
        // a running classroom.
        session.audioDevices = [](bool) { return std::vector<SettingsChoice>{{-1, QStringLiteral("Default Device")}}; };
        session.cameras = [] { return std::vector<video::CameraEntry>{}; };
        session.audioDeviceChosen = [](bool, int) {};
        session.connected = [] { return false; };
        session.ownUserType = [] { return 0; };
        session.sendNumberOfMikes = [](int) {};
        session.closed = [] {};
        SettingsWindow window(flags, std::move(session), nullptr);
        window.show();
        auto* proxy = window.findChild<QComboBox*>(QStringLiteral("Proxy"));
        auto* address = window.findChild<QLineEdit*>(QStringLiteral("Proxy address"));
        auto* port = window.findChild<QSpinBox*>(QStringLiteral("Proxy port"));
        auto* apply = window.findChild<QPushButton*>(QStringLiteral("Apply"));
        ASSERT_TRUE(proxy && address && port && apply);
        const int socks5 = proxy->findText(QStringLiteral("SOCKS 5"));
        ASSERT_GE(socks5, 0);
        proxy->setCurrentIndex(socks5);
        // Choosing SOCKS 5 must enable the address and port fields. Otherwise the values typed
        // next would not count.
        ASSERT_TRUE(address->isEnabled() && port->isEnabled());
        address->setText(QStringLiteral("127.0.0.1"));
        port->setValue(dante.port());
        apply->click();
    }
    ASSERT_TRUE(client.start({joinLink(server.port(), QStringLiteral("teacher"))}));
    ASSERT_TRUE(waitUntil([&] { return client.logContains(QStringLiteral("joinedVirtualRoom")); }, 20s))
        << client.log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return contains(server.commandsFrom(101), cmd::AfterJoin); }, 20s));
    // dante passed a connection on to the server's port: the join did not go around it.
    const QString destination = QStringLiteral("127.0.0.1.%1").arg(server.port());
    EXPECT_TRUE(waitUntil([&] {
        const QString log = QString::fromStdString(dante.log());
        return log.contains(QStringLiteral("tcp/connect")) && log.contains(destination);
    }, 10s)) << dante.log();
}

// A link's entry token admits once; Reconnect joins the same room again on the session it already
// has, so it must not present the token again (a once-only token would be refused and end the
// session). The server's trace shows what the client sent on each connection.
TEST_F(ClientSession, ReconnectAfterALostConnectionSendsNoEntryToken) {
    ClientProcess client;
    // Reconnect is pressed by the unattended run. The test waits below for its "automation:
    // reconnect" log line.
    client.setEnvironment(QStringLiteral("VELTRIN_AUTOMATION_RECONNECT"), QStringLiteral("1"));
    ASSERT_TRUE(client.start({joinLink(server.port(), QStringLiteral("teacher"), QStringLiteral("/once-only"))}));
    ASSERT_TRUE(waitUntil([&] { return contains(server.commandsFrom(101), cmd::AfterJoin); }, 20s))
        << client.log().toStdString();
    const std::vector<int> firstJoin = server.commandsFrom(101);
    // On the first connection, the token must be sent before the join request.
    const auto token = std::find(firstJoin.begin(), firstJoin.end(), cmd::Token);
    const auto join = std::find(firstJoin.begin(), firstJoin.end(), cmd::JoinVirtualRoom);
    ASSERT_NE(token, firstJoin.end()) << "the first join presents the link's token";
    ASSERT_LT(token, join);

    server.control(QStringLiteral("drop-all"));
    ASSERT_TRUE(waitUntil([&] { return client.logContains(QStringLiteral("automation: reconnect")); }, 20s))
        << client.log().toStdString();
    // Only commands after the first snapshot belong to the reconnect. The min keeps the start
    // index within the list.
    auto sinceFirstJoin = [&] {
        std::vector<int> all = server.commandsFrom(101);
        return std::vector<int>(all.begin() + static_cast<std::ptrdiff_t>(std::min(firstJoin.size(), all.size())), all.end());
    };
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<int> later = sinceFirstJoin();
        return contains(later, cmd::JoinVirtualRoom) && contains(later, cmd::AfterJoin);
    }, 20s)) << client.log().toStdString();
    // No token on the second connection. Presenting the once-only token again would have been
    // refused, with status -3.
    EXPECT_FALSE(contains(sinceFirstJoin(), cmd::Token));
    EXPECT_EQ(client.count(QStringLiteral("classroom status: -2")), 1);
    EXPECT_FALSE(client.logContains(QStringLiteral("classroom status: -3")));
    EXPECT_FALSE(client.hasExited());
}

}  // namespace
}  // namespace veltrin::testing
