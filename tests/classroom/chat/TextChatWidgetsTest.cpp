/*
 * Exercises the text chat view, the notes panel and their list models through the fakes from
 * ChatFakes.h, checking both the widgets and what reaches the fake session. Each test builds a
 * ChatFixture whose chat object feeds the widgets. It drives them with simulated keys, clicks,
 * menu actions or emitted signals, then compares the recorded outgoing frames or text commands,
 * model roles and widget states. ViewFixture adds a shown, active window, so focus and keyboard
 * tests have a real focus chain to move through.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "classroom/chat/ChatLogModel.h"
#include "classroom/chat/NotesPanel.h"
#include "classroom/chat/TextChatView.h"
#include "tests/classroom/chat/ChatFakes.h"

namespace veltrin::testing {
namespace {

// A chat view in a shown, active window, its display forwarding reloads to the view like the
// classroom window does.
struct ViewFixture : ChatFixture {
    // Keyboard focus and QApplication::focusWidget only behave as in the classroom when the view
    // is visible and its window is active, so the constructor waits for activation before any test
    // types.
    ViewFixture() {
        view.resize(300, 400);
        view.show();
        view.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
    }
    void reload() { view.reloadLog(); }

    // Built from the fixture's chat object, so messages pushed into the chat appear after a reload
    // of the log.
    TextChatView view{chat};
};

// Tests compare against the application-wide focus widget rather than a widget's own hasFocus, so
// a focus move to any other widget is caught.
QWidget* focused() { return QApplication::focusWidget(); }

TEST(TextChatView, TypingAndReturnSendTheseBytes) {
    ViewFixture f;
    f.view.input()->setFocus();
    QTest::keyClicks(f.view.input(), QStringLiteral("Hi"));
    QTest::keyClick(f.view.input(), Qt::Key_Return);

    // uid 7 (0x07), room index 2: typing 1, the message "Hi\r\n" to everybody, typing 0.
    const Bytes frameTail = {0x07, 0, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Each frame is a two-byte id, the fixed tail and the payload size followed by five zero
    // bytes, and its payload is appended right after it.
    Bytes expected;
    auto frame = [&](std::uint8_t id, std::uint8_t size) {
        expected.insert(expected.end(), {id, 0});
        expected.insert(expected.end(), frameTail.begin(), frameTail.end());
        expected.insert(expected.end(), {size, 0, 0, 0, 0, 0});
    };
    frame(151, 4);
    expected.insert(expected.end(), {1, 0, 0, 0});
    // The 29-byte payload is 18 fixed bytes plus 11 bytes of UTF-16 text and trailing zeros; the
    // size field of 10 covers the eight text bytes and two zero bytes.
    frame(130, 29);
    expected.insert(expected.end(), {0x07, 0, 0, 0, /*to*/ 0, 0, 0, 0, /*room*/ 0x02, 0, /*type*/ 0, 0,
                                     /*size*/ 10, 0, /*reserved*/ 0, 0, 0, 0, 'H', 0, 'i', 0, '\r', 0, '\n', 0, 0, 0, 0});
    frame(151, 4);
    expected.insert(expected.end(), {0, 0, 0, 0});
    // The whole byte stream is compared in order, so the typing frames must come before and after
    // the message frame.
    EXPECT_EQ(f.session.sent.data(), expected);
    // After sending, the input must be cleared and must keep focus so the next message can be
    // typed at once.
    EXPECT_TRUE(f.view.input()->text().isEmpty());
    EXPECT_EQ(focused(), f.view.input());
}

TEST(TextChatView, TabReachesAndLeavesTheInputAndEscapeReturnsToTheLog) {
    ViewFixture f;
    f.view.logView()->setFocus();
    // Tabbing from the log reaches the input within five presses; the cap keeps a broken tab chain
    // from looping forever, and the assert below then fails.
    for (int i = 0; i < 5 && focused() != f.view.input(); ++i) QTest::keyClick(focused(), Qt::Key_Tab);
    ASSERT_EQ(focused(), f.view.input());
    QTest::keyClick(f.view.input(), Qt::Key_Tab);
    EXPECT_NE(focused(), f.view.input());

    f.view.input()->setFocus();
    QTest::keyClick(f.view.input(), Qt::Key_Escape);
    EXPECT_EQ(focused(), f.view.logView());
}

