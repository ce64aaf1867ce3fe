#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "session/CommandHandler.h"
#include "session/features/ChatEntryPoints.h"
#include "session/features/ParticipantEntryPoints.h"
#include "session/features/SessionEntryPoints.h"

namespace veltrin::bench {

// A classroom with participants and chat that takes every call and does nothing, so that a
// benchmark measures the session layer alone.
class NullClassroom final : public NoticeEntryPoints, public ParticipantEntryPoints, public ChatEntryPoints {
public:
    // Registers the same object once under each of its three base interfaces, so each interface
    // lookup in the set ends here.
    NullClassroom() {
        entryPoints_.provide<NoticeEntryPoints>(this);
        entryPoints_.provide<ParticipantEntryPoints>(this);
        entryPoints_.provide<ChatEntryPoints>(this);
    }

    std::unique_ptr<CommandHandler> createHandler(int uid, int rid) const {
        // Built once and shared by every call. Only participant and chat decoders are installed;
        // no notice installer is listed, even though the notice entry point is provided.
        static constexpr DecoderInstaller kInstallers[] = {installParticipantDecoders, installChatDecoders};
        return CommandHandler::create(uid, rid, entryPoints_, kInstallers);
    }

    // Reports every notice setting as off.
    bool Safe_GetNoticeSetting(NoticeSetting) override { return false; }
    void Safe_DisplayToast(const std::string&, double) override {}
    void Safe_PlaySound(const std::string&) override {}

    // An empty optional, so every user lookup finds no one; the modify call below returns false
    // without calling its callback.
    std::optional<TUserItem> Safe_GetUserByID(int) override { return {}; }
    bool Safe_ModifyUser(int, const std::function<void(TUserItem&)>&) override { return false; }
    void Safe_AddUserItem(const TUserItem&) override {}
    void Safe_RemoveUserItem(int) override {}
    void Safe_UpdateUserListView(bool) override {}
    void Safe_UpdateMyControls() override {}
    void Safe_SetVoiceAllowed(bool) override {}
    void Safe_SetBoardAllowed(bool) override {}
    void Safe_SetVideoAllowed(bool) override {}
    void Safe_BreakoutRoomsStatus(bool) override {}
    void Safe_SetMikeStatus(int, int) override {}
    void Safe_UpdateAudioStatusOfUser(int, int) override {}
    void Safe_UpdateBoardStatusOfUser(int, bool) override {}
    void Safe_UpdateMotionStatus(int, int) override {}
    void Safe_UpdateMotionStatusDecFirst(int, int, bool) override {}
    void Safe_ClearMotions() override {}
    void Safe_SetGreenTickToUser(int) override {}
    void Safe_SetOnlineStatusToUser(int, int) override {}
    void Safe_ToggleModeratorStatusOfUser(int, int) override {}
    void Safe_UpdateVideoStatus(int, bool) override {}

    void Safe_UpdateTextView(const TTextMessage&) override {}
    void Safe_AddNotificationMessage(const std::string&) override {}
    void Safe_AddErrorMessage(const std::string&) override {}
    void Safe_SetChatStatus(int) override {}
    void Safe_SetNotesStatus(int) override {}
    void Safe_ClearTextChatLog() override {}

private:
    // Filled by the constructor and read by createHandler, which is const, so handlers can be made
    // from a const classroom.
    EntryPointSet entryPoints_;
};

}  // namespace veltrin::bench
