#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <mutex>
#include <string>

#include "core/Classroom.h"
#include "core/SessionParameters.h"
#include "classroom/ClassroomFeatures.h"
#include "classroom/ClassroomSidePanel.h"
#include "classroom/ClassroomView.h"
#include "classroom/ClassroomViews.h"
#include "classroom/ConnectionMarshaller.h"
#include "classroom/SessionContext.h"
#include "session/features/SessionEntryPoints.h"

namespace veltrin {

class FeatureLinks;
class MainThreadGate;
class PushToTalkMonitor;
class TSocketConnector;
class WhiteboardFeature;
class Workers;
struct MainLink;

// Status codes of the main connection as the connector reports them.
namespace ConnectionStatus {
inline constexpr int Connected = 0;
inline constexpr int ConnectFailed = 1;
inline constexpr int ReaderEnded = 2;
inline constexpr int WriterEnded = 3;
}  // namespace ConnectionStatus

// The session controller of one classroom: it connects (with the port fallback), joins, reports how
// the session ends to its delegate and tears everything down. It lives on the main thread. The
// features (ClassroomFeatures) hold their own state and receive their commands through their own
// entry points; this class only starts and ends them with the session. Reader threads reach its
// lifecycle entry points through a marshaller, so those run on the main thread despite their
// Safe_ names.
class ClassroomViewController final : public QObject,
                                      public Classroom,
                                      public SessionEntryPoints,
                                      public ConnectionMarshaller::Target {
    Q_OBJECT

public:
    // `workers` outlive the controller: they end its connections away from the main thread.
    ClassroomViewController(const ClassroomContext& context, Workers& workers);
    ~ClassroomViewController() override;

    // ---- Classroom (what the application delegate drives)
    ClassroomMode mode() const override { return context_.mode(); }
    QWidget* view() override;
    void removeAllTempFiles() override;
    void Connect() override;
    void Playback() override;
    void PlaybackFile(const QString& path) override;
    void DisconnectAndHide() override;
    MenuContext menuContext() const override;
    void performMenuCommand(int tag) override;
    bool setConnectionSpeed(int bytesPerSecond) override;
    void audioDeviceChosen(bool input, int deviceId) override;
    void sendNumberOfMikes(int count) override;
    void settingsWindowClosed() override;

    // ---- lifecycle on the main thread
    // The end of the connect sequence.
    void ReceiveConnectionResult(int result);
    // The user's Exit action: asks, then leaves.
    void acDisconnect();
    void onSessionTimer();
    // Stores and saves the connection speed; safe from any thread.
    void Safe_setConnectionSpeed(int bytesPerSecond);
    int Safe_getMaxAppShareDataQueue();
    // One-time set-up of the window for the controller's mode.
    void UpdateTheInterface();

    // ---- ConnectionMarshaller::Target
    void _notifyConnectionStatusChange(int status) override;
    void setClientRecord(const TClientRecord& record) override;
    void updateNeeded(const std::string& serverVersion, const std::string& serverDate) override;
    void clearGreenTics() override;
    void setConnectedPort(int port) override;
    void updateAvailable() override;
    void connectFinished(int serial, int result) override;

    // ---- SessionEntryPoints, main-thread side
    void Safe_JoinedVirtualRoom(std::int32_t roomId, const TRoomHeader& roomHeader,
                                const TClientRecord& clientRecord) override;
    void Safe_JoinedVirtualRoomDenied(int result) override;
    void Safe_Disconnect(const std::string& message) override;
    void Safe_ProcessTokenError(int result) override;
    void Safe_Kick(const std::string& reason) override;

    // ---- state for the window and for tests
    SessionContext& context() { return context_; }
    ClassroomViews& views() { return *views_; }
    ClassroomFeatures& features() { return *features_; }
    const TClientRecord& clientRecord() const { return context_.clientRecord(); }
    const TRoomHeader& roomHeader() const { return context_.roomHeader(); }
    const TAccountDataEx& accountDataEx() const { return context_.accountDataEx(); }
    int masterRoomId() const { return context_.masterRoomId(); }
    const ParticipantModel& participants() const;
    ClassroomSidePanel& sidePanel() { return features_->sidePanel(); }
    WhiteboardFeature* whiteboard() const { return &features_->whiteboard(); }
    AudioFeature& audio() { return features_->audio(); }
    bool isJoined() const { return joined_; }
    bool isConnected() const override;
    // False while a recording's jump replays commands without screen updates.
    bool isInterfaceUpdateAllowed() const { return context_.interfaceUpdatesAllowed(); }
    bool toastsSuppressed() const { return context_.toastsSuppressed(); }
    bool sessionTimerActive() const { return sessionTimer_.isActive(); }
    bool showsDisconnectionNotification() const { return context_.showsDisconnectionNotification(); }
    bool micActive() const { return context_.micActive(); }
    ClassroomView* classroomView() const { return view_; }
    int currentClassroomView() const { return views_->current(); }
    bool isFullScreen() const { return views_->isFullScreen(); }
    // The main connection while there is one (the features send through it).
    TSocketConnector* connector() const;

private:
    void joinedVirtualRoom();
    // A recording's room (its start, and again when a jump goes back): a fresh session in it.
    void initRecordedRoom(const TRoomHeader& room);
    void setStatusText(const QString& text);
    void installKeyMonitors();
    void removeKeyMonitors();
    // Tells the delegate how the session ended, unless a modal box let the controller go meanwhile.
    void endWith(const QString& title, const QString& text, const QString& button, int status);

    SessionParameters& session_;
    DefaultFlags& settings_;
    UserInterface& ui_;
    ClassroomDelegate& delegate_;
    Workers& workers_;
    SessionContext context_;

    QPointer<ClassroomView> view_;
    std::shared_ptr<MainThreadGate> gate_;
    std::shared_ptr<FeatureLinks> links_;
    std::shared_ptr<MainLink> link_;
    int linkSerial_ = 0;
    std::unique_ptr<ClassroomViews> views_;
    std::unique_ptr<ClassroomFeatures> features_;

    bool joined_ = false;
    bool tokenError_ = false;
    bool tmpShowModeratorTips_ = true;
    bool tmpShowWelcomePageOnRejoin_ = true;
    QTimer sessionTimer_;
    QDateTime enterTimeStamp_;
    std::unique_ptr<PushToTalkMonitor> keyMonitor_;

    // Guards only the stored byte rate, which capture threads read.
    mutable std::mutex lock_;
};

}  // namespace veltrin
