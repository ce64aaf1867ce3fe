// Webcam video between two real clients through the reference server: the teacher publishes the
// test pattern, the student watches it as soon as it is on, and the student's window (titled with
// the teacher's name) shows the pattern upright with rising frame numbers, as read back from what
// the window draws. The teacher then closes the own video window, which ends the student's.

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "tests/support/ClientProcess.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TestRooms.h"

using namespace std::chrono_literals;

namespace veltrin::testing {
namespace {

QString joinLink(int port, const QString& user) {
    return QStringLiteral("vcc8join://127.0.0.1:%1/%2/%2/1001").arg(port).arg(user);
}

// The frame numbers the log reports for the window of that title, read upright.
std::vector<unsigned> uprightFrames(const QString& log, const QString& title) {
    std::vector<unsigned> frames;
    const QRegularExpression line(QStringLiteral("automation: video window \"%1\" frame (\\d+) upright 1")
                                      .arg(QRegularExpression::escape(title)));
    for (auto it = line.globalMatch(log); it.hasNext();) frames.push_back(it.next().captured(1).toUInt());
    return frames;
}

TEST(VideoEndToEnd, TheStudentWatchesTheTeachersTestPatternUntilTheTeacherStops) {
    ServerProcess server;
    ASSERT_TRUE(server.start(1, {QStringLiteral("--rooms"), writeTempFile(QString::fromLatin1(kTestRooms))}))
        << server.error().toStdString();
    ClientProcess teacher, student;
    teacher.setSettings({QStringLiteral("VideoSelectedWebCam=test-pattern")});
    teacher.setEnvironment(QStringLiteral("VELTRIN_AUTOMATION_WEBCAM"), QStringLiteral("1"));
    teacher.setEnvironment(QStringLiteral("VELTRIN_AUTOMATION_WEBCAM_SECONDS"), QStringLiteral("8"));
    student.setEnvironment(QStringLiteral("VELTRIN_AUTOMATION_WATCH"), QStringLiteral("Terry Teacher"));
    ASSERT_TRUE(student.start({joinLink(server.port(), QStringLiteral("student1"))}));
    ASSERT_TRUE(waitUntil([&] { return student.logContains(QStringLiteral("automation: participants Sam Student")); },
                          20s))
        << student.log().toStdString();
    ASSERT_TRUE(teacher.start({joinLink(server.port(), QStringLiteral("teacher"))}));

    ASSERT_TRUE(waitUntil([&] { return student.logContains(QStringLiteral("automation: watching Terry Teacher")); }, 20s))
        << teacher.log().toStdString() << "\n-----\n" << student.log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return uprightFrames(student.log(), QStringLiteral("Terry Teacher")).size() >= 3; }, 20s))
        << student.log().toStdString();
    const auto frames = uprightFrames(student.log(), QStringLiteral("Terry Teacher"));
    EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end()));
    EXPECT_LT(frames.front(), frames.back());
    // The teacher's own window shows the pattern too.
    EXPECT_FALSE(uprightFrames(teacher.log(), QStringLiteral("Video")).empty()) << teacher.log().toStdString();

    ASSERT_TRUE(waitUntil([&] { return teacher.logContains(QStringLiteral("automation: closing the own video window")); },
                          20s));
    EXPECT_TRUE(waitUntil(
        [&] { return student.logContains(QStringLiteral("automation: video window \"Terry Teacher\" closed")); }, 10s))
        << student.log().toStdString();
    EXPECT_FALSE(student.logContains(QStringLiteral("upright 0")));
}

}  // namespace
}  // namespace veltrin::testing
