/*
 * Implements the classroom's session controller. The constructor builds the shared SessionContext,
 * then the views, then the features, and gives the context callbacks that reach back into this
 * controller. It then links the session's and the features' entry points so reader threads can
 * reach them. Connect opens a fresh MainLink per attempt, tagged with a serial, and its result
 * leads either to the join path or to teardown. Joining, whether live or from a recording, resets
 * the features and views and, when connected, requests the room's state. Every ending goes through
 * DisconnectAndHide and then reports a ClassroomStatus to the delegate.
 */
#include "ClassroomViewController.h"

#include <QDir>
#include <QFile>

#include <utility>

#include "classroom/ClassroomSidePanel.h"
#include "classroom/FeatureLinks.h"
#include "classroom/MainLink.h"
#include "classroom/PushToTalkMonitor.h"
#include "classroom/SessionMarshallers.h"
#include "classroom/SettingsAdapters.h"
#include "classroom/UpdatePrompts.h"
#include "classroom/playback/PlaybackFeature.h"
#include "classroom/whiteboard/WhiteboardFeature.h"
#include "core/DefaultFlags.h"
#include "core/MenuRules.h"
#include "core/UserInterface.h"
#include "core/VeltrinTools.h"
#include "session/features/SessionEntryPoints.h"
#include "wire/CommandIds.h"
#include "wire/Log.h"

