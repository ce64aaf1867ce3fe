// The answers a reader sends straight back on its connection leave while the main thread is busy:
// a reader that waited for the main thread would stall every frame behind it.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "classroom/ClassroomViewController.h"
#include "session/TSocketConnector.h"
#include "tests/classroom/FakeShell.h"
#include "tests/classroom/JoinDemoRoom.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TestRooms.h"
#include "wire/CommandIds.h"
#include "wire/PingPacket.h"

using namespace std::chrono_literals;

namespace veltrin::testing {
namespace {

TEST(SessionReplies, APingIsAcknowledgedWhileTheMainThreadIsBusy) {
    ServerProcess server;
    ASSERT_TRUE(server.start(1, {QStringLiteral("--rooms"), writeTempFile(QString::fromLatin1(kTestRooms))}))
        << server.error().toStdString();
    FakeShell teacherShell;
    FakeShell studentShell;
    auto teacher = joinDemoRoom(teacherShell, server.port(), "teacher");
    auto student = joinDemoRoom(studentShell, server.port(), "student1");
    ASSERT_TRUE(teacher && student && teacher->isJoined() && student->isJoined());
    ASSERT_TRUE(waitUntil([&] {
        return teacher->participants().users().size() == 2 && student->participants().users().size() == 2;
    }));
    auto acknowledgements = [&] {
        const std::vector<int> commands = server.commandsFrom(102);
        return std::count(commands.begin(), commands.end(), int{cmd::ContentDone});
    };
    TPingPacket ping;
    ping.ToID = 0;  // the whole room
    ping.PingType = 0;

    // A first ping with the main thread free: once it is acknowledged, whatever the join brought the
    // student's reader before it has been handled, and nothing else is on its way.
    teacher->connector()->send_PingPacket(ping);
    ASSERT_TRUE(waitUntil([&] { return acknowledgements() == 1; }));

    teacher->connector()->send_PingPacket(ping);
    // The main thread stays in here until the student's second acknowledgement reached the server.
    EXPECT_TRUE(server.waitForCommandWithoutEvents(102, cmd::ContentDone, 2, 10s));
}

}  // namespace
}  // namespace veltrin::testing
