/*
 * Decodes participant frames through one ParticipantDecoders object shared by all of its
 * registered lambdas. These cover the user list, joins and leaves, microphone, board, video and
 * moderator status, motions, typing, pings and kicks. Results go to ParticipantEntryPoints, which
 * must exist. Notices, chat, audio, session, replies and polls are reached only when present. The
 * own uid, taken from the context at install, decides when a change also updates the own
 * microphone or controls.
 */
#include <memory>

#include "session/features/AudioEntryPoints.h"
#include "session/features/ChatEntryPoints.h"
#include "session/features/DecodeSupport.h"
#include "session/features/ParticipantEntryPoints.h"
#include "session/features/PollEntryPoints.h"
#include "session/features/SessionEntryPoints.h"
#include "wire/Log.h"

namespace veltrin {
namespace {

using IS = MemoryInputStream;
using namespace decode;

// Everything but the participants themselves is optional: a classroom without chat simply gives
// no chat lines.
struct ParticipantTargets {
    // Held by reference, so the participant entry points must outlive the decoder object the
    // registry keeps.
    ParticipantEntryPoints& users;
    NoticeEntryPoints* notices;
    ChatEntryPoints* chat;
    AudioEntryPoints* audio;
    SessionEntryPoints* session;
    ReplyEntryPoints* replies;
    PollEntryPoints* polls;
};

class ParticipantDecoders {
public:
    // The own uid is copied once here; every later frame is compared against this value.
    ParticipantDecoders(const DecoderContext& context, const ParticipantTargets& t) : uid_(context.uid), t_(t) {}

    void DoGetClientIDs(const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) return;
        // The list is headed by an item whose UID is the number of items that follow.
        const auto head = readRecord<TUserItem>(is);
        // Each item is added on its own, and the view is refreshed once after the whole list.
        for (const TUserItem& item : readCountedList<TUserItem>(is, head.UID)) t_.users.Safe_AddUserItem(item);
        t_.users.Safe_UpdateUserListView(true);
    }

    void DoObtainSpeakingChannel(const TCommand& cmd, IS&) {
        const std::int32_t sender = senderOf(cmd);
        // For another user the status becomes 4 whatever the result. Only the own request's result
        // chooses between -1 with a toast and the mic stopped, and 4 with the mic started.
        if (!isOwn(sender)) {
            t_.users.Safe_SetMikeStatus(sender, 4);
        } else if (cmd.Result != 0) {
            t_.users.Safe_SetMikeStatus(sender, -1);
            toast("No more free microphones.", kToastSeconds);
            if (t_.audio) t_.audio->Safe_StopMic();
        } else {
            t_.users.Safe_SetMikeStatus(sender, 4);
            if (t_.audio) t_.audio->Safe_StartMic();
        }
        t_.users.Safe_UpdateUserListView(true);
    }

    void DoReleaseSpeakingChannel(const TCommand& cmd, IS&) {
        const std::int32_t sender = senderOf(cmd);
        // The status goes to -1 for any sender, and the result is not looked at. The own mic is
        // stopped only when audio entry points exist.
        if (isOwn(sender) && t_.audio) t_.audio->Safe_StopMic();
        t_.users.Safe_SetMikeStatus(sender, -1);
        t_.users.Safe_UpdateUserListView(true);
    }

    void DoLoginNotify(const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) return;
        // A plain join has no status pack, so the voice and board flags keep whatever the record
        // itself holds.
        const auto item = readRecord<TUserItem>(is);
        t_.users.Safe_AddUserItem(item);
        t_.users.Safe_UpdateUserListView(true);
        announce(item.FullName + " joined the session.", NoticeSetting::BeepOnEnter, "sndEnter.aiff");
    }