namespace veltrin {
namespace {

// Refresh period of the time in session; with hours and minutes shown, the label lags real time by
// at most 20 seconds.
constexpr int kSessionTimerMs = 20000;

// Converts the connector's std::string values for Qt labels, reading them as UTF-8.
QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

ClassroomViewController::ClassroomViewController(const ClassroomContext& context, Workers& workers)
    : session_(context.session),
      settings_(context.settings),
      ui_(context.ui),
      delegate_(context.delegate),
      workers_(workers),
      context_(context.mode, context.session, context.settings, context.ui, workers),
      view_(new ClassroomView),
      gate_(MainThreadGate::create()),
      links_(FeatureLinks::create(gate_)) {
    // Features asking for the connection get null when there is no link or its reader has
    // terminated, so they must check the result before sending.
    context_.setConnectionSource([this]() -> OutgoingCommands* { return isConnected() ? connector() : nullptr; });
    // The aliasing shared_ptr shares ownership of the whole MainLink while pointing at its
    // connector, so a holder keeps the connector alive even after link_ is retired or replaced.
    context_.setSharedConnectionSource([this]() -> std::shared_ptr<TSocketConnector> {
        if (!isConnected() || !link_) return nullptr;
        return std::shared_ptr<TSocketConnector>(link_, link_->connector.get());
    });
    // The view is held by a QPointer, so a toast requested after the widget is gone is dropped.
    context_.setToastDisplay([this](const std::string& text, double seconds) {
        if (view_) view_->showToast(qs(text), seconds);
    });
    context_.setControlsUpdater([this] { features_->applyMyControls(); });
    // Views must exist before features, which are constructed with a reference to them; the
    // destructor resets them in the reverse order.
    views_ = std::make_unique<ClassroomViews>(context_, *view_);
    features_ = std::make_unique<ClassroomFeatures>(context_, *views_, *view_);

    // What the reader threads reach: the session's own entry points, then each feature's.
    links_->link<SessionMarshaller>(*this);
    links_->link<AccountMarshaller>(context_);
    links_->link<NoticeMarshaller>(context_);
    links_->link<ViewMarshaller>(*views_);
    // Besides the marshallers, the session's own command decoders are registered on the same
    // links.
    links_->addDecoders(installSessionDecoders);
    features_->link(*links_);
    // A recording that restarts, or jumps back, to its room runs the same join path as a live
    // join.
    features_->playback().setRoomReset([this](const TRoomHeader& room) { initRecordedRoom(room); });

    sessionTimer_.setInterval(kSessionTimerMs);
    connect(&sessionTimer_, &QTimer::timeout, this, &ClassroomViewController::onSessionTimer);
    // The view's exit request goes through acDisconnect, so the user is asked before leaving.
    connect(view_, &ClassroomView::exitRequested, this, &ClassroomViewController::acDisconnect);
    connect(view_, &ClassroomView::controlTriggered, this,
            [this](ClassroomControl control) { features_->onControl(control); });
    installKeyMonitors();
    UpdateTheInterface();
}

// Teardown order: the key monitor goes first so its callback cannot reach features_ after they are
// reset. The gate is closed so marshalled calls stop arriving. The link is handed to the workers
// to end away from the main thread. Features are reset before the views they reference.
ClassroomViewController::~ClassroomViewController() {
    removeKeyMonitors();
    gate_->close();
    retire(workers_, std::move(link_));
    features_.reset();
    views_.reset();
    // Deleting through the QPointer's data is harmless when the widget is already gone, since that
    // yields null.
    delete view_.data();
    logLine("DEALLOC roomview - deallocked");
}

QWidget* ClassroomViewController::view() { return view_; }

TSocketConnector* ClassroomViewController::connector() const { return link_ ? link_->connector.get() : nullptr; }

// Having a connector is not enough: once its reader thread has terminated, the controller counts
// as disconnected.
bool ClassroomViewController::isConnected() const {
    const TSocketConnector* c = connector();
    return c != nullptr && !c->isReaderTerminated();
}

// as_const selects the const overload of sidePanel, matching the const reference returned.
const ParticipantModel& ClassroomViewController::participants() const {
    return std::as_const(*features_).sidePanel().participants();
}

void ClassroomViewController::setStatusText(const QString& text) {
    logf("status line: %s", qPrintable(text));
    if (view_) view_->setStatusText(text);
}

// ---- connect sequence

void ClassroomViewController::Connect() {
    // Every attempt starts in live mode, with the heads-up panel shown until
    // ReceiveConnectionResult closes it.
    if (view_) view_->showHud(tr("Connecting..."));
    context_.setMode(ClassroomMode::Live);
    // Each attempt gets a connection of its own; one still being opened is let go, and whatever it
    // reports afterwards no longer counts.
    retire(workers_, std::move(link_));
    link_ = std::make_shared<MainLink>();
    // The incremented serial marks this attempt; connectFinished ignores results carrying any
    // earlier serial.
    link_->marshaller = std::make_shared<ConnectionMarshaller>(links_, *this, ++linkSerial_);
    link_->connector = std::make_unique<TSocketConnector>(*link_->marshaller, connectorSettingsFrom(settings_));

    ConnectRequest request;
    request.host = session_.Host.toStdString();
    request.port1 = session_.Port1;
    request.port2 = session_.Port2;
    request.port3 = session_.Port3;
    request.userName = session_.UserName.toStdString();
    request.password = session_.Password.toStdString();
    request.roomId = session_.RoomID;
    // The entry token goes out only when the session parameters hold one.
    request.sendToken = session_.hasEntryToken();
    request.token = session_.Token.toStdString();
    link_->sequence = std::make_unique<ConnectSequence>(*link_->connector, *link_->marshaller, std::move(request));
    link_->sequence->start();
}

void ClassroomViewController::setConnectedPort(int port) { session_.ConnectedPort = port; }

// A result from a retired attempt has an older serial, or arrives when no link exists, and is
// dropped.
void ClassroomViewController::connectFinished(int serial, int result) {
    if (link_ && link_->marshaller->serial() == serial) ReceiveConnectionResult(result);
}

void ClassroomViewController::updateAvailable() { offerUpdate(ui_); }

// A result of 0 only closes the panel. Any other result tears down first, then shows the
// translated error. Only 21 is reported as Outdated, and every other nonzero result as
// ConnectFailed.
void ClassroomViewController::ReceiveConnectionResult(int result) {
    if (view_) view_->closeHud();
    if (result == 0) return;
    QPointer<ClassroomViewController> self(this);
    DisconnectAndHide();
    VeltrinTools::ShowSimpleMessage(ui_, VeltrinTools::TranslateErrorCode(result), QStringLiteral("Connection Failed"),
                                    QStringLiteral("OK"));
    // The modal box runs an event loop during which the controller may have been deleted; the
    // QPointer tells.
    if (!self) return;
    delegate_.classroomConnectionStatus(result == 21 ? ClassroomStatus::Outdated : ClassroomStatus::ConnectFailed);
}

void ClassroomViewController::setClientRecord(const TClientRecord& record) {
    context_.clientRecord() = record;
    // The connector also needs the name, for its own use.
    if (TSocketConnector* c = connector()) c->setOwnFullName(record.FullName);
}

void ClassroomViewController::updateNeeded(const std::string& serverVersion, const std::string& serverDate) {
    requireUpdate(ui_, serverVersion, serverDate);
}

void ClassroomViewController::clearGreenTics() { features_->sidePanel().participants().clearGreenTics(); }

// ---- joined

void ClassroomViewController::Safe_JoinedVirtualRoom(std::int32_t roomId, const TRoomHeader& roomHeader,
                                                     const TClientRecord& clientRecord) {
    session_.RoomID = roomId;
    context_.roomHeader() = roomHeader;
    context_.clientRecord() = clientRecord;
    // The room's microphone count becomes the default stored in the settings.
    settings_.setDefMikesCount(roomHeader.MikesCount);
    // Joining a breakout room (id below 1000) keeps the main room it belongs to.
    if (roomHeader.ID > 999) context_.setMasterRoomId(roomHeader.ID);
    if (TSocketConnector* c = connector()) c->setOwnFullName(clientRecord.FullName);
    joinedVirtualRoom();
}

void ClassroomViewController::initRecordedRoom(const TRoomHeader& room) {
    context_.roomHeader() = room;
    // Nobody of the recording is the own user.
    context_.clientRecord() = TClientRecord{};
    if (room.ID > 999) context_.setMasterRoomId(room.ID);
    joinedVirtualRoom();
}

// Shared by live joins and recordings. For a recording it ends after the participant list is
// refreshed, sending nothing and starting no timer.
void ClassroomViewController::joinedVirtualRoom() {
    logLine("joinedVirtualRoom: selector on main thread");
    // A fresh session: nothing of an earlier join survives.
    features_->resetForJoin();
    context_.setShowDisconnectionNotification(true);
    enterTimeStamp_ = QDateTime::currentDateTime();
    views_->reset();
    if (view_) view_->setClassroomName(qs(context_.roomHeader().Name));
    joined_ = true;
    // The participant list is refreshed with true as its argument.
    features_->sidePanel().participants().Safe_UpdateUserListView(true);
    if (context_.isPlayback()) return;

    logLine("_updateMyControls from joinedVirtualRoom");
    features_->applyMyControls();

    // The state requests are sent only while a connector exists; the loop sends the simple ones in
    // a fixed order.
    if (TSocketConnector* c = connector()) {
        c->send_SimpleCommand(cmd::GetClientIDs);
        c->send_LoadServerBoards(true);
        c->send_SimpleCommand(cmd::GetActiveBoard);
        c->send_SimpleCommand(cmd::GetUrl);
        c->send_GetBoardView();
        for (const cmd::Id request : {cmd::ClientStatusPack, cmd::GetChatStatus, cmd::GetNotesStatus,
                                      cmd::BreakoutRoomStatus, cmd::HostAccountType, cmd::TextChatLog,
                                      cmd::AccountAdditionalData, cmd::AfterJoin})
            c->send_SimpleCommand(request);
        c->send_ClientSystemRecord();
    }

    // Only a live session counts time in session; the label starts from zero seconds.
    if (context_.isLive()) {
        if (view_) view_->setSessionTime(formatSessionTime(0));
        sessionTimer_.start();
        features_->startLive();
    }
}

// Each tick lifts toast suppression, even before a join. An invalid timestamp, as after
// DisconnectAndHide, stops it there.
void ClassroomViewController::onSessionTimer() {
    context_.setToastsSuppressed(false);
    if (!enterTimeStamp_.isValid()) return;
    const qint64 seconds = enterTimeStamp_.secsTo(QDateTime::currentDateTime());
    if (view_) view_->setSessionTime(formatSessionTime(seconds));
    // From two minutes on, each tick shows a toast: at 150 seconds, 150 / 60 = 2 gives "In this
    // session for 2 minutes"; at 119 seconds no toast appears.
    if (seconds >= 120)
        context_.Safe_DisplayToast("In this session for " + std::to_string(seconds / 60) + " minutes", 2.0);
}

void ClassroomViewController::Safe_JoinedVirtualRoomDenied(int result) {
    // A refused join keeps no main room, and the disconnection that follows shows no box.
    context_.setMasterRoomId(0);
    context_.setShowDisconnectionNotification(false);
    ui_.showMessage(QStringLiteral("Unable to join virtual room."),
                    QStringLiteral("This virtual room is either not present or not active at the moment.\n\nThe code "
                                   "returend was %1.")
                        .arg(result),
                    {QStringLiteral("OK")}, MessageStyle::Informational);
}

// ---- connection status and endings

void ClassroomViewController::_notifyConnectionStatusChange(int status) {
    logf("_notifyConnectionStatusChange: %d", status);
    // A connected status only updates the status line, using the port the connect sequence
    // reported through setConnectedPort.
    if (status == ConnectionStatus::Connected) {
        setStatusText(QStringLiteral("Connected to: %1:%2").arg(session_.Host).arg(session_.ConnectedPort));
        return;
    }
    setStatusText(QStringLiteral("Disconnected"));
    if (!context_.showsDisconnectionNotification() || tokenError_) return;
    // Clearing the flag first means a second status, such as the writer ending after the reader,
    // finds it false and opens no second box.
    context_.setShowDisconnectionNotification(false);
    // Only a reader or writer ending counts as a lost connection with a message; any other
    // non-connected status tears down silently.
    if (status == ConnectionStatus::ReaderEnded || status == ConnectionStatus::WriterEnded) {
        endWith(QStringLiteral("Connection Lost"),
                QStringLiteral("You have just lost your connection. Please try to reconnect in a few moments."),
                QStringLiteral("Close"), ClassroomStatus::ConnectionLost);
    } else {
        DisconnectAndHide();
    }
}

// The box comes first and teardown after it; if the controller was deleted while the box was open,
// neither the teardown nor the delegate call happens.
void ClassroomViewController::endWith(const QString& title, const QString& text, const QString& button,
                                      int status) {
    QPointer<ClassroomViewController> self(this);
    ui_.showMessage(title, text, {button}, MessageStyle::Informational);
    if (!self) return;
    DisconnectAndHide();
    delegate_.classroomConnectionStatus(status);
}

void ClassroomViewController::Safe_Disconnect(const std::string& message) {
    // Cleared before the box, so the status change caused by the server's disconnect does not open
    // a second one.
    context_.setShowDisconnectionNotification(false);
    endWith(QStringLiteral("Disconnected"), qs(message), QStringLiteral("OK"), ClassroomStatus::ServerEnded);
}

void ClassroomViewController::Safe_ProcessTokenError(int) {
    logLine("_processTokenError");
    context_.setShowDisconnectionNotification(false);
    // Stays set for the controller's lifetime, so later status changes never show a
    // lost-connection box.
    tokenError_ = true;
    endWith(QStringLiteral("Session Entry Point Already Used Once."),
            QStringLiteral("You are trying to access a session through an entry point which you have already "
                           "used once.\nPlease close your web browser tab and try connecting again. \nIf you "
                           "still cannot connect please contact Veltrin Support."),
            QStringLiteral("Close"), ClassroomStatus::TokenRefused);
}

void ClassroomViewController::Safe_Kick(const std::string& reason) {
    context_.setShowDisconnectionNotification(false);
    endWith(QStringLiteral("Removed From Session by Host"), qs(reason), QStringLiteral("OK"), ClassroomStatus::Failed);
}

void ClassroomViewController::acDisconnect() {
    // The wording follows the mode: live sessions are exited, recordings stopped.
    const QString text = context_.isLive() ? QStringLiteral("Would you like to exit this Veltrin session?")
                                           : QStringLiteral("Would you like to stop this playback session?");
    QPointer<ClassroomViewController> self(this);
    const int answer = ui_.showMessage(QStringLiteral("Exit Now?"), text, {QStringLiteral("Yes"), QStringLiteral("Cancel")},
                                       MessageStyle::Informational);
    // The answer is the index of the chosen button: 0 is Yes, and anything else, such as Cancel,
    // keeps the session.
    if (!self || answer != 0) return;
    // The microphone is stopped through the audio feature before teardown, while the link still
    // exists.
    if (context_.micActive()) features_->audio().Safe_StopMic();
    context_.setShowDisconnectionNotification(false);
    DisconnectAndHide();
    delegate_.classroomConnectionStatus(ClassroomStatus::UserLeft);
}

// Order matters here. The speaking channel is released only while the old connector is still live.
// After the link is retired, connector() returns null and isConnected() false for the rest of the
// teardown.
void ClassroomViewController::DisconnectAndHide() {
    context_.setShowDisconnectionNotification(false);
    removeKeyMonitors();
    removeAllTempFiles();
    if (isConnected() && context_.micActive()) connector()->send_SimpleCommand(cmd::ReleaseSpeakingChannel);
    context_.setMicActive(false);
    retire(workers_, std::move(link_));
    // Ends the audio channel and the side panel's session.
    features_->end();
    if (view_) view_->closeHud();
    enterTimeStamp_ = QDateTime();
    joined_ = false;
    sessionTimer_.stop();
    if (view_) view_->setSessionTime(QString());
    // Any full-screen view is left without animation before the delegate removes the view.
    views_->SetFullScreenView(false, false);
    delegate_.classroomRemoveView(true);
}

void ClassroomViewController::removeAllTempFiles() {
    QDir dir(VeltrinTools::getVeltrinTempDir());
    if (features_) features_->playback().removeTempFile();
    // Only the temp folder's top-level files are listed; subfolders are not entered.
    const QStringList entries = dir.entryList(QDir::Files | QDir::NoDotAndDotDot);
    logf("Items Count to Delete: %lu", static_cast<unsigned long>(entries.size()));
    for (const QString& name : entries) {
        // Only files with the wbf suffix are deleted; other files in the shared temp folder stay.
        if (QFileInfo(name).suffix() == QLatin1String("wbf")) dir.remove(name);
    }
    // This classroom's board files live in a folder of its own.
    if (features_) features_->whiteboard().boards().files().removeAll();
}

// ---- push-to-talk

void ClassroomViewController::installKeyMonitors() {
    // Each key event is handed to the features, and their answer is returned to the monitor; the
    // monitor lives from construction until teardown or destruction.
    keyMonitor_ = std::make_unique<PushToTalkMonitor>(
        [this](int key, bool down, bool repeat) { return features_->handlePushToTalkKey(key, down, repeat); });
}

void ClassroomViewController::removeKeyMonitors() { keyMonitor_.reset(); }

// ---- connection speed

void ClassroomViewController::Safe_setConnectionSpeed(int bytesPerSecond) {
    // Takes the same mutex as Safe_getMaxAppShareDataQueue, so a capture thread never reads the
    // rate while it is being stored and saved.
    std::lock_guard lock(lock_);
    settings_.setDefBytesPerSecond(bytesPerSecond);
    settings_.SaveDefaultProperties();
}

int ClassroomViewController::Safe_getMaxAppShareDataQueue() {
    std::lock_guard lock(lock_);
    return settings_.defBytesPerSecond();
}

bool ClassroomViewController::setConnectionSpeed(int bytesPerSecond) {
    TSocketConnector* c = connector();
    // Without a connection nothing is stored: the rate is neither applied nor saved, and false is
    // returned.
    if (c == nullptr) return false;
    c->setBytesPerSecond(bytesPerSecond);
    Safe_setConnectionSpeed(bytesPerSecond);
    return true;
}

// ---- what the application delegate asks

void ClassroomViewController::Playback() { features_->playback().Playback(); }

void ClassroomViewController::PlaybackFile(const QString& path) { features_->playback().PlaybackFile(path); }

MenuContext ClassroomViewController::menuContext() const {
    MenuContext menu;
    menu.classroomExists = true;
    menu.liveMode = context_.isLive();
    menu.ownUserType = context_.ownUserType();
    menu.roomAllowsAppShare = context_.roomHeader().AllowAppShare;
    // Video permission is read from the participant model.
    menu.videoAllowed = participants().videoAllowed();
    // Share ▸ Screen and the webcam item follow their tool-bar buttons.
    if (view_) {
        // These button lookups need the view; without it the two fields keep their defaults.
        menu.screenShareButtonEnabled = view_->button(ClassroomControl::ScreenShare)->isEnabled();
        menu.ownWebcamButtonEnabled = view_->button(ClassroomControl::MyWebcam)->isEnabled();
    }
    return menu;
}

void ClassroomViewController::performMenuCommand(int tag) { features_->performMenuCommand(tag); }

void ClassroomViewController::audioDeviceChosen(bool input, int deviceId) {
    // Nothing happens when the audio feature has no open channel.
    if (audio::AudioConnector* channel = features_->audio().connector()) {
        if (input)
            channel->OpenInputDeviceWithId(deviceId);
        else
            channel->OpenOutputDeviceWithId(deviceId);
    }
}

void ClassroomViewController::sendNumberOfMikes(int count) {
    // The context's live connection is null outside a connected live session, and then the count
    // is not sent.
    if (OutgoingCommands* connection = context_.liveConnection()) connection->send_SetNumberOfMikes(count);
}

void ClassroomViewController::settingsWindowClosed() {
    // Closing the settings window reapplies the stored automatic microphone settings to the audio
    // feature.
    features_->audio().applyAutomaticMicSettings(context_.settings().defAutoMicSettings());
}

// ---- controls and views

void ClassroomViewController::UpdateTheInterface() {
    // Full screen is left first, even when the view is gone; the rest needs the view.
    views_->SetFullScreenView(false, false);
    if (!view_) return;
    view_->setStatusText(QString());
    view_->setPlaybackMode(context_.isPlayback());
    features_->setPlaybackMode(context_.isPlayback());
    view_->setCounters(0, 0, 0);
}

}  // namespace veltrin
