#pragma once

// What the fault tests share: the server and the real client through a fault relay, the client on
// the paced sound devices with a temporary folder of its own, and readings of the client process
// from /proc.

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include "tests/support/ClientProcess.h"
#include "tests/support/FaultRelay.h"
#include "tests/support/ServerProcess.h"
#include "wire/CommandIds.h"

namespace veltrin::testing {

using namespace std::chrono_literals;

// The session tests' room and a second attendee, who joins straight to the server to make the
// server send something to the client under test.
inline constexpr char kFaultRooms[] =
    "account teacher teacher 1000 \"Terry Teacher\" uid=101\n"
    "account student1 student1 0 \"Sam Student\" uid=102\n"
    "account student2 student2 0 \"Alex Attendee\" uid=103\n"
    "room 1001 \"Demo Classroom\" mikes=2\n";

inline const QString kLostBox = QStringLiteral("automation: box \"Connection Lost\"");
inline const QString kAnyBox = QStringLiteral("automation: box");

inline QString link(int port, const QString& user, const QString& host = QStringLiteral("127.0.0.1")) {
    return QStringLiteral("vcc8join://%1:%2/%3/%3/1001").arg(host).arg(port).arg(user);
}

// The processes this test started from `executable` (its children), newest last.
inline std::vector<pid_t> childrenRunning(const QString& executable) {
    std::vector<std::pair<unsigned long long, pid_t>> found;
    const QString target = QFileInfo(executable).canonicalFilePath();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // pid (comm) state ppid ... starttime is the 22nd field; comm may hold blanks.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 20 || fields[1].toInt() != ::getpid()) continue;
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() != target) continue;
        found.emplace_back(fields[19].toULongLong(), pid);
    }
    std::sort(found.begin(), found.end());
    std::vector<pid_t> pids;
    for (const auto& f : found) pids.push_back(f.second);
    return pids;
}

inline int entriesIn(const QString& folder) {
    return static_cast<int>(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}
// The files anywhere below a folder, by their paths below it. Folders alone are not counted: the
// client keeps one folder of its own under the temporary folder, always the same one.
inline QStringList filesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
    return files;
}

inline int openDescriptors(pid_t pid) { return entriesIn(QStringLiteral("/proc/%1/fd").arg(pid)); }
inline int threads(pid_t pid) { return entriesIn(QStringLiteral("/proc/%1/task").arg(pid)); }

// The server, a relay in front of it and the teacher's client joined through the relay.
class ThroughRelay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start(1, {QStringLiteral("--rooms"), writeTempFile(QString::fromLatin1(kFaultRooms))}))
            << server.error().toStdString();
        relay = std::make_unique<FaultRelay>(server.port(), relayAddress);
        ASSERT_GT(relay->port(), 0);
        ASSERT_TRUE(alsa.isValid() && temporary.isValid());
        onPacedDevices(client);
        client.setEnvironment(QStringLiteral("TMPDIR"), temporary.path());
    }

    void onPacedDevices(ClientProcess& c) {
        c.setEnvironment(QStringLiteral("ALSA_CONFIG_PATH"),
                         QStringLiteral("/usr/share/alsa/alsa.conf:") + QStringLiteral(VELTRIN_PACED_ALSA_CONF));
        c.setEnvironment(QStringLiteral("VELTRIN_ALSA_DIR"), alsa.path());
    }

    // The teacher joins through the relay, has sent the last of the opening commands and has its
    // audio channel and devices up: a session under way. (Right after the join the main thread is
    // busy setting up for about a second, and anything it has to show waits that long.)
    void join() {
        ASSERT_TRUE(client.start({link(relay->port(), QStringLiteral("teacher"), QString::fromLatin1(relayAddress))}));
        ASSERT_TRUE(waitUntil([&] { return joins() >= 1; }, 30s)) << client.log().toStdString();
        ASSERT_TRUE(waitUntil([&] { return client.logContains(QStringLiteral("Init Audio: Result 0")); }, 30s))
            << client.log().toStdString();
        waitUntil([] { return false; }, 1s);
    }
    int joins() {
        int n = 0;
        for (int command : server.commandsFrom(101)) n += command == cmd::AfterJoin ? 1 : 0;
        return n;
    }

    // Milliseconds until the client tells the user that the session ended (its box), or nothing
    // within `limit`. The session's teardown and the status report follow the box.
    std::optional<qint64> msUntilLost(std::chrono::milliseconds limit) {
        QElapsedTimer t;
        t.start();
        if (!waitUntil([&] { return client.logContains(kAnyBox); }, limit)) return {};
        const qint64 shown = t.elapsed();
        waitUntil([&] { return client.logContains(QStringLiteral("classroom status:")); }, 10s);
        return shown;
    }

    // One lost-connection box and nothing else, and none follows; the client stays.
    void expectOneLostMessage() {
        waitUntil([] { return false; }, 1500ms);
        EXPECT_EQ(client.count(kLostBox), 1) << client.log().toStdString();
        EXPECT_EQ(client.count(kAnyBox), 1);
        EXPECT_EQ(client.count(QStringLiteral("classroom status:")), 1);
        EXPECT_TRUE(client.logContains(QStringLiteral("classroom status: -2")));
        EXPECT_FALSE(client.hasExited());
    }

    // A second participant joins straight to the server and says `line` in the chat; the teacher's
    // log must show it within `limit`.
    bool lineArrives(ClientProcess& other, const QString& line, std::chrono::milliseconds limit) {
        onPacedDevices(other);
        other.setEnvironment(QStringLiteral("VELTRIN_AUTOMATION_SAY"), line);
        if (!other.start({link(server.port(), QStringLiteral("student2"))})) return false;
        return waitUntil([&] { return client.logContains(QStringLiteral(": ") + line); }, limit);
    }

    // Where the relay listens and the client connects; another loopback address than the server's
    // lets a test cut the relay off alone.
    const char* relayAddress = "127.0.0.1";
    ServerProcess server;
    std::unique_ptr<FaultRelay> relay;
    QTemporaryDir alsa;
    QTemporaryDir temporary;
    ClientProcess client;
};

}  // namespace veltrin::testing
