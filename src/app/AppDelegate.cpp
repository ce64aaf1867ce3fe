/*
 * Drives the desktop client's top level: one main window that shows either its welcome area or a
 * room view, and at most one classroom object made by an injected factory. Launch links, hand-over
 * arguments and recording files all lead to handleLaunch or openFile. These first tear down the
 * current classroom with removeRoomView, then build the next with addRoomView, and finally connect
 * or start playback. Menu items are enabled from the classroom's menu context. Classroom status
 * callbacks either send the window back to the welcome area or quit. Prompts go through an
 * injected presenter, or through a message-box presenter owned here when none is given.
 */
#include "app/AppDelegate.h"


#include <QApplication>
#include <QTimer>
#include <QUrl>

#include <utility>

#include "app/MainMenu.h"
#include "app/MainWindow.h"
#include "app/MessageBoxPresenter.h"
#include "app/WelcomeArea.h"
#include "core/Branding.h"
#include "core/VeltrinTools.h"
#include "wire/Log.h"

namespace veltrin {
namespace {

constexpr int LaunchModeJoin = 0;
constexpr int LaunchModeRecordingFile = 3;
constexpr int HandOverRetryMs = 250;

}  // namespace

AppDelegate::AppDelegate(Options options)
    : options_(std::move(options)), settings_(options_.settings), window_(std::make_unique<MainWindow>()) {
    if (options_.startAudioDevices) options_.startAudioDevices();
    // A presenter passed in options is used as given; otherwise one owned here is parented to the
    // main window.
    if (options_.ui != nullptr) {
        ui_ = options_.ui;
    } else {
        ownUi_ = std::make_unique<MessageBoxPresenter>(window_.get());
        ui_ = ownUi_.get();
    }

    MainMenu& menu = window_->mainMenu();
    // Each check is logged and then decided by isMenuItemEnabled against the current classroom's
    // context.
    menu.setValidator([this](int tag, const QString& title) { return validateMenuItem(tag, title); });
    connect(&menu, &MainMenu::classroomCommand, this, &AppDelegate::runClassroomCommand);
    connect(&menu, &MainMenu::reconnectRequested, this, &AppDelegate::reconnect);
    connect(&menu, &MainMenu::connectionSpeedChosen, this, &AppDelegate::chooseConnectionSpeed);
    connect(&menu, &MainMenu::aboutRequested, this, &AppDelegate::showAbout);
    connect(&menu, &MainMenu::settingsRequested, this, &AppDelegate::showSettings);
    connect(&menu, &MainMenu::helpRequested, this, &AppDelegate::showHelp);
    connect(&menu, &MainMenu::quitRequested, this, [this] { ui_->quit(); });

    WelcomeArea& welcome = window_->welcome();
    connect(&welcome, &WelcomeArea::reconnectRequested, this, &AppDelegate::reconnect);
    connect(&welcome, &WelcomeArea::closeRequested, this, [this] { ui_->quit(); });
    connect(&welcome, &WelcomeArea::helpRequested, this, &AppDelegate::showHelp);
}

// The settings window goes first, because its callbacks capture this and use classroom_. The view
// leaves the window before the classroom that provides it is destroyed.
AppDelegate::~AppDelegate() {
    delete settingsWindow_.data();
    window_->removeRoomView();
    classroom_.reset();
}

void AppDelegate::applicationDidFinishLaunching() {
    window_->centreOnScreen();
    window_->mainMenu().checkConnectionSpeed(settings_.defBytesPerSecond());
    window_->show();
    // The startup welcome page shows only for launch mode 2; other launches leave the window empty
    // until a link or file arrives.
    if (launchMode_ == 2) {
        window_->welcome().showStartup();
        window_->showWelcome();
        updateMainMenu(false);
    }
}

void AppDelegate::applicationWillTerminate() {
    if (options_.stopAudioDevices) options_.stopAudioDevices();
}

void AppDelegate::handleGetURLEvent(const QString& link) { handleLaunch(parseLaunchLink(link)); }

void AppDelegate::handleLaunchArgument(const QString& argument) { handleLaunch(parseLaunchLink(argument)); }

void AppDelegate::receiveHandOver(const QString& argument) {
    window_->showNormal();
    window_->raise();
    window_->activateWindow();
    // An empty argument only brings the window forward.
    if (argument.isEmpty()) return;
    // A newer argument overwrites one still waiting, so only the latest is delivered.
    pendingHandOver_ = argument;
    deliverPendingHandOver();
}

void AppDelegate::deliverPendingHandOver() {
    if (!pendingHandOver_) return;
    // A modal dialog may belong to the classroom the new link replaces; replacing it under the
    // dialog's feet would return into a destroyed object. The latest hand-over waits for it.
    if (QApplication::activeModalWidget() != nullptr) {
        // Retries every 250 ms until no modal dialog is open.
        QTimer::singleShot(HandOverRetryMs, this, &AppDelegate::deliverPendingHandOver);
        return;
    }
    // Cleared before handling, so a retry that was already scheduled finds nothing to deliver.
    const QString argument = *std::exchange(pendingHandOver_, std::nullopt);
    handleLaunchArgument(argument);
}

void AppDelegate::handleLaunch(const LaunchLink& link) {
    // The link's log lines are written even for links that are then ignored or invalid.
    for (const QString& line : link.logLines) logLine(line.toStdString());
    switch (link.kind) {
    case LaunchKind::Ignored:
        return;
    case LaunchKind::Invalid:
        VeltrinTools::ShowSimpleMessage(*ui_, invalidUrlMessage(), QStringLiteral("Invalid URL"), QStringLiteral("OK"));
        return;
    case LaunchKind::RecordingFile:
        openFile(link.recordingPath);
        return;
    case LaunchKind::Join:
    case LaunchKind::Playback:
        break;
    }
    // The old session ends before the parameters change: its connection threads read them.
    removeRoomView();
    link.applyTo(session_);
    launchMode_ = link.launchMode;
    // If the factory gives no classroom, the window and menu are left as they are.
    if (!addRoomView()) return;
    if (link.kind == LaunchKind::Join) {
        classroom_->Connect();
        updateMainMenu(true);
    } else {
        classroom_->Playback();
        updateMainMenu(false);
    }
}

bool AppDelegate::openFile(const QString& path) {
    removeRoomView();
    // Any mode other than LaunchModeJoin makes addRoomView build a playback classroom.
    launchMode_ = LaunchModeRecordingFile;
    recordingPath_ = path;
    if (addRoomView()) {
        classroom_->PlaybackFile(path);
        updateMainMenu(false);
    }
    return true;
}

bool AppDelegate::addRoomView() {
    if (!options_.classroomFactory) return false;
    // Only LaunchModeJoin gives a live classroom; every other mode, including playback of a
    // recording file, gives playback.
    const ClassroomMode mode = launchMode_ == LaunchModeJoin ? ClassroomMode::Live : ClassroomMode::Playback;
    // The context holds references to this delegate's session, settings and presenter, and to the
    // delegate itself.
    classroom_ = options_.classroomFactory(ClassroomContext{mode, session_, settings_, *ui_, *this});
    if (!classroom_) return false;
    window_->hideWelcome();
    window_->setRoomView(classroom_->view());
    classroom_->removeAllTempFiles();
    return true;
}

void AppDelegate::removeRoomView() {
    if (!classroom_) return;
    classroom_->DisconnectAndHide();
    window_->removeRoomView();
    classroom_.reset();
}

void AppDelegate::reconnect() {
    // Only a live session can be reconnected; a playback has nothing to reconnect to.
    if (!classroom_ || launchMode_ != LaunchModeJoin) return;
    removeRoomView();
    // The session token is cleared before the new classroom is built from the session.
    session_.resetToken();
    window_->hideWelcome();
    if (!addRoomView()) return;
    classroom_->Connect();
    updateMainMenu(true);
}

void AppDelegate::updateMainMenu(bool showSessionItems) {
    window_->mainMenu().setSessionItemsVisible(showSessionItems);
}

MenuContext AppDelegate::menuContext() const {
    // With no classroom, the default context is returned, and its classroomExists is not set to
    // true.
    if (!classroom_) return {};
    MenuContext context = classroom_->menuContext();
    context.classroomExists = true;
    return context;
}

bool AppDelegate::validateMenuItem(int tag, const QString& title) const {
    logf("menu item - %s", title.toUtf8().constData());
    return isMenuItemEnabled(tag, menuContext());
}

void AppDelegate::runClassroomCommand(int tag) {
    // Shortcuts reach items without their menu being opened, so the rule is checked here too.
    if (!classroom_ || !isMenuItemEnabled(tag, menuContext())) return;
    classroom_->performMenuCommand(tag);
}

void AppDelegate::chooseConnectionSpeed(int bytesPerSecond) {
    window_->mainMenu().checkConnectionSpeed(bytesPerSecond);
    // If the classroom accepts the speed, it applies to that session only. Otherwise the speed
    // becomes the saved default.
    if (classroom_ && classroom_->setConnectionSpeed(bytesPerSecond)) return;
    settings_.setDefBytesPerSecond(bytesPerSecond);
    settings_.SaveDefaultProperties();
}

QString AppDelegate::aboutText() {
    // The version comes from the VELTRIN_VERSION build macro.
    return QStringLiteral("Veltrin for Linux, Version ") + QStringLiteral(VELTRIN_VERSION) + u'\n' +
           QString::fromUtf8(branding::Copyright) + u'\n' + QLatin1String(branding::WebSite);
}

void AppDelegate::showAbout() {
    VeltrinTools::ShowSimpleMessage(*ui_, aboutText(), QStringLiteral("About Veltrin"), QStringLiteral("OK"));
}

void AppDelegate::showHelp() { ui_->openUrl(QUrl(QLatin1String(branding::SupportUrl))); }

void AppDelegate::classroomConnectionStatus(int status) {
    logLine("delegate - ");
    logf("classroom status: %d", status);
    // Session menu items are hidden for every status, including the ones that then quit.
    updateMainMenu(false);
    switch (status) {
    case ClassroomStatus::ConnectFailed:
    case ClassroomStatus::ConnectionLost:
        window_->welcome().showConnectionFailed(status);
        window_->showWelcome();
        // Connection failures leave the app open on the welcome area with the reconnect item
        // shown.
        window_->mainMenu().reconnectAction().setVisible(true);
        break;
    case ClassroomStatus::Failed:
    case ClassroomStatus::TokenRefused:
    case ClassroomStatus::UserLeft:
    case ClassroomStatus::ServerEnded:
    case ClassroomStatus::Outdated:
        // These statuses end the whole application through the presenter.
        ui_->quit();
        break;
    default:
        break;
    }
}

void AppDelegate::classroomRemoveView(bool remove) {
    if (remove) window_->removeRoomView();
}

}  // namespace veltrin

