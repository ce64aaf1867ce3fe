/*
 * Decodes screen-share commands on the reader thread and forwards them to the share, view and
 * participant entry points. One ScreenShareDecoders instance, shared by every handler, remembers
 * the running share's sharer, status byte and, for viewers, the picture that frames are decoded
 * into. A start sets this state, a stop clears it, and frames from anyone but the remembered
 * sharer, or arriving without a picture, are ignored. The share entry point must exist for
 * anything to be registered; views and the participant list are optional and their calls are
 * skipped when absent.
 */
#include <memory>

#include "screenshare/codec/SharePicture.h"
#include "session/features/DecodeSupport.h"
#include "session/features/ParticipantEntryPoints.h"
#include "session/features/ScreenShareEntryPoints.h"
#include "session/features/SessionEntryPoints.h"
#include "wire/Log.h"

namespace veltrin {
namespace {

using IS = MemoryInputStream;
using namespace decode;

// All handlers are bound to one shared instance, so they see the same sharer_, status_ and
// picture_ between commands.
class ScreenShareDecoders {
public:
    ScreenShareDecoders(const DecoderContext& context, ScreenShareEntryPoints& share, ViewEntryPoints* views,
                        ParticipantEntryPoints* users)
        : uid_(context.uid), share_(share), views_(views), users_(users) {}

    // A refused start reads no payload. On success the description and then the status byte are
    // read, in that order.
    void DoAppShareStart(const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) {
            share_.Safe_AppShareRefused();
            return;
        }
        const auto share = readRecord<TAppShareStruct>(is);
        const int status = VCTools::readByte(is);
        share_.Safe_AppShareStarted(share, status);
        sharer_ = share.ShareUserId;
        status_ = status;
        // Reset before any new picture is made, so a share by the own user, or a description
        // create rejects, leaves no picture and later frames are ignored.
        picture_.reset();
        // Only viewers decode frames; the sharer captures instead.
        if (share.ShareUserId != uid_) {
            // Sized once, by the description, within fixed bounds; frames never allocate.
            picture_ = share::SharePicture::create(share);
            if (!picture_) logf("Screen share of %d has an impossible picture", share.ShareUserId);
        }
        if (share.ShareUserId == uid_) {
            share_.Safe_StartAppSharing();
        } else if (views_) {
            // View 2 is the shared screen.
            views_->Safe_SetView(2);
            views_->Safe_BlinkView(BlinkTarget::SharedScreenViewButton);
        }
        redrawList();
    }

    // The state is cleared before the entry points are told, so frames decoded after this stop
    // find no picture; the stop is taken from whichever sender it names, without comparing it to
    // sharer_.
    void DoAppShareStop(const TCommand& cmd, IS&) {
        picture_.reset();
        sharer_ = 0;
        status_ = 0;
        share_.Safe_StopAppShare(senderOf(cmd));
        redrawList();
        if (views_) {
            // Back to view 0, the whiteboard.
            views_->Safe_SetView(0);
            views_->Safe_BlinkView(BlinkTarget::WhiteboardViewButton);
        }
    }

    // Decoded here, on the reader thread, straight into the share's picture; only the finished
    // picture goes to the main thread.
    void DoAppShareFrame(const TCommand& cmd, IS& is) {
        // The whole fixed header must be buffered before it is read, and the frame must come from
        // the sharer of the current share.
        if (!picture_ || senderOf(cmd) != sharer_ || !wholeRecordLeft<TAppShareFrame>(is)) return;
        const auto header = readRecord<TAppShareFrame>(is);
        // The size must be positive and fit what is still buffered: FrameSize 5000 with 4000 bytes
        // left drops the frame before reading its body.
        if (header.FrameSize <= 0 || static_cast<std::size_t>(header.FrameSize) > is.buffered()) return;
        const Bytes body = readBytes(is, static_cast<std::uint64_t>(header.FrameSize));
        if (picture_->applyFrame(header.XorFrame, body) == share::SharePicture::Outcome::Dropped) {
            logf("Screen frame %d dropped", header.FrameNo);
            return;
        }
        // Frames are decoded into the picture whatever the status byte; only handing the picture
        // to the main thread waits for status 1.
        if (status_ == 1) share_.Safe_SetAppShareFrame(*picture_);
    }

    void DoAppShareControl(const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) return;
        const std::int32_t userId = VCTools::readInt(is);
        const std::int32_t state = VCTools::readInt(is);
        share_.Safe_AppShareControl(userId, state);
        // The own user additionally learns its own control state.
        if (userId == uid_) share_.Safe_SetAppShareControl(state);
        redrawList();
    }

    void DoAppShareRemoteControlPack(const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) return;
        if (!wholeRecordLeft<TAppShareControlPacket>(is)) return;
        share_.Safe_AppShareRemoteControlPack(senderOf(cmd), readRecord<TAppShareControlPacket>(is));
    }

    void DoAppShareForce(const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) return;
        const std::int32_t target = VCTools::readInt(is);
        const std::int32_t quality = VCTools::readInt(is);
        const std::int32_t showFlag = VCTools::readInt(is);
        const std::int32_t remoteControl = VCTools::readInt(is);
        const bool forceStop = VCTools::readBoolean(is);
        // Only the first three values are logged.
        logf("DoAppShareForce %d, %d, %d", target, quality, showFlag);
        share_.Safe_AppShareForce(senderOf(cmd), target, quality, showFlag, remoteControl, forceStop);
    }

private:
    // Passing false redraws the participant list without sorting it again.
    void redrawList() {
        if (users_) users_->Safe_UpdateUserListView(false);
    }

    const int uid_;
    ScreenShareEntryPoints& share_;
    ViewEntryPoints* views_;
    ParticipantEntryPoints* users_;
    // The running share as this connection announced it; only the reader thread touches these.
    std::int32_t sharer_ = 0;
    int status_ = 0;
    std::unique_ptr<share::SharePicture> picture_;
};

}  // namespace

void installScreenShareDecoders(DecoderRegistry& r, const DecoderContext& context) {
    auto* share = context.entryPoints.find<ScreenShareEntryPoints>();
    if (share == nullptr) return;
    // The view and participant pointers may be null; the decoder checks them before each use.
    auto d = std::make_shared<ScreenShareDecoders>(context, *share, context.entryPoints.find<ViewEntryPoints>(),
                                                   context.entryPoints.find<ParticipantEntryPoints>());
    using D = ScreenShareDecoders;
    r.on(cmd::AppShareStart, bind(d, &D::DoAppShareStart));
    r.on(cmd::AppShareStop, bind(d, &D::DoAppShareStop));
    r.on(cmd::AppShareFrame, bind(d, &D::DoAppShareFrame));
    r.on(cmd::AppShareControl, bind(d, &D::DoAppShareControl));
    r.on(cmd::AppShareControlPacket, bind(d, &D::DoAppShareRemoteControlPack));
    r.on(cmd::AppShareForce, bind(d, &D::DoAppShareForce));
}

}  // namespace veltrin
