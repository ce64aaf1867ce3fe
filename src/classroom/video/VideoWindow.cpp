/*
 * Places, draws and frames the per-stream video windows: videoWindowFrame computes a window's
 * position from the classroom frame and the stream's stack index, VCVideoView paints the store's
 * newest frame, and VCVideoWindowController wraps one view at the picture size plus a 10-point
 * border, calling its owner back when the user closes it.
 */
#include "classroom/video/VideoWindow.h"

#include <QCloseEvent>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "video/PictureConversion.h"

namespace veltrin {

QRect videoWindowFrame(const QRect& classroomFrame, int width, int height, int titleBarHeight, int n,
                       const QRect& screen) {
    const int frameWidth = width + 10;
    const int frameHeight = height + 10 + titleBarHeight;
    // The lower-left corner sits (title bar + height + 20) × n below the classroom window's top
    // edge; with y growing downwards that is its bottom edge.
    const int x = classroomFrame.right() + 1 - (width + 30);
    // E.g. width 320, height 240, title bar 22, classroom frame with top 100 and right edge 1279,
    // n = 1: x = 930, bottom = 382, a 330 × 272 frame at top 110; with n = 0 the top is −172 until
    // moved onto the screen.
    const int bottom = classroomFrame.top() + (titleBarHeight + height + 20) * n;
    QRect frame(x, bottom - frameHeight, frameWidth, frameHeight);
    if (!screen.isEmpty()) {
        // Moved onto the screen as a whole; streams already stacked keep their spacing as far as
        // the screen allows.
        frame.moveLeft(std::clamp(frame.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - frameWidth)));
        frame.moveTop(std::clamp(frame.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - frameHeight)));
    }
    return frame;
}

VCVideoView::VCVideoView(std::shared_ptr<video::VideoFrameStore> frames, QWidget* parent)
    : QWidget(parent), frames_(std::move(frames)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VCVideoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const int w = frames_->width();
    const int h = frames_->height();
    // Only black is drawn while the size is unknown or no frame was copied.
    if (w < 1 || h < 1 || frames_->getVideoFrame(copy_) == 0) return;
    QImage image(w, h, QImage::Format_RGB32);
    video::BottomUpBgrToTopDownRgb32(copy_.data(), w, h, reinterpret_cast<std::uint32_t*>(image.bits()));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect().adjusted(5, 5, -5, -5), image);
}

VCVideoWindowController::VCVideoWindowController(std::shared_ptr<video::VideoFrameStore> frames, int userId,
                                                 QWidget* classroomWindow, std::function<void()> onUserClose)
    : QWidget(classroomWindow, Qt::Tool),
      userId_(userId),
      size_(frames->width(), frames->height()),
      onUserClose_(std::move(onUserClose)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Video"));
    view_ = new VCVideoView(std::move(frames), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setFixedSize(size_.width() + 10, size_.height() + 10);
}

void VCVideoWindowController::frameArrived() { view_->update(); }

void VCVideoWindowController::closeForGood() {
    closingForGood_ = true;
    close();
}

void VCVideoWindowController::closeEvent(QCloseEvent* event) {
    // A close from the user calls onUserClose_; closeForGood sets the flag first so the stream is
    // not asked again.
    if (!closingForGood_ && onUserClose_) onUserClose_();
    event->accept();
}

}  // namespace veltrin
