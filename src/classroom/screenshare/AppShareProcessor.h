#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "screenshare/codec/ShareGeometry.h"
#include "wire/AppShareRecords.h"

namespace veltrin {

// What the capture needs of the main connection. Called on the capture thread.
class AppShareOutput {
public:
    virtual ~AppShareOutput() = default;
    // Bytes waiting in the connection's pending output.
    virtual std::size_t pendingOutput() = 0;
    // The "BytesPerSecond" setting; 0 when unset.
    virtual int maxQueue() = 0;
    virtual void sendFrame(const TAppShareFrame& header, std::span<const std::uint8_t> body) = 0;
    virtual void sendStop() = 0;
};

// The own share's capture: on "AppShareProcessorThread", a snapshot every interval, scaled to the
// announced size, encoded against the last one sent and queued on the main connection; while the
// connection's pending output is over the threshold the snapshot is skipped. Frame 0 is the key
// frame. Stopping (or destroying) ends the thread, which sends the share stop on its way out.
class AppShareProcessor {
public:
    // Fills `out` with width × height pixel values (R in bits 0–7 … A 24–31); false when the
    // display cannot be read. Called on the capture thread only.
    using Source = std::function<bool(int width, int height, std::vector<std::uint32_t>& out)>;

    static constexpr std::size_t kDefaultQueueLimit = 2621440;
    static constexpr std::size_t kMaxThreshold = 262144;

    AppShareProcessor(Source source, std::shared_ptr<AppShareOutput> output, int width, int height,
                      int captureInterval = share::kFrameInterval, int piecesPerLine = share::kPiecesPerLine);
    ~AppShareProcessor();
    AppShareProcessor(const AppShareProcessor&) = delete;
    AppShareProcessor& operator=(const AppShareProcessor&) = delete;

    // Asks the thread to end and waits for it.
    void Stop();

    int frameCount() const { return frameCount_.load(); }
    int skippedCount() const { return skipped_.load(); }

    // Pending output above which a snapshot is skipped, for a "BytesPerSecond" setting.
    static std::size_t thresholdFor(int maxQueue);

private:
    void CaptureThreadProc();

    Source source_;
    std::shared_ptr<AppShareOutput> output_;
    int width_;
    int height_;
    int captureInterval_;
    int piecesPerLine_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool isTerminated_ = false;
    std::atomic<int> frameCount_{0};
    std::atomic<int> skipped_{0};
    std::thread captureThread_;
};

}  // namespace veltrin
