#pragma once

#include "session/DecoderRegistry.h"
#include "wire/AppShareRecords.h"

namespace veltrin::share {
class SharePicture;
}

namespace veltrin {

// ---- screen sharing and remote control (threads: see SessionEntryPoints.h)
class ScreenShareEntryPoints {
public:
    virtual ~ScreenShareEntryPoints() = default;

    // [wait] The server refused a share: AppShareStatus becomes 0.
    virtual void Safe_AppShareRefused() = 0;
    // [wait] A share started: keep the description and the status byte as AppShareStatus,
    // AppShareControlIn = 0, the sharer's share status 1; a viewer prepares its picture buffers.
    virtual void Safe_AppShareStarted(const TAppShareStruct& share, int status) = 0;
    // [wait] The own share was confirmed: start capturing.
    virtual void Safe_StartAppSharing() = 0;
    // [wait] The share of `sharerUid` ended.
    virtual void Safe_StopAppShare(int sharerUid) = 0;
    // [wait] Another participant's share after a frame was decoded into it on the reader thread:
    // the picture (TargetWidth × TargetHeight, RGBA), borrowed for the call. Only while the share's
    // status byte is 1.
    virtual void Safe_SetAppShareFrame(const share::SharePicture& picture) = 0;
    // [wait] Remote control given (state 1) to or taken (0) from `uid`: the previous holder's and
    // the named user's share status, AppShareControlIn.
    virtual void Safe_AppShareControl(int uid, int state) = 0;
    // [wait] The own user's remote control changed.
    virtual void Safe_SetAppShareControl(int state) = 0;
    // [wait] A remote-control event from `fromUid` for the sharer's machine; it is injected only
    // when `fromUid` holds control of the own running share.
    virtual void Safe_AppShareRemoteControlPack(int fromUid, const TAppShareControlPacket& packet) = 0;
    // [post] A moderator's request from `fromUid`: stop the own share (forceStop) or ask the user to
    // share, handing remote control to `fromUid` afterwards when remoteControl > 0.
    virtual void Safe_AppShareForce(int fromUid, int targetUid, int quality, int showFlag, int remoteControl,
                                    bool forceStop) = 0;
};

// Shares starting and stopping, frames, remote control and moderators' share requests.
void installScreenShareDecoders(DecoderRegistry& registry, const DecoderContext& context);

}  // namespace veltrin
