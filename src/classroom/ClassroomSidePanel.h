#pragma once

#include <functional>

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>

#include "classroom/chat/TextChat.h"
#include "classroom/participants/ParticipantActions.h"
#include "classroom/participants/ParticipantModel.h"

namespace veltrin {

class ClassroomView;
class SessionContext;
class ParticipantListModel;
class NotesPanel;
class ParticipantListPanel;
class ParticipantListView;
class SoundPlayer;
class TextChatView;
class UserInterface;

// The side panel of the classroom: the participants with their list, menu and actions, and the
// text chat with its notes. It owns the models and their widgets (placed into the view's holders)
// and answers their hosts' questions from the session context.
class ClassroomSidePanel final : public QObject,
                                 private ParticipantModelHost,
                                 private ParticipantActionsUi,
                                 private TextChatSession,
                                 private TextChatDisplay {
    Q_OBJECT

public:
    ClassroomSidePanel(SessionContext& context, ClassroomView& view);
    ~ClassroomSidePanel() override;

    ParticipantModel& participants() { return model_; }
    const ParticipantModel& participants() const { return model_; }
    ParticipantActions& actions() { return actions_; }
    TextChat& chat() { return chat_; }
    ParticipantListView* listView() const { return list_; }
    ParticipantListPanel* listPanel() const { return listPanel_; }
    TextChatView* chatView() const { return chatView_; }
    // What the participant menu offers as far as the side panel decides it (the chat switches);
    // the classroom adds the features' items.
    ParticipantMenuContext menuContext() const;
    // Who starts watching a participant's webcam (the video feature).
    void setVideoWatcher(std::function<void(int)> watch) { watchVideo_ = std::move(watch); }


signals:
    // The participant list was refreshed from the model.
    void participantsRefreshed();
    // A line joined the chat log (the newest entry of chat().chatLog()).
    void chatLineAdded();

public:
    // The notes button: shows or hides the session-notes panel.
    void toggleNotes();
    // The session ended: the notes panel, a window of its own, must not stay over the welcome area.
    void hideNotes();
    // Whether the notes panel offers the button that enables or disables notes for the room.
    void setNotesAccessVisible(bool visible);
    bool notesAccessVisible() const { return notesAccessVisible_; }

    // At every (re)join.
    void resetForJoin(int localUid, int localUserType, bool playback);
    // Screen updates are allowed again (SessionContext): the lists left alone meanwhile reload once.
    void redrawHeldLists();

private:
    // ParticipantModelHost
    void participantListRefreshed() override;
    void updateMyControls() override;
    void displayToast(const std::string& text, double seconds) override;
    void localUserTypeChanged(int userType) override;
    bool isMicActive() const override;
    OutgoingCommands* connection() override;

    // ParticipantActionsUi
    void showMessage(const std::string& title, const std::string& text, const std::string& button) override;
    void openPrivateNote(int uid) override;
    void openPrivateText(int uid) override;
    void watchVideo(int uid) override;
    std::optional<std::string> askKickReason(const std::string& prompt) override;

    // TextChatSession
    OutgoingCommands* outgoing() override;
    int localUid() const override;
    int localUserType() const override;
    bool isPlayback() const override;
    std::optional<std::string> fullNameOf(int uid) const override;
    bool showsDisconnectionNotification() const override;

    // TextChatDisplay
    void chatLogChanged() override;
    void scrollChatToEnd() override;
    void chatLineArrived() override;
    void notesLogChanged() override;
    void blinkNotesButton() override;
    void chatControlsChanged() override;
    void showToast(const QString& text, double seconds) override;
    std::optional<QString> askForText(const QString& prompt) override;

    void showNotesStatusOnButton();

    SessionContext& context_;
    UserInterface& ui_;
    ClassroomView& view_;
    ParticipantModel model_;
    ParticipantActions actions_;
    TextChat chat_;
    std::unique_ptr<ParticipantListModel> rows_;
    ParticipantListView* list_ = nullptr;
    ParticipantListPanel* listPanel_ = nullptr;
    TextChatView* chatView_ = nullptr;
    // Parented to the main window, which may go first at shutdown.
    QPointer<NotesPanel> notes_;
    bool notesAccessVisible_ = false;
    std::function<void(int)> watchVideo_;
    // Lists changed while screen updates were held back.
    bool participantsHeld_ = false;
    bool chatHeld_ = false;
    bool notesHeld_ = false;
};

}  // namespace veltrin
