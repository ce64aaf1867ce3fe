/*
 * Provides the classroom window's side of the screen share. The connection output it builds keeps
 * the connection object alive for the capture thread. It runs the share panel and switches to
 * automatic answers when `VELTRIN_AUTOMATION` is set. While the own screen is shared it swaps the
 * share and audio-test buttons and moves the window to the right edge. Pictures are held back
 * while screen updates are disallowed, and only the newest one is shown later.
 */
#include "classroom/screenshare/ScreenShareWindow.h"

#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include <utility>

#include "classroom/ClassroomView.h"
#include "classroom/ClassroomViews.h"
#include "classroom/SessionContext.h"
#include "classroom/screenshare/SharePanel.h"
#include "classroom/screenshare/VeltrinAppShareView.h"
#include "core/Resources.h"
#include "core/UserInterface.h"
#include "session/TSocketConnector.h"

namespace veltrin {

namespace {

// How much of the sharer's classroom window stays on the screen while the screen is shared.
constexpr int kSharingWindowWidth = 270;

// The capture's way onto the main connection; it keeps the connection object alive until the
// capture thread has ended, even when the classroom lets the connection go first.
class ConnectionShareOutput final : public AppShareOutput {
public:
    // Owning the connection here is what keeps it valid for `sendStop` when the capture thread
    // ends after the classroom has dropped it.
    ConnectionShareOutput(std::shared_ptr<TSocketConnector> connection, int maxQueue)
        : connection_(std::move(connection)), maxQueue_(maxQueue) {}
    std::size_t pendingOutput() override { return connection_->Safe_GetDataQueueSize(); }
    int maxQueue() override { return maxQueue_; }
    void sendFrame(const TAppShareFrame& header, std::span<const std::uint8_t> body) override {
        connection_->send_AppShareFrame(header, body);
    }
    void sendStop() override { connection_->send_AppShareStop(); }

private:
    std::shared_ptr<TSocketConnector> connection_;
    int maxQueue_;
};

}  // namespace

ScreenShareWindow::ScreenShareWindow(SessionContext& context, ClassroomViews& views, ClassroomView& view)
    : context_(context), views_(views), classroom_(&view), appShareView_(new VeltrinAppShareView) {
    view.setSharedScreenView(appShareView_);
}

void ScreenShareWindow::attach(ScreenShareFeature& feature) {
    // The sink captures the feature by reference, so the feature must outlive the view's use of
    // it.
    if (appShareView_)
        appShareView_->setPacketSink([&feature](const TAppShareControlPacket& p) { feature.sendControlPacket(p); });
}

std::shared_ptr<AppShareOutput> ScreenShareWindow::captureOutput(int maxQueue) {
    std::shared_ptr<TSocketConnector> connection = context_.sharedConnection();
    // Null when there is no connection. `Safe_StartAppSharing` then logs the problem and starts
    // nothing.
    if (!connection) return nullptr;
    return std::make_shared<ConnectionShareOutput>(std::move(connection), maxQueue);
}

void ScreenShareWindow::showMessage(const char* title, const char* text, const char* button) {
    context_.ui().showMessage(QString::fromUtf8(title), QString::fromUtf8(text), {QString::fromUtf8(button)},
                              MessageStyle::Informational);
}

std::optional<SharePanelChoice> ScreenShareWindow::runSharePanel(const std::vector<platform::ShareDisplay>& displays,
                                                                 bool requested) {
    // An unattended run shares the first display at the default quality, as a user choosing
    // Share at once would.
    if (qEnvironmentVariableIsSet("VELTRIN_AUTOMATION")) {
        SharePanelChoice choice;
        choice.quality = qEnvironmentVariableIntValue("VELTRIN_SHARE_QUALITY");
        if (choice.quality < 1 || choice.quality > 4) choice.quality = 2;
        return choice;
    }
    SharePanel panel(displays, requested, classroom_ ? classroom_->window() : nullptr);
    // The modal loop can run long enough for the classroom view to be deleted. The guard turns
    // that case into a cancel.
    QPointer<ClassroomView> alive = classroom_;
    if (panel.exec() != QDialog::Accepted || !alive) return std::nullopt;
    return panel.choice();
}

void ScreenShareWindow::setShareButton(const char* image, bool enabled) {
    if (!classroom_) return;
    QToolButton* button = classroom_->button(ClassroomControl::ScreenShare);
    const QString path = resourcePath(ResourceFolder::Icons, QString::fromLatin1(image));
    // An image missing from the resources leaves the button without an icon instead of failing.
    button->setIcon(path.isEmpty() ? QIcon() : QIcon(path));
    button->setProperty("shareImage", QString::fromLatin1(image));
    button->setEnabled(enabled);
}

// While the own screen is shared the share button sits where the audio-test button was, so that the
// part of the window left on the screen still shows it.
void ScreenShareWindow::swapButtons(bool shareFirst) {
    QToolButton* share = classroom_->button(ClassroomControl::ScreenShare);
    QToolButton* audioTest = classroom_->button(ClassroomControl::AudioTest);
    auto* bar = qobject_cast<QToolBar*>(share->parentWidget());
    // Works only when both buttons sit in the same toolbar; otherwise nothing moves.
    if (!bar || audioTest->parentWidget() != bar) return;
    QAction* shareAction = nullptr;
    QAction* audioAction = nullptr;
    for (QAction* a : bar->actions()) {
        if (bar->widgetForAction(a) == share) shareAction = a;
        if (bar->widgetForAction(a) == audioTest) audioAction = a;
    }
    if (!shareAction || !audioAction) return;
    const QList<QAction*> actions = bar->actions();
    // Already in the wanted order, so a repeated call does nothing.
    if (shareFirst == (actions.indexOf(shareAction) < actions.indexOf(audioAction))) return;
    // The two are neighbours: moving the later one before the earlier swaps them.
    if (shareFirst) {
        bar->removeAction(shareAction);
        bar->insertAction(audioAction, shareAction);
    } else {
        bar->removeAction(audioAction);
        bar->insertAction(shareAction, audioAction);
    }
}

// True only when both buttons are found in the toolbar and the share button comes first.
bool ScreenShareWindow::buttonsSwapped() const {
    if (!classroom_) return false;
    QToolButton* share = classroom_->button(ClassroomControl::ScreenShare);
    QToolButton* audioTest = classroom_->button(ClassroomControl::AudioTest);
    auto* bar = qobject_cast<QToolBar*>(share->parentWidget());
    if (!bar) return false;
    int shareAt = -1, audioAt = -1;
    const QList<QAction*> actions = bar->actions();
    for (int i = 0; i < actions.size(); ++i) {
        if (bar->widgetForAction(actions[i]) == share) shareAt = i;
        if (bar->widgetForAction(actions[i]) == audioTest) audioAt = i;
    }
    return shareAt >= 0 && audioAt >= 0 && shareAt < audioAt;
}

void ScreenShareWindow::placeForSharing(bool sharing) {
    if (!classroom_) return;
    swapButtons(sharing);
    QWidget* window = classroom_->window();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!window || !screen || !window->isWindow()) return;
    const QRect area = screen->availableGeometry();
    if (sharing) {
        // `right()` is the last pixel column, so one past it minus 270 leaves exactly 270 pixels
        // on screen. On a screen spanning 0 to 1919, x is 1650.
        window->move(area.right() + 1 - kSharingWindowWidth, area.top());
    } else {
        const QRect frame = window->frameGeometry();
        // Centred by the frame size, so the title bar counts toward the centring too.
        window->move(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
}

void ScreenShareWindow::leaveFullScreen() {
    if (views_.isFullScreen()) views_.SetFullScreenView(false, true);
}

void ScreenShareWindow::showSharedScreen() {
    if (views_.current() != ClassroomPage::SharedScreen) views_.acSwitchToView(ClassroomPage::SharedScreen);
}

void ScreenShareWindow::setPicture(QImage picture) {
    if (!appShareView_) return;
    // Only the newest held picture is kept; each arrival replaces the last. An empty picture is
    // held too, so a clear is not lost.
    if (!context_.interfaceUpdatesAllowed()) {
        heldPicture_ = std::move(picture);
        return;
    }
    heldPicture_.reset();
    // A null QImage, as the feature sends on start and stop, empties the view.
    if (picture.isNull())
        appShareView_->clearPicture();
    else
        appShareView_->setPicture(std::move(picture));
}

void ScreenShareWindow::showHeldPicture() {
    // The held picture is taken out first. If updates are still disallowed, `setPicture` simply
    // holds it again.
    if (heldPicture_) setPicture(*std::exchange(heldPicture_, std::nullopt));
}

void ScreenShareWindow::setViewControl(bool on) {
    if (appShareView_) appShareView_->SetControl(on);
}

}  // namespace veltrin