    void DoLoginNotifyEx(const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) return;
        auto item = readRecord<TUserItem>(is);
        // The status pack comes straight after the user record in the payload.
        item.statusPack = readRecord<TClientStatusPack>(is);
        // Only Mike_Status 3 forbids voice here, whereas the status-pack decoder allows voice only
        // for 2 or 4.
        const bool voiceAllowed = item.statusPack.Mike_Status != 3;
        // Set before the item is handed over: the list keeps its own copy.
        item.VoiceAllowed = voiceAllowed;
        item.BoardAllowed = item.statusPack.Board_BoardAllowed;
        t_.users.Safe_AddUserItem(item);
        if (isOwn(item.UID)) t_.users.Safe_SetVoiceAllowed(voiceAllowed);
        t_.users.Safe_UpdateUserListView(true);
        announce(item.FullName + " joined the session.", NoticeSetting::BeepOnEnter, "sndEnter.aiff");
    }

    void DoPartNotify(const TCommand& cmd, IS&) {
        if (cmd.Result != 0) return;
        const std::int32_t sender = senderOf(cmd);
        const auto user = t_.users.Safe_GetUserByID(sender);
        // A leave for a user who is not in the list changes nothing and gives no notice.
        if (!user) return;
        t_.users.Safe_RemoveUserItem(sender);
        t_.users.Safe_UpdateUserListView(true);
        // The leave of an old connection of a user who has rejoined meanwhile: still here.
        if (t_.users.Safe_GetUserByID(sender)) return;
        announce(user->FullName + " left the session.", NoticeSetting::BeepOnExit, "sndExit.aiff");
    }

    void DoClearMotions(const TCommand&, IS&) { t_.users.Safe_ClearMotions(); }

    // Allow commands pass 2 and deny commands pass 3. The own voice flag follows status == 2, and
    // the user's audio status gets the raw number.
    void DoSetVoice(IS& is, int status) {
        const std::int32_t userId = VCTools::readInt(is);
        if (isOwn(userId)) t_.users.Safe_SetVoiceAllowed(status == 2);
        t_.users.Safe_UpdateAudioStatusOfUser(userId, status);
    }

    // The own controls are refreshed after every board change, whoever it concerns.
    void DoSetBoard(IS& is, bool allow) {
        const std::int32_t userId = VCTools::readInt(is);
        if (isOwn(userId)) t_.users.Safe_SetBoardAllowed(allow);
        t_.users.Safe_UpdateBoardStatusOfUser(userId, allow);
        t_.users.Safe_UpdateMyControls();
    }

    void DoContentDone(const TCommand& cmd, IS&) {
        if (cmd.Result != 0) return;
        t_.users.Safe_SetGreenTickToUser(senderOf(cmd));
    }

    void DoKick(const TCommand&, IS& is) {
        VCTools::readInt(is);  // not used
        // The reason is a 49-byte fixed field; it has effect only when SessionEntryPoints exists.
        const std::string reason = VCTools::readFixedString(is, 49);
        if (t_.session) t_.session->Safe_Kick(reason);
    }

    void DoPingPacket(const TCommand& cmd, IS& is) {
        // A cut-off packet would open a poll with a made-up question and answers.
        if (cmd.Result != 0 || !wholeRecordLeft<TPingPacket>(is)) return;
        const auto packet = readRecord<TPingPacket>(is);
        // Acknowledged at once, before any poll window opens: the sender's tick shows who is there.
        if (t_.replies) t_.replies->send_ContentDoneToUid(senderOf(cmd));
        // Type 1 only plays a sound, and type 2 opens a poll. Any other type is acknowledged and
        // nothing more.
        if (packet.PingType == 1) {
            if (t_.notices) t_.notices->Safe_PlaySound("sndPing.aiff");
        } else if (packet.PingType == 2) {
            if (t_.polls) t_.polls->Safe_RunPoll(packet);
        }
    }

    void DoSetOnlineStatus(const TCommand& cmd, IS& is) {
        t_.users.Safe_SetOnlineStatusToUser(senderOf(cmd), VCTools::readByte(is));
    }

    void DoToggleModeratorStatus(const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) return;
        const std::int32_t userId = VCTools::readInt(is);
        const std::int32_t status = VCTools::readInt(is);
        t_.users.Safe_ToggleModeratorStatusOfUser(userId, status);
        if (isOwn(userId)) {
            // Any positive status counts as granted; zero or a negative one counts as disabled.
            toast(status > 0 ? "Granted moderator controls." : "Moderator controls disabled.", kShortToastSeconds);
        }
    }

    void DoSetVideoOnOff(const TCommand& cmd, IS&) {
        if (cmd.Result != 0) return;
        // VideoOn and VideoOff share this decoder, and the command id itself gives the new state.
        t_.users.Safe_UpdateVideoStatus(senderOf(cmd), cmd.CommandID == cmd::VideoOn);
    }

    void DoGetClientStatusPack(const TCommand& cmd, IS& is) {
        // An empty payload returns before the list view is touched.
        if (cmd.Result != 0 || cmd.DataSize == 0) return;
        constexpr auto kPackSize = static_cast<std::size_t>(TClientStatusPack::kSize);
        // Whole packs only, within both the announced size and the bytes that arrived.
        for (std::size_t used = 0; used + kPackSize <= cmd.DataSize && wholeRecordLeft<TClientStatusPack>(is);
             used += kPackSize) {
            // Example: a DataSize of two and a half packs reads two packs and ignores the half.
            // Fewer bytes than announced stop the loop at the last whole pack that arrived.
            const auto pack = readRecord<TClientStatusPack>(is);
            // Mike_Status 2 or 4 allows voice, and Video_Status 2 or 4 likewise allows the own
            // video below.
            const bool voiceAllowed = pack.Mike_Status == 2 || pack.Mike_Status == 4;
            // Only these status fields and the two flags are overwritten; the rest of the stored
            // item stays as it was.
            const bool known = t_.users.Safe_ModifyUser(pack.UID, [&](TUserItem& user) {
                user.statusPack.Mike_Status = pack.Mike_Status;
                user.statusPack.Video_Status = pack.Video_Status;
                user.statusPack.MotionStatus = pack.MotionStatus;
                user.statusPack.MotionIndex = pack.MotionIndex;
                user.statusPack.AppShareStatus = pack.AppShareStatus;
                user.VoiceAllowed = voiceAllowed;
                user.BoardAllowed = pack.Board_BoardAllowed;
            });
            // A pack for a user who is not in the list is skipped entirely, including the
            // own-control updates below.
            if (!known) continue;
            logf("uid: %d, voice:%hhd", pack.UID, static_cast<signed char>(voiceAllowed));
            t_.users.Safe_UpdateMotionStatusDecFirst(pack.UID, pack.MotionStatus, false);
            // For the own uid the local voice, board and video permissions follow each pack, and
            // the controls are redrawn once per pack.
            if (isOwn(pack.UID)) {
                t_.users.Safe_SetVoiceAllowed(voiceAllowed);
                t_.users.Safe_SetBoardAllowed(pack.Board_BoardAllowed);
                t_.users.Safe_SetVideoAllowed(pack.Video_Status == 2 || pack.Video_Status == 4);
                logf("voiceallowed:%d", static_cast<int>(voiceAllowed));
                logLine("Safe_UpdateMyControls from DoGetClientStatusPack");
                t_.users.Safe_UpdateMyControls();
            }
        }
        // One list refresh after all the packs.
        t_.users.Safe_UpdateUserListView(true);
    }

    void DoUserMotion(const TCommand& cmd, IS& is) {
        t_.users.Safe_UpdateMotionStatus(senderOf(cmd), VCTools::readInt(is));
        // The sound plays for every motion, the own one included, whenever the setting allows.
        playSoundIf(NoticeSetting::BeepOnMotions, "sndMotion.aiff");
    }

    void DoTypeNotification(const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) return;
        // Only 1 means typing; any other value clears the flag.
        const bool typing = VCTools::readInt(is) == 1;
        const bool known =
            t_.users.Safe_ModifyUser(senderOf(cmd), [typing](TUserItem& user) { user.TypingStatus = typing; });
        // Unknown senders cause no refresh, and this refresh passes false where the other list
        // updates pass true.
        if (known) t_.users.Safe_UpdateUserListView(false);
    }

    void DoBreakOutRoomStatus(const TCommand& cmd, IS& is) {
        if (cmd.Result == 0) t_.users.Safe_BreakoutRoomsStatus(VCTools::readBoolean(is));
    }

