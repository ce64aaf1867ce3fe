/*
 * Runs the own share's capture loop on a thread started by the constructor. Each pass checks the
 * connection's backlog, takes a snapshot through source_, encodes it and hands it to output_, then
 * waits out the rest of the interval. Stop sets isTerminated_ under the mutex and wakes the wait
 * so it ends early, then joins; the loop sends the share stop on its way out.
 */
#include "classroom/screenshare/AppShareProcessor.h"

#include <algorithm>
#include <chrono>

#include "platform/ThreadName.h"
#include "screenshare/codec/FrameEncoder.h"
#include "wire/Log.h"

namespace veltrin {

AppShareProcessor::AppShareProcessor(Source source, std::shared_ptr<AppShareOutput> output, int width, int height,
                                     int captureInterval, int piecesPerLine)
    : source_(std::move(source)),
      output_(std::move(output)),
      width_(width),
      height_(height),
      captureInterval_(captureInterval),
      piecesPerLine_(piecesPerLine) {
    // The thread starts in the body, after every member it reads has been initialized.
    captureThread_ = std::thread([this] { CaptureThreadProc(); });
}

AppShareProcessor::~AppShareProcessor() { Stop(); }

void AppShareProcessor::Stop() {
    {
        std::lock_guard lock(mutex_);
        isTerminated_ = true;
    }
    wake_.notify_all();
    // The joinable check means a second Stop, such as the destructor's after an explicit one,
    // skips the join.
    if (captureThread_.joinable()) captureThread_.join();
}

std::size_t AppShareProcessor::thresholdFor(int maxQueue) {
    // A setting of 0 takes the 2621440 default, which the cap then lowers to 262144; a setting of
    // 100000 stays 100000.
    const std::size_t limit = maxQueue > 0 ? static_cast<std::size_t>(maxQueue) : kDefaultQueueLimit;
    return std::min(limit, kMaxThreshold);
}

void AppShareProcessor::CaptureThreadProc() {
    nameThisThread("AppShareProcessorThread");
    using Clock = std::chrono::steady_clock;
    // Pieces per line are kept between 1 and the width, e.g. 0 becomes 1.
    share::FrameEncoder encoder(std::clamp(piecesPerLine_, 1, std::max(width_, 1)));
    std::vector<std::uint32_t> snapshot;
    for (;;) {
        const auto start = Clock::now();
        {
            std::lock_guard lock(mutex_);
            if (isTerminated_) break;
        }
        const std::size_t threshold = thresholdFor(output_->maxQueue());
        if (output_->pendingOutput() > threshold) {
            logLine("skipped frame");
            skipped_++;
        } else if (source_(width_, height_, snapshot)) {
            TAppShareFrame header;
            const auto body = encoder.encode(snapshot, width_, height_, header);
            if (!body.empty()) {
                output_->sendFrame(header, body);
                // frameCount_ follows the encoder only when a frame actually went out.
                frameCount_ = encoder.frameCount();
            }
        }
        std::unique_lock lock(mutex_);
        // The deadline counts from the start of the pass, so capture and encoding time are part of
        // the interval; the predicate ends the wait at once on termination.
        wake_.wait_until(lock, start + std::chrono::milliseconds(captureInterval_), [this] { return isTerminated_; });
        if (isTerminated_) break;
    }
    output_->sendStop();
}

}  // namespace veltrin
