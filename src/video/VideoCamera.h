#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace veltrin::video {

// The camera a publishing connector grabs from. Frames arrive on the camera's own schedule;
// GrabFrame hands out the newest one, converted to the channel's 24-bit bottom-up BGR.
class VideoCamera {
public:
    virtual ~VideoCamera() = default;
    // ActivateWebCamWithId:Width:Height:Fps: — 0, or -1 when there is no such camera or it
    // cannot be started. The empty id is the system's default camera.
    virtual int ActivateWebCamWithId(const std::string& uniqueId, int width, int height, int fps) = 0;
    // GrabFrame: — the newest frame into `picture` (resized to fit); answers its length
    // (width × height × 3), 0 before the first frame. `width` and `height` are the frame's own.
    virtual std::size_t GrabFrame(std::vector<std::uint8_t>& picture, int& width, int& height) = 0;
    virtual void CloseDefaultWebcam() = 0;
};

struct CameraEntry {
    std::string uniqueId;
    std::string name;
};

// The id and name of the test-pattern camera, listed after the real ones.
inline constexpr const char* kTestPatternId = "test-pattern";
inline constexpr const char* kTestPatternName = "Test Pattern";

// Makes the camera a connector uses for a stored id: the test pattern for its id, the system
// camera otherwise. Implemented by the camera module; replaceable in tests.
using CameraFactory = std::unique_ptr<VideoCamera> (*)(const std::string& uniqueId);

}  // namespace veltrin::video
