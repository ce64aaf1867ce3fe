/*
 * Each entry point is forwarded to the model through wait, the Marshalled base's call on the main
 * thread, with a lambda that calls the same method on the target. The lambdas capture the
 * arguments by reference, which holds because wait does not return before the model has run the
 * call; Safe_ModifyUser shows that wait also hands back the lambda's result. Only the lookup skips
 * the gate and reads the model's directory directly.
 */
#pragma once

// Brings the participant entry points from the reader threads to the participant model.

#include "classroom/MainThreadGate.h"
#include "classroom/participants/ParticipantModel.h"
#include "session/features/ParticipantEntryPoints.h"

namespace veltrin {

class ParticipantMarshaller final : public Marshalled<ParticipantEntryPoints> {
public:
    // The gate's shared ownership moves into the base. The model is held by reference, and so is
    // its directory, taken once here, so the model must outlive the marshaller.
    ParticipantMarshaller(std::shared_ptr<MainThreadGate> gate, ParticipantModel& model)
        : Marshalled(std::move(gate), model), directory_(model.directory()) {}

    // Read from the model's directory rather than waited for. Every change a reader thread makes
    // to the list waits until the model has made it, so the directory already holds it; and a
    // lookup waited for would queue behind every chat line posted before it.
    std::optional<TUserItem> Safe_GetUserByID(int uid) override { return directory_.find(uid); }
    // The model's answer, false for an unknown uid, comes back through wait. `change` runs on the
    // main thread while the calling reader thread blocks.
    bool Safe_ModifyUser(int uid, const std::function<void(TUserItem&)>& change) override {
        return wait([&](ParticipantEntryPoints& t) { return t.Safe_ModifyUser(uid, change); });
    }
    void Safe_AddUserItem(const TUserItem& item) override {
        wait([&](ParticipantEntryPoints& t) { t.Safe_AddUserItem(item); });
    }
    void Safe_RemoveUserItem(int uid) override {
        wait([&](ParticipantEntryPoints& t) { t.Safe_RemoveUserItem(uid); });
    }
    void Safe_UpdateUserListView(bool resort) override {
        wait([&](ParticipantEntryPoints& t) { t.Safe_UpdateUserListView(resort); });
    }
    void Safe_UpdateMyControls() override {
        // Nothing to capture: the call has no arguments.
        wait([](ParticipantEntryPoints& t) { t.Safe_UpdateMyControls(); });
    }
    void Safe_SetVoiceAllowed(bool allowed) override {
        wait([&](ParticipantEntryPoints& t) { t.Safe_SetVoiceAllowed(allowed); });
    }
    void Safe_SetBoardAllowed(bool allowed) override {
        wait([&](ParticipantEntryPoints& t) { t.Safe_SetBoardAllowed(allowed); });
    }
    void Safe_SetVideoAllowed(bool allowed) override {
        wait([&](ParticipantEntryPoints& t) { t.Safe_SetVideoAllowed(allowed); });
    }
    void Safe_BreakoutRoomsStatus(bool allowed) override {
        wait([&](ParticipantEntryPoints& t) { t.Safe_BreakoutRoomsStatus(allowed); });
    }
    void Safe_SetMikeStatus(int uid, int status) override {
        wait([&](ParticipantEntryPoints& t) { t.Safe_SetMikeStatus(uid, status); });
    }
    void Safe_UpdateAudioStatusOfUser(int uid, int status) override {
        wait([&](ParticipantEntryPoints& t) { t.Safe_UpdateAudioStatusOfUser(uid, status); });
    }
    void Safe_UpdateBoardStatusOfUser(int uid, bool allowed) override {
        wait([&](ParticipantEntryPoints& t) { t.Safe_UpdateBoardStatusOfUser(uid, allowed); });
    }
    void Safe_UpdateMotionStatus(int uid, int motion) override {
        wait([&](ParticipantEntryPoints& t) { t.Safe_UpdateMotionStatus(uid, motion); });
    }
    void Safe_UpdateMotionStatusDecFirst(int uid, int motion, bool decFirst) override {
        wait([&](ParticipantEntryPoints& t) { t.Safe_UpdateMotionStatusDecFirst(uid, motion, decFirst); });
    }
    void Safe_ClearMotions() override {
        wait([](ParticipantEntryPoints& t) { t.Safe_ClearMotions(); });
    }
    void Safe_SetGreenTickToUser(int uid) override {
        wait([&](ParticipantEntryPoints& t) { t.Safe_SetGreenTickToUser(uid); });
    }
    void Safe_SetOnlineStatusToUser(int uid, int status) override {
        wait([&](ParticipantEntryPoints& t) { t.Safe_SetOnlineStatusToUser(uid, status); });
    }
    void Safe_ToggleModeratorStatusOfUser(int uid, int userType) override {
        wait([&](ParticipantEntryPoints& t) { t.Safe_ToggleModeratorStatusOfUser(uid, userType); });
    }
    void Safe_UpdateVideoStatus(int uid, bool isOn) override {
        wait([&](ParticipantEntryPoints& t) { t.Safe_UpdateVideoStatus(uid, isOn); });
    }

private:
    // Refers into the model's own directory; every write to it happens in the model on the main
    // thread.
    const ParticipantDirectory& directory_;
};

}  // namespace veltrin