// Three kinds of row (a public message, a notification and an error) each have their own spoken
// text, display text and colour.
TEST(TextChatView, RowsReadAsNameAndMessage) {
    ViewFixture f;
    f.session.names[3] = "Ann";
    f.chat.Safe_UpdateTextView(makeMessage(TextKind::Public, 3, 0, "hello\r\n"));
    f.chat.Safe_AddNotificationMessage("Bo joined the session.");
    f.chat.Safe_AddErrorMessage("Lost");
    f.reload();
    const QAbstractItemModel* model = f.view.logView()->model();
    ASSERT_EQ(model->rowCount(), 3);
    // The sender's name comes from the session's names table, and the trailing line break of the
    // message is not shown.
    EXPECT_EQ(model->index(0, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Ann: hello"));
    EXPECT_EQ(model->index(0, 0).data(Qt::DisplayRole).toString(), QStringLiteral("Ann: hello"));
    EXPECT_EQ(model->index(1, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Bo joined the session."));
    EXPECT_EQ(model->index(2, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("System Message: Lost"));
    EXPECT_EQ(model->index(2, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(model->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
}

// An all-disabled chat status changes the caption and disables the input and send button, but a
// user type of 1000 still gets an enabled input.
TEST(TextChatView, DisabledChatDisablesAnAttendeesInput) {
    ViewFixture f;
    f.chat.Safe_SetChatStatus(ChatStatusCode::AllDisabled);
    f.view.updateControls();
    EXPECT_EQ(f.view.caption()->text(), QStringLiteral("Text Messages (Disabled)"));
    EXPECT_FALSE(f.view.input()->isEnabled());
    EXPECT_FALSE(f.view.sendButton()->isEnabled());
    f.session.userType = 1000;
    f.view.updateControls();
    EXPECT_TRUE(f.view.input()->isEnabled());
}

// With user type 1000 the menu carries the permission submenus, and triggering entries must both
// send to the session and change local settings.
TEST(TextChatView, ContextMenuItemsRunTheirActions) {
    ViewFixture f;
    f.session.userType = 1000;
    std::unique_ptr<QMenu> menu(f.view.createContextMenu(nullptr));
    EXPECT_EQ(menu->title(), QStringLiteral("Text Chat Contextual Menu"));
    QAction* publicOnly = nullptr;
    QStringList top;
    for (QAction* a : menu->actions()) {
        top << (a->isSeparator() ? QStringLiteral("-") : a->text());
        // Only submenus are searched, because the public-only entry lives under a permission
        // submenu rather than on the top level.
        if (a->menu()) {
            for (QAction* s : a->menu()->actions()) {
                if (s->text() == QStringLiteral("Allow Only Public Messages")) publicOnly = s;
            }
        }
    }
    EXPECT_EQ(top, (QStringList{"Increase Font Size", "Decrease Font Size", "-", "Freeze/Unfreeze Text Chat", "-",
                                "Chat Permissions", "Notes Permissions", "-", "Clear Text Messages",
                                "Export Text Messages"}));
    ASSERT_NE(publicOnly, nullptr);
    publicOnly->trigger();
    // The first top-level action is Increase Font Size, which raises the chat's font size to 13.
    menu->actions().at(0)->trigger();
    EXPECT_EQ(f.sent(), (std::vector<std::string>{"129:1"}));
    EXPECT_EQ(f.chat.fontSize(), 13.0F);
}

TEST(TextChatView, ChoosingAReceiverOpensThePrivateSheet) {
    ViewFixture f;
    // The selector holds one entry before the two receivers, which is why the count is 3 and index
    // 2 is Cy.
    f.view.setReceivers({{4, QStringLiteral("Bo")}, {5, QStringLiteral("Cy")}});
    f.display.sheetAnswer = QStringLiteral("psst");
    QComboBox* selector = f.view.receiverSelector();
    ASSERT_EQ(selector->count(), 3);
    // Activating Cy opens the private sheet; the fake display answers "psst", which goes out
    // addressed to Cy's uid 5.
    emit selector->activated(2);
    EXPECT_EQ(f.sent(), (std::vector<std::string>{"131:1>5:psst\r\n"}));
    // The selector returns to its first entry after sending, so the next pick starts fresh.
    EXPECT_EQ(selector->currentIndex(), 0);
}

// Removal works on the selected row of the notes view, and the panel's reload makes the chat's
// notes log the source of truth.
TEST(NotesPanel, RemovesTheSelectedNoteAndAddsNotes) {
    ChatFixture f;
    QWidget window;
    NotesPanel panel(f.chat, &window);
    for (const char* t : {"a", "b"}) f.chat.Safe_UpdateTextView(makeMessage(TextKind::Note, 3, 0, t));
    panel.reload();
    ASSERT_EQ(panel.model()->rowCount(), 2);
    panel.notesView()->setCurrentIndex(panel.model()->index(0, 0));
    panel.removeButton()->click();
    panel.reload();
    // Removing row 0 leaves only the second note, so deletion targets the selection rather than
    // the end of the log.
    ASSERT_EQ(f.chat.notesLog().size(), 1U);
    EXPECT_EQ(f.chat.notesLog()[0].Text, "b");

    f.display.sheetAnswer = QStringLiteral("for all");
    panel.newNoteButton()->click();
    EXPECT_EQ(f.sent(), (std::vector<std::string>{"130:5>0:for all\r\n"}));

    // A notes status of 1 disables adding notes and turns the access button into an enable
    // control.
    f.chat.Safe_SetNotesStatus(1);
    panel.updateControls(true);
    EXPECT_FALSE(panel.newNoteButton()->isEnabled());
    EXPECT_EQ(panel.accessButton()->text(), QStringLiteral("Enable Notes"));

    // toggle flips visibility, so two calls return the panel to hidden.
    panel.toggle();
    EXPECT_TRUE(panel.isVisible());
    panel.toggle();
    EXPECT_FALSE(panel.isVisible());
}

// Private messages and notes addressed to the local uid carry a decoration pixmap and a
// "(private)" prefix only in their spoken text.
TEST(ChatRows, PrivateMessagesAndPrivateNotesCarryTheMarker) {
    ChatFixture f;
    f.session.names[3] = "Ann";
    const int me = f.session.uid;
    f.chat.Safe_UpdateTextView(makeMessage(TextKind::Public, 3, 0, "to all"));
    f.chat.Safe_UpdateTextView(makeMessage(TextKind::Private, 3, me, "just you"));
    f.chat.Safe_UpdateTextView(makeMessage(TextKind::Note, 3, 0, "room note"));
    f.chat.Safe_UpdateTextView(makeMessage(TextKind::Note, 3, me, "my note"));
    TextChatView view(f.chat);
    QWidget window;
    NotesPanel notes(f.chat, &window);
    view.reloadLog();
    notes.reload();
    struct Row {
        const QAbstractItemModel* model;
        int row;
        bool marked;
        const char* spoken;
    };
    for (const Row& r : {Row{view.logView()->model(), 0, false, "Ann: to all"},
                         Row{view.logView()->model(), 1, true, "(private) Ann: just you"},
                         Row{notes.notesView()->model(), 0, false, "Ann: room note"},
                         Row{notes.notesView()->model(), 1, true, "(private) Ann: my note"}}) {
        const QModelIndex index = r.model->index(r.row, 0);
        // A row counts as marked when its DecorationRole holds a non-null pixmap.
        EXPECT_EQ(!index.data(Qt::DecorationRole).value<QPixmap>().isNull(), r.marked) << r.spoken;
        EXPECT_EQ(index.data(Qt::AccessibleTextRole).toString(), QString::fromLatin1(r.spoken));
        // The eye reads the same text; the marker says the rest.
        EXPECT_FALSE(index.data(Qt::DisplayRole).toString().startsWith(QStringLiteral("(private)")));
    }
}

// Uses a plain ChatFixture because the options menu is only checked through its actions, with no
// window shown.
TEST(TextChatView, TheOptionsButtonOpensTheMenuForTheCurrentRole) {
    ChatFixture f;
    TextChatView view(f.chat);
    QToolButton* options = view.optionsButton();
    EXPECT_EQ(options->accessibleName(), QStringLiteral("Text chat options"));
    QMenu* menu = options->menu();
    ASSERT_NE(menu, nullptr);
    // The menu is rebuilt for the current role on aboutToShow, so each call emits it before
    // reading the action texts.
    auto titles = [menu] {
        emit menu->aboutToShow();
        QStringList t;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) t << a->text();
        return t;
    };
    EXPECT_EQ(titles(), (QStringList{"Increase Font Size", "Decrease Font Size", "Freeze/Unfreeze Text Chat",
                                     "Clear Text Messages", "Export Text Messages"}));
    // Changing the user type between two shows adds Chat Permissions, proving the menu is not
    // built once and cached.
    f.session.userType = 1000;
    EXPECT_TRUE(titles().contains(QStringLiteral("Chat Permissions")));
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("Increase Font Size")) a->trigger();
    // The increase action adds one to the default size.
    EXPECT_EQ(f.chat.fontSize(), TextChat::kDefaultFontSize + 1);
    view.setOptionsVisible(false);
    EXPECT_TRUE(options->isHidden());
}

}  // namespace
}  // namespace veltrin::testing
