#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

namespace veltrin::video {

// The newest picture of one stream, shared by the connector that produces it and the window that
// shows it (the picture half of the video window controller: setVideoFrame:Size:, getVideoFrame:).
// Pictures are 24-bit BGR, bottom-up, width × height × 3 bytes.
class VideoFrameStore {
public:
    void setSize(int width, int height);
    int width() const;
    int height() const;

    // Any thread: keeps a copy and tells the listener, once until the listener has taken a
    // picture (a window that is behind is told once, not once per frame).
    void setVideoFrame(std::span<const std::uint8_t> picture);
    // A copy of the newest picture; answers its length (0: none yet, or of the wrong size).
    std::size_t getVideoFrame(std::vector<std::uint8_t>& out) const;
    // Frames stored so far.
    std::uint64_t framesStored() const { return stored_.load(); }

    // Set on the main thread before frames flow; called on the producing thread, so it must only
    // post.
    void setFrameListener(std::function<void()> listener);

private:
    mutable std::mutex monitor_;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> currentFrame_;
    std::function<void()> listener_;
    mutable std::atomic<bool> notified_{false};
    std::atomic<std::uint64_t> stored_{0};
};

}  // namespace veltrin::video
