#pragma once

#include <functional>
#include <optional>
#include <string>

#include "session/DecoderRegistry.h"
#include "wire/Records.h"

namespace veltrin {

// ---- participants and permissions (threads: see SessionEntryPoints.h)
class ParticipantEntryPoints {
public:
    virtual ~ParticipantEntryPoints() = default;

    // [wait] (state) A copy of the participant, or nothing for an unknown uid.
    virtual std::optional<TUserItem> Safe_GetUserByID(int uid) = 0;
    // [wait] (state) Runs `change` on the participant's item on the main thread. Answers
    // false, without running it, for an unknown uid. The list is not redrawn.
    virtual bool Safe_ModifyUser(int uid, const std::function<void(TUserItem&)>& change) = 0;

    // [wait]
    virtual void Safe_AddUserItem(const TUserItem& item) = 0;
    // [wait]
    virtual void Safe_RemoveUserItem(int uid) = 0;
    // [wait] Redraws the participant list, sorting it again when `resort` is set.
    virtual void Safe_UpdateUserListView(bool resort) = 0;
    // [wait]
    virtual void Safe_UpdateMyControls() = 0;

    // [wait] (state) The own user's permissions.
    virtual void Safe_SetVoiceAllowed(bool allowed) = 0;
    virtual void Safe_SetBoardAllowed(bool allowed) = 0;
    virtual void Safe_SetVideoAllowed(bool allowed) = 0;
    // [wait] Whether the room's breakout rooms are open to the own user.
    virtual void Safe_BreakoutRoomsStatus(bool allowed) = 0;

    // [wait] (state) A participant's microphone status; -1 resets it to 2 or 3 by its VoiceAllowed.
    virtual void Safe_SetMikeStatus(int uid, int status) = 0;
    // [wait] Microphone allowed (2) or forbidden (3).
    virtual void Safe_UpdateAudioStatusOfUser(int uid, int status) = 0;
    // [wait]
    virtual void Safe_UpdateBoardStatusOfUser(int uid, bool allowed) = 0;
    // [wait] Motion update with the previous motion taken back first, then a redraw.
    virtual void Safe_UpdateMotionStatus(int uid, int motion) = 0;
    // [wait] (state) The motion update with its counters, taking the previous motion back first
    // when decFirst is set; no redraw.
    virtual void Safe_UpdateMotionStatusDecFirst(int uid, int motion, bool decFirst) = 0;
    // [wait]
    virtual void Safe_ClearMotions() = 0;
    // [wait]
    virtual void Safe_SetGreenTickToUser(int uid) = 0;
    // [wait]
    virtual void Safe_SetOnlineStatusToUser(int uid, int status) = 0;
    // [wait]
    virtual void Safe_ToggleModeratorStatusOfUser(int uid, int userType) = 0;
    // [wait]
    virtual void Safe_UpdateVideoStatus(int uid, bool isOn) = 0;
};

// The participant list and its changes, permissions, motions, the speaking channel, content-done
// marks, pings, kicks and typing notices.
void installParticipantDecoders(DecoderRegistry& registry, const DecoderContext& context);

}  // namespace veltrin
