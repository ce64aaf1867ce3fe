/*
 * Gives a classroom's features session-wide services: the live connection, toasts, chat lines,
 * sounds, participant lookups, view calls and notice settings. Most go through callbacks or
 * objects installed after construction and do nothing while those are absent.
 */
#include "classroom/SessionContext.h"

#include <QString>

#include "classroom/ClassroomViews.h"
#include "classroom/participants/ParticipantModel.h"
#include "core/DefaultFlags.h"
#include "core/Resources.h"
#include "platform/media/SoundPlayer.h"
#include "session/OutgoingCommands.h"
#include "session/features/ChatEntryPoints.h"
#include "wire/Log.h"

namespace veltrin {

SessionContext::SessionContext(ClassroomMode mode, SessionParameters& session, DefaultFlags& settings,
                               UserInterface& ui, Workers& workers)
    : mode_(mode), session_(session), settings_(settings), ui_(ui), workers_(workers) {}

SessionContext::~SessionContext() = default;

OutgoingCommands* SessionContext::liveConnection() const {
    // Null outside a live session or while no connection provider is set; otherwise the provider
    // is asked each time.
    if (!isLive() || !connection_) return nullptr;
    return connection_();
}

// Shows the toast even while toasts are suppressed; Safe_DisplayToast is the variant that respects
// suppression.
void SessionContext::forceToast(const std::string& text, double seconds) {
    if (toastDisplay_) toastDisplay_(text, seconds);
}

void SessionContext::Safe_DisplayToast(const std::string& text, double seconds) {
    if (toastsSuppressed_) return;
    forceToast(text, seconds);
}

void SessionContext::addErrorLine(const std::string& text) {
    if (chat_) chat_->Safe_AddErrorMessage(text);
}

void SessionContext::addNotificationLine(const std::string& text) {
    if (chat_) chat_->Safe_AddNotificationMessage(text);
}

void SessionContext::updateMyControls() {
    if (updateControls_) updateControls_();
}

void SessionContext::setInterfaceUpdatesAllowed(bool allowed) {
    // A redraw happens only on the change from disallowed to allowed: false then true redraws
    // once, true then true does nothing, and disallowing never redraws.
    const bool resumed = allowed && !interfaceUpdatesAllowed_;
    interfaceUpdatesAllowed_ = allowed;
    if (resumed && interfaceRedraw_) interfaceRedraw_();
}

bool SessionContext::boardAllowed() const { return participants_ != nullptr && participants_->boardAllowed(); }

std::optional<std::string> SessionContext::fullNameOf(int uid) const {
    // No participant model and an unknown uid both give nullopt, so callers cannot tell the two
    // apart.
    const TUserItem* user = participants_ ? participants_->findUser(uid) : nullptr;
    if (user == nullptr) return std::nullopt;
    return user->FullName;
}

void SessionContext::showWhiteboardIfChosen() {
    if (views_) views_->showWhiteboardIfChosen();
}

void SessionContext::blinkView(BlinkTarget target) {
    if (views_) views_->Safe_BlinkView(target);
}

void SessionContext::setSoundPlayer(std::unique_ptr<SoundPlayer> player) { sounds_ = std::move(player); }

void SessionContext::Safe_PlaySound(const std::string& name) {
    const QString path = resourcePath(ResourceFolder::Sounds, QString::fromStdString(name));
    if (path.isEmpty()) {
        logf("sound missing: %s", name.c_str());
        return;
    }
    // The system player is created on first use unless setSoundPlayer installed another one
    // earlier.
    if (!sounds_) sounds_ = std::make_unique<SystemSoundPlayer>();
    sounds_->play(path);
}

void SessionContext::Safe_SetMikesCount(int count) {
    // The count is kept both as the saved default and in the current room header.
    settings_.setDefMikesCount(count);
    roomHeader_.MikesCount = count;
}

bool SessionContext::Safe_GetNoticeSetting(NoticeSetting setting) {
    switch (setting) {
    case NoticeSetting::ShowNotificationsInChat:
        return settings_.defShowNotificationsInChat();
    case NoticeSetting::BeepOnEnter:
        return settings_.defBeepOnEnter();
    case NoticeSetting::BeepOnExit:
        return settings_.defBeepOnExit();
    case NoticeSetting::BeepOnMessages:
        return settings_.defBeepOnMessages();
    case NoticeSetting::BeepOnMotions:
        return settings_.defBeepOnMotions();
    }
    // Reached only for a value outside the listed settings, which then reads as off.
    return false;
}

}  // namespace veltrin
