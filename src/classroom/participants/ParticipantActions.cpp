/*
 * Turns local participant actions, row clicks and context-menu choices into outgoing session
 * commands. Each path checks playback mode, the local user's type and, where a target is named,
 * that the participant exists. liveConnection() returns null during playback, so no command is
 * sent then. menuItemsFor builds the menu from the same facts that trigger later rechecks, so a
 * stale menu cannot send moderator commands. Local state is not changed directly, except that
 * acClearMotions clears the green ticks before sending.
 */
#include "ParticipantActions.h"

#include "session/OutgoingCommands.h"
#include "wire/CommandIds.h"
#include "wire/PingPacket.h"
#include "wire/Utf.h"

namespace veltrin {

namespace {

// The shown checks treat a local user type at or above this value as moderator for mic toggles,
// forced motions and promotion.
constexpr int kModerator = 1000;

bool isLocal(const ParticipantModel& model, int uid) { return uid == model.localUid(); }

}  // namespace

std::string truncateKickReason(const std::string& reason) {
    // Cuts the reason to the prefix length that utf8PrefixLength returns for the kKickReasonBytes
    // limit.
    return reason.substr(0, utf::utf8PrefixLength(reason, kKickReasonBytes));
}

OutgoingCommands* ParticipantActions::liveConnection() {
    return model_.isPlayback() ? nullptr : host_.connection();
}

void ParticipantActions::acMotion(int motion) {
    OutgoingCommands* out = liveConnection();
    if (out == nullptr) return;
    const TUserItem* me = model_.getMe();
    // Choosing the motion that is already raised sends Motion::None, so the button toggles. Hand
    // is tested through isHand; other motions compare MotionStatus directly. With no own record,
    // the motion is sent as chosen.
    const bool already = me != nullptr && (motion == Motion::Hand ? me->statusPack.isHand()
                                                                  : me->statusPack.MotionStatus == motion);
    // The local state follows only when the server echoes the motion back.
    out->send_Motion(already ? Motion::None : motion);
}

void ParticipantActions::acAway() {
    OutgoingCommands* out = liveConnection();
    if (out == nullptr) return;
    const TUserItem* me = model_.getMe();
    // Toggles away: an OnlineStatus of 0 sends 1, and any other value, or a missing own record,
    // sends 0.
    out->send_OnlineStatus(me != nullptr && me->OnlineStatus == 0 ? 1 : 0);
}

void ParticipantActions::acClearMotions() {
    if (model_.localUserType() <= 0) return;
    OutgoingCommands* out = liveConnection();
    if (out == nullptr) return;
    model_.clearGreenTics();
    out->send_SimpleCommand(cmd::ClearMotions);
}

void ParticipantActions::PingUsers(int pingType) {
    if (model_.localUserType() <= 0) return;
    OutgoingCommands* out = liveConnection();
    if (out == nullptr) return;
    TPingPacket ping;
    ping.ID = 0;
    ping.FromID = model_.localUid();
    ping.ToID = 0;
    ping.PingType = pingType;
    ping.MustReply = true;
    ping.MultipleAnswers = false;
    ping.AnswerMask = 0;
    // send_PingPacket clears the ticks first, so the replies show who is present.
    out->send_PingPacket(ping);
}

void ParticipantActions::SetMicrophoneAccessToAll(bool allow) {
    // Unlike the clear and ping actions, which stop for any type at or below 0, this stops only
    // for type exactly 0. One command is sent per other participant whose UserTypeID is 0.
    if (model_.localUserType() == 0) return;
    OutgoingCommands* out = liveConnection();
    if (out == nullptr) return;
    for (const TUserItem& user : model_.users()) {
        if (!isLocal(model_, user.UID) && user.UserTypeID == 0) out->send_SetMicPermissionToUser(user.UID, allow);
    }
}

void ParticipantActions::SetBoardAccessToAll(bool allow) {
    if (model_.localUserType() == 0) return;
    OutgoingCommands* out = liveConnection();
    if (out == nullptr) return;
    for (const TUserItem& user : model_.users()) {
        if (!isLocal(model_, user.UID) && user.UserTypeID == 0) out->send_SetBoardPermissionToUser(user.UID, allow);
    }
}

// Returns true when none of the handled cases took the click, so the caller can go on with its own
// handling.
bool ParticipantActions::clickOnRow(int uid, RowHit hit, bool rightButton) {
    if (model_.isPlayback()) return false;
    const TUserItem* target = model_.findUser(uid);
    if (target == nullptr) return false;
    const bool local = isLocal(model_, uid);
    const int mike = target->statusPack.Mike_Status;
    // For a moderator clicking another user's microphone with status 1 to 4, statuses 2 and 4 send
    // a disable and statuses 1 and 3 send an enable.
    if (hit == RowHit::Microphone && model_.localUserType() >= kModerator && !local && mike >= 1 && mike <= 4) {
        const bool allow = !(mike == 2 || mike == 4);
        if (OutgoingCommands* out = liveConnection()) out->send_SetMicPermissionToUser(uid, allow);
        return false;
    }
    // Status 0 is taken with no command sent.
    if (hit == RowHit::Microphone && model_.localUserType() >= kModerator && !local && mike == 0) return false;
    // A left click on another user's webcam is always taken, but video opens only when
    // Video_Status is 4.
    if (hit == RowHit::Webcam && !rightButton && !local) {
        if (target->statusPack.Video_Status == 4) ui_.watchVideo(uid);
        return false;
    }
    // A moderator clicking the portrait of someone with a raised motion forces that motion to 0.
    if (hit == RowHit::Portrait && model_.localUserType() >= kModerator && target->statusPack.MotionStatus != 0) {
        if (OutgoingCommands* out = liveConnection()) out->send_ForceUserMotion(uid, 0);
        return false;
    }
    return true;
}

// Returns an empty list in playback, for an unknown user and for the local user. Non-moderators
// get at most the note, text and video items. The boolean field marks the first item of a group.
std::vector<ParticipantMenuItem> ParticipantActions::menuItemsFor(int uid, const ParticipantMenuContext& context) const {
    std::vector<ParticipantMenuItem> items;
    const TUserItem* target = model_.findUser(uid);
    if (model_.isPlayback() || target == nullptr || isLocal(model_, uid)) return items;
    const int myType = model_.localUserType();
    using A = ParticipantMenuAction;
    if (context.notesAllowed || myType > 0) items.push_back({A::SendPrivateNote, "Send a Private Note"});
    if (context.privateChatAllowed || myType >= 1) items.push_back({A::SendPrivateText, "Send a Private Text Message"});
    items.push_back({A::WatchVideo, "Watch Live Video From User"});
    if (myType <= 0) return items;

    if (target->UserTypeID != 0)
        items.push_back({A::Demote, "Demote to Attendee", true});
    else
        items.push_back({A::Promote, "Promote to Moderator", true});

    bool sharingGroup = true;
    auto addSharing = [&](A action, const char* title) {
        items.push_back({action, title, sharingGroup});
        sharingGroup = false;
    };
    // With a sharer known, only that sharer's row offers Stop. With no sharer, every row offers
    // Start, and other rows offer neither.
    if (context.sharerUid && *context.sharerUid == uid) addSharing(A::RemoteStopScreenSharing, "Remote Stop Screen Sharing");
    if (!context.sharerUid) addSharing(A::RemoteStartScreenSharing, "Remote Start Screen Sharing");
    const bool holdsControl = target->statusPack.AppShareStatus == 2;
    if (context.localSharing && !holdsControl) addSharing(A::GiveRemoteControl, "Give Remote Control");
    if (context.localSharing && holdsControl) addSharing(A::DepriveRemoteControl, "Deprive Remote Control");

    const int mike = target->statusPack.Mike_Status;
    bool micGroup = true;
    // Mic statuses 2 and 4 offer only Disable, and 0, 1 and 3 offer only Enable; any other value
    // offers both. Disable starts the group only when Enable was not added.
    if (mike != 2 && mike != 4) {
        items.push_back({A::EnableMicrophone, "Enable Microphone", micGroup});
        micGroup = false;
    }
    if (mike != 0 && mike != 1 && mike != 3) items.push_back({A::DisableMicrophone, "Disable Microphone", micGroup});

    if (!target->BoardAllowed)
        items.push_back({A::AllowWhiteboard, "Allow Whiteboard Control", true});
    else
        items.push_back({A::DepriveWhiteboard, "Deprive Whiteboard Control", true});

    items.push_back({A::RemoveFromSession, "Remove from Session", true});
    return items;
}

void ParticipantActions::trigger(ParticipantMenuAction action, int uid, const ParticipantMenuContext& context) {
    if (model_.isPlayback() || model_.findUser(uid) == nullptr) return;
    const int myType = model_.localUserType();
    using A = ParticipantMenuAction;
    switch (action) {
    // The notes and text rules are rechecked here because the room setting may have changed since
    // the menu was built; a refused attendee gets a message instead.
    case A::SendPrivateNote:
        if (!context.notesAllowed && myType < 1)
            ui_.showMessage("Notes Unavailable", "Session notes have been disabled by moderator.", "OK");
        else
            ui_.openPrivateNote(uid);
        return;
    case A::SendPrivateText:
        if (!context.privateChatAllowed && myType < 1)
            ui_.showMessage("Private Texts Unavailable", "Private texts have been disabled by moderator.", "OK");
        else
            ui_.openPrivateText(uid);
        return;
    case A::WatchVideo:
        ui_.watchVideo(uid);
        return;
    case A::RemoveFromSession:
        // KickUser does its own moderator and connection checks, so this case needs none here.
        KickUser(uid);
        return;
    default:
        break;
    }
    // The rest are moderator actions; a demoted user's stale menu must not send them.
    if (myType <= 0) return;
    OutgoingCommands* out = liveConnection();
    if (out == nullptr) return;
    switch (action) {
    case A::Demote:
        out->send_SetModeratorStatusOfUser(uid, 0);
        break;
    case A::Promote:
        out->send_SetModeratorStatusOfUser(uid, kModerator);
        break;
    case A::RemoteStopScreenSharing:
        // The last argument selects stop (true) or start (false).
        out->send_RequestRemoteScreenSharing(uid, 1, 1, 1, true);
        break;
    case A::RemoteStartScreenSharing:
        out->send_RequestRemoteScreenSharing(uid, 1, 1, 1, false);
        break;
    case A::GiveRemoteControl:
        // Sharing is checked again, since the local share may have ended after the menu was built.
        if (context.localSharing) out->send_SetAppShareControlToUser(uid, 1);
        break;
    case A::DepriveRemoteControl:
        out->send_SetAppShareControlToUser(uid, 0);
        break;
    case A::EnableMicrophone:
        out->send_SetMicPermissionToUser(uid, true);
        break;
    case A::DisableMicrophone:
        out->send_SetMicPermissionToUser(uid, false);
        break;
    case A::AllowWhiteboard:
        out->send_SetBoardPermissionToUser(uid, true);
        break;
    case A::DepriveWhiteboard:
        out->send_SetBoardPermissionToUser(uid, false);
        break;
    default:
        break;
    }
}

void ParticipantActions::KickUser(int uid) {
    if (model_.localUserType() <= 0 || liveConnection() == nullptr) return;
    // An empty optional means the user cancelled, and nothing is sent.
    const std::optional<std::string> reason = ui_.askKickReason("Specify a remove reason to send to user.");
    if (!reason) return;
    // The sheet was modal: the connection may have gone meanwhile.
    if (OutgoingCommands* out = liveConnection()) out->send_KickUser(uid, truncateKickReason(*reason));
}

}  // namespace veltrin
