// A moderator and two attendees in one room on the reference server, each with the real
// controller and side panel: what one does, the others see.

#include <QToolButton>

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "classroom/ClassroomViewController.h"
#include "classroom/MainLink.h"
#include "classroom/chat/TextChat.h"
#include "session/TSocketConnector.h"
#include "tests/classroom/FakeShell.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TestRooms.h"

using namespace std::chrono_literals;

namespace veltrin::testing {
namespace {

// One client in the room: a fake shell with its session settings, and the controller built on it.
struct Participant {
    FakeShell shell;
    std::unique_ptr<ClassroomViewController> controller;
    ClassroomViewController& c() { return *controller; }
    // Counts the chat lines containing `text`, so the tests see duplicates as well as arrival.
    int chatLines(const std::string& text) {
        int n = 0;
        for (const TTextMessage& m : c().sidePanel().chat().chatLog())
            if (m.Text.find(text) != std::string::npos) ++n;
        return n;
    }
};

class Together : public ::testing::Test {
protected:
    void SetUp() override {
        // Adds to the test rooms a third account, student2, with uid 103, so a test can bring in a
        // third person.
        ASSERT_TRUE(server.start(1, {QStringLiteral("--rooms"),
                                     writeTempFile(QString::fromLatin1(kTestRooms) +
                                                   QStringLiteral("account student2 student2 0 \"Kim Student\" uid=103\n"))}))
            << server.error().toStdString();
        // Every test starts with the teacher at people[0] and student1 at people[1].
        for (const char* user : {"teacher", "student1"}) join(user);
    }
    void TearDown() override {
        // Controllers are reset before the fixture ends, while their shells are still alive.
        for (auto& p : people) p->controller.reset();
    }

    Participant& join(const char* user) {
        auto p = std::make_unique<Participant>();
        SessionParameters& s = p->shell.session;
        s.Host = QStringLiteral("127.0.0.1");
        s.Port1 = server.port();
        // Only Port1 is the server's port; the other two are set to closedPort().
        s.Port2 = s.Port3 = closedPort();
        s.UserName = s.Password = QString::fromLatin1(user);
        s.RoomID = 1001;
        p->controller = std::make_unique<ClassroomViewController>(p->shell.context(), p->shell.workers);
        p->controller->Connect();
        // Each Participant sits behind a unique_ptr, so the returned reference stays valid when
        // `people` grows.
        people.push_back(std::move(p));
        Participant& joined = *people.back();
        // EXPECT rather than ASSERT, because this function has to return a reference.
        EXPECT_TRUE(waitUntil([&] { return joined.controller->isJoined(); }));
        return joined;
    }
    bool everyoneSees(const std::function<bool(Participant&)>& condition) {
        // Succeeds only when the condition holds for all participants in the same pass.
        return waitUntil([&] {
            for (auto& p : people)
                if (!condition(*p)) return false;
            return true;
        });
    }

    ServerProcess server;
    std::vector<std::unique_ptr<Participant>> people;
};

TEST_F(Together, ARaisedHandIsCountedEverywhere) {
    join("student2");
    // The hand is raised only once all three are listed, so each of them can see the counter
    // change.
    ASSERT_TRUE(everyoneSees([](Participant& p) { return p.c().participants().users().size() == 3; }));
    // people[1] is student1, who raises the hand.
    people[1]->c().sidePanel().actions().acMotion(1);
    EXPECT_TRUE(everyoneSees([](Participant& p) {
        return p.c().classroomView()->countersText().startsWith(QStringLiteral("Hands: 1 "));
    })) << people[0]->c().classroomView()->countersText().toStdString();
}

TEST_F(Together, TheModeratorAllowsTheMicrophone) {
    Participant& student = *people[1];
    ASSERT_TRUE(everyoneSees([](Participant& p) { return p.c().participants().users().size() == 2; }));
    // The attendee starts without voice permission, and the microphone button stays disabled until
    // it is granted.
    EXPECT_FALSE(student.c().participants().voiceAllowed());
    EXPECT_FALSE(student.c().classroomView()->button(ClassroomControl::Microphone)->isEnabled());
    // 102 is the attendee at people[1]; the grant has to reach their permission, their button and
    // the teacher's view of them.
    people[0]->c().connector()->send_SetMicPermissionToUser(102, true);
    EXPECT_TRUE(waitUntil([&] { return student.c().participants().voiceAllowed(); }));
    EXPECT_TRUE(waitUntil([&] { return student.c().classroomView()->button(ClassroomControl::Microphone)->isEnabled(); }));
    EXPECT_TRUE(waitUntil([&] {
        const TUserItem* item = people[0]->c().participants().findUser(102);
        return item != nullptr && item->VoiceAllowed;
    }));
}

TEST_F(Together, APrivateMessageReachesOnlyItsReceiverAndSender) {
    Participant& student2 = join("student2");
    // A private line to uid 101, the teacher, sent before the public one.
    people[1]->c().connector()->send_TextMessage("just for the teacher", 101, TextKind::Private);
    people[1]->c().sidePanel().chat().acSendTextMessage(QStringLiteral("hello everyone"));
    // The public line goes out after the private one; once all three show it, the private line's
    // counts are read.
    ASSERT_TRUE(everyoneSees([](Participant& p) { return p.chatLines("hello everyone") == 1; }));
    EXPECT_EQ(people[0]->chatLines("just for the teacher"), 1);
    EXPECT_EQ(people[1]->chatLines("just for the teacher"), 1);
    EXPECT_EQ(student2.chatLines("just for the teacher"), 0);
}

TEST_F(Together, AKickRemovesTheAttendeeWithTheReason) {
    Participant& student = *people[1];
    ASSERT_TRUE(everyoneSees([](Participant& p) { return p.c().participants().users().size() == 2; }));
    // The kick is sent from the teacher's connector, with a reason for the attendee at uid 102.
    people[0]->c().connector()->send_KickUser(102, "please leave");
    ASSERT_TRUE(waitUntil([&] { return !student.shell.delegate.statuses.empty(); }));
    // The kicked client reports exactly one status, Failed.
    EXPECT_EQ(student.shell.delegate.statuses, std::vector<int>{ClassroomStatus::Failed});
    ASSERT_FALSE(student.shell.ui.boxes.empty());
    // The kicked attendee sees the reason in a message box, under this title.
    EXPECT_EQ(student.shell.ui.boxes[0].title, QStringLiteral("Removed From Session by Host"));
    EXPECT_EQ(student.shell.ui.boxes[0].text, QStringLiteral("please leave"));
    // The teacher's list drops the kicked attendee.
    EXPECT_TRUE(waitUntil([&] { return people[0]->c().participants().findUser(102) == nullptr; }));
}

TEST_F(Together, TheChatLogIsReplayedToALateJoiner) {
    people[0]->c().sidePanel().chat().acSendTextMessage(QStringLiteral("before you came"));
    // Waiting for student1 to see the line means it has reached the server before the late joiner
    // connects.
    ASSERT_TRUE(waitUntil([&] { return people[1]->chatLines("before you came") == 1; }));
    Participant& late = join("student2");
    // The joiner was not in the room when the line was sent, so it can only get the line through
    // the replay.
    EXPECT_TRUE(waitUntil([&] { return late.chatLines("before you came") == 1; }));
}

}  // namespace
}  // namespace veltrin::testing
