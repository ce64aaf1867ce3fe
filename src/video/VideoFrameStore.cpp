/*
 * Keeps the newest picture of one stream behind a mutex: the producer stores with setVideoFrame
 * and the window copies with getVideoFrame. The notified_ flag calls the listener once per run of
 * frames, until the window next reads, and the size from setSize decides which stored pictures are
 * handed out.
 */
#include "video/VideoFrameStore.h"

namespace veltrin::video {

void VideoFrameStore::setSize(int width, int height) {
    std::lock_guard lock(monitor_);
    width_ = width;
    height_ = height;
}

int VideoFrameStore::width() const {
    std::lock_guard lock(monitor_);
    return width_;
}

int VideoFrameStore::height() const {
    std::lock_guard lock(monitor_);
    return height_;
}

void VideoFrameStore::setVideoFrame(std::span<const std::uint8_t> picture) {
    std::function<void()> listener;
    {
        std::lock_guard lock(monitor_);
        currentFrame_.assign(picture.begin(), picture.end());
        listener = listener_;
    }
    stored_.fetch_add(1);
    // The listener runs outside the lock, so it may call getVideoFrame. Only the first store since
    // the last read turns notified_ true and calls it.
    if (listener && !notified_.exchange(true)) listener();
}

std::size_t VideoFrameStore::getVideoFrame(std::vector<std::uint8_t>& out) const {
    // Cleared before the copy, so a frame stored during the copy notifies again.
    notified_.store(false);
    std::lock_guard lock(monitor_);
    const std::size_t expected = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3;
    // For 320 × 240 exactly 230400 bytes are expected. Any other length, or a size not yet set,
    // answers 0 and leaves out untouched.
    if (expected == 0 || currentFrame_.size() != expected) return 0;
    out = currentFrame_;
    return out.size();
}

void VideoFrameStore::setFrameListener(std::function<void()> listener) {
    std::lock_guard lock(monitor_);
    listener_ = std::move(listener);
}

}  // namespace veltrin::video
