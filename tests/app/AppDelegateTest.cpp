/*
 * Drives the application delegate end to end against a fake user interface, fake classrooms and a
 * settings file in a temporary directory. Each test builds a launched delegate through
 * makeDelegate, feeds it links, files, hand-overs, menu actions or connection status codes, and
 * then checks the main window, the menus, the message boxes the fake interface recorded and a
 * shared journal of calls. The journal holds the fixture's audio start and stop callbacks and
 * every FakeClassroom call in one sequence, so the order of steps across a classroom replacement
 * can be asserted. The launch modes these assertions expect are 2 with no link, 0 after a join
 * link, 1 after a playback link and 3 after opening a recording file.
 */
#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "FakeClassroom.h"
#include "tests/core/FakeUserInterface.h"
#include "tests/support/LogCapture.h"
#include "app/AppDelegate.h"
#include "app/MainMenu.h"
#include "app/MainWindow.h"
#include "app/WelcomeArea.h"

namespace veltrin {
namespace {

using Journal = std::vector<std::string>;

class AppDelegateTest : public ::testing::Test {
protected:
    // The delegate and every DefaultFlags built in a test read and write this same INI file, so a
    // value saved by one object is seen by a fresh reader built afterwards.
    DefaultFlags::Storage storage() const { return {dir_.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat}; }

    // A delegate whose classrooms are fakes (withClassrooms) or that has none at all.
    std::unique_ptr<AppDelegate> makeDelegate(bool withClassrooms = true) {
        AppDelegate::Options options;
        options.settings = storage();
        options.ui = &ui_;
        if (withClassrooms) {
            // The factory reads classroomHasConnection_ when the classroom is created, so a test
            // must set that flag before the link that creates the classroom.
            options.classroomFactory = [this](const ClassroomContext& context) -> std::unique_ptr<Classroom> {
                auto classroom = std::make_unique<testing::FakeClassroom>(context, journal_, classroomMenu_);
                classroom->hasMainConnection = classroomHasConnection_;
                return classroom;
            };
        }
        // Both audio callbacks write to the journal, so after launch the journal always starts
        // with "audio start".
        options.startAudioDevices = [this] { journal_.push_back("audio start"); };
        options.stopAudioDevices = [this] { journal_.push_back("audio stop"); };
        auto delegate = std::make_unique<AppDelegate>(std::move(options));
        // Each test starts from a launched delegate, and this call is what produces the "audio
        // start" entry.
        delegate->applicationDidFinishLaunching();
        return delegate;
    }

    // Returns the visibility of the first session item and also expects every other item to match
    // it, naming the item that differs. It relies on sessionItems being non-empty because it calls
    // front().
    static bool sessionMenusShown(AppDelegate& delegate) {
        const QList<QAction*>& items = delegate.mainWindow().mainMenu().sessionItems();
        const bool first = items.front()->isVisible();
        for (const QAction* item : items) EXPECT_EQ(item->isVisible(), first) << item->text().toStdString();
        return first;
    }

