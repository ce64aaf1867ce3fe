// A shared document between two real client binaries on the reference server, each with a home
// (and a Downloads folder) of its own: the moderator's client uploads a file into the room's
// library and launches it; the attendee's client is asked to open it, says yes, and both land the
// file byte for byte in their Downloads.

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/ClientProcess.h"
#include "tests/support/ServerProcess.h"

using namespace std::chrono_literals;

namespace veltrin::testing {
namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The path the client logged for the file it would have opened.
QString openedPath(ClientProcess& client) {
    const auto match = QRegularExpression(QStringLiteral("automation: open ([^\\n]+)")).match(client.log());
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

TEST(LibraryEndToEnd, ALaunchedDocumentLandsTheSameInBothUsersDownloads) {
    QTemporaryDir library;
    QTemporaryDir source;
    ASSERT_TRUE(library.isValid() && source.isValid());
    ServerProcess server;
    ASSERT_TRUE(server.start(1, {QStringLiteral("--library"), library.path()})) << server.error().toStdString();

    // Every byte value, in an order no simple transfer fault would keep.
    QByteArray document(300 * 1024 + 17, '\0');
    for (int i = 0; i < document.size(); ++i) document[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
    const QString upload = source.filePath(QStringLiteral("handout.pdf"));
    {
        QFile file(upload);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(document), document.size());
    }

    auto link = [&](const char* user) {
        return QStringLiteral("vcc8join://127.0.0.1:%1/%2/%2/1001").arg(server.port()).arg(QLatin1String(user));
    };
    ClientProcess student;
    student.setSettings({QStringLiteral("ShowModeratorTips=false")});
    ASSERT_TRUE(student.start({link("student1")}));
    ASSERT_TRUE(waitUntil([&] { return student.logContains(QStringLiteral("automation: participants ")); }, 60s))
        << student.log().toStdString();

    ClientProcess teacher;
    teacher.setSettings({QStringLiteral("ShowModeratorTips=false")});
    teacher.setEnvironment(QStringLiteral("VELTRIN_AUTOMATION_UPLOAD"), upload);
    ASSERT_TRUE(teacher.start({link("teacher")}));
    ASSERT_TRUE(waitUntil([&] { return teacher.logContains(QStringLiteral("automation: launching handout.pdf")); }, 60s))
        << teacher.log().toStdString();

    // The attendee is asked first (the box is answered with its first button, Yes).
    ASSERT_TRUE(waitUntil([&] { return !openedPath(student).isEmpty() && !openedPath(teacher).isEmpty(); }, 60s))
        << "student:\n" << student.log().toStdString() << "\nteacher:\n" << teacher.log().toStdString();
    EXPECT_TRUE(student.logContains(QStringLiteral("Document Open Request"))) << student.log().toStdString();
    EXPECT_TRUE(student.logContains(QStringLiteral("requests you to open the following file handout.pdf")));

    for (ClientProcess* client : {&student, &teacher}) {
        const QString expected = QDir(client->home()).filePath(QStringLiteral("Downloads/handout.pdf"));
        EXPECT_EQ(openedPath(*client), expected);
        const QByteArray landed = readFile(expected);
        EXPECT_EQ(landed.size(), document.size()) << expected.toStdString();
        EXPECT_TRUE(landed == document) << expected.toStdString() << " differs from the upload";
        // Nothing but the file: no partial or second copy beside it.
        EXPECT_EQ(QDir(QDir(client->home()).filePath(QStringLiteral("Downloads"))).entryList(QDir::Files),
                  QStringList{QStringLiteral("handout.pdf")});
    }
}

}  // namespace
}  // namespace veltrin::testing
