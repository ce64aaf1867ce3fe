/*
 * Keeps the classroom's text chat and session notes logs and turns received messages, local
 * notices and user actions into log changes, outgoing commands and display calls. Incoming lines
 * go through addLine, which stamps a time, picks the log by message kind, trims it to its limit
 * and notifies TextChatDisplay. Each change to a log bumps its TextLogChanges counter (appended or
 * rewrites) so list models can follow it. Every send goes through session_.outgoing() and is
 * skipped when that is null. The moderator-set chat and notes status codes gate the input,
 * captions and dialogs.
 */
#include "classroom/chat/TextChat.h"

#include <QStringList>

#include <algorithm>

#include "core/UserInterface.h"
#include "classroom/chat/TextChatExport.h"
#include "session/OutgoingCommands.h"
#include "wire/CommandIds.h"

namespace veltrin {

namespace {

// Font steps have no upper bound; below one point the text would vanish and Qt rejects the size.
constexpr float kMinimumFontSize = 1.0F;

// Drops the oldest entries until there is room, so the log never exceeds limit: with limit 41 and
// 41 notes, the first note is popped and the new one becomes the 41st. Only the append is counted
// in changes.
void appendBounded(std::deque<TTextMessage>& log, TextLogChanges& changes, TTextMessage message, std::size_t limit) {
    while (log.size() >= limit) log.pop_front();
    log.push_back(std::move(message));
    ++changes.appended;
}

// User type codes at or above 1000 get the moderator's Clear All choice.
bool isModerator(int userType) { return userType >= 1000; }

}  // namespace

TextChat::TextChat(TextChatSession& session, TextChatDisplay& display, UserInterface& ui)
    : session_(session), display_(display), ui_(ui), clock_([] { return QDateTime::currentDateTime(); }) {}

void TextChat::resetForJoin() {
    chatLog_.clear();
    notesLog_.clear();
    // Clearing counts as a rewrite so models rebuild rather than append.
    ++chatChanges_.rewrites;
    ++notesChanges_.rewrites;
    fontSize_ = kDefaultFontSize;
    scroll_ = true;
    typingStatus_ = 0;
    editing_ = false;
    display_.chatLogChanged();
    display_.notesLogChanged();
}

// ---- receiving and local lines

void TextChat::Safe_UpdateTextView(const TTextMessage& received) {
    // Copied so the sender's name can be filled in without touching the received message.
    TTextMessage message = received;
    if (message.NameToUse.empty()) {
        // A uid missing from the participant list leaves the name empty.
        if (auto name = session_.fullNameOf(message.FromUID)) message.NameToUse = std::move(*name);
    }
    addLine(std::move(message));
}

void TextChat::addLine(TTextMessage message) {
    // Lines without a time get the clock's current time as hh:mm, for example 09:05.
    if (message.TimeToShow.empty()) message.TimeToShow = clock_().toString(QStringLiteral("hh:mm")).toStdString();
    switch (message.MessageType) {
    case TextKind::Public:
    case TextKind::Private:
    case TextKind::SystemError:
    case TextKind::Notification:
        // These four kinds share the chat log; it jumps to the end only while following is on
        // (scroll_ true).
        appendBounded(chatLog_, chatChanges_, std::move(message), kChatLogLimit);
        display_.chatLogChanged();
        if (scroll_) display_.scrollChatToEnd();
        display_.chatLineArrived();
        return;
    case TextKind::Note: {
        const int me = session_.localUid();
        // Private notes between two other participants are not ours to keep.
        if (message.ToUID != 0 && message.ToUID != me && message.FromUID != me) return;
        appendBounded(notesLog_, notesChanges_, std::move(message), kNotesLogLimit);
        display_.notesLogChanged();
        display_.blinkNotesButton();
        return;
    }
    // Unknown kinds are dropped without any display call.
    default:
        return;
    }
}

void TextChat::addLocalLine(int kind, const std::string& name, const std::string& text) {
    // After a kick or a user-initiated disconnect, error and notification lines are not shown at
    // all.
    if (!session_.showsDisconnectionNotification()) return;
    TTextMessage line;
    line.MessageType = kind;
    line.NameToUse = name;
    line.Text = text;
    addLine(std::move(line));
}

void TextChat::Safe_AddErrorMessage(const std::string& text) { addLocalLine(TextKind::SystemError, "System Message", text); }

// Notifications carry no sender name.
void TextChat::Safe_AddNotificationMessage(const std::string& text) { addLocalLine(TextKind::Notification, {}, text); }

void TextChat::Safe_ClearTextChatLog() {
    chatLog_.clear();
    ++chatChanges_.rewrites;
    display_.chatLogChanged();
}

// ---- permissions

void TextChat::Safe_SetChatStatus(int code) {
    // Stored before chatControlsChanged so the display reads the new code; codes other than the
    // three known ones change state without a toast.
    chatStatus_ = code;
    display_.chatControlsChanged();
    switch (code) {
    case ChatStatusCode::AllAllowed:
        display_.showToast(QStringLiteral("Text messages were enabled."), kStatusToastSeconds);
        break;
    case ChatStatusCode::PublicOnly:
        display_.showToast(QStringLiteral("Private text messages were disabled."), kStatusToastSeconds);
        break;
    case ChatStatusCode::AllDisabled:
        display_.showToast(QStringLiteral("Text messages were disabled."), kStatusToastSeconds);
        break;
    default:
        break;
    }
}

void TextChat::Safe_SetNotesStatus(int code) {
    notesStatus_ = code;
    display_.chatControlsChanged();
    // Any non-zero code counts as disabled.
    display_.showToast(code != 0 ? QStringLiteral("Session notes were disabled.")
                                 : QStringLiteral("Session notes were enabled."),
                       kStatusToastSeconds);
}

TextChat::Caption TextChat::chatCaption() const {
    switch (chatStatus_) {
    case ChatStatusCode::AllDisabled:
        // Only the fully disabled state is shown in red.
        return {QStringLiteral("Text Messages (Disabled)"), true};
    case ChatStatusCode::PublicOnly:
        return {QStringLiteral("Text Messages (Public Only)"), false};
    default:
        return {QStringLiteral("Text Messages"), false};
    }
}

bool TextChat::chatInputEnabled() const {
    if (session_.isPlayback()) return false;
    // Outside playback, a disabled or unknown chat status still lets users with a non-zero user
    // type write.
    return chatStatus_ == ChatStatusCode::AllAllowed || chatStatus_ == ChatStatusCode::PublicOnly ||
           session_.localUserType() > 0;
}

QString TextChat::notesButtonIcon() const {
    return notesDisabled() ? QStringLiteral("tbf_48x48_notes_disabled.png") : QStringLiteral("tbf_48x48_note.png");
}

QString TextChat::notesAccessTitle() const {
    return notesDisabled() ? QStringLiteral("Enable Notes") : QStringLiteral("Disable Notes");
}

void TextChat::acSetSessionNotesAccess() {
    // Sends the opposite of the current state (0 enables, 1 disables); this method leaves
    // notesStatus_ alone, which changes through Safe_SetNotesStatus.
    if (OutgoingCommands* out = session_.outgoing()) out->send_SetNotesPermissions(notesDisabled() ? 0 : 1);
}

// ---- sending

bool TextChat::acSendTextMessage(const QString& inputText) {
    if (session_.isPlayback()) return false;
    // Whitespace-only input is not sent, and the caller then keeps the input text.
    const QString text = inputText.trimmed();
    if (text.isEmpty()) return false;
    OutgoingCommands* out = session_.outgoing();
    if (out == nullptr) return false;
    // Uid 0 addresses the whole room.
    out->send_TextMessage(text.toStdString(), 0, TextKind::Public);
    // Sending ends this round of editing: the next keystroke announces typing afresh.
    editing_ = false;
    sendTyping(0);
    return true;
}

void TextChat::SendPrivateMsg(int type, int toUid) {
    const bool note = type == 1;
    // User type 0 is restricted: only then do moderator-set statuses block private texts and
    // notes.
    const bool restricted = session_.localUserType() < 1;
    QString prompt;
    if (note) {
        if (notesStatus_ != 0 && restricted) {
            ui_.showMessage(QStringLiteral("Session Notes Unavailable"),
                            QStringLiteral("Session notes have been disable by moderator."), {QStringLiteral("OK")},
                            MessageStyle::Warning);
            return;
        }
        prompt = QStringLiteral("Please enter your session note text below.");
    } else {
        // Any non-zero chat status, PublicOnly included, blocks private texts for restricted
        // users.
        if (chatStatus_ != 0 && restricted) {
            ui_.showMessage(QStringLiteral("Private Chat Unavailable"),
                            QStringLiteral("Private texts have been disable by moderator."), {QStringLiteral("OK")},
                            MessageStyle::Warning);
            return;
        }
        prompt = QStringLiteral("Please enter your private message below.");
    }
    const std::optional<QString> text = display_.askForText(prompt);
    // Cancelling the sheet sends nothing, and neither does a negative uid.
    if (!text || toUid < 0) return;
    if (OutgoingCommands* out = session_.outgoing()) {
        out->send_TextMessage(text->toStdString(), toUid, note ? TextKind::Note : TextKind::Private);
    }
}

void TextChat::removeSessionNote(std::size_t index) {
    // Out-of-range indices are ignored.
    if (index >= notesLog_.size()) return;
    notesLog_.erase(notesLog_.begin() + static_cast<std::ptrdiff_t>(index));
    // Removal is a rewrite, not an append, so models reload.
    ++notesChanges_.rewrites;
    display_.notesLogChanged();
}

// ---- typing indicator

void TextChat::sendTyping(int state) {
    // Records the state even when there is no connection to send it on.
    typingStatus_ = state;
    if (OutgoingCommands* out = session_.outgoing()) out->send_TypingNotification(state);
}

void TextChat::inputTextEdited(const QString& text) {
    if (session_.isPlayback()) return;
    // The first edit of a round always announces typing: deleting the last character as the first
    // edit sends 1 and then 0.
    if (!editing_) {
        editing_ = true;
        sendTyping(1);
    }
    // After that, only changes between empty and non-empty text send anything.
    if (!text.isEmpty() && typingStatus_ == 0) {
        sendTyping(1);
    } else if (text.isEmpty() && typingStatus_ == 1) {
        sendTyping(0);
    }
}

void TextChat::inputEditingEnded() {
    // Ending without an edit since the last send or end sends nothing.
    if (!editing_) return;
    editing_ = false;
    sendTyping(0);
}

// ---- clearing, export and the options menu

void TextChat::ClearTextMessages() {
    const QString title = QStringLiteral("Clear Text Messages");
    if (isModerator(session_.localUserType())) {
        const int choice = ui_.showMessage(
            title,
            QStringLiteral("You are about to clear the text messages.\nClick Local Only to clear only your local "
                           "log.\nClick Clear All to clear the messages for all attendees."),
            {QStringLiteral("Local Only"), QStringLiteral("Cancel"), QStringLiteral("Clear All")},
            MessageStyle::Warning);
        // Choices are button indices: 0 Local Only, 1 Cancel, 2 Clear All.
        if (choice == 0) {
            Safe_ClearTextChatLog();
        } else if (choice == 2) {
            // The server's echo clears every log, this one included.
            if (OutgoingCommands* out = session_.outgoing()) out->send_SimpleCommand(cmd::ClearChatLog);
        }
        return;
    }
    const int choice = ui_.showMessage(title, QStringLiteral("You are about to clear the text messages. Please, confirm."),
                                       {QStringLiteral("Clear"), QStringLiteral("Cancel")}, MessageStyle::Warning);
    // Index 0 is Clear; anything else leaves the log.
    if (choice == 0) Safe_ClearTextChatLog();
}

bool TextChat::SaveTextMessagesToFile(std::optional<QString> path) {
    if (!path) path = ui_.selectFileToSave({QStringLiteral("txt")});
    // A cancelled or empty path returns false without an error dialog.
    if (!path || path->isEmpty()) return false;
    // The export header reads the same clock as the time stamps.
    if (!writeTextMessageLog(*path, formatTextMessageLog(chatLog_, notesLog_, clock_()))) {
        ui_.showMessage(QStringLiteral("Export Failed"), QStringLiteral("Failed to create a file at %1").arg(*path),
                        {QStringLiteral("Close")}, MessageStyle::Critical);
        return false;
    }
    return true;
}

void TextChat::ToogleScrollLock() {
    scroll_ = !scroll_;
    // Turning following back on jumps to the newest line at once.
    if (scroll_) display_.scrollChatToEnd();
}

void TextChat::TextMenuIncreaseFont() {
    // chatLogChanged also covers font changes, since rows are laid out with the font size.
    fontSize_ += 1.0F;
    display_.chatLogChanged();
}

void TextChat::TextMenuDecreaseFont() {
    // At 1.5 a decrease gives 1.0, and at 1.0 it stays 1.0.
    fontSize_ = std::max(kMinimumFontSize, fontSize_ - 1.0F);
    display_.chatLogChanged();
}

void TextChat::performMenuAction(ChatMenuAction action) {
    // Fetched once; permission items are skipped while there is no connection, while the local
    // actions run regardless.
    OutgoingCommands* out = session_.outgoing();
    switch (action) {
    case ChatMenuAction::None:
        break;
    case ChatMenuAction::IncreaseFont:
        TextMenuIncreaseFont();
        break;
    case ChatMenuAction::DecreaseFont:
        TextMenuDecreaseFont();
        break;
    case ChatMenuAction::ToggleFreeze:
        ToogleScrollLock();
        break;
    case ChatMenuAction::AllowAllMessages:
        if (out) out->send_SetChatPermissions(ChatStatusCode::AllAllowed);
        break;
    case ChatMenuAction::DisableAllMessages:
        if (out) out->send_SetChatPermissions(ChatStatusCode::AllDisabled);
        break;
    case ChatMenuAction::AllowPublicOnly:
        if (out) out->send_SetChatPermissions(ChatStatusCode::PublicOnly);
        break;
    case ChatMenuAction::EnableNotes:
        if (out) out->send_SetNotesPermissions(0);
        break;
    case ChatMenuAction::DisableNotes:
        if (out) out->send_SetNotesPermissions(1);
        break;
    case ChatMenuAction::ClearMessages:
        ClearTextMessages();
        break;
    case ChatMenuAction::ExportMessages:
        SaveTextMessagesToFile();
        break;
    }
}

}  // namespace veltrin
