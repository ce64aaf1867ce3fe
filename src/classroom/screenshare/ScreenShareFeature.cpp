/*
 * Runs this client's screen share from the share button or a moderator's request to the server's
 * confirmations, and carries remote control both ways. The share panel's answer is only announced
 * with `send_AppShareStart`; the capture processor starts later, in `Safe_StartAppSharing`, from
 * the echoed `share_`. `Safe_AppShareStarted` and `Safe_StopAppShare` keep `share_`,
 * `appShareStatus_`, the controller uid and the participants' share marks in step. Control packets
 * are sent only while `myControlStatus_` is 1. Packets that come in are injected only from the
 * current holder and only into a running capture.
 */
#include "classroom/screenshare/ScreenShareFeature.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "classroom/SessionContext.h"
#include "classroom/participants/ParticipantModel.h"
#include "classroom/screenshare/RemoteControlInput.h"
#include "core/DefaultFlags.h"
#include "platform/media/InputInjector.h"
#include "screenshare/codec/ShareGeometry.h"
#include "screenshare/codec/SharePicture.h"
#include "session/OutgoingCommands.h"
#include "wire/Log.h"

namespace veltrin {

namespace {

// Participant share marks set through `setAppShareStatusToUser`: 1 for the sharer, 2 for the
// holder of control, and 0 clears either.
constexpr int kSharing = 1;
constexpr int kHoldsControl = 2;

}  // namespace

// Both defaults use real platform capture; the setters swap them out before any share starts.
ScreenShareFeature::ScreenShareFeature(SessionContext& context, ParticipantModel& participants, ScreenShareHost& host)
    : context_(context), participants_(participants), host_(host) {
    listDisplays_ = [] { return platform::ShareCapture::activeDisplays(); };
    makeSource_ = [](const platform::ShareDisplay& display) -> AppShareProcessor::Source {
        // The shared capture lives as long as any copy of the returned Source, so the processor
        // keeps it alive. Each call fills `out` with a `w` by `h` snapshot.
        auto capture = std::make_shared<platform::ShareCapture>(display.geometry);
        return [capture](int w, int h, std::vector<std::uint32_t>& out) { return capture->snapshot(w, h, out); };
    };
}

ScreenShareFeature::~ScreenShareFeature() { end(); }

void ScreenShareFeature::setInjector(std::unique_ptr<platform::InputInjector> injector) {
    injector_ = std::move(injector);
    // Marked as tried so the lazy creation in `Safe_AppShareRemoteControlPack` never replaces it.
    // A null injector given here makes every incoming control packet be dropped.
    injectorTried_ = true;
}

// Clears everything a previous session left: the capture, held input, share, controller and
// requester. The view gets an empty picture and control switched off. `injectorTried_` and the
// display list are kept.
void ScreenShareFeature::resetForJoin() {
    stopCapture();
    releaseInjected();
    appShareStatus_ = 0;
    share_.reset();
    appShareControlIn_ = 0;
    myControlStatus_ = 0;
    postStartRemoteControlUid_ = 0;
    host_.setPicture({});
    host_.setViewControl(false);
}

void ScreenShareFeature::end() {
    // Without the connection the capture has nowhere to send to, and control cannot come back.
    stopCapture();
    releaseInjected();
    host_.setViewControl(false);
    myControlStatus_ = 0;
}

// An announced share with the own uid is not enough; the capture must be running too.
bool ScreenShareFeature::localSharing() const { return share_ && share_->ShareUserId == context_.ownUid() && processor_; }

bool ScreenShareFeature::shareButtonEnabled() const {
    return context_.ownUserType() >= 1 && context_.roomHeader().AllowAppShare;
}

// ---- starting and stopping

void ScreenShareFeature::acAppShare() {
    // Status 0 means this client knows of no share, so the button starts one. Any other status
    // means it acts on the current share.
    if (appShareStatus_ == 0) {
        // Participants of type 0 or below cannot share; for them the button only brings up the
        // shared-screen view.
        if (context_.ownUserType() <= 0) {
            host_.showSharedScreen();
            return;
        }
        if (host_.videoRunning()) {
            host_.showMessage("Screen Sharing Not Possible",
                              "You cannot start a screen sharing session while live video is in progress as this would "
                              "cause significant delays and degraded performance to both you and your attendees. To "
                              "start screen sharing please close all video windows first.",
                              "OK");
            return;
        }
        // Every new share starts from the first display and a fresh list, so the panel's indices
        // match `displays_`.
        appShareDisplayId_ = 0;
        displays_ = listDisplays_();
        if (displays_.empty()) {
            logLine("Error loading the displays");
            return;
        }
        // A cancelled panel sends nothing.
        if (auto choice = host_.runSharePanel(displays_, false)) startShare(*choice);
        return;
    }
    // An own share that was announced but has no capture yet also takes this branch. `stopCapture`
    // then returns at once because no processor exists.
    if (processor_ || (share_ && share_->ShareUserId == context_.ownUid())) {
        _stopAppShareProcessor();
    } else if (myControlStatus_ == 1 && share_) {
        // The holder of control asks the sharer to stop.
        if (OutgoingCommands* out = context_.liveConnection())
            out->send_RequestRemoteScreenSharing(share_->ShareUserId, 1, 1, 1, true);
    } else {
        // Anyone else, including a viewer without control, is only brought to the view.
        host_.showSharedScreen();
    }
}

void ScreenShareFeature::startShare(const SharePanelChoice& choice) {
    // Reached straight from a panel, `displays_` may still be empty. The chosen index is checked
    // against the list as it now stands, and an index out of range sends nothing.
    if (displays_.empty()) displays_ = listDisplays_();
    if (choice.displayIndex < 0 || choice.displayIndex >= static_cast<int>(displays_.size())) return;
    appShareDisplayId_ = choice.displayIndex;
    const QRect geometry = displays_[static_cast<std::size_t>(appShareDisplayId_)].geometry;
    // Quality outside 1 to 4 is clamped, so a stray 0 becomes 1 (maximum).
    const share::TargetSize target = share::targetSizeFor(geometry.width(), geometry.height(), std::clamp(choice.quality, 1, 4));
    TAppShareStruct s;
    s.ShareType = 0;
    s.ShareUserId = context_.ownUid();
    s.PixFrmt = share::kPixelFormatBgr24;
    s.SourceWidth = geometry.width();
    s.SourceHeight = geometry.height();
    s.TargetWidth = target.width;
    s.TargetHeight = target.height;
    s.ScaleFactorX = s.ScaleFactorY = target.scale;
    s.CompressionLevel = 9;
    // At most the target width in pieces, or 1 when the width is 0, so a piece never covers less
    // than one pixel column.
    s.PiecesPerLine = std::min(share::kPiecesPerLine, std::max(target.width, 1));
    s.CaptureCursor = false;
    s.FrameInterval = share::kFrameInterval;
    s.ShareUserName = context_.clientRecord().DisplayName;
    // A known full name replaces the record's display name.
    if (auto name = context_.fullNameOf(context_.ownUid())) s.ShareUserName = *name;
    s.ShareTitle = "My Screen";
    // Nothing starts here. Without a live connection the announce is dropped and no share follows.
    if (OutgoingCommands* out = context_.liveConnection()) out->send_AppShareStart(s);
}

void ScreenShareFeature::Safe_StartAppSharing() {
    // Needs the share echoed by `Safe_AppShareStarted` first. A repeated confirmation while a
    // capture runs is ignored.
    if (!share_ || processor_) return;
    if (displays_.empty()) displays_ = listDisplays_();
    std::shared_ptr<AppShareOutput> output = host_.captureOutput(context_.settings().defBytesPerSecond());
    // A null output means no shared connection. The index check covers a display list that shrank
    // since the panel.
    if (!output || appShareDisplayId_ >= static_cast<int>(displays_.size())) {
        logLine("Screen share confirmed without a display or connection");
        return;
    }
    const platform::ShareDisplay& display = displays_[static_cast<std::size_t>(appShareDisplayId_)];
    // Sizes and pieces come from the server's echo in `share_`, not from the panel's choice.
    processor_ = std::make_unique<AppShareProcessor>(makeSource_(display), std::move(output), share_->TargetWidth,
                                                     share_->TargetHeight, share::kFrameInterval, share_->PiecesPerLine);
    host_.setShareButton("tbf_48x48_appshare_on.png", true);
    host_.leaveFullScreen();
    host_.placeForSharing(true);
    ownShareShown_ = true;
    // Set by `Safe_AppShareForce` when the moderator's request asked for control; 0 otherwise.
    if (postStartRemoteControlUid_ > 0) {
        // _setPostAppSharingControl: the moderator who asked gets control straight away.
        if (OutgoingCommands* out = context_.liveConnection())
            out->send_SetAppShareControlToUser(postStartRemoteControlUid_, 1);
    }
}

void ScreenShareFeature::_stopAppShareProcessor() { stopCapture(); }

void ScreenShareFeature::stopCapture() {
    // Calling this without a capture does nothing, so stopping twice is harmless.
    if (!processor_) return;
    // The thread sends the share stop on its way out.
    processor_->Stop();
    // `Stop` comes first so the thread ends before the processor is destroyed.
    processor_.reset();
    // Stopping the capture also lets go of every key and button injected into it.
    releaseInjected();
}

// Only the status is cleared; a refused announce leaves no capture or marks behind.
void ScreenShareFeature::Safe_AppShareRefused() { appShareStatus_ = 0; }

void ScreenShareFeature::Safe_AppShareStarted(const TAppShareStruct& share, int status) {
    share_ = share;
    appShareStatus_ = status;
    // The old controller is unmarked before the new sharer is marked, because a new share begins
    // with nobody in control.
    if (appShareControlIn_ > 0) participants_.setAppShareStatusToUser(appShareControlIn_, 0);
    appShareControlIn_ = 0;
    participants_.setAppShareStatusToUser(share.ShareUserId, kSharing);
    // Clears the previous share's last frame before the new share's first one arrives.
    host_.setPicture({});
}

// Tears the share down in this order: full screen is left, marks and state are cleared, then the
// capture and injected input stop. The button then gets back the image for no share.
void ScreenShareFeature::Safe_StopAppShare(int sharerUid) {
    host_.leaveFullScreen();
    appShareStatus_ = 0;
    if (appShareControlIn_ > 0) participants_.setAppShareStatusToUser(appShareControlIn_, 0);
    participants_.setAppShareStatusToUser(sharerUid, 0);
    appShareControlIn_ = 0;
    share_.reset();
    host_.setPicture({});
    postStartRemoteControlUid_ = 0;
    myControlStatus_ = 0;
    host_.setViewControl(false);
    stopCapture();
    releaseInjected();
    host_.setShareButton("tbf_48x48_appshare.png", shareButtonEnabled());
    // The window moves back only if it was placed for this client's own share, so another sharer's
    // stop never moves it.
    if (ownShareShown_ && sharerUid == context_.ownUid()) {
        host_.placeForSharing(false);
        ownShareShown_ = false;
    }
}

void ScreenShareFeature::Safe_SetAppShareFrame(const share::SharePicture& picture) {
    // Frames count only while status is exactly 1. They are dropped between a stop and the next
    // start.
    if (appShareStatus_ != 1) return;
    // The reader waits while the picture is copied: the next frame cannot change it meanwhile.
    const QImage view(picture.rgba().data(), picture.width(), picture.height(), picture.width() * 4,
                      QImage::Format_RGBA8888);
    // The QImage wraps the reader's buffer without owning it. `copy()` gives the view its own
    // pixels before the waiting reader goes on. Each row is `width * 4` bytes, one RGBA pixel per
    // 4 bytes.
    host_.setPicture(view.copy());
}

// ---- remote control

void ScreenShareFeature::Safe_AppShareControl(int uid, int state) {
    // The previous holder loses its mark whatever the new state is.
    if (appShareControlIn_ > 0) participants_.setAppShareStatusToUser(appShareControlIn_, 0);
    // Whoever held control lets go of everything it held on this screen.
    if (appShareControlIn_ != uid || state != 1) releaseInjected();
    if (state == 1) {
        participants_.setAppShareStatusToUser(uid, kHoldsControl);
        appShareControlIn_ = uid;
    } else {
        // Any state other than 1 counts as taking control away.
        participants_.setAppShareStatusToUser(uid, 0);
        appShareControlIn_ = 0;
    }
}

void ScreenShareFeature::Safe_SetAppShareControl(int state) {
    myControlStatus_ = state;
    // Only state 1 puts the view into control mode.
    host_.setViewControl(state == 1);
}

void ScreenShareFeature::sendControlPacket(const TAppShareControlPacket& packet) {
    // Packets from the view are dropped unless this client holds control.
    if (myControlStatus_ != 1) return;
    if (OutgoingCommands* out = context_.liveConnection()) out->send_AppShareControlPacket(packet);
}

void ScreenShareFeature::Safe_AppShareRemoteControlPack(int fromUid, const TAppShareControlPacket& packet) {
    // Only the holder of control, and only into the own running capture.
    if (!processor_ || !share_ || fromUid <= 0 || fromUid != appShareControlIn_) return;
    // The injector is created at most once, on the first accepted packet. An unavailable one stays
    // so, and later packets are dropped.
    if (!injectorTried_) {
        injectorTried_ = true;
        injector_ = std::make_unique<platform::InputInjector>();
    }
    if (!injector_ || !injector_->available()) return;
    // Event type 0 is a key: `Param6` is the key and `Param1` 0 means pressed. Types other than 0
    // and 1 are ignored.
    if (packet.EventType == 0) {
        injector_->key(packet.Param6, packet.Param1 == 0);
        return;
    }
    if (packet.EventType != 1) return;
    // Points land on the shared display's area. Without a display list they land on a source-sized
    // area at the origin.
    const QRect area = displays_.empty() ? QRect(0, 0, share_->SourceWidth, share_->SourceHeight)
                                         : displays_[static_cast<std::size_t>(appShareDisplayId_)].geometry;
    // 65535 is the far edge itself, one past the last pixel: points stay on the shared display.
    const float fx = static_cast<float>(packet.Param2) / 65535.0F * static_cast<float>(share_->SourceWidth);
    // With a source width of 1920, `Param2` 32768 gives 960.01, so x is 960. `Param2` 65535 gives
    // 1920, which is clamped to 1919.
    const float fy = static_cast<float>(packet.Param3) / 65535.0F * static_cast<float>(share_->SourceHeight);
    const int x = area.x() + std::clamp(static_cast<int>(fx), 0, std::max(area.width() - 1, 0));
    const int y = area.y() + std::clamp(static_cast<int>(fy), 0, std::max(area.height() - 1, 0));
    // Several bits may arrive in one packet. Presses are handled before releases, so down plus up
    // in one packet makes a full click, and each press or release moves to the point first.
    const int flags = packet.Param1;
    if (flags & ControlFlags::LeftDownBit) {
        injector_->moveTo(x, y);
        injector_->button(1, true);
    }
    if (flags & ControlFlags::LeftUpBit) {
        injector_->moveTo(x, y);
        injector_->button(1, false);
    }
    if (flags & ControlFlags::RightDownBit) {
        injector_->moveTo(x, y);
        injector_->button(3, true);
    }
    if (flags & ControlFlags::RightUpBit) {
        injector_->moveTo(x, y);
        injector_->button(3, false);
    }
    // With a button held the move is a drag, which X makes of a plain motion.
    if (flags == ControlFlags::Move) injector_->moveTo(x, y);
}

void ScreenShareFeature::releaseInjected() {
    // Holding no injector means nothing was injected, so there is nothing to release.
    if (injector_) injector_->releaseAll();
}

void ScreenShareFeature::Safe_AppShareForce(int fromUid, int, int, int, int remoteControl, bool forceStop) {
    // A forced stop only affects a running own capture and never opens the panel.
    if (forceStop) {
        if (processor_) _stopAppShareProcessor();
        return;
    }
    // The requester gets control once the capture starts. Without remote control in the request,
    // an earlier requester is forgotten.
    postStartRemoteControlUid_ = remoteControl > 0 ? fromUid : 0;
    _startRemoteScreenSharing();
}

void ScreenShareFeature::_startRemoteScreenSharing() {
    // Same start as the share button, except the panel opens in request mode, which adds the
    // moderator's line to it.
    appShareDisplayId_ = 0;
    displays_ = listDisplays_();
    if (displays_.empty()) {
        logLine("Error loading the displays");
        return;
    }
    if (auto choice = host_.runSharePanel(displays_, true)) startShare(*choice);
}

}  // namespace veltrin
