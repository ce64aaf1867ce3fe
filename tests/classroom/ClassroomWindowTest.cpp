// The classroom window after a real join on the reference server, as an attendee, an
// administrator and a moderator see it: which controls they get and what those controls open.

#include <QAccessible>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

#include "classroom/ClassroomViewController.h"
#include "classroom/chat/NotesPanel.h"
#include "classroom/chat/TextChat.h"
#include "classroom/participants/ParticipantListView.h"
#include "core/MenuRules.h"
#include "session/OutgoingCommands.h"
#include "tests/classroom/FakeShell.h"
#include "tests/classroom/JoinDemoRoom.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TestRooms.h"

namespace veltrin::testing {
namespace {

// Fixture with one reference server per test; join() can be called several times, so attendees,
// administrators and moderators share the same room and watch each other's changes.
class ClassroomWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The room list is the shared test rooms plus one account line for "admin", written to a
        // temporary file passed after --rooms; if the server fails to start, the test stops and
        // prints the server's error.
        ASSERT_TRUE(server.start(1, {QStringLiteral("--rooms"),
                                     writeTempFile(QString::fromLatin1(kTestRooms) +
                                                   QStringLiteral("account admin admin 1 \"Ada Admin\" uid=104\n"))}))
            << server.error().toStdString();
    }

    ClassroomViewController& join(const char* user) {
        // Each FakeShell is held by unique_ptr, so its address stays fixed while the vector grows,
        // and the controller built on it by reference stays valid.
        shells.push_back(std::make_unique<FakeShell>());
        controllers.push_back(joinDemoRoom(*shells.back(), server.port(), user));
        ClassroomViewController& c = *controllers.back();
        // The view is sized and shown because Qt reports isVisible() false for every child of a
        // hidden window, which would fail all visibility checks on buttons and panels.
        c.view()->resize(1200, 800);
        c.view()->show();
        return c;
    }

    // Controllers are cleared first, while their shells and the server are still alive.
    void TearDown() override { controllers.clear(); }

    ServerProcess server;
    // Declared before controllers, so even on implicit destruction every controller goes before
    // the shell it was built on.
    std::vector<std::unique_ptr<FakeShell>> shells;
    std::vector<std::unique_ptr<ClassroomViewController>> controllers;
};

TEST_F(ClassroomWindow, EveryoneOpensNotesButOnlyAttendeesLackTheAccessButton) {
    struct Case {
        const char* user;
        bool accessButton;
    };
    // The users join one after another into the same room: student1 as attendee (no access
    // button), then admin and teacher (access button).
    for (const Case& c : {Case{"student1", false}, Case{"admin", true}, Case{"teacher", true}}) {
        ClassroomViewController& room = join(c.user);
        QToolButton* notes = room.classroomView()->button(ClassroomControl::Notes);
        EXPECT_TRUE(notes->isVisible()) << c.user;
        notes->click();
        // The panel is looked up on the whole top-level window, so it is found even when it is not
        // a child of the view itself.
        NotesPanel* panel = room.view()->window()->findChild<NotesPanel*>();
        ASSERT_NE(panel, nullptr) << c.user;
        EXPECT_TRUE(panel->isVisible()) << c.user;
        EXPECT_EQ(panel->accessButton()->isVisible(), c.accessButton) << c.user;
    }
}

TEST_F(ClassroomWindow, TheNotesButtonShowsWhenNotesAreDisabled) {
    ClassroomViewController& student = join("student1");
    QToolButton* notes = student.classroomView()->button(ClassroomControl::Notes);
    // The "notesImage" property holds the icon file name the button shows; it starts on the normal
    // notes image.
    EXPECT_EQ(notes->property("notesImage").toString().toStdString(), "tbf_48x48_note.png");
    ClassroomViewController& teacher = join("teacher");
    // Sending 1 switches notes off for the room, and 0 switches them back on; the student sees the
    // change only after the server relays it, hence the waits.
    teacher.context().liveConnection()->send_SetNotesPermissions(1);
    ASSERT_TRUE(waitUntil([&] { return student.sidePanel().chat().notesDisabled(); }));
    EXPECT_EQ(notes->property("notesImage").toString().toStdString(), "tbf_48x48_notes_disabled.png");
    teacher.context().liveConnection()->send_SetNotesPermissions(0);
    ASSERT_TRUE(waitUntil([&] { return !student.sidePanel().chat().notesDisabled(); }));
    EXPECT_EQ(notes->property("notesImage").toString().toStdString(), "tbf_48x48_note.png");
}