private:
    bool isOwn(std::int64_t userId) const { return userId == uid_; }

    // Without notice entry points the toast is simply dropped.
    void toast(const char* text, double seconds) {
        if (t_.notices) t_.notices->Safe_DisplayToast(text, seconds);
    }

    // Without notice entry points no sound plays, whatever the setting.
    void playSoundIf(NoticeSetting setting, const char* sound) {
        if (t_.notices && t_.notices->Safe_GetNoticeSetting(setting)) t_.notices->Safe_PlaySound(sound);
    }

    // Enter and leave notices: a chat line when the setting asks for it, and the sound.
    void announce(const std::string& line, NoticeSetting sound, const char* soundName) {
        // The chat line needs both notices, to read the setting, and chat; the sound is decided
        // apart from it.
        if (t_.notices && t_.chat && t_.notices->Safe_GetNoticeSetting(NoticeSetting::ShowNotificationsInChat)) {
            t_.chat->Safe_AddNotificationMessage(line);
        }
        playSoundIf(sound, soundName);
    }

    const int uid_;
    ParticipantTargets t_;
};

}  // namespace

void installParticipantDecoders(DecoderRegistry& r, const DecoderContext& context) {
    const EntryPointSet& e = context.entryPoints;
    auto* users = e.find<ParticipantEntryPoints>();
    if (users == nullptr) return;
    const ParticipantTargets targets{*users,
                                     e.find<NoticeEntryPoints>(),
                                     e.find<ChatEntryPoints>(),
                                     e.find<AudioEntryPoints>(),
                                     e.find<SessionEntryPoints>(),
                                     e.find<ReplyEntryPoints>(),
                                     e.find<PollEntryPoints>()};
    // One object serves every registration below; each bound lambda holds a shared_ptr to it, so
    // it lives as long as any of them.
    auto d = std::make_shared<ParticipantDecoders>(context, targets);
    using D = ParticipantDecoders;
    r.on(cmd::GetClientIDs, bind(d, &D::DoGetClientIDs));
    r.on(cmd::ObtainSpeakingChannel, bind(d, &D::DoObtainSpeakingChannel));
    r.on(cmd::ReleaseSpeakingChannel, bind(d, &D::DoReleaseSpeakingChannel));
    r.on(cmd::LoginNotify, bind(d, &D::DoLoginNotify));
    r.on(cmd::LoginNotifyEx, bind(d, &D::DoLoginNotifyEx));
    r.on(cmd::PartNotify, bind(d, &D::DoPartNotify));
    r.on(cmd::ClearMotions, bind(d, &D::DoClearMotions));
    // Each allow or deny command and its notify form map to audio status 2 or 3. The frame's
    // result is not read for these.
    r.on({cmd::AllowMic, cmd::AllowMicNotify}, [d](const TCommand&, IS& is) { d->DoSetVoice(is, 2); });
    r.on({cmd::DenyMic, cmd::DenyMicNotify}, [d](const TCommand&, IS& is) { d->DoSetVoice(is, 3); });
    // Board allow and deny likewise share one decoder that differs only by the flag passed.
    r.on({cmd::AllowBoard, cmd::AllowBoardNotify}, [d](const TCommand&, IS& is) { d->DoSetBoard(is, true); });
    r.on({cmd::DenyBoard, cmd::DenyBoardNotify}, [d](const TCommand&, IS& is) { d->DoSetBoard(is, false); });
    r.on(cmd::ContentDone, bind(d, &D::DoContentDone));
    r.on(cmd::Kick, bind(d, &D::DoKick));
    r.on(cmd::PingPacket, bind(d, &D::DoPingPacket));
    r.on(cmd::OnlineStatus, bind(d, &D::DoSetOnlineStatus));
    r.on(cmd::ModeratorStatus, bind(d, &D::DoToggleModeratorStatus));
    r.on({cmd::VideoOn, cmd::VideoOff}, bind(d, &D::DoSetVideoOnOff));
    r.on(cmd::ClientStatusPack, bind(d, &D::DoGetClientStatusPack));
    r.on(cmd::Motion, bind(d, &D::DoUserMotion));
    r.on(cmd::TypingNotification, bind(d, &D::DoTypeNotification));
    r.on(cmd::BreakoutRoomStatus, bind(d, &D::DoBreakOutRoomStatus));
}

}  // namespace veltrin
