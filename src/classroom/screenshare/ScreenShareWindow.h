#pragma once

#include <functional>
#include <optional>

#include <QPointer>

#include "classroom/screenshare/ScreenShareFeature.h"
#include "classroom/screenshare/VeltrinAppShareView.h"

namespace veltrin {

class ClassroomView;
class ClassroomViews;

// The screen share's part of the classroom window: its view on the shared-screen page, the share
// button, the panel and where the window goes while the own screen is shared.
class ScreenShareWindow final : public ScreenShareHost {
public:
    ScreenShareWindow(SessionContext& context, ClassroomViews& views, ClassroomView& view);

    // The view sends its packets through the feature.
    void attach(ScreenShareFeature& feature);
    VeltrinAppShareView* view() const { return appShareView_; }
    // The share button stands before the audio-test button (while the own screen is shared).
    bool buttonsSwapped() const;

    std::shared_ptr<AppShareOutput> captureOutput(int maxQueue) override;
    // Whether a webcam capture or a video window is open; answered by the video feature.
    void setVideoCheck(std::function<bool()> check) { videoCheck_ = std::move(check); }
    bool videoRunning() const override { return videoCheck_ && videoCheck_(); }
    void showMessage(const char* title, const char* text, const char* button) override;
    std::optional<SharePanelChoice> runSharePanel(const std::vector<platform::ShareDisplay>& displays,
                                                  bool requested) override;
    void setShareButton(const char* image, bool enabled) override;
    void placeForSharing(bool sharing) override;
    void leaveFullScreen() override;
    void showSharedScreen() override;
    void setPicture(QImage picture) override;
    void setViewControl(bool on) override;
    // Screen updates are allowed again (SessionContext): the last picture held back is shown.
    void showHeldPicture();

private:
    void swapButtons(bool shareFirst);

    SessionContext& context_;
    ClassroomViews& views_;
    QPointer<ClassroomView> classroom_;
    QPointer<VeltrinAppShareView> appShareView_;
    std::function<bool()> videoCheck_;
    // The newest picture that arrived while screen updates were held back.
    std::optional<QImage> heldPicture_;
};

}  // namespace veltrin
