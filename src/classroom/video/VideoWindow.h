#pragma once

#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "video/VideoFrameStore.h"

namespace veltrin {

// Where a video window goes: the frame (title bar included) of a window showing a picture of
// width × height, the n-th of the watched streams, beside the classroom window's right edge and
// (title bar + height + 20) lower per stream already watched. Kept on `screen`: the first
// window would otherwise sit above the classroom window, off the top of a maximised one.
QRect videoWindowFrame(const QRect& classroomFrame, int width, int height, int titleBarHeight, int n,
                       const QRect& screen);

// VCVideoView: draws the stream's newest picture scaled into its frame inset by 5 points.
class VCVideoView final : public QWidget {
public:
    VCVideoView(std::shared_ptr<video::VideoFrameStore> frames, QWidget* parent);
    // Whether a picture has arrived to be drawn.
    bool hasPicture() const { return frames_->framesStored() > 0; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<video::VideoFrameStore> frames_;
    std::vector<std::uint8_t> copy_;
};

// VCVideoWindowController: the small window of one video stream, a tool window of the classroom
// window. Closing it asks the stream to stop (the connector's StopVideo); the feature closes it
// for good when the stream has ended.
class VCVideoWindowController final : public QWidget {
public:
    VCVideoWindowController(std::shared_ptr<video::VideoFrameStore> frames, int userId, QWidget* classroomWindow,
                            std::function<void()> onUserClose);
    // The stream ended: the window goes without asking the stream again.
    void closeForGood();
    VCVideoView* videoView() const { return view_; }
    int UserId() const { return userId_; }
    QSize pictureSize() const { return size_; }
    // setVideoFrame:Size: arrives through the frame store; this repaints for it.
    void frameArrived();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    VCVideoView* view_;
    int userId_;
    QSize size_;
    std::function<void()> onUserClose_;
    bool closingForGood_ = false;
};

}  // namespace veltrin