    QTemporaryDir dir_;
    testing::FakeUserInterface ui_;
    Journal journal_;
    // The menu context every fake classroom reports. With it, StartMyWebcam is not dispatched,
    // ShareScreen validates as disabled and ClearMotions as enabled.
    MenuContext classroomMenu_{false, true, 1000, false, false, false, false};
    // Copied into each new fake's hasMainConnection, which is what setConnectionSpeed returns to
    // the delegate.
    bool classroomHasConnection_ = false;
};

TEST_F(AppDelegateTest, StartsOnTheWelcomeAreaWithoutSessionMenus) {
    {
        // The scope makes sure the speed is saved before the delegate exists, so the checked menu
        // speed of 64000 proves the value is read at launch.
        DefaultFlags stored(storage());
        stored.setDefBytesPerSecond(64000);
        stored.SaveDefaultProperties();
    }
    auto delegate = makeDelegate();
    MainWindow& window = delegate->mainWindow();
    EXPECT_EQ(delegate->launchMode(), 2);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isWelcomeShown());
    EXPECT_EQ(window.welcome().hintLabel().text(), WelcomeArea::startupText());
    EXPECT_TRUE(window.welcome().reconnectButton().isHidden());
    EXPECT_FALSE(sessionMenusShown(*delegate));
    EXPECT_EQ(window.mainMenu().checkedConnectionSpeed(), 64000);
    EXPECT_EQ(journal_, Journal{"audio start"});
    // Termination stops the audio devices, and that call is the last thing journaled.
    delegate->applicationWillTerminate();
    EXPECT_EQ(journal_.back(), "audio stop");
}

TEST_F(AppDelegateTest, JoinLinkOpensALiveClassroomAndConnects) {
    auto delegate = makeDelegate();
    testing::LogCapture log;
    // The path segments are read as the asserted host h, port 5000, password s3cret and room 7,
    // and T becomes the token that Connect receives.
    delegate->handleGetURLEvent(QStringLiteral("vcc8join://h:5000/u/s3cret/7/T"));

    EXPECT_EQ(delegate->launchMode(), 0);
    const SessionParameters& s = delegate->sessionParameters();
    EXPECT_EQ(s.Host, QStringLiteral("h"));
    EXPECT_EQ(s.Port1, 5000);
    EXPECT_EQ(s.Password, QStringLiteral("s3cret"));
    EXPECT_EQ(s.RoomID, 7);
    // Temporary files are removed after the classroom is created and before it connects.
    EXPECT_EQ(journal_, (Journal{"audio start", "create live host=h", "removeAllTempFiles", "Connect token=T"}));
    ASSERT_NE(delegate->classroom(), nullptr);
    EXPECT_EQ(delegate->mainWindow().roomView(), delegate->classroom()->view());
    EXPECT_FALSE(delegate->mainWindow().isWelcomeShown());
    EXPECT_TRUE(sessionMenusShown(*delegate));
    EXPECT_TRUE(ui_.messages.empty());
    // The logged URL replaces the password segment with asterisks, so this check stops the
    // password from reaching the log.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"url = vcc8join://h:5000/u/****/7/T"});
}

TEST_F(AppDelegateTest, MalformedLinkOnlyShowsTheInvalidUrlBox) {
    auto delegate = makeDelegate();
    // A valid first link gives a running live classroom, which the malformed links after it must
    // leave alone.
    delegate->handleGetURLEvent(QStringLiteral("vcc8join://first:5000/u/p/7"));
    const SessionParameters before = delegate->sessionParameters();
    const Journal journalBefore = journal_;

    testing::LogCapture log;
    // The three links have no room id, a port beyond the 16-bit range and a room id that is not a
    // number, in that order.
    for (const char* link : {"vcc8join://h:5000/u/p", "vcc8join://h:99999/u/p/7", "vcc8join://h:5000/u/p/seven"}) {
        // The messages are cleared for each link, so the size check counts the boxes shown for
        // that link only.
        ui_.messages.clear();
        delegate->handleGetURLEvent(QString::fromLatin1(link));
        ASSERT_EQ(ui_.messages.size(), 1u) << link;
        EXPECT_EQ(ui_.messages[0].title, QStringLiteral("Invalid URL"));
        EXPECT_EQ(ui_.messages[0].buttons, QStringList{QStringLiteral("OK")});
        EXPECT_EQ(ui_.messages[0].text, invalidUrlMessage());
    }
    // An unchanged journal means no DisconnectAndHide, destroy or create happened for any rejected
    // link.
    EXPECT_EQ(journal_, journalBefore) << "the running classroom must be left alone";
    EXPECT_EQ(delegate->sessionParameters(), before);
    EXPECT_EQ(delegate->launchMode(), 0);
    EXPECT_TRUE(log.contains("Error: "));
}

TEST_F(AppDelegateTest, OtherSchemesChangeNothing) {
    auto delegate = makeDelegate();
    // A scheme that is neither a join nor a playback link shows no box, keeps mode 2 and leaves
    // the welcome area up.
    delegate->handleGetURLEvent(QStringLiteral("https://example.com/u/p/7"));
    EXPECT_EQ(delegate->launchMode(), 2);
    EXPECT_EQ(delegate->classroom(), nullptr);
    EXPECT_TRUE(ui_.messages.empty());
    EXPECT_TRUE(delegate->mainWindow().isWelcomeShown());
}

TEST_F(AppDelegateTest, PlaybackLinksAndFilesOpenPlaybackClassrooms) {
    auto delegate = makeDelegate();
    // The leading vc8 is dropped and the rest becomes PlaybackURL. Playback hides the session
    // menus.
    delegate->handleGetURLEvent(QStringLiteral("vc8https://server/path/x.vc8"));
    EXPECT_EQ(delegate->launchMode(), 1);
    EXPECT_EQ(delegate->sessionParameters().PlaybackURL, QUrl(QStringLiteral("https://server/path/x.vc8")));
    EXPECT_FALSE(sessionMenusShown(*delegate));
    EXPECT_EQ(journal_.back(), "Playback https://server/path/x.vc8");

    journal_.clear();
    EXPECT_TRUE(delegate->openFile(QStringLiteral("/tmp/lesson.vc8")));
    EXPECT_EQ(delegate->launchMode(), 3);
    EXPECT_EQ(delegate->recordingPath(), QStringLiteral("/tmp/lesson.vc8"));
    // Opening the file replaces the playback classroom: the old one disconnects and is destroyed
    // before the new one exists. "host=" is empty because playback sessions carry no host.
    EXPECT_EQ(journal_, (Journal{"DisconnectAndHide host=", "destroy", "create playback host=", "removeAllTempFiles",
                                 "PlaybackFile /tmp/lesson.vc8"}));
    EXPECT_FALSE(sessionMenusShown(*delegate));

    journal_.clear();
    delegate->handleLaunchArgument(QStringLiteral("file:///tmp/other.vc8"));
    EXPECT_EQ(journal_.back(), "PlaybackFile /tmp/other.vc8");
}

TEST_F(AppDelegateTest, ANewLinkEndsTheOldSessionBeforeChangingTheParameters) {
    auto delegate = makeDelegate();
    delegate->handleGetURLEvent(QStringLiteral("vcc8join://first:5000/u/p/7"));
    journal_.clear();
    delegate->handleGetURLEvent(QStringLiteral("vcc8join://second:5000/u/p/8"));
    // DisconnectAndHide still logs host=first, so the delegate ends the old session before it
    // overwrites the shared session parameters. The second link has no token segment, so Connect
    // gets the token shown here.
    EXPECT_EQ(journal_, (Journal{"DisconnectAndHide host=first", "destroy", "create live host=second",
                                 "removeAllTempFiles", "Connect token=5a1c9e37-b2d4-4f86-a3e1-7c9d2b6f8e42"}));
    ASSERT_NE(delegate->classroom(), nullptr);
    EXPECT_EQ(delegate->mainWindow().roomView(), delegate->classroom()->view());
}

TEST_F(AppDelegateTest, ConnectionStatusDecidesBetweenWelcomeAndQuit) {
    struct Case {
        int status;
        bool failedForm;
        bool quits;
    };
    // In this table, -7 and -2 show the failed-connection form, -1 and -3 to -6 quit, and 0 and -8
    // do neither.
    for (const Case c : {Case{-7, true, false}, Case{-2, true, false}, Case{-1, false, true}, Case{-3, false, true},
                         Case{-4, false, true}, Case{-5, false, true}, Case{-6, false, true}, Case{0, false, false},
                         Case{-8, false, false}}) {
        // ui_ is shared by every iteration while each case gets a fresh delegate, so the quit
        // counter is reset per case.
        ui_.quitCount = 0;
        auto delegate = makeDelegate();
        delegate->handleGetURLEvent(QStringLiteral("vcc8join://h:5000/u/p/7"));
        // The view is removed first, as the fake's DisconnectAndHide does, so the status arrives
        // for a classroom whose view is already gone.
        delegate->classroomRemoveView(true);
        // Capturing only from here on leaves just the two log lines written for the status.
        testing::LogCapture log;
        delegate->classroomConnectionStatus(c.status);

        MainWindow& window = delegate->mainWindow();
        EXPECT_EQ(log.lines(),
                  (std::vector<std::string>{"delegate - ", "classroom status: " + std::to_string(c.status)}));
        EXPECT_EQ(ui_.quitCount, c.quits ? 1 : 0) << c.status;
        EXPECT_EQ(window.isWelcomeShown(), c.failedForm) << c.status;
        // The reconnect action is visible exactly when the failed form is shown, and every other
        // session item stays hidden in all cases.
        EXPECT_EQ(window.mainMenu().reconnectAction().isVisible(), c.failedForm) << c.status;
        for (QAction* item : window.mainMenu().sessionItems()) {
            if (item != &window.mainMenu().reconnectAction()) {
                EXPECT_FALSE(item->isVisible()) << c.status;
            }
        }
        if (c.failedForm) {
            EXPECT_EQ(window.welcome().hintLabel().text(), WelcomeArea::connectionFailedText(c.status));
            EXPECT_FALSE(window.welcome().reconnectButton().isHidden());
            EXPECT_TRUE(window.welcome().closeButton().isHidden());
        }
    }
}

TEST_F(AppDelegateTest, ReconnectStartsANewClassroomWithoutTheUsedToken) {
    auto delegate = makeDelegate();
    // The sixth segment, 4000, becomes Port2, and that value must survive the reconnect.
    delegate->handleGetURLEvent(QStringLiteral("vcc8join://h:5000/u/p/7/T/4000"));
    delegate->classroom()->DisconnectAndHide();
    delegate->classroomConnectionStatus(-7);
    journal_.clear();

    // Reconnecting replaces the classroom the same way a new link does, but it connects with the
    // token shown instead of the link's T.
    delegate->mainWindow().welcome().reconnectButton().click();
    EXPECT_EQ(journal_, (Journal{"DisconnectAndHide host=h", "destroy", "create live host=h", "removeAllTempFiles",
                                 "Connect token=5a1c9e37-b2d4-4f86-a3e1-7c9d2b6f8e42"}));
    EXPECT_EQ(delegate->sessionParameters().Port2, 4000);
    EXPECT_FALSE(delegate->mainWindow().isWelcomeShown());
    EXPECT_TRUE(sessionMenusShown(*delegate));
}

TEST_F(AppDelegateTest, ReconnectNeedsALiveClassroom) {
    auto delegate = makeDelegate();
    delegate->reconnect();
    // After a playback link the reconnect action journals nothing, so reconnect acts only on a
    // live classroom.
    delegate->handleGetURLEvent(QStringLiteral("vc8http://server/x.vc8"));
    journal_.clear();
    delegate->mainWindow().mainMenu().reconnectAction().trigger();
    EXPECT_TRUE(journal_.empty());
}

TEST_F(AppDelegateTest, AHandOverWaitsForAnOpenModalDialog) {
    auto delegate = makeDelegate();
    QDialog dialog(&delegate->mainWindow());
    dialog.setModal(true);
    dialog.open();
    // While a modal dialog is open, the hand-over is held back, so no classroom is created yet.
    delegate->receiveHandOver(QStringLiteral("vcc8join://h:5000/u/p/7"));
    EXPECT_EQ(delegate->classroom(), nullptr) << "nothing may be replaced under an open dialog";

    dialog.close();
    // The held hand-over is delivered through the event loop, so events are processed in 20 ms
    // slices for up to 5 seconds until the classroom appears.
    QDeadlineTimer deadline(5000);
    while (delegate->classroom() == nullptr && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_NE(delegate->classroom(), nullptr);
    EXPECT_EQ(journal_.back(), "Connect token=5a1c9e37-b2d4-4f86-a3e1-7c9d2b6f8e42");

    journal_.clear();
    delegate->receiveHandOver(QString());
    EXPECT_TRUE(journal_.empty()) << "an empty hand-over only brings the window forward";
}

TEST_F(AppDelegateTest, WithoutClassroomsALinkIsReadButNothingOpens) {
    auto delegate = makeDelegate(false);
    // Without a factory the link still sets the mode and the session parameters, but the window
    // stays on the welcome area.
    delegate->handleGetURLEvent(QStringLiteral("vcc8join://h:5000/u/p/7"));
    EXPECT_EQ(delegate->launchMode(), 0);
    EXPECT_EQ(delegate->sessionParameters().Host, QStringLiteral("h"));
    EXPECT_EQ(delegate->classroom(), nullptr);
    EXPECT_TRUE(delegate->mainWindow().isWelcomeShown());
    EXPECT_FALSE(sessionMenusShown(*delegate));
}

TEST_F(AppDelegateTest, MenuItemsAreValidatedAndDispatchedByTag) {
    auto delegate = makeDelegate();
    testing::LogCapture log;
    // With no classroom, validation fails and logs the item's title.
    EXPECT_FALSE(delegate->validateMenuItem(MenuTag::SaveTextMessages, QStringLiteral("Save Text Messages...")));
    EXPECT_TRUE(log.contains("menu item - Save Text Messages..."));

    MainMenu& menu = delegate->mainWindow().mainMenu();
    menu.actionForTag(MenuTag::NewWhiteboard)->trigger();
    // With no classroom, triggering an item dispatches nothing, so the last journal entry is still
    // the launch's "audio start".
    EXPECT_EQ(journal_.back(), "audio start") << "no classroom: nothing to dispatch to";

    delegate->handleGetURLEvent(QStringLiteral("vcc8join://h:5000/u/p/7"));
    EXPECT_TRUE(delegate->validateMenuItem(MenuTag::SaveTextMessages, QStringLiteral("Save")));
    menu.actionForTag(MenuTag::NewWhiteboard)->trigger();
    // NewWhiteboard reaches the classroom as its tag, 1.
    EXPECT_EQ(journal_.back(), "command 1");
    menu.actionForTag(MenuTag::StartMyWebcam)->trigger();
    EXPECT_EQ(journal_.back(), "command 1") << "video is not allowed for this user";
    // Validating every menu applies the fixture's MenuContext to the enabled states checked next.
    for (QMenu* each : menu.menus()) menu.validate(*each);
    EXPECT_TRUE(menu.actionForTag(MenuTag::ClearMotions)->isEnabled());
    EXPECT_FALSE(menu.actionForTag(MenuTag::ShareScreen)->isEnabled());
}

TEST_F(AppDelegateTest, ConnectionSpeedGoesToTheConnectionOrTheSettings) {
    auto delegate = makeDelegate();
    MainMenu& menu = delegate->mainWindow().mainMenu();
    // With no classroom, the speed is checked in the menu and saved to the settings file.
    delegate->chooseConnectionSpeed(32000);
    EXPECT_EQ(menu.checkedConnectionSpeed(), 32000);
    EXPECT_EQ(DefaultFlags(storage()).defBytesPerSecond(), 32000);

    classroomHasConnection_ = true;
    delegate->handleGetURLEvent(QStringLiteral("vcc8join://h:5000/u/p/7"));
    // With a classroom whose setConnectionSpeed returns true, the speed goes to the classroom and
    // the file keeps 32000.
    delegate->chooseConnectionSpeed(128000);
    EXPECT_EQ(journal_.back(), "speed 128000");
    EXPECT_EQ(menu.checkedConnectionSpeed(), 128000);
    EXPECT_EQ(DefaultFlags(storage()).defBytesPerSecond(), 32000) << "the classroom stores it itself";
}

TEST_F(AppDelegateTest, AboutHelpAndCloseGoThroughTheUserInterface) {
    auto delegate = makeDelegate();
    MainMenu& menu = delegate->mainWindow().mainMenu();
    emit menu.aboutRequested();
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].title, QStringLiteral("About Veltrin"));
    EXPECT_EQ(ui_.messages[0].buttons, QStringList{QStringLiteral("OK")});
    EXPECT_TRUE(ui_.messages[0].text.startsWith(QStringLiteral("Veltrin for Linux, Version 8.0.0\n")))
        << ui_.messages[0].text.toStdString();
    EXPECT_TRUE(ui_.messages[0].text.contains(QStringLiteral("Copyright")));
    EXPECT_TRUE(ui_.messages[0].text.contains(QStringLiteral("https://www.veltrin.example/")));

