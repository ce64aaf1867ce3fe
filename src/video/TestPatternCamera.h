#pragma once

#include <chrono>
#include <mutex>

#include "video/VideoCamera.h"

namespace veltrin::video {

// A camera that shows the test pattern at the requested size and rate. The frame on show is the
// one due at the time of the grab (frame n from n / fps seconds after activation), so the frame
// number a viewer reads tells when the picture was captured.
class TestPatternCamera final : public VideoCamera {
public:
    int ActivateWebCamWithId(const std::string& uniqueId, int width, int height, int fps) override;
    std::size_t GrabFrame(std::vector<std::uint8_t>& picture, int& width, int& height) override;
    void CloseDefaultWebcam() override;

    // The frame number due now; -1 while not running.
    long currentFrameNo() const;
    // The same with its fraction: how many frame intervals have passed since activation.
    double framesSinceStart() const;

private:
    mutable std::mutex my_lock;
    bool running_ = false;
    int width_ = 0;
    int height_ = 0;
    int fps_ = 0;
    std::chrono::steady_clock::time_point started_;
    long renderedNo_ = -1;
    std::vector<std::uint8_t> current_buffer;  // 32-bit, as a camera delivers it
};

}  // namespace veltrin::video
