#pragma once

#include <QImage>

#include <memory>
#include <optional>
#include <vector>

#include "classroom/screenshare/AppShareProcessor.h"
#include "platform/media/ShareCapture.h"
#include "session/features/ScreenShareEntryPoints.h"

namespace veltrin {

class OutgoingCommands;
class ParticipantModel;
class SessionContext;

namespace platform {
class InputInjector;
}

// What the share panel answers: the chosen display (index into the list it was given) and the
// quality slider's setting, 1 (maximum) to 4 (lowest).
struct SharePanelChoice {
    int displayIndex = 0;
    int quality = 2;
};

// What the screen share needs of the classroom window. Main thread only.
class ScreenShareHost {
public:
    virtual ~ScreenShareHost() = default;
    // The capture's way onto the main connection, which it keeps alive for as long as it is held;
    // null when there is no connection. `maxQueue` is the "BytesPerSecond" setting.
    virtual std::shared_ptr<AppShareOutput> captureOutput(int maxQueue) = 0;
    // A webcam capture or a video window is open.
    virtual bool videoRunning() const = 0;
    virtual void showMessage(const char* title, const char* text, const char* button) = 0;
    // The share panel (or, for a moderator's request, the request panel) over the classroom
    // window; nothing when cancelled.
    virtual std::optional<SharePanelChoice> runSharePanel(const std::vector<platform::ShareDisplay>& displays,
                                                          bool requested) = 0;
    virtual void setShareButton(const char* image, bool enabled) = 0;
    // The sharer's window at the right edge with the share and audio-test buttons swapped; or
    // back in the middle of the screen with the buttons in their places.
    virtual void placeForSharing(bool sharing) = 0;
    virtual void leaveFullScreen() = 0;
    // The shared-screen view, unless it is already shown.
    virtual void showSharedScreen() = 0;
    // The shared-screen view's picture and control state.
    virtual void setPicture(QImage picture) = 0;
    virtual void setViewControl(bool on) = 0;
};

// The screen share of one classroom: starting and stopping the own share with its capture,
// showing another participant's, remote control both ways and moderators' share requests. It
// implements the screen-share entry points, which its marshaller brings to the main thread; the
// frames themselves are decoded on the reader thread and only the picture arrives here.
class ScreenShareFeature final : public ScreenShareEntryPoints {
public:
    ScreenShareFeature(SessionContext& context, ParticipantModel& participants, ScreenShareHost& host);
    ~ScreenShareFeature() override;

    // Where snapshots come from and input goes to; tests replace them.
    using DisplayLister = std::function<std::vector<platform::ShareDisplay>()>;
    using SourceFactory = std::function<AppShareProcessor::Source(const platform::ShareDisplay&)>;
    void setDisplayLister(DisplayLister lister) { listDisplays_ = std::move(lister); }
    void setSourceFactory(SourceFactory factory) { makeSource_ = std::move(factory); }
    void setInjector(std::unique_ptr<platform::InputInjector> injector);

    void resetForJoin();
    // The session ends: the own capture stops, nothing injected stays held.
    void end();

    // ---- what the user does
    // The share button and Share ▸ Screen.
    void acAppShare();
    // The end of the share panel with Share: announces the share of that display at that quality.
    void startShare(const SharePanelChoice& choice);
    void _stopAppShareProcessor();
    // The view's control packets.
    void sendControlPacket(const TAppShareControlPacket& packet);

    // ---- entry points
    void Safe_AppShareRefused() override;
    void Safe_AppShareStarted(const TAppShareStruct& share, int status) override;
    void Safe_StartAppSharing() override;
    void Safe_StopAppShare(int sharerUid) override;
    void Safe_SetAppShareFrame(const share::SharePicture& picture) override;
    void Safe_AppShareControl(int uid, int state) override;
    void Safe_SetAppShareControl(int state) override;
    void Safe_AppShareRemoteControlPack(int fromUid, const TAppShareControlPacket& packet) override;
    void Safe_AppShareForce(int fromUid, int targetUid, int quality, int showFlag, int remoteControl,
                            bool forceStop) override;

    // ---- state
    int appShareStatus() const { return appShareStatus_; }
    const std::optional<TAppShareStruct>& share() const { return share_; }
    int appShareControlIn() const { return appShareControlIn_; }
    int myControlStatus() const { return myControlStatus_; }
    bool capturing() const { return processor_ != nullptr; }
    const AppShareProcessor* processor() const { return processor_.get(); }
    int sharerUid() const { return share_ ? share_->ShareUserId : 0; }
    bool localSharing() const;
    // The share button may be used: type ≥ 1 in a room that allows sharing.
    bool shareButtonEnabled() const;

private:
    void stopCapture();
    void releaseInjected();
    void _startRemoteScreenSharing();

    SessionContext& context_;
    ParticipantModel& participants_;
    ScreenShareHost& host_;
    DisplayLister listDisplays_;
    SourceFactory makeSource_;
    std::unique_ptr<platform::InputInjector> injector_;
    bool injectorTried_ = false;

    int appShareStatus_ = 0;
    int appShareDisplayId_ = 0;
    std::optional<TAppShareStruct> share_;
    int appShareControlIn_ = 0;
    int myControlStatus_ = 0;
    int postStartRemoteControlUid_ = 0;
    bool ownShareShown_ = false;
    std::vector<platform::ShareDisplay> displays_;
    std::unique_ptr<AppShareProcessor> processor_;
};

}  // namespace veltrin
