// The classroom window's views, toasts and full screen, without a connection.

#include <QAccessible>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLayout>
#include <QSlider>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "classroom/ClassroomViewController.h"
#include "classroom/Toast.h"
#include "classroom/chat/NotesPanel.h"
#include "classroom/whiteboard/BoardControlsBar.h"
#include "tests/classroom/FakeShell.h"
#include "tests/support/ServerProcess.h"

namespace veltrin::testing {
namespace {

// Holds one controller at a time: make() replaces the unique_ptr, so a second make() in a test
// destroys the first controller, and any reference to it must not be used after that.
class Views : public ::testing::Test {
protected:
    // Builds the controller from the shell's context for the requested mode (Live by default) and
    // the shell's workers, then sizes and shows the view so that geometry and isVisible checks see
    // a laid-out, visible window.
    ClassroomViewController& make(ClassroomMode mode = ClassroomMode::Live) {
        controller = std::make_unique<ClassroomViewController>(shell.context(mode), shell.workers);
        controller->view()->resize(1200, 800);
        controller->view()->show();
        return *controller;
    }
    // The shell is declared before the controller, so members are destroyed in reverse order and
    // the controller goes while the shell it was built from still exists.
    FakeShell shell;
    std::unique_ptr<ClassroomViewController> controller;
};

// Asking for the whiteboard with no canvas only records it as the current view; the visible page
// stays on the web browser until a canvas exists.
TEST_F(Views, WhiteboardViewWithoutCanvasIsOnlyRecorded) {
    auto& c = make();
    // Called first because toasts sent before the session timer are dropped, as a later test
    // shows.
    c.onSessionTimer();  // toasts allowed
    c.views().setView(ClassroomPage::WebBrowser);
    EXPECT_EQ(c.classroomView()->visiblePage(), ClassroomPage::WebBrowser);
    EXPECT_EQ(c.classroomView()->toastText(), QStringLiteral("Guided Web Browser"));
    c.views().setView(ClassroomPage::Whiteboard);
    EXPECT_EQ(c.currentClassroomView(), ClassroomPage::Whiteboard);
    // The recorded view (Whiteboard) and the visible page (WebBrowser) now differ.
    EXPECT_EQ(c.classroomView()->visiblePage(), ClassroomPage::WebBrowser);

    c.classroomView()->setWhiteboardCanvas(new QLabel(QStringLiteral("canvas")));
    // Whiteboard is already the recorded view, yet this call still switches the visible page and
    // toasts, unlike a repeat of a view that is already shown.
    c.views().setView(ClassroomPage::Whiteboard);
    EXPECT_EQ(c.classroomView()->visiblePage(), ClassroomPage::Whiteboard);
    EXPECT_EQ(c.classroomView()->toastText(), QStringLiteral("Whiteboard View"));
}

TEST_F(Views, TheCurrentViewAgainShowsNoToast) {
    auto& c = make();
    c.onSessionTimer();
    c.views().setView(ClassroomPage::SharedScreen);
    // Clearing and dismissing the toast left by the first switch means any text seen afterwards
    // can only come from the second setView.
    c.classroomView()->showToast(QString(), 0);  // clear the first one
    c.classroomView()->findChild<Toast*>()->dismiss();
    c.views().setView(ClassroomPage::SharedScreen);
    EXPECT_TRUE(c.classroomView()->toastText().isEmpty());
}

// In Live mode a toast is dropped until onSessionTimer has run. In Playback mode Safe_DisplayToast
// is dropped regardless, and only forceToast shows text.
TEST_F(Views, ToastsWaitForTheSessionTimerAndPlaybackOnlyShowsForcedOnes) {
    auto& live = make();
    live.context().Safe_DisplayToast("too early", 2);
    EXPECT_TRUE(live.classroomView()->toastText().isEmpty());
    live.onSessionTimer();
    live.context().Safe_DisplayToast("later", 2);
    EXPECT_EQ(live.classroomView()->toastText(), QStringLiteral("later"));

    // This make() destroys the live controller, so live is not touched after this line.
    auto& playback = make(ClassroomMode::Playback);
    playback.context().Safe_DisplayToast("never", 2);
    EXPECT_TRUE(playback.classroomView()->toastText().isEmpty());
    playback.context().forceToast("forced", 2);
    EXPECT_EQ(playback.classroomView()->toastText(), QStringLiteral("forced"));
}

// The toast is 1.3 times the text's single-line width, truncated, and 20 pixels taller than the
// text; for text 100 by 15 pixels it is 130 by 35. It sits 50 pixels above the window's bottom, is
// centred within a pixel and uses a 13 pt font. forceToast is used with no session timer, so it
// shows in Live mode too.
TEST_F(Views, ToastGeometryFollowsItsText) {
    auto& c = make();
    c.context().forceToast("Tool not allowed.", 1.5);
    auto* toast = c.classroomView()->findChild<Toast*>();
    ASSERT_NE(toast, nullptr);
    // Measured with the toast's own font so the expectation holds whatever the platform's font
    // metrics are.
    const QSize text = QFontMetrics(toast->font()).size(Qt::TextSingleLine, QStringLiteral("Tool not allowed."));
    EXPECT_EQ(toast->width(), static_cast<int>(text.width() * 1.3));
    EXPECT_EQ(toast->height(), text.height() + 20);
    // QRect::bottom() is the last pixel row, top + height - 1, so adding 1 gives the edge below
    // the toast.
    EXPECT_EQ(toast->geometry().bottom() + 1, c.view()->window()->height() - 50);
    // One pixel of tolerance covers integer halving when the toast or window width is odd.
    EXPECT_NEAR(toast->geometry().center().x(), c.view()->window()->width() / 2, 1);
    EXPECT_EQ(toast->font().pointSizeF(), 13.0);
}

// Switching view while in full screen leaves full screen first, so the side panel comes back.
TEST_F(Views, SwitchingViewLeavesFullScreenFirst) {
    auto& c = make();
    c.views().acFullScreen();
    EXPECT_TRUE(c.isFullScreen());
    EXPECT_TRUE(c.view()->findChild<QWidget*>(QStringLiteral("sidePanel"))->isHidden());
    c.views().setView(ClassroomPage::WebBrowser);
    EXPECT_FALSE(c.isFullScreen());
    EXPECT_FALSE(c.view()->findChild<QWidget*>(QStringLiteral("sidePanel"))->isHidden());
}

// Full screen gives the main area the whole classroom view, tool bars included; animated, the
// tool bars fold away over a moment instead of at once. Escape leaves.
TEST_F(Views, FullScreenGivesTheMainAreaTheWholeView) {
    auto& c = make();
    QWidget* view = c.view();
    auto* mainArea = view->findChild<QWidget*>(QStringLiteral("mainArea"));
    auto* toolBar = view->findChild<QToolBar*>(QStringLiteral("mainToolBar"));
    auto* status = view->findChild<QLabel*>(QStringLiteral("statusLabel"));
    auto* side = view->findChild<QWidget*>(QStringLiteral("sidePanel"));
    // Flushes pending events and forces the layout to apply before reading mainArea's rectangle in
    // view coordinates, so each comparison sees the geometry after pending resizes or animation
    // steps.
    auto settled = [&] {
        QCoreApplication::processEvents();
        view->layout()->activate();
        return QRect(mainArea->mapTo(view, QPoint(0, 0)), mainArea->size());
    };
    // The normal rectangle and splitter sizes are kept so that leaving full screen can be checked
    // to restore both exactly.
    const QRect before = settled();
    const QList<int> split = view->findChild<QSplitter*>()->sizes();
    // The same enter and leave checks run twice: first at once, then animated.
    for (const bool animate : {false, true}) {
        c.views().SetFullScreenView(true, animate);
        EXPECT_TRUE(c.isFullScreen());
        EXPECT_TRUE(side->isHidden());
        // Without animation the tool bar is hidden by the call itself; with animation it is still
        // shown right after the call, and the wait below covers its later hiding.
        EXPECT_EQ(toolBar->isHidden(), !animate) << "animate " << animate;
        // Full screen counts as settled only when the tool bar is hidden, the status label is no
        // longer visible within the view, and the main area covers the view's whole rect.
        EXPECT_TRUE(waitUntil([&] { return toolBar->isHidden() && !status->isVisibleTo(view) && settled() == view->rect(); }))
            << "animate " << animate;

        c.views().SetFullScreenView(false, animate);
        EXPECT_FALSE(c.isFullScreen());
        EXPECT_FALSE(side->isHidden());
        EXPECT_TRUE(waitUntil([&] { return settled() == before; })) << "animate " << animate;
        // Hiding and showing the side panel must leave the splitter sizes as they were before
        // entering full screen.
        EXPECT_EQ(view->findChild<QSplitter*>()->sizes(), split);
    }

    c.views().acFullScreen();
    ASSERT_TRUE(c.isFullScreen());
    // The key goes to the main area, so Escape has to be handled when it arrives there, not only
    // on the view.
    QTest::keyClick(mainArea, Qt::Key_Escape);
    EXPECT_FALSE(c.isFullScreen());
    EXPECT_TRUE(waitUntil([&] { return !toolBar->isHidden() && settled() == before; }));
}

// With the tool bar folded away, a button in the top right corner leaves full screen, and it is
// the one a new chat line blinks (the tool bar's own is hidden).
TEST_F(Views, FullScreenKeepsAVisibleButtonThatBlinksForChat) {
    auto& c = make();
    QWidget* view = c.view();
    auto* corner = view->findChild<QToolButton*>(QStringLiteral("fullScreenCorner"));
    ASSERT_NE(corner, nullptr);
    // The corner button exists from the start but stays hidden outside full screen.
    EXPECT_TRUE(corner->isHidden());

    c.views().SetFullScreenView(true, false);
    // Lets the show take effect before isVisible is checked.
    QCoreApplication::processEvents();
    ASSERT_TRUE(corner->isVisible());
    EXPECT_EQ(corner->accessibleName(), QStringLiteral("Leave full screen"));
    // right() is the last pixel column, so this puts a 6 pixel margin from the view's right edge;
    // in a 1200 pixel wide view right() is 1193.
    EXPECT_EQ(corner->geometry().right(), view->width() - 1 - 6);
    EXPECT_EQ(corner->geometry().top(), 6);
    // childAt at the button's centre returning the button checks that no other widget lies on top
    // of it.
    EXPECT_TRUE(view->childAt(corner->geometry().center()) == corner);

    TTextMessage line;
    line.FromUID = 7;
    line.MessageType = 0;
    line.Text = "hello";
    // The line is fed straight into the side panel's chat; its arrival is what should start the
    // blink.
    c.sidePanel().chat().Safe_UpdateTextView(line);
    // The blink is seen through an opacity effect on the corner button, so a missing effect means
    // no blink began.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(corner->graphicsEffect());
    ASSERT_NE(effect, nullptr) << "the corner button did not blink";
    // Opacity first dropping below 0.5 and then returning to exactly 1.0 checks that the blink
    // fades and ends fully opaque.
    EXPECT_TRUE(waitUntil([&] { return effect->opacity() < 0.5; }));
    EXPECT_TRUE(waitUntil([&] { return effect->opacity() == 1.0; }));

    // A click on the corner button leaves full screen and hides the button again.
    QTest::mouseClick(corner, Qt::LeftButton);
    EXPECT_FALSE(c.isFullScreen());
    EXPECT_TRUE(corner->isHidden());
}

// Share > Screen (302) and the webcam item (303) are enabled as their tool-bar buttons are.
TEST_F(Views, ShareScreenAndWebcamItemsFollowTheirButtons) {
    auto& c = make();
    // Each pass sets the two buttons opposite to each other, so a menu flag that copied the wrong
    // button, or stayed fixed, fails in one of the two passes.
    for (const bool on : {true, false}) {
        c.classroomView()->setControlEnabled(ClassroomControl::ScreenShare, on);
        c.classroomView()->setControlEnabled(ClassroomControl::MyWebcam, !on);
        // The menu context is a snapshot taken after the buttons change, and isMenuItemEnabled
        // reads only that snapshot.
        const MenuContext menu = c.menuContext();
        EXPECT_EQ(menu.screenShareButtonEnabled, on);
        EXPECT_EQ(menu.ownWebcamButtonEnabled, !on);
        EXPECT_EQ(isMenuItemEnabled(MenuTag::ShareWebcam, menu), !on);
    }
}

// An attendee's switch changes the visible page at once and toasts the page's name.
TEST_F(Views, AttendeeSwitchesLocallyWithAShortToast) {
    auto& c = make();
    c.onSessionTimer();
    c.views().acSwitchToView(ClassroomPage::SharedScreen);
    EXPECT_EQ(c.classroomView()->visiblePage(), ClassroomPage::SharedScreen);
    EXPECT_EQ(c.classroomView()->toastText(), QStringLiteral("Shared Screen"));
}

// The side panel's width is kept between 200 and 550 pixels, and the splitter cannot collapse its
// children, so dragging cannot hide the panel.
TEST_F(Views, SidePanelStaysBetweenItsBounds) {
    auto& c = make();
    auto* side = c.view()->findChild<QWidget*>(QStringLiteral("sidePanel"));
    EXPECT_EQ(side->minimumWidth(), 200);
    EXPECT_EQ(side->maximumWidth(), 550);
    EXPECT_FALSE(c.view()->findChild<QSplitter*>()->childrenCollapsible());
}

// Playback shows the play button and the position slider and hides the listed session controls;
// Live does the reverse. The second make() destroys the playback controller, so view is not used
// after it.
TEST_F(Views, PlaybackShowsThePlayControlsInsteadOfTheSessionTools) {
    auto& c = make(ClassroomMode::Playback);
    auto* view = c.classroomView();
    EXPECT_TRUE(view->button(ClassroomControl::PlayPause)->isVisible());
    EXPECT_TRUE(view->positionSlider()->isVisible());
    for (const auto control : {ClassroomControl::Microphone, ClassroomControl::WhiteboardView, ClassroomControl::Notes,
                               ClassroomControl::Polling, ClassroomControl::ClearMotions})
        EXPECT_FALSE(view->button(control)->isVisible());
    auto& live = make(ClassroomMode::Live);
    EXPECT_FALSE(live.classroomView()->button(ClassroomControl::PlayPause)->isVisible());
    EXPECT_TRUE(live.classroomView()->button(ClassroomControl::Microphone)->isVisible());
    EXPECT_FALSE(live.classroomView()->positionSlider()->isVisible());
}

// The same notes pointer is checked after the second click, so the toggle must hide the panel
// rather than destroy it.
TEST_F(Views, NotesButtonTogglesTheNotesPanel) {
    auto& c = make();
    c.classroomView()->button(ClassroomControl::Notes)->click();
    auto* notes = c.view()->window()->findChild<NotesPanel*>();
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(notes->isVisible());
    c.classroomView()->button(ClassroomControl::Notes)->click();
    EXPECT_FALSE(notes->isVisible());
}

// Walks every value from 0 up to Count - 1, which relies on the enum running contiguously from 0
// with Count last; the index is printed when a name is missing.
TEST_F(Views, EveryToolBarButtonHasAnAccessibleName) {
    auto& c = make();
    for (int i = 0; i < static_cast<int>(ClassroomControl::Count); ++i)
        EXPECT_FALSE(c.classroomView()->button(static_cast<ClassroomControl>(i))->accessibleName().isEmpty()) << i;
}

// A screen reader reads each counter's value, and only raised hands stand out.
TEST_F(Views, CountersReadTheirValuesAndOnlyHandsStandOut) {
    auto& c = make();
    auto counter = [&](const char* name) { return c.view()->findChild<QLabel*>(QString::fromLatin1(name)); };
    // Joins the accessible name and description with '|', so the check passes if the counter text
    // appears in either; it gives an empty string when there is no accessible interface.
    auto read = [](QLabel* label) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label);
        return iface != nullptr ? iface->text(QAccessible::Name) + QLatin1Char('|') + iface->text(QAccessible::Description)
                                : QString();
    };
    struct Case {
        int hands, yes, no;
    };
    // Three cases: all zero, hands raised with one yes vote, and votes with no hands.
    for (const Case& k : {Case{0, 0, 0}, Case{2, 1, 0}, Case{0, 4, 7}}) {
        c.classroomView()->setCounters(k.hands, k.yes, k.no);
        const std::pair<const char*, QString> expected[] = {{"handsCounter", QStringLiteral("Hands: %1").arg(k.hands)},
                                                            {"yesCounter", QStringLiteral("Yes: %1").arg(k.yes)},
                                                            {"noCounter", QStringLiteral("No: %1").arg(k.no)}};
        for (const auto& [name, text] : expected) {
            QLabel* label = counter(name);
            ASSERT_NE(label, nullptr) << name;
            EXPECT_EQ(label->text(), text) << name;
            EXPECT_TRUE(read(label).contains(text)) << name << " reads " << read(label).toStdString();
        }
        // Only the hands counter gets a style sheet, and only when at least one hand is up: it is
        // styled for {2, 1, 0} but not for {0, 4, 7}, despite the votes.
        EXPECT_EQ(!counter("handsCounter")->styleSheet().isEmpty(), k.hands > 0);
        EXPECT_TRUE(counter("yesCounter")->styleSheet().isEmpty());
        EXPECT_TRUE(counter("noCounter")->styleSheet().isEmpty());
    }
}

// The arrow that shows a tool bar's folded buttons is named like every other control.
TEST_F(Views, EveryToolBarsExtensionButtonHasAName) {
    auto& c = make();
    // The whiteboard's controls come with its canvas, at the first board; one made here stands in.
    BoardControlsBar boardControls;
    QList<QToolBar*> bars = c.view()->findChildren<QToolBar*>();
    bars += boardControls.findChildren<QToolBar*>();
    // The two sources hold two tool bars in total, so adding a tool bar to either one changes this
    // count.
    EXPECT_EQ(bars.size(), 2);
    for (QToolBar* bar : bars) {
        // The overflow arrow is found by the object name Qt gives a tool bar's extension button.
        auto* extension = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        ASSERT_NE(extension, nullptr) << bar->objectName().toStdString();
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(extension);
        ASSERT_NE(iface, nullptr);
        // The name is trimmed, so a name made only of whitespace counts as missing.
        EXPECT_FALSE(iface->text(QAccessible::Name).trimmed().isEmpty()) << bar->objectName().toStdString();
    }
}

}  // namespace
}  // namespace veltrin::testing