// An attendee's participant menu follows the room's chat and notes switches; a moderator's
// does not.
TEST_F(ClassroomWindow, TheParticipantMenuFollowsTheChatAndNotesSwitches) {
    ClassroomViewController& student = join("student1");
    ClassroomViewController& teacher = join("teacher");
    // The menu for another user is built only after both users appear in the student's list: the
    // teacher is UID 101 and student1 is 102.
    ASSERT_TRUE(waitUntil([&] { return student.participants().users().size() == 2; }));
    auto itemsFor = [](ClassroomViewController& c, int uid) {
        QStringList items;
        // buildMenu's result is owned here; a null menu gives an empty list, and separators are
        // skipped, so only item texts are compared.
        std::unique_ptr<QMenu> menu(c.sidePanel().listView()->buildMenu(uid, nullptr));
        if (menu)
            for (QAction* a : menu->actions())
                if (!a->isSeparator()) items << a->text();
        return items;
    };
    const QString note = QStringLiteral("Send a Private Note");
    const QString text = QStringLiteral("Send a Private Text Message");
    // With no restrictions, the student's menu for the teacher (101) offers both private items.
    EXPECT_TRUE(itemsFor(student, 101).contains(note));
    EXPECT_TRUE(itemsFor(student, 101).contains(text));

    OutgoingCommands* moderator = teacher.context().liveConnection();
    moderator->send_SetNotesPermissions(1);
    moderator->send_SetChatPermissions(ChatStatusCode::PublicOnly);
    // Both switches must reach the student's chat before its menu is rebuilt; checking earlier
    // could still show the old items.
    ASSERT_TRUE(waitUntil([&] {
        const TextChat& chat = student.sidePanel().chat();
        return chat.notesDisabled() && chat.chatStatus() == ChatStatusCode::PublicOnly;
    }));
    const QStringList restricted = itemsFor(student, 101);
    EXPECT_FALSE(restricted.contains(note)) << restricted.join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(restricted.contains(text)) << restricted.join(QStringLiteral(", ")).toStdString();
    // The video item stays, which shows the restricted menu was still built and not simply empty.
    EXPECT_TRUE(restricted.contains(QStringLiteral("Watch Live Video From User")));
    // The moderator's menu for the student (102) keeps both private items despite the same
    // switches.
    const QStringList unrestricted = itemsFor(teacher, 102);
    EXPECT_TRUE(unrestricted.contains(note));
    EXPECT_TRUE(unrestricted.contains(text));

    // AllDisabled also removes private text, just as PublicOnly did.
    moderator->send_SetChatPermissions(ChatStatusCode::AllDisabled);
    ASSERT_TRUE(waitUntil([&] { return student.sidePanel().chat().chatStatus() == ChatStatusCode::AllDisabled; }));
    EXPECT_FALSE(itemsFor(student, 101).contains(text));
}

// Away is reached from the Actions menu, and the room sees it come and go.
TEST_F(ClassroomWindow, TheAwayMenuItemTogglesTheOwnStatusForTheRoom) {
    ClassroomViewController& student = join("student1");
    ClassroomViewController& teacher = join("teacher");
    // Gives -1 while the teacher has not yet listed the student, so the waits never dereference a
    // null user; 0 and 1 are the status values the steps below expect.
    auto statusOfStudent = [&] {
        const TUserItem* user = teacher.participants().findUser(102);
        return user != nullptr ? user->OnlineStatus : -1;
    };
    // Waiting for 0 first makes sure the change to 1 seen afterwards comes from the menu command.
    ASSERT_TRUE(waitUntil([&] { return statusOfStudent() == 0; }));
    ASSERT_TRUE(isMenuItemEnabled(MenuTag::Away, student.menuContext()));
    student.performMenuCommand(MenuTag::Away);
    EXPECT_TRUE(waitUntil([&] { return statusOfStudent() == 1; }));
    // The second Away command is sent only once the student's own record shows 1, so it toggles
    // from the away state back to 0.
    ASSERT_TRUE(waitUntil([&] { return student.participants().getMe()->OnlineStatus == 1; }));
    student.performMenuCommand(MenuTag::Away);
    EXPECT_TRUE(waitUntil([&] { return statusOfStudent() == 0; }));
}

TEST(SessionTimeText, HoursAndMinutesInSession) {
    // Seconds are cut down to whole minutes, and hours have no padding: 59 gives 0:00, 20*60+5 =
    // 1205 gives 0:20, 3599 gives 0:59, and 10*3600+7*60 gives 10:07.
    const std::pair<qint64, const char*> cases[] = {{0, "0:00"},    {59, "0:00"},      {60, "0:01"},     {20 * 60 + 5, "0:20"},
                                                     {3599, "0:59"}, {3600, "1:00"}, {10 * 3600 + 7 * 60, "10:07"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(formatSessionTime(seconds).toStdString(), text) << seconds;
}

// The time in session shows from the join, follows the session timer and goes with the session.
TEST_F(ClassroomWindow, SessionTimeShowsWhileInSession) {
    ClassroomViewController& student = join("student1");
    auto* label = student.view()->findChild<QLabel*>(QStringLiteral("sessionTime"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), "0:00");
    // Clearing the label and then calling the timer handler shows that the handler itself writes
    // the time, not only the join.
    label->clear();
    student.onSessionTimer();
    EXPECT_EQ(label->text().toStdString(), "0:00");
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label);
    ASSERT_NE(iface, nullptr);
    // The time must appear in the accessible name or description, so assistive tools can read it
    // as well as the label text.
    EXPECT_TRUE((iface->text(QAccessible::Name) + iface->text(QAccessible::Description)).contains(QStringLiteral("0:00")));
    student.DisconnectAndHide();
    EXPECT_TRUE(label->text().isEmpty());
}

// The welcome area comes back after a session; nothing of the classroom may float over it.
TEST_F(ClassroomWindow, TearDownHidesTheNotesPanel) {
    ClassroomViewController& student = join("student1");
    // The panel is opened first, so the test can show that DisconnectAndHide hides it rather than
    // it never having been visible.
    student.classroomView()->button(ClassroomControl::Notes)->click();
    auto* panel = student.view()->window()->findChild<NotesPanel*>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    student.DisconnectAndHide();
    EXPECT_FALSE(panel->isVisible());
}

}  // namespace
}  // namespace veltrin::testing
