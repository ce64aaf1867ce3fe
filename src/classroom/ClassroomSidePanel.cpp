/*
 * Builds the classroom's side panel from a participant model, its actions and the text chat, and
 * gives each of them this object under one of its host interfaces. It also builds the list and
 * chat widgets and places them into the view's holders. Most host callbacks forward to the session
 * context. While the context disallows interface updates, participant, chat and notes changes only
 * set a flag, and redrawHeldLists replays each flagged one once. The notes panel is created on the
 * first toggle.
 */
#include "ClassroomSidePanel.h"

#include <QIcon>
#include <QInputDialog>
#include <QLayout>
#include <QToolButton>

#include <utility>

#include "core/Resources.h"
#include "core/UserInterface.h"
#include "classroom/ClassroomView.h"
#include "classroom/SessionContext.h"
#include "classroom/chat/NotesPanel.h"
#include "classroom/chat/TextChatView.h"
#include "classroom/participants/ParticipantListModel.h"
#include "classroom/participants/ParticipantListPanel.h"
#include "classroom/participants/ParticipantListView.h"
#include "platform/media/SoundPlayer.h"
#include "wire/Log.h"
#include "wire/RecorderIdentity.h"

namespace veltrin {

// Members initialize in declaration order, so model_ exists before actions_ and rows_ take it.
// Each static_cast picks the one base interface that collaborator talks to.
ClassroomSidePanel::ClassroomSidePanel(SessionContext& context, ClassroomView& view)
    : context_(context),
      ui_(context.ui()),
      view_(view),
      model_(static_cast<ParticipantModelHost&>(*this)),
      actions_(model_, static_cast<ParticipantModelHost&>(*this), static_cast<ParticipantActionsUi&>(*this)),
      chat_(static_cast<TextChatSession&>(*this), static_cast<TextChatDisplay&>(*this), ui_),
      rows_(std::make_unique<ParticipantListModel>(model_)) {
    rows_->setRecorderEmail(kRecorderEmail);
    list_ = new ParticipantListView(*rows_, actions_);
    // The provider runs each time a menu is built, so the private items reflect the chat switches
    // at that moment.
    list_->setMenuContextProvider([this] { return menuContext(); });
    listPanel_ = new ParticipantListPanel(model_, list_, view.participantsHolder());
    view.participantsHolder()->layout()->addWidget(listPanel_);
    chatView_ = new TextChatView(chat_, view.chatHolder());
    view.chatHolder()->layout()->addWidget(chatView_);
    // Sets the notes icon once up front, so the button shows the chat's notes state before any
    // chat control change arrives.
    showNotesStatusOnButton();
}

// The panel is parented to the main window rather than to this object, so it is deleted here. The
// QPointer is null if the window already destroyed it, and deleting null does nothing.
ClassroomSidePanel::~ClassroomSidePanel() { delete notes_.data(); }

ParticipantMenuContext ClassroomSidePanel::menuContext() const {
    // The private items of the participant menu follow the room's chat and notes switches.
    ParticipantMenuContext menu;
    menu.notesAllowed = !chat_.notesDisabled();
    // Private chat is offered only under AllAllowed; every other status hides it.
    menu.privateChatAllowed = chat_.chatStatus() == ChatStatusCode::AllAllowed;
    return menu;
}

// The model is cleared before the local user and playback flag are set. Rows and panel reload
// last, so the list never shows an earlier join's users.
void ClassroomSidePanel::resetForJoin(int localUid, int localUserType, bool playback) {
    model_.reset();
    model_.setLocalUser(localUid, localUserType);
    model_.setPlayback(playback);
    chat_.resetForJoin();
    // A played recording cannot send, so the chat options are hidden in playback.
    chatView_->setOptionsVisible(!playback);
    rows_->reload();
    listPanel_->refresh();
}

void ClassroomSidePanel::updateMyControls() { context_.updateMyControls(); }
void ClassroomSidePanel::displayToast(const std::string& text, double seconds) {
    context_.Safe_DisplayToast(text, seconds);
}
void ClassroomSidePanel::localUserTypeChanged(int userType) { context_.setOwnUserType(userType); }
bool ClassroomSidePanel::isMicActive() const { return context_.micActive(); }
OutgoingCommands* ClassroomSidePanel::connection() { return context_.liveConnection(); }
OutgoingCommands* ClassroomSidePanel::outgoing() { return context_.liveConnection(); }
int ClassroomSidePanel::localUid() const { return context_.ownUid(); }
int ClassroomSidePanel::localUserType() const { return context_.ownUserType(); }
bool ClassroomSidePanel::isPlayback() const { return context_.isPlayback(); }
bool ClassroomSidePanel::showsDisconnectionNotification() const {
    return context_.showsDisconnectionNotification();
}

// While updates are held this only marks the list as stale; redrawHeldLists calls back in later.
void ClassroomSidePanel::participantListRefreshed() {
    if (!context_.interfaceUpdatesAllowed()) {
        participantsHeld_ = true;
        return;
    }
    participantsHeld_ = false;
    rows_->reload();
    listPanel_->refresh();
    view_.setCounters(model_.handsCount(), model_.positiveCount(), model_.negativeCount());
    // The chat's receiver list is every user but the local one, in model order.
    std::vector<std::pair<int, QString>> receivers;
    for (const TUserItem& item : model_.users())
        if (item.UID != context_.ownUid()) receivers.emplace_back(item.UID, QString::fromStdString(item.FullName));
    chatView_->setReceivers(receivers);
    emit participantsRefreshed();
}

void ClassroomSidePanel::showMessage(const std::string& title, const std::string& text, const std::string& button) {
    ui_.showMessage(QString::fromStdString(title), QString::fromStdString(text), {QString::fromStdString(button)},
                    MessageStyle::Informational);
}

void ClassroomSidePanel::openPrivateNote(int uid) { chat_.SendPrivateMsg(1, uid); }
void ClassroomSidePanel::openPrivateText(int uid) { chat_.SendPrivateMsg(0, uid); }
void ClassroomSidePanel::watchVideo(int uid) {
    if (watchVideo_) watchVideo_(uid);
}

// Modal on the main window. Cancel gives nullopt, while accepting an empty field gives an empty
// string. The reason is cut to 49 characters when the dialog's line edit is found.
std::optional<std::string> ClassroomSidePanel::askKickReason(const std::string& prompt) {
    QInputDialog dialog(view_.window());
    dialog.setLabelText(QString::fromStdString(prompt));
    dialog.setTextValue(QString());
    if (auto* edit = dialog.findChild<QLineEdit*>()) edit->setMaxLength(49);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue().toStdString();
}

// Unknown uids answer nullopt rather than an empty name.
std::optional<std::string> ClassroomSidePanel::fullNameOf(int uid) const {
    if (const TUserItem* item = model_.findUser(uid)) return item->FullName;
    return std::nullopt;
}

void ClassroomSidePanel::toggleNotes() {
    // Created on first use, and parented to the main window so it can float as its own window.
    if (!notes_) notes_ = new NotesPanel(chat_, view_.window());
    // The controls are refreshed before every toggle, so the access button matches
    // notesAccessVisible_ even if it changed while the panel was hidden.
    notes_->updateControls(notesAccessVisible_);
    notes_->toggle();
}

void ClassroomSidePanel::hideNotes() {
    if (notes_) notes_->hide();
}

void ClassroomSidePanel::setNotesAccessVisible(bool visible) {
    notesAccessVisible_ = visible;
    if (notes_) notes_->updateControls(notesAccessVisible_);
}

void ClassroomSidePanel::showNotesStatusOnButton() {
    QToolButton* button = view_.button(ClassroomControl::Notes);
    const QString image = chat_.notesButtonIcon();
    const QString path = resourcePath(ResourceFolder::Icons, image);
    // An empty resource path gives a blank icon instead of a broken one.
    button->setIcon(path.isEmpty() ? QIcon() : QIcon(path));
    // The image name is kept on the button as a dynamic property so its current state can be read
    // back.
    button->setProperty("notesImage", image);
}

void ClassroomSidePanel::notesLogChanged() {
    if (!context_.interfaceUpdatesAllowed()) {
        notesHeld_ = true;
        return;
    }
    if (notes_) notes_->reload();
}

void ClassroomSidePanel::chatLogChanged() {
    if (!context_.interfaceUpdatesAllowed()) {
        chatHeld_ = true;
        return;
    }
    chatView_->reloadLog();
}
void ClassroomSidePanel::scrollChatToEnd() {
    if (context_.interfaceUpdatesAllowed()) chatView_->scrollToEnd();
}

// std::exchange clears each flag and answers its old value. participantListRefreshed checks
// interfaceUpdatesAllowed again, so it re-flags itself if updates are still held.
void ClassroomSidePanel::redrawHeldLists() {
    if (std::exchange(participantsHeld_, false)) participantListRefreshed();
    if (std::exchange(chatHeld_, false)) {
        chatView_->reloadLog();
        // scrollChatToEnd was skipped while held, so the replay scrolls as well.
        chatView_->scrollToEnd();
    }
    // The notes flag is cleared even when no panel exists yet; a panel created later loads fresh.
    if (std::exchange(notesHeld_, false) && notes_) notes_->reload();
}
void ClassroomSidePanel::chatLineArrived() {
    // In full screen the side panel is hidden, so the corner's full-screen control blinks to
    // signal the new chat line.
    if (view_.isFullScreenView()) view_.blinkControl(ClassroomControl::FullScreen);
    emit chatLineAdded();
}
void ClassroomSidePanel::blinkNotesButton() { view_.blinkControl(ClassroomControl::Notes); }
// A switch change can touch the chat view, the notes icon and an open notes panel, so all three
// are refreshed.
void ClassroomSidePanel::chatControlsChanged() {
    chatView_->updateControls();
    showNotesStatusOnButton();
    if (notes_) notes_->updateControls(notesAccessVisible_);
}
void ClassroomSidePanel::showToast(const QString& text, double seconds) {
    context_.Safe_DisplayToast(text.toStdString(), seconds);
}
std::optional<QString> ClassroomSidePanel::askForText(const QString& prompt) {
    return askForMessageText(view_.window(), prompt);
}

}  // namespace veltrin
