#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "platform/net/TcpStreamPair.h"
#include "video/VideoCamera.h"
#include "video/VideoFrameStore.h"
#include "wire/Streams.h"
#include "wire/TCommand.h"
#include "wire/VideoRecords.h"

namespace veltrin::video {

class H264Decoder;
class VideoConnector;

// Result of a server that says no more video will come.
inline constexpr std::uint16_t kResultNoMoreVideo = 47;
// Safe_NotifyVideoStatusChange: code of a camera that would not start.
inline constexpr int kVideoCameraFailed = -1;
inline constexpr int kVideoConnectFailed = -1;

enum class VideoMode : std::int32_t { Send = 0, Receive = 1 };

// The classroom as a video connector sees it. Every call comes from one of the connector's
// threads; implementations post to the main thread and never wait for it, so that a main thread
// that is stopping and joining the connector can never be waited on by the thread it joins.
class VideoConnectorObserver {
public:
    virtual ~VideoConnectorObserver() = default;
    // The stream is set up: its window should open, showing connector.frames().
    virtual void videoWindowNeeded(VideoConnector& connector) = 0;
    // Every thread of the connector has ended; it may be released (on the main thread).
    virtual void videoConnectorEnded(VideoConnector& connector) = 0;
    // Safe_NotifyVideoStatusChange: — kVideoCameraFailed when the camera would not start.
    virtual void Safe_NotifyVideoStatusChange(int code) = 0;
};

struct VideoChannelSettings {
    SocksProxy proxy;
    // Send mode: "VideoSelectedWebCam" and the camera maker.
    std::string cameraId;
    CameraFactory cameraFactory = nullptr;
};

// One video stream over a TCP connection of its own: in send mode it publishes the own camera
// ("videoReaderThread" and "videoWriterThread"), in receive mode it watches one publisher
// ("videoReaderThread" and "videoRequesterThread"). A connector runs once; the next stream gets
// a new one.
//
// Threads: InitVideoWidth runs on a background thread of the caller's and returns once the threads
// run. StopVideo may be called from any thread. The destructor stops and joins the threads; it must
// not run on one of them.
class VideoConnector {
public:
    static constexpr int kConnectTimeoutMs = 4000;
    static constexpr int kLogOnTimeoutMs = 20000;
    // A frame larger than this is no webcam picture: the connection ends before anything is
    // allocated for it.
    static constexpr std::uint32_t kMaxFramePayload = 2u * 1024 * 1024;
    static constexpr int kMaxFrameRate = 60;
    static constexpr int kEncoderKbit = 96;
    static constexpr int kCameraFps = 24;

    // init:Mode:Host:Port:Username:Password:RoomId:UserId:TargetUID:
    VideoConnector(VideoConnectorObserver& mainView, VideoMode mode, std::string host, int port, std::string username,
                   std::string password, int roomId, int userId, int targetUid, VideoChannelSettings settings);
    ~VideoConnector();
    VideoConnector(const VideoConnector&) = delete;
    VideoConnector& operator=(const VideoConnector&) = delete;

    // InitVideoWidth:Height:FrameRate:KeyRate: — connects, logs on, exchanges the format and
    // starts the threads. Answers 0 when running, else the failing step's result.
    int InitVideoWidth(int width, int height, int frameRate, int keyRate);
    void StopVideo();

    // HandleInput:Data: — decodes one received frame into the frame store (reader thread; public
    // for tests and the fuzzer, which must have created a decoder with createDecoderForTests).
    void HandleInput(const TCommand& header, std::span<const std::uint8_t> payload);
    bool createDecoderForTests(int width, int height);

    VideoMode mode() const { return mode_; }
    int TargetUID() const { return targetUid_; }
    const TBitmapInfoHeader& bmih() const { return bmih_; }
    int frameRate() const { return frameRate_; }
    int keyFrameRate() const { return keyFrameRate_; }
    // The picture of this stream, shared with its window.
    const std::shared_ptr<VideoFrameStore>& frames() const { return frames_; }
    // Frames sent (send mode) or decoded (receive mode).
    std::uint64_t framesHandled() const { return framesHandled_.load(); }
    bool running() const;

private:
    int connectAndLogOn();
    int exchangeFormat(InputStream& is, OutputStream& os);
    void readerThreadProc();
    void writerThreadProc();
    void requesterThreadProc();
    void stopAll();
    bool stopped(const bool& flag) const;
    // Sleeps until `deadline` or a stop of `flag`; answers whether still running.
    bool waitUntil(std::chrono::steady_clock::time_point deadline, const bool& flag);
    void threadEnded();

    VideoConnectorObserver& mainView_;
    const VideoMode mode_;
    const std::string host_;
    const int port_;
    const std::string username_;
    const std::string password_;
    const std::int32_t rid_;
    const std::int32_t uid_;
    const std::int32_t targetUid_;
    VideoChannelSettings settings_;

    TBitmapInfoHeader bmih_;
    int frameRate_ = 0;
    int keyFrameRate_ = 0;
    int frameWidth_ = 0;
    int frameHeight_ = 0;

    std::unique_ptr<H264Decoder> decoder_;  // reader thread only
    std::shared_ptr<VideoFrameStore> frames_ = std::make_shared<VideoFrameStore>();
    std::atomic<std::uint64_t> framesHandled_{0};

    // The connector's monitor: the stop flags and the stream pair.
    mutable std::mutex monitor_;
    std::condition_variable wake_;
    bool videoWriterTerminated_ = true;
    bool videoReaderTerminated_ = true;
    bool videoRequesterTerminated_ = true;
    std::unique_ptr<TcpStreamPair> streams_;
    std::atomic<int> runningThreads_{0};
    std::thread videoReaderThread_;
    std::thread videoWriterThread_;
    std::thread videoRequesterThread_;
};

}  // namespace veltrin::video
