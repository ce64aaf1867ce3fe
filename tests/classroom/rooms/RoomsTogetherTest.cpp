// A moderator and two attendees on the reference server, each with the real controller: polls,
// breakout rooms and addresses of other schemes pushed to the guided browser, end to end.

#include <QCheckBox>
#include <QGraphicsEffect>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "classroom/ClassroomView.h"
#include "classroom/ClassroomViewController.h"
#include "classroom/ClassroomViews.h"
#include "classroom/breakout/BreakoutFeature.h"
#include "classroom/browser/BrowserFeature.h"
#include "classroom/polls/PollFeature.h"
#include "session/TSocketConnector.h"
#include "wire/CommandIds.h"
#include "wire/PingPacket.h"
#include "tests/classroom/FakeShell.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TestRooms.h"

namespace veltrin::testing {
namespace {

// One client: its fake shell and a real controller. The controller is declared after the shell, so
// it is destroyed first.
struct Person {
    FakeShell shell;
    std::unique_ptr<ClassroomViewController> controller;
    ClassroomViewController& c() { return *controller; }
    ClassroomFeatures& features() { return controller->features(); }
};

class RoomsTogether : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts one reference server with the shared test rooms plus an account student2 with uid
        // 103. The rooms are written to a temporary file passed with --rooms.
        ASSERT_TRUE(server.start(1, {QStringLiteral("--rooms"),
                                     writeTempFile(QString::fromLatin1(kTestRooms) +
                                                   QStringLiteral("account student2 student2 0 \"Kim Student\" uid=103\n"))}))
            << server.error().toStdString();
        // Clients join in order, so people[0] is the teacher and people[1] and people[2] are the
        // two students.
        for (const char* user : {"teacher", "student1", "student2"}) join(user);
        // Waits until every client lists all three users, so each test starts from a settled room.
        ASSERT_TRUE(waitUntil([&] {
            for (auto& p : people)
                if (p->c().participants().users().size() != 3) return false;
            return true;
        }));
    }
    void TearDown() override {
        // Controllers are torn down before the fixture's members, while the server is still
        // running.
        for (auto& p : people) p->controller.reset();
    }

    void join(const char* user) {
        auto p = std::make_unique<Person>();
        SessionParameters& s = p->shell.session;
        // Only Port1 points at the server; ports 2 and 3 get closedPort().
        s.Host = QStringLiteral("127.0.0.1");
        s.Port1 = server.port();
        s.Port2 = s.Port3 = closedPort();
        // The user name and the password are both the account name.
        s.UserName = s.Password = QString::fromLatin1(user);
        s.RoomID = 1001;
        p->controller = std::make_unique<ClassroomViewController>(p->shell.context(), p->shell.workers);
        p->controller->Connect();
        // Waits for this client to join before the next one connects; a person is kept only once
        // joined.
        ASSERT_TRUE(waitUntil([&] { return p->controller->isJoined(); }));
        people.push_back(std::move(p));
    }
    Person& teacher() { return *people[0]; }

    ServerProcess server;
    std::vector<std::unique_ptr<Person>> people;
};

TEST_F(RoomsTogether, APollToTwoAttendeesIsAnsweredToTheAskerOnly) {
    PollFeature& polls = teacher().features().polls();
    // The teacher offers Yes and No (choices 0 and 1).
    polls.acPolling();
    VCPollingWindowController* create = polls.newPollWindow();
    ASSERT_NE(create, nullptr);
    create->questionField()->setText(QStringLiteral("Ready to go?"));
    create->choice(0)->setChecked(true);
    create->choice(1)->setChecked(true);
    ASSERT_TRUE(create->acSendNewPoll());

    // Each student gets one answer window with the teacher's question and two buttons. Student 1
    // clicks Yes and student 2 clicks No.
    for (int i : {1, 2}) {
        PollFeature& theirs = people[static_cast<std::size_t>(i)]->features().polls();
        ASSERT_TRUE(waitUntil([&] { return theirs.answerWindows().size() == 1; }));
        VCPollingWindowController* w = theirs.answerWindows()[0];
        EXPECT_EQ(w->packet().Text, "Ready to go?");
        ASSERT_EQ(w->answerButtons().size(), 2u);
        w->answerButtons()[static_cast<std::size_t>(i - 1)]->click();
        w->acSend();
    }
    // Both replies reach the teacher's results window. Rows are sorted because their arrival order
    // is not fixed.
    ASSERT_TRUE(waitUntil([&] { return polls.resultsWindow() && polls.resultsWindow()->results().size() == 2; }));
    QStringList rows;
    for (const auto& r : polls.resultsWindow()->results()) rows << r.name + QLatin1Char('=') + r.answer;
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"Kim Student=No", "Sam Student=Yes"}));
    // Everyone received the poll and acknowledged it: the asker sees both ticks.
    EXPECT_TRUE(waitUntil([&] {
        // Uids 102 and 103 are the two students; TickVisible is checked on their entries in the
        // teacher's list.
        const TUserItem* a = teacher().c().participants().findUser(102);
        const TUserItem* b = teacher().c().participants().findUser(103);
        return a && b && a->TickVisible && b->TickVisible;
    }));
    // Replies go to the asker only, so no student gets a results window.
    for (int i : {1, 2}) EXPECT_EQ(people[static_cast<std::size_t>(i)]->features().polls().resultsWindow(), nullptr);
}

