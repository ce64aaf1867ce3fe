#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/Classroom.h"
#include "session/features/SessionEntryPoints.h"
#include "wire/Records.h"

namespace veltrin {

class ChatEntryPoints;
class ClassroomViews;
class ParticipantModel;
class DefaultFlags;
class OutgoingCommands;
class SoundPlayer;
class TSocketConnector;
class UserInterface;
class Workers;

// The few facts every feature of one classroom needs, in one main-thread object that the features
// receive at construction: the live connection and its outgoing commands, the own user, the mode,
// the room, the toast and the chat's notice and error lines. The controller keeps it current; the
// features only read it (and report the few changes they own: the own role, the microphone).
// It also answers the account and notice entry points, which change or read these facts. (The
// send-backs go out on the reader's own connection; see FeatureLinks.)
class SessionContext final : public AccountEntryPoints, public NoticeEntryPoints {
public:
    SessionContext(ClassroomMode mode, SessionParameters& session, DefaultFlags& settings, UserInterface& ui,
                   Workers& workers);
    ~SessionContext() override;

    // ---- the connection
    // The main connection while it runs in a live session, else null.
    OutgoingCommands* liveConnection() const;
    // Who answers liveConnection(): the controller, which owns the connection.
    void setConnectionSource(std::function<OutgoingCommands*()> source) { connection_ = std::move(source); }
    // The main connection for a thread of a feature that may outlive the controller's hold on it
    // (the screen capture): the connection object stays alive while the pointer is held.
    std::shared_ptr<TSocketConnector> sharedConnection() const {
        return isLive() && sharedConnection_ ? sharedConnection_() : nullptr;
    }
    void setSharedConnectionSource(std::function<std::shared_ptr<TSocketConnector>()> source) {
        sharedConnection_ = std::move(source);
    }

    // ---- the own user, the mode and the room
    ClassroomMode mode() const { return mode_; }
    void setMode(ClassroomMode mode) { mode_ = mode; }
    bool isPlayback() const { return mode_ == ClassroomMode::Playback; }
    bool isLive() const { return mode_ == ClassroomMode::Live; }
    const TClientRecord& clientRecord() const { return clientRecord_; }
    TClientRecord& clientRecord() { return clientRecord_; }
    int ownUid() const { return clientRecord_.UID; }
    int ownUserType() const { return clientRecord_.UserTypeID; }
    void setOwnUserType(int userType) { clientRecord_.UserTypeID = userType; }
    const TRoomHeader& roomHeader() const { return roomHeader_; }
    TRoomHeader& roomHeader() { return roomHeader_; }
    const TAccountDataEx& accountDataEx() const { return accountDataEx_; }
    int hostAccountType() const { return hostAccountType_; }
    int hostAccountInt() const { return hostAccountInt_; }
    // The main room (MasterRoomId): the last joined room whose id is 1000 or more; rooms with
    // smaller ids are its breakout rooms. 0 after a refused join.
    std::int32_t masterRoomId() const { return masterRoomId_; }
    void setMasterRoomId(std::int32_t id) { masterRoomId_ = id; }
    bool micActive() const { return micActive_; }
    void setMicActive(bool active) { micActive_ = active; }
    bool showsDisconnectionNotification() const { return showDisconnectionNotification_; }
    void setShowDisconnectionNotification(bool show) { showDisconnectionNotification_ = show; }

    // The launch parameters: host, ports, user, room.
    SessionParameters& session() const { return session_; }
    DefaultFlags& settings() const { return settings_; }
    // Where work the main thread must not wait for runs (ending connections, connecting).
    Workers& workers() const { return workers_; }
    UserInterface& ui() const { return ui_; }

    // ---- notices
    // Toasts are held back until the session timer first ticks.
    bool toastsSuppressed() const { return toastsSuppressed_; }
    void setToastsSuppressed(bool suppressed) { toastsSuppressed_ = suppressed; }
    // Shows a toast even while toasts are held back.
    void forceToast(const std::string& text, double seconds);
    void setToastDisplay(std::function<void(const std::string&, double)> display) { toastDisplay_ = std::move(display); }
    // The chat's lines, while the classroom has a chat.
    void setChat(ChatEntryPoints* chat) { chat_ = chat; }
    void addErrorLine(const std::string& text);
    void addNotificationLine(const std::string& text);
    // The own permissions or role changed: the classroom recomputes and applies its controls.
    void updateMyControls();
    void setControlsUpdater(std::function<void()> update) { updateControls_ = std::move(update); }
    // ---- what every feature may ask of the others: the participants' facts and the views
    void setParticipants(const ParticipantModel* participants) { participants_ = participants; }
    // The own whiteboard permission.
    bool boardAllowed() const;
    // A participant's name, nothing for an unknown uid.
    std::optional<std::string> fullNameOf(int uid) const;
    void setViews(ClassroomViews* views) { views_ = views; }
    // A board was shown: the whiteboard page comes up when the whiteboard is the chosen view.
    void showWhiteboardIfChosen();
    void blinkView(BlinkTarget target);

    // ---- screen updates
    // A recorded session's jump replays many commands at once: meanwhile the features keep their
    // state current but leave their views alone (no repaint, no list reload per command). Main
    // thread only; the changes arrive in order with the commands they bracket.
    bool interfaceUpdatesAllowed() const { return interfaceUpdatesAllowed_; }
    // Allowing them again redraws once what was left alone.
    void setInterfaceUpdatesAllowed(bool allowed);
    void setInterfaceRedraw(std::function<void()> redraw) { interfaceRedraw_ = std::move(redraw); }

    // Tests hear the sounds through a recorder instead.
    void setSoundPlayer(std::unique_ptr<SoundPlayer> player);

    // ---- AccountEntryPoints
    void Safe_SetHostAccountType(int type) override { hostAccountType_ = type; }
    void Safe_SetHostAccountInt(int value) override { hostAccountInt_ = value; }
    void Safe_SetAccountDataEx(const TAccountDataEx& accountData) override { accountDataEx_ = accountData; }
    void Safe_SetMikesCount(int count) override;

    // ---- NoticeEntryPoints
    bool Safe_GetNoticeSetting(NoticeSetting setting) override;
    void Safe_DisplayToast(const std::string& text, double seconds) override;
    // Plays one of the named notice sounds ("sndEnter.aiff" …) from the sounds folder; a name
    // without a file is logged and skipped. The desktop's sound output is opened on first use.
    void Safe_PlaySound(const std::string& name) override;

private:
    ClassroomMode mode_;
    SessionParameters& session_;
    DefaultFlags& settings_;
    UserInterface& ui_;
    Workers& workers_;
    std::function<OutgoingCommands*()> connection_;
    std::function<std::shared_ptr<TSocketConnector>()> sharedConnection_;
    std::function<void(const std::string&, double)> toastDisplay_;
    std::function<void()> updateControls_;
    std::function<void()> interfaceRedraw_;
    ChatEntryPoints* chat_ = nullptr;
    const ParticipantModel* participants_ = nullptr;
    ClassroomViews* views_ = nullptr;
    std::unique_ptr<SoundPlayer> sounds_;

    TClientRecord clientRecord_;
    TRoomHeader roomHeader_;
    TAccountDataEx accountDataEx_;
    int hostAccountType_ = 0;
    int hostAccountInt_ = 0;
    std::int32_t masterRoomId_ = 0;
    bool micActive_ = false;
    bool showDisconnectionNotification_ = false;
    bool toastsSuppressed_ = true;
    bool interfaceUpdatesAllowed_ = true;
};

}  // namespace veltrin