namespace veltrin {

void AppDelegate::showSettings(int tag) {
    // The window is built once. Later calls reload its values from the settings and show it again,
    // raised and activated.
    if (!settingsWindow_) {
        SettingsSession session;
        session.audioDevices = options_.listAudioDevices;
        // The classroom is looked up at each call: it may come and go while the window is open.
        session.audioDeviceChosen = [this](bool input, int id) {
            if (classroom_) classroom_->audioDeviceChosen(input, id);
        };
        session.connected = [this] { return classroom_ && classroom_->isConnected(); };
        session.ownUserType = [this] { return classroom_ ? classroom_->menuContext().ownUserType : 0; };
        session.sendNumberOfMikes = [this](int count) {
            if (classroom_) classroom_->sendNumberOfMikes(count);
        };
        session.closed = [this] {
            if (classroom_) classroom_->settingsWindowClosed();
        };
        // Parented to the main window and shown as a sheet; the destructor deletes it explicitly.
        settingsWindow_ = new SettingsWindow(settings_, std::move(session), window_.get());
        settingsWindow_->setWindowFlag(Qt::Sheet);
    } else {
        settingsWindow_->load();
    }
    // The tag picks which tab opens, so different menu items can open different pages.
    settingsWindow_->selectTabForTag(tag);
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->activateWindow();
}

}  // namespace veltrin
