/*
 * Serves test-pattern frames timed from activation instead of from a device. Activation records
 * the size, rate and start time. Each grab works out the frame due from the clock, renders it only
 * when it differs from the last frame rendered, and converts it to bottom-up BGR. my_lock guards
 * all of this state.
 */
#include "video/TestPatternCamera.h"

#include "video/PictureConversion.h"
#include "video/TestPattern.h"

namespace veltrin::video {

int TestPatternCamera::ActivateWebCamWithId(const std::string&, int width, int height, int fps) {
    if (width < 32 || height < 32 || width > 4096 || height > 4096 || fps < 1 || fps > 120) return -1;
    std::lock_guard lock(my_lock);
    width_ = width;
    height_ = height;
    fps_ = fps;
    started_ = std::chrono::steady_clock::now();
    // −1 never equals a due frame, so the first grab after activation renders even frame 0 into
    // the buffer that Close emptied.
    renderedNo_ = -1;
    running_ = true;
    return 0;
}

long TestPatternCamera::currentFrameNo() const {
    std::lock_guard lock(my_lock);
    if (!running_) return -1;
    const auto elapsed = std::chrono::steady_clock::now() - started_;
    // Integer division rounds down: 1.5 s at 15 frames a second gives 1 500 000 × 15 / 1 000 000 =
    // 22.
    return static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * fps_ / 1000000);
}

double TestPatternCamera::framesSinceStart() const {
    std::lock_guard lock(my_lock);
    if (!running_) return -1;
    const auto elapsed = std::chrono::steady_clock::now() - started_;
    return std::chrono::duration<double>(elapsed).count() * fps_;
}

std::size_t TestPatternCamera::GrabFrame(std::vector<std::uint8_t>& picture, int& width, int& height) {
    // Called before locking, because currentFrameNo locks the same non-recursive mutex. If a close
    // happens in between, the running_ check catches it.
    const long due = currentFrameNo();
    std::lock_guard lock(my_lock);
    if (!running_ || due < 0) return 0;
    if (due != renderedNo_) {
        pattern::render32(static_cast<std::uint32_t>(due), width_, height_, current_buffer);
        renderedNo_ = due;
    }
    const std::size_t len24 = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3;
    picture.resize(len24);
    width = width_;
    height = height_;
    return Convert32bitTo24bit(current_buffer.data(), current_buffer.size(), static_cast<std::size_t>(width_) * 4,
                               picture.data(), picture.size(), width_, height_, true);
}

void TestPatternCamera::CloseDefaultWebcam() {
    std::lock_guard lock(my_lock);
    running_ = false;
    current_buffer.clear();
    current_buffer.shrink_to_fit();
}

}  // namespace veltrin::video