    WelcomeArea& welcome = delegate->mainWindow().welcome();
    emit menu.helpRequested();
    welcome.helpButton().click();
    emit welcome.copyrightLabel().linkActivated(QStringLiteral("help"));
    ASSERT_EQ(ui_.openedUrls.size(), 3u);
    for (const QUrl& url : ui_.openedUrls) EXPECT_EQ(url, QUrl(QStringLiteral("https://support.veltrin.example/")));

    welcome.closeButton().click();
    EXPECT_EQ(ui_.quitCount, 1);
}

}  // namespace
}  // namespace veltrin

namespace veltrin {
namespace {

// The settings items open one window, kept while open, on the tab their tag names; what it changes
// in the open session reaches the classroom.
TEST_F(AppDelegateTest, SettingsItemsOpenOneWindowOnTheirTab) {
    auto delegate = makeDelegate();
    MainMenu& menu = delegate->mainWindow().mainMenu();
    emit menu.settingsRequested(MenuTag::AudioSettings);
    SettingsWindow* window = delegate->settingsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->currentTab(), SettingsWindow::AudioTab);
    emit menu.settingsRequested(MenuTag::VideoSettings);
    EXPECT_EQ(delegate->settingsWindow(), window);
    EXPECT_EQ(window->currentTab(), SettingsWindow::VideoTab);
    // The general Settings tag keeps whatever tab is current, here Video.
    emit menu.settingsRequested(MenuTag::Settings);
    EXPECT_EQ(window->currentTab(), SettingsWindow::VideoTab);

    delegate->handleGetURLEvent(QStringLiteral("vcc8join://h:5000/u/p/7"));
    journal_.clear();
    // Closing the window while a live classroom exists sends settingsWindowClosed to it and
    // journals nothing else.
    window->reject();
    EXPECT_EQ(journal_, (Journal{"settings closed"}));
}

}  // namespace
}  // namespace veltrin
