#include <memory>

#include "session/features/DecodeSupport.h"
#include "session/features/ParticipantEntryPoints.h"
#include "session/features/ScreenShareEntryPoints.h"
#include "session/features/SessionEntryPoints.h"
#include "wire/Log.h"

namespace veltrin {
namespace {

using IS = MemoryInputStream;
using namespace decode;

class ScreenShareDecoders {
public:
    ScreenShareDecoders(const DecoderContext& context, ScreenShareEntryPoints& share, ViewEntryPoints* views,
                        ParticipantEntryPoints* users)
        : uid_(context.uid), share_(share), views_(views), users_(users) {}

    void DoAppShareStart(const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) {
            share_.Safe_AppShareRefused();
            return;
        }
        const auto share = readRecord<TAppShareStruct>(is);
        const int status = VCTools::readByte(is);
        share_.Safe_AppShareStarted(share, status);
        if (share.ShareUserId == uid_) {
            share_.Safe_StartAppSharing();
        } else if (views_) {
            views_->Safe_SetView(2);
            views_->Safe_BlinkView(BlinkTarget::SharedScreenViewButton);
        }
        redrawList();
    }

    void DoAppShareStop(const TCommand& cmd, IS&) {
        share_.Safe_StopAppShare(senderOf(cmd));
        redrawList();
        if (views_) {
            views_->Safe_SetView(0);
            views_->Safe_BlinkView(BlinkTarget::WhiteboardViewButton);
        }
    }

    void DoAppShareFrame(const TCommand&, IS& is) {
        const auto header = readRecord<TAppShareFrame>(is);
        if (header.FrameSize <= 0) return;
        share_.Safe_AppShareFrame(header, readBytes(is, static_cast<std::uint64_t>(header.FrameSize)));
    }

    void DoAppShareControl(const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) return;
        const std::int32_t userId = VCTools::readInt(is);
        const std::int32_t state = VCTools::readInt(is);
        share_.Safe_AppShareControl(userId, state);
        if (userId == uid_) share_.Safe_SetAppShareControl(state);
        redrawList();
    }

    void DoAppShareRemoteControlPack(const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) return;
        const auto packet = readRecord<TAppShareControlPacket>(is);
        mouseDown_ = share_.Safe_AppShareRemoteControlPack(packet, mouseDown_);
    }

    void DoAppShareForce(const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) return;
        const std::int32_t target = VCTools::readInt(is);
        const std::int32_t quality = VCTools::readInt(is);
        const std::int32_t showFlag = VCTools::readInt(is);
        const std::int32_t remoteControl = VCTools::readInt(is);
        const bool forceStop = VCTools::readBoolean(is);
        logf("DoAppShareForce %d, %d, %d", target, quality, showFlag);
        share_.Safe_AppShareForce(senderOf(cmd), target, quality, showFlag, remoteControl, forceStop);
    }

private:
    void redrawList() {
        if (users_) users_->Safe_UpdateUserListView(false);
    }

    const int uid_;
    ScreenShareEntryPoints& share_;
    ViewEntryPoints* views_;
    ParticipantEntryPoints* users_;
    // Whether a remote-control packet left a mouse button down; only the reader thread touches it.
    bool mouseDown_ = false;
};

}  // namespace

void installScreenShareDecoders(DecoderRegistry& r, const DecoderContext& context) {
    auto* share = context.entryPoints.find<ScreenShareEntryPoints>();
    if (share == nullptr) return;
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
