#pragma once

#include <memory>
#include <mutex>

#include "video/VideoCamera.h"

namespace veltrin::video {

// A system camera through Qt Multimedia: a capture session feeding a video sink. The camera's
// objects live on a thread of their own with an event loop (the capture queue, "myQueue"), so
// neither the connector's writer thread nor the main thread has to run one for it.
class VeltrinWebCam final : public VideoCamera {
public:
    VeltrinWebCam();
    ~VeltrinWebCam() override;
    VeltrinWebCam(const VeltrinWebCam&) = delete;
    VeltrinWebCam& operator=(const VeltrinWebCam&) = delete;

    int ActivateWebCamWithId(const std::string& uniqueId, int width, int height, int fps) override;
    int ActivateDefaultWebcam(int width, int height, int fps) { return ActivateWebCamWithId({}, width, height, fps); }
    std::size_t GrabFrame(std::vector<std::uint8_t>& picture, int& width, int& height) override;
    void CloseDefaultWebcam() override;

    // Stores the newest frame (any thread; the sink calls it on the capture queue). `argb` holds
    // width × height pixels 0xAARRGGBB, `stride` bytes a row.
    void frameArrived(const std::uint8_t* argb, int width, int height, std::size_t stride);

    // Video capture devices of the system; GetWebcamsCount is their number.
    static std::vector<CameraEntry> systemCameras();
    static int GetWebcamsCount();

private:
    struct Session;
    std::unique_ptr<Session> session_;

    std::mutex my_lock;
    std::vector<std::uint8_t> current_buffer;  // bytes A, R, G, B
    std::size_t current_buf_len = 0;
    int current_width = 0;
    int current_height = 0;
};

// Every camera the settings offer: the system's, then the test pattern.
std::vector<CameraEntry> availableCameras();
// Whether a camera with this id can be had now (the test pattern always can).
bool cameraExists(const std::string& uniqueId);
// The camera for a stored id.
std::unique_ptr<VideoCamera> makeCamera(const std::string& uniqueId);

}  // namespace veltrin::video