TEST_F(RoomsTogether, AnAttendeeIsMovedToABreakoutRoomAndBack) {
    BreakoutFeature& rooms = teacher().features().breakout();
    Person& student = *people[1];
    // The breakout window lists only the main room at first.
    rooms.acBreakoutRooms();
    ASSERT_TRUE(waitUntil([&] { return rooms.breakoutRoomsList().size() == 1; }));
    // Creating a breakout room adds a second, empty entry while all three users stay in the main
    // room.
    rooms.acNewBreakout();
    ASSERT_TRUE(waitUntil([&] {
        const auto& list = rooms.breakoutRoomsList();
        return list.size() == 2 && list[0].attendees.size() == 3;
    }));
    EXPECT_EQ(rooms.window()->rowTexts().first(), "Main: Demo Classroom");
    // Rows run main header, its three attendees, then the breakout header, so index 4 is breakout
    // 1.
    EXPECT_EQ(rooms.window()->rowTexts().at(4), "#1: Breakout 1");

    const TClientRecord* moved = nullptr;
    for (const TClientRecord& r : rooms.breakoutRoomsList()[0].attendees)
        if (r.UID == 102) moved = &r;
    ASSERT_NE(moved, nullptr);
    // Drags uid 102 onto room 1.
    rooms.beginDrag(*moved);
    ASSERT_TRUE(rooms.dropOnRoom(1));

    // The attendee leaves the room (and its audio), joins the breakout room and reloads it.
    ASSERT_TRUE(waitUntil([&] { return student.c().roomHeader().ID == 1 && student.c().isJoined(); }));
    // The moved student's room is now 1, and it keeps 1001 as its master room.
    EXPECT_EQ(student.c().masterRoomId(), 1001);
    // The student sees only itself, and the teacher sees two users.
    ASSERT_TRUE(waitUntil([&] { return student.c().participants().users().size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return teacher().c().participants().users().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] {
        const auto& list = rooms.breakoutRoomsList();
        return list.size() == 2 && list[1].attendees.size() == 1 && list[0].attendees.size() == 2;
    }));
    EXPECT_TRUE(waitUntil([&] { return student.features().audio().hasConnector(); }));
    // Once the breakout room has an attendee, its row offers Move All to Main.
    EXPECT_TRUE(rooms.window()->rowTexts().contains(QStringLiteral("#1: Breakout 1 [Move All to Main]")));

    // Moving everyone from room 1 brings the student back to 1001, with all three users and an
    // audio connector again.
    rooms.acMoveToMainRoom(1);
    ASSERT_TRUE(waitUntil([&] { return student.c().roomHeader().ID == 1001; }));
    EXPECT_TRUE(waitUntil([&] { return student.c().participants().users().size() == 3; }));
    EXPECT_TRUE(waitUntil([&] { return teacher().c().participants().users().size() == 3; }));
    EXPECT_TRUE(waitUntil([&] { return student.features().audio().hasConnector(); }));
}

// A pushed address of another scheme is refused without a trace the attendee could notice: no
// load, no acknowledgement, no switch to the web view and no blinking Web button.
TEST_F(RoomsTogether, RefusedAddressesNeitherBlinkNorAnnounceAnything) {
    Person& student = *people[1];
    // The button starts without a graphics effect, which is what a blink would add.
    QToolButton* webButton = student.c().classroomView()->button(ClassroomControl::WebView);
    ASSERT_NE(webButton, nullptr);
    ASSERT_EQ(webButton->graphicsEffect(), nullptr);
    TSocketConnector* pusher = teacher().c().connector();
    ASSERT_NE(pusher, nullptr);
    // The teacher's own connector pushes three addresses of non-web schemes.
    for (const char* hostile : {"javascript:alert(1)", "file:///etc/passwd", "data:text/html,<b>x</b>"})
        pusher->send_URL(hostile);
    // A ping behind them: the attendee's reader hands the addresses over (and waits for them to be
    // dealt with) before it acknowledges the ping.
    TPingPacket ping;
    ping.ToID = 0;
    ping.PingType = 0;
    pusher->send_PingPacket(ping);
    // Counts the ContentDone commands the server has received from the first student, uid 102.
    const auto acknowledgements = [&] {
        const std::vector<int> commands = server.commandsFrom(102);
        return std::count(commands.begin(), commands.end(), int{cmd::ContentDone});
    };
    ASSERT_TRUE(waitUntil([&] { return acknowledgements() >= 1; }));
    // Runs any queued work for the refused addresses before recounting, so a late acknowledgement
    // would still be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(acknowledgements(), 1);  // the ping's alone
    EXPECT_EQ(webButton->graphicsEffect(), nullptr) << "the Web button blinked for a refused address";
    // The student stays on the whiteboard page, and no web view is created or loaded.
    EXPECT_EQ(student.c().views().current(), ClassroomPage::Whiteboard);
    EXPECT_FALSE(student.features().browser().webViewCreated());
    EXPECT_TRUE(student.features().browser().webViewHistory().isEmpty());
}

}  // namespace
}  // namespace veltrin::testing
