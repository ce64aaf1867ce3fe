/*
 * Tests the participant list's display side. A ParticipantModel fed through a FakeParticipantHost
 * supplies users, and ParticipantListModel turns them into rows only when reload() is called.
 * ParticipantListView builds context menus from ParticipantActions and a ParticipantMenuContext
 * taken from the fixture, so tests change roles, the model or the context first and then read
 * menus, row roles or hit tests. Triggered menu items are observed through the fake host: commands
 * it would send, items it shows and the refreshes it is asked for. The sort panel and the keyboard
 * menu run on real widgets.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QMenu>

#include <memory>

#include "classroom/participants/ParticipantListModel.h"
#include "classroom/participants/ParticipantIcons.h"
#include "classroom/participants/ParticipantListPanel.h"
#include "classroom/participants/ParticipantListView.h"
#include "classroom/participants/ParticipantRow.h"
#include "tests/classroom/participants/FakeParticipantHost.h"

namespace veltrin {
namespace {

using test::FakeParticipantHost;
using test::user;

// The local user's uid, which the own row and "(You)" depend on.
constexpr int kMe = 7;

class ParticipantListTest : public ::testing::Test {
protected:
    // The local user starts as an attendee (type 0). Bob and Alice get states 3 and 4, which the
    // Speakers on Top case below reads as forbidden and speaking. Alice is type 1000, shown as
    // "Moderator".
    ParticipantListTest() {
        model.setLocalUser(kMe, 0);
        model.Safe_AddUserItem(user(kMe, "Me"));
        model.Safe_AddUserItem(user(20, "Bob", 0, 3));
        model.Safe_AddUserItem(user(30, "Alice", 1000, 4));
        // The list model copies rows only on reload, so it is needed after the model is filled.
        rows.reload();
        // The view asks for the context each time it builds a menu, so later changes to `context`
        // apply to the next menu.
        view.setMenuContextProvider([this] { return context; });
        view.resize(300, 200);
    }
    // Flattens a menu into its item texts, with "-" for each separator. No menu, as for the own
    // row, gives an empty list.
    QStringList menuTexts(int uid) {
        std::unique_ptr<QMenu> menu(view.buildMenu(uid, nullptr));
        QStringList texts;
        if (!menu) return texts;
        for (QAction* a : menu->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }

    // The members are built in declaration order and each takes the ones above it, so this order
    // must be kept.
    FakeParticipantHost host;
    ParticipantModel model{host};
    ParticipantActions actions{model, host, host};
    ParticipantListModel rows{model};
    ParticipantMenuContext context;
    ParticipantListView view{rows, actions};
};

TEST_F(ParticipantListTest, MenuItemsPerRole) {
    // Attendee looking at another attendee, with notes and private chat restricted: only video.
    context.notesAllowed = context.privateChatAllowed = false;
    // With notes and private chat switched off, an attendee's menu for another attendee keeps only
    // the video item.
    EXPECT_EQ(menuTexts(20), QStringList{"Watch Live Video From User"});
    // Nothing at all for the own row.
    EXPECT_TRUE(menuTexts(kMe).isEmpty());

    // Switching the local user to type 1000 unlocks the moderator items, grouped and separated as
    // listed.
    model.setLocalUser(kMe, 1000);
    EXPECT_EQ(menuTexts(20), (QStringList{"Send a Private Note", "Send a Private Text Message",
                                          "Watch Live Video From User", "-", "Promote to Moderator", "-",
                                          "Remote Start Screen Sharing", "-", "Enable Microphone", "-",
                                          "Allow Whiteboard Control", "-", "Remove from Session"}));
    // Alice shares and holds the microphone; the local user is not sharing.
    context.sharerUid = 30;
    // Each item now flips for Alice: Demote because she is a moderator, Stop because she shares,
    // Disable because she holds the microphone, Deprive because the board is allowed.
    model.Safe_ModifyUser(30, [](TUserItem& p) { p.BoardAllowed = true; });
    EXPECT_EQ(menuTexts(30), (QStringList{"Send a Private Note", "Send a Private Text Message",
                                          "Watch Live Video From User", "-", "Demote to Attendee", "-",
                                          "Remote Stop Screen Sharing", "-", "Disable Microphone", "-",
                                          "Deprive Whiteboard Control", "-", "Remove from Session"}));
    // The local user shares: remote control by whether Bob holds it; no start/stop item for Bob.
    context.sharerUid = kMe;
    // While the local user shares, the remote-control item depends on the target's AppShareStatus;
    // 2 turns it into Deprive.
    context.localSharing = true;
    EXPECT_TRUE(menuTexts(20).contains("Give Remote Control"));
    model.Safe_ModifyUser(20, [](TUserItem& p) { p.statusPack.AppShareStatus = 2; });
    const QStringList bob = menuTexts(20);
    EXPECT_TRUE(bob.contains("Deprive Remote Control"));
    EXPECT_FALSE(bob.contains("Remote Start Screen Sharing"));
    EXPECT_FALSE(bob.contains("Remote Stop Screen Sharing"));
}

TEST_F(ParticipantListTest, TriggeringMenuItemsSendsOrShows) {
    model.setLocalUser(kMe, 1000);
    std::unique_ptr<QMenu> menu(view.buildMenu(20, nullptr));
    ASSERT_TRUE(menu);
    // Triggering actions while iterating is acceptable because the host only records the effects.
    for (QAction* a : menu->actions()) {
        if (a->text() == "Promote to Moderator" || a->text() == "Enable Microphone" ||
            a->text() == "Send a Private Note")
            a->trigger();
    }
    // A private note opens a window through the host rather than sending anything.
    EXPECT_EQ(host.shown, std::vector<std::string>{"note:20"});
    // The two sent commands must match, byte for byte, a buffer built with the same calls in menu
    // order.
    EXPECT_EQ(host.commands.data(), FakeParticipantHost::expected([](CommandBuffer& b) {
                  b.send_SetModeratorStatusOfUser(20, 1000);
                  b.send_SetMicPermissionToUser(20, true);
              }));

    // Restricted between opening and choosing: the attendee gets the box instead.
    model.setLocalUser(kMe, 0);
    context.privateChatAllowed = false;
    // The context passed here is the restricted one, even though the items were chosen from an
    // earlier menu.
    actions.trigger(ParticipantMenuAction::SendPrivateText, 20, context);
    actions.trigger(ParticipantMenuAction::Promote, 20, context);  // stale moderator item: nothing
    EXPECT_EQ(host.shown.back(), "box:Private Texts Unavailable|Private texts have been disabled by moderator.|OK");
    // Only the size is compared: neither call may have added a command.
    EXPECT_EQ(host.commands.data().size(),
              FakeParticipantHost::expected([](CommandBuffer& b) {
                  b.send_SetModeratorStatusOfUser(20, 1000);
                  b.send_SetMicPermissionToUser(20, true);
              }).size());
}

TEST_F(ParticipantListTest, RowsShowNamesStatusIconsAndReadAloud) {
    // The own row goes away (OnlineStatus 1) and typing, which shows in the second line, the gray
    // style and the gray portrait.
    model.Safe_ModifyUser(kMe, [](TUserItem& p) {
        p.OnlineStatus = 1;
        p.TypingStatus = true;
    });
    model.Safe_ModifyUser(30, [](TUserItem& p) {
        p.statusPack.Video_Status = 4;
        p.TickVisible = true;
    });
    // A raised hand replaces Alice's portrait and gives her hand number 1.
    model.Safe_UpdateMotionStatus(30, 1);
    rows.reload();
    const QModelIndex me = rows.index(rows.rowOfUid(kMe));
    const QModelIndex alice = rows.index(rows.rowOfUid(30));
    EXPECT_EQ(me.data(Qt::DisplayRole).toString(), "Me");
    EXPECT_EQ(me.data(ParticipantListModel::SecondLineRole).toString(), "(You)  - Away");
    EXPECT_TRUE(me.data(ParticipantListModel::GrayRole).toBool());
    EXPECT_EQ(me.data(ParticipantListModel::PortraitNameRole).toString(), "user_framed_gray.png");
    EXPECT_EQ(me.data(ParticipantListModel::IconNamesRole).toStringList(),
              (QStringList{"typing_16x16.png", "mike_granted_16x16.png"}));
    EXPECT_EQ(alice.data(ParticipantListModel::SecondLineRole).toString(), "Moderator ");
    EXPECT_EQ(alice.data(ParticipantListModel::PortraitNameRole).toString(), "motion_hand_32.png");
    EXPECT_EQ(alice.data(ParticipantListModel::HandNumberRole).toString(), "1");
    // Icons come in a fixed order: microphone, webcam, then the received-content tick.
    EXPECT_EQ(alice.data(ParticipantListModel::IconNamesRole).toStringList(),
              (QStringList{"mike_speak_16x16.png", "cam_broadcast_16x16.png", "ok_1.png"}));
    EXPECT_EQ(alice.data(Qt::AccessibleTextRole).toString(),
              "Alice, Moderator, hand raised 1, speaking, webcam on, content received");
    // The row also provides a ready-drawn picture, not just icon names.
    EXPECT_FALSE(alice.data(Qt::DecorationRole).value<QPixmap>().isNull());

    // Every picture a row can name is drawn.
    for (const char* name : {"typing_16x16.png", "mike_granted_16x16.png", "mike_forbidden_16x16.png",
                             "mike_speak_16x16.png", "cam_broadcast_16x16.png", "app_share_16x16",
                             "app_share_control_16x16", "ok_1.png", "user_framed.png", "user_framed_gray.png",
                             "motion_hand_32.png", "motion_smile_32.png", "motion_clap_32.png",
                             "motion_positive_32.png", "motion_negative_32.png"})
        EXPECT_FALSE(participantIcon(QString::fromLatin1(name)).isNull()) << name;

    // A participant whose Email matches the third argument is described as the recorder.
    // OnlineStatus 1 reports it paused; status 2 with type 1001 gives "Administrator  - Audio
    // Test".
    TUserItem recorder = user(50, "Recorder");
    recorder.Email = "robot@rec";
    recorder.OnlineStatus = 1;
    EXPECT_EQ(describeParticipantRow(recorder, kMe, "robot@rec").suffix, "Recorder is paused.");
    recorder.OnlineStatus = 2;
    recorder.UserTypeID = 1001;
    EXPECT_EQ(describeParticipantRow(recorder, kMe, "robot@rec").secondLine, "Administrator  - Audio Test");
}

TEST_F(ParticipantListTest, HitTestFindsPortraitAndIcons) {
    TUserItem speaker = user(30, "Alice", 1000, 4);
    speaker.statusPack.Video_Status = 4;
    // Alice with state 4 and video 4 has exactly two icons, so the icon slots below are taken out
    // of 2.
    const ParticipantRow row = describeParticipantRow(speaker, kMe, {});
    const QRect rect(0, 0, 300, ParticipantRowDelegate::kRowHeight);
    EXPECT_EQ(ParticipantRowDelegate::hitAt(rect, row, ParticipantRowDelegate::portraitRect(rect).center()),
              RowHit::Portrait);
    EXPECT_EQ(ParticipantRowDelegate::hitAt(rect, row, ParticipantRowDelegate::iconRect(rect, 0, 2).center()),
              RowHit::Microphone);
    EXPECT_EQ(ParticipantRowDelegate::hitAt(rect, row, ParticipantRowDelegate::iconRect(rect, 1, 2).center()),
              RowHit::Webcam);
    // A point outside the portrait and both icons counts as Other.
    EXPECT_EQ(ParticipantRowDelegate::hitAt(rect, row, QPoint(120, 10)), RowHit::Other);
}

TEST_F(ParticipantListTest, KeyboardOpensTheMenuOnTheSelectedRow) {
    view.show();
    // With no current row there is no menu to open, and the call reports false.
    EXPECT_FALSE(view.openMenuForCurrentRow());  // nothing selected
    view.setCurrentIndex(rows.index(rows.rowOfUid(20)));
    QKeyEvent shiftF10(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
    // sendEvent delivers Shift+F10 synchronously, so the menu already exists as a child of the
    // view when searched for.
    QApplication::sendEvent(&view, &shiftF10);
    auto* menu = view.findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "User Item Contextual Menu");
    EXPECT_TRUE(menu->isVisible());
    // Closed so no popup is left open after the test.
    menu->close();
}

TEST_F(ParticipantListTest, TheSortButtonOffersTheFiveOrdersAndSortsTheList) {
    // The panel owns its list; the fixture's view stays the fixture's.
    ParticipantListPanel panel(model, new ParticipantListView(rows, actions));
    // The caption counts all three participants, the local user included.
    EXPECT_EQ(panel.caption()->text(), "Attendees [3]");
    EXPECT_EQ(panel.sortButton()->accessibleName(), "Attendees Sorting Option");
    EXPECT_FALSE(panel.sortButton()->icon().isNull());
    QMenu* menu = panel.sortMenu();
    EXPECT_EQ(menu->title(), "Attendees Sorting Option");
    // Emitting aboutToShow lets the menu update its check marks before they are read, as when it
    // opens.
    auto checked = [menu] {
        emit menu->aboutToShow();
        QStringList on;
        for (QAction* a : menu->actions())
            if (a->isChecked()) on << a->text();
        return on;
    };
    auto choose = [menu](const QString& title) {
        for (QAction* a : menu->actions())
            if (a->text() == title) a->trigger();
    };
    auto names = [this] {
        QStringList n;
        for (const TUserItem& u : model.users()) n << QString::fromStdString(u.FullName);
        return n;
    };
    QStringList titles;
    for (QAction* a : menu->actions()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"Unsorted", "Alphabetical Order", "Moderators on Top", "Speakers on Top",
                                   "Raised Hands on Top"}));
    EXPECT_EQ(checked(), QStringList{"Unsorted"});

    // Choosing an order must ask the host to refresh at least once more.
    const int refreshes = host.refreshes;
    choose("Alphabetical Order");
    EXPECT_EQ(model.sortOrder(), SortOrder::Alphabetical);
    // Alphabetical by full name: Alice, Bob, Me.
    EXPECT_EQ(names(), (QStringList{"Alice", "Bob", "Me"}));
    EXPECT_GT(host.refreshes, refreshes);
    EXPECT_EQ(checked(), QStringList{"Alphabetical Order"});

    choose("Speakers on Top");  // Alice speaks (4), Bob is forbidden (3), the local user may speak (2)
    EXPECT_EQ(names(), (QStringList{"Alice", "Bob", "Me"}));
    // Bob raises a hand, so Raised Hands on Top moves him above Alice.
    model.Safe_UpdateMotionStatus(20, 1);
    choose("Raised Hands on Top");
    EXPECT_EQ(names(), (QStringList{"Bob", "Alice", "Me"}));
    EXPECT_EQ(checked(), QStringList{"Raised Hands on Top"});

    model.Safe_AddUserItem(user(40, "Dana"));
    // The caption changes only when the panel is refreshed: 4 after Dana joins.
    panel.refresh();
    EXPECT_EQ(panel.caption()->text(), "Attendees [4]");
}

// The current row is tracked by uid, not by row number, across reloads that reorder or remove
// rows.
TEST_F(ParticipantListTest, TheKeyboardsPlaceFollowsItsParticipantThroughRefreshes) {
    view.setCurrentIndex(rows.index(rows.rowOfUid(20)));
    auto currentUid = [this] { return view.currentIndex().data(ParticipantListModel::UidRole).toInt(); };
    // Resorted: the moderator goes first and Bob moves from the second row to the third.
    model.setSortOrder(SortOrder::ModeratorsOnTop);
    rows.reload();
    // Guards the test itself: Bob must really move off row 1, or following him would prove
    // nothing.
    ASSERT_NE(rows.rowOfUid(20), 1);
    EXPECT_EQ(currentUid(), 20);
    model.Safe_AddUserItem(user(10, "Aaron"));
    // Aaron sorts first, moving Bob down again, yet the view must still point at Bob.
    model.setSortOrder(SortOrder::Alphabetical);
    rows.reload();
    EXPECT_EQ(currentUid(), 20);
    // Gone: nothing is current rather than somebody else.
    model.Safe_RemoveUserItem(20);
    rows.reload();
    EXPECT_FALSE(view.currentIndex().isValid());
}

}  // namespace
}  // namespace veltrin
