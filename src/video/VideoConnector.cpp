/*
 * Runs one video stream over a TCP connection of its own. InitVideoWidth connects, logs on and
 * exchanges the format on the caller's thread, then starts the reader and either the writer (send)
 * or the requester (receive). In receive mode the requester asks for a frame at each interval and
 * the reader decodes the answers into the frame store; in send mode the writer grabs, encodes and
 * sends camera frames while the reader only watches for the end. The stop flags and the stream
 * pair are guarded by monitor_, and whichever of the two threads ends last tells the observer.
 */
#include "video/VideoConnector.h"

#include <algorithm>
#include <vector>

#include "platform/ThreadName.h"
#include "video/H264Decoder.h"
#include "video/PictureConversion.h"
#include "video/H264Encoder.h"
#include "wire/CommandIds.h"
#include "wire/Handshake.h"
#include "wire/Log.h"
#include "wire/VCTools.h"

namespace veltrin::video {

// In send mode the target uid is stored as 0 whatever was passed, because only receive mode uses
// it, to subscribe to a publisher.
VideoConnector::VideoConnector(VideoConnectorObserver& mainView, VideoMode mode, std::string host, int port,
                               std::string username, std::string password, int roomId, int userId, int targetUid,
                               VideoChannelSettings settings)
    : mainView_(mainView),
      mode_(mode),
      host_(std::move(host)),
      port_(port),
      username_(std::move(username)),
      password_(std::move(password)),
      rid_(roomId),
      uid_(userId),
      targetUid_(mode == VideoMode::Send ? 0 : targetUid),
      settings_(std::move(settings)) {}

// StopVideo comes first so each running thread leaves its loop; only then can the joins finish.
// Threads never started are not joinable, so a connector whose InitVideoWidth failed is destroyed
// without joining anything.
VideoConnector::~VideoConnector() {
    StopVideo();
    if (videoReaderThread_.joinable()) videoReaderThread_.join();
    if (videoWriterThread_.joinable()) videoWriterThread_.join();
    if (videoRequesterThread_.joinable()) videoRequesterThread_.join();
}

// ---- set-up

int VideoConnector::InitVideoWidth(int width, int height, int frameRate, int keyRate) {
    // Stored before connecting: in send mode exchangeFormat publishes bmih_ and the rates, and the
    // writer thread encodes at frameWidth_ × frameHeight_.
    frameWidth_ = width;
    frameHeight_ = height;
    frameRate_ = frameRate;
    keyFrameRate_ = keyRate;
    // In receive mode bmih_ and both rates are overwritten by exchangeFormat with the publisher's
    // format, so the values passed here do not last.
    if (mode_ == VideoMode::Send) {
        bmih_ = TBitmapInfoHeader::forPicture(width, height);
        // The writer divides 1000 by this rate, so it is kept in 1..kMaxFrameRate: 0 becomes 1 and
        // 120 becomes 60.
        frameRate_ = std::clamp(frameRate, 1, kMaxFrameRate);
    }
    // On failure no thread is started and every stop flag keeps its initial true, so running()
    // answers false.
    if (const int result = connectAndLogOn(); result != 0) return result;

    logLine("Starting Video Processors");
    {
        // The flags start out true. They are cleared under the monitor before any thread starts,
        // so a new thread does not read a stale stop and leave at once.
        std::lock_guard lock(monitor_);
        videoReaderTerminated_ = false;
        if (mode_ == VideoMode::Send) videoWriterTerminated_ = false;
        else videoRequesterTerminated_ = false;
    }
    // Each mode runs exactly two threads, and threadEnded counts down from here. The count is set
    // before either thread starts, so one that ends quickly still finds it at 2.
    runningThreads_.store(2);
    videoReaderThread_ = std::thread([this] { readerThreadProc(); });
    if (mode_ == VideoMode::Send) videoWriterThread_ = std::thread([this] { writerThreadProc(); });
    else videoRequesterThread_ = std::thread([this] { requesterThreadProc(); });
    return 0;
}

// The streams stay local until every step has succeeded, and an early return destroys them. Only a
// fully set-up pair is published into streams_, which is also the point from which StopVideo can
// shut it down.
int VideoConnector::connectAndLogOn() {
    auto streams = std::make_unique<TcpStreamPair>(host_, port_);
    streams->setProxy(settings_.proxy);
    int result = streams->open(kConnectTimeoutMs) ? 0 : kVideoConnectFailed;
    if (result == 0) streams->setNoDelay();
    logf("Video Connect Result: %d", result);
    if (result != 0) return result;
    // The log-on timeout bounds each read of the log-on and the format exchange. It is set back to
    // 0 before the threads take over the streams.
    streams->setReceiveTimeout(kLogOnTimeoutMs);
    InputStream& is = streams->input();
    OutputStream& os = streams->output();

    result = openChannel(ChannelSelector::Video, is, os, {});
    if (result != 0) {
        logf("Video Check Version %d", result);
        return result;
    }

    const Bytes logOn = videocmd::logOn(uid_, rid_, username_, password_, static_cast<std::int32_t>(mode_));
    // Preset to failure, so a failed write or a missing answer also ends as kResultExchangeFailed.
    result = kResultExchangeFailed;
    if (VCTools::writeToStream(os, logOn.data(), logOn.size())) {
        if (const auto answer = VCTools::readCommand(is)) {
            result = answer->Result;
            // The answer's data is not used but is skipped whole. Data over 4096 bytes or a short
            // skip fails the exchange instead of leaving the stream in the middle of a record.
            if (answer->DataSize > 4096 || is.skip(answer->DataSize) != answer->DataSize) result = kResultExchangeFailed;
        }
    }
    if (result != 0) {
        logf("Video Auth %d", result);
        return result;
    }

    result = exchangeFormat(is, os);
    if (result != 0) return result;
    streams->setReceiveTimeout(0);
    // StopVideo reads streams_ under the monitor, so it is published under it too.
    std::lock_guard lock(monitor_);
    streams_ = std::move(streams);
    return 0;
}

// A sender publishes its own format and takes only the server's result; a receiver subscribes to
// targetUid_ and takes the publisher's format from the answer. The answer's result is passed on,
// so a nonzero one becomes InitVideoWidth's result.
int VideoConnector::exchangeFormat(InputStream& is, OutputStream& os) {
    if (mode_ == VideoMode::Send) {
        VideoFormat format;
        format.bmih = bmih_;
        format.frameRate = static_cast<std::uint16_t>(frameRate_);
        format.keyFrameRate = keyFrameRate_;
        const Bytes publish = videocmd::publish(uid_, rid_, format);
        if (!VCTools::writeToStream(os, publish.data(), publish.size())) return kResultExchangeFailed;
        const auto answer = VCTools::readCommand(is);
        if (!answer || answer->DataSize > 4096 || is.skip(answer->DataSize) != answer->DataSize)
            return kResultExchangeFailed;
        return answer->Result;
    }
    const Bytes subscribe = videocmd::subscribe(uid_, rid_, targetUid_);
    if (!VCTools::writeToStream(os, subscribe.data(), subscribe.size())) return kResultExchangeFailed;
    const auto answer = VCTools::readCommand(is);
    if (!answer) return kResultExchangeFailed;
    // A refusal is returned before any data is read.
    if (answer->Result != 0) return answer->Result;
    // The format, and nothing the client needs after it; an answer too short to hold it is broken.
    if (answer->DataSize < static_cast<std::uint32_t>(VideoFormat::kSize) || answer->DataSize > 4096)
        return kResultExchangeFailed;
    Bytes payload(answer->DataSize);
    if (is.readFully(payload.data(), payload.size()) != payload.size()) return kResultExchangeFailed;
    const auto format = VideoFormat::read(payload);
    if (!format) return kResultExchangeFailed;
    // The reader thread creates the decoder at this header's width and height.
    bmih_ = format->bmih;
    // A rate of 0 would divide the request interval by zero, and a huge one would flood the
    // server with requests.
    frameRate_ = std::clamp<int>(format->frameRate, 1, kMaxFrameRate);
    // Unlike the frame rate, the key frame rate is taken without clamping.
    keyFrameRate_ = format->keyFrameRate;
    return 0;
}

// ---- stop flags

void VideoConnector::StopVideo() {
    // Callable from any thread, and more than once. All three flags are set, so whichever threads
    // run leave their loops, and waitUntil sleepers are woken at once instead of at their
    // deadline.
    std::lock_guard lock(monitor_);
    videoWriterTerminated_ = true;
    videoReaderTerminated_ = true;
    videoRequesterTerminated_ = true;
    wake_.notify_all();
    // The reader may be blocked in a receive; ending the socket is what wakes it.
    if (streams_) streams_->shutdown();
}

// The threads call this on their own errors, which stops the other thread as well.
void VideoConnector::stopAll() { StopVideo(); }

// Takes the flag by reference to a member so that it is read under the monitor and reflects a stop
// made on another thread.
bool VideoConnector::stopped(const bool& flag) const {
    std::lock_guard lock(monitor_);
    return flag;
}

// True from a successful start until the reader ends or any stop is made; false before
// InitVideoWidth succeeds.
bool VideoConnector::running() const {
    std::lock_guard lock(monitor_);
    return !videoReaderTerminated_;
}

// The predicate is checked under the lock before sleeping, so a stop set just before the call is
// not missed. The result is false whenever the flag is set, even if the deadline passed at the
// same time.
bool VideoConnector::waitUntil(std::chrono::steady_clock::time_point deadline, const bool& flag) {
    std::unique_lock lock(monitor_);
    wake_.wait_until(lock, deadline, [&flag] { return flag; });
    return !flag;
}

void VideoConnector::threadEnded() {
    // fetch_sub answers the previous count, so 1 means this is the last of the two threads. The
    // observer is called on this thread.
    if (runningThreads_.fetch_sub(1) == 1) mainView_.videoConnectorEnded(*this);
}

// ---- threads

void VideoConnector::readerThreadProc() {
    nameThisThread("videoReaderThread");
    // streams_ is set by connectAndLogOn before the threads start and is not replaced while they
    // run, so it is read here without the lock.
    InputStream& is = streams_->input();
    bool ok = true;
    if (mode_ == VideoMode::Receive) {
        logLine("Init H264");
        // The decoder is made on the reader thread at the negotiated size. On failure ok stays
        // false, so the loop never runs and the end-of-thread steps follow directly.
        ok = createDecoderForTests(static_cast<int>(bmih_.biWidth), static_cast<int>(bmih_.biHeight));
        if (!ok) {
            logLine("H264Decoder has failed!");
            stopAll();
        } else {
            mainView_.videoWindowNeeded(*this);
        }
    }
    // The buffer is reused across frames; resize only reallocates when a frame is larger than any
    // before.
    std::vector<std::uint8_t> payload;
    while (ok && !stopped(videoReaderTerminated_)) {
        if (const auto header = VCTools::readCommand(is)) {
            if (header->DataSize > kMaxFramePayload) {
                logf("Video frame of %lu bytes refused", static_cast<unsigned long>(header->DataSize));
                // The oversized payload is never read. Marking the stream unusable makes the
                // readable() check below stop the connector.
                is.markUnusable();
            } else {
                payload.resize(header->DataSize);
                if (is.readFully(payload.data(), payload.size()) == payload.size()) {
                    // The payload is read first in every case, so the next header is read from the
                    // right place. The no-more-video result stops the reader and the requester
                    // together.
                    if (header->Result == kResultNoMoreVideo) {
                        std::lock_guard lock(monitor_);
                        videoRequesterTerminated_ = true;
                        videoReaderTerminated_ = true;
                        wake_.notify_all();
                    } else if (header->Result == 0 && !payload.empty() && mode_ == VideoMode::Receive) {
                        HandleInput(*header, payload);
                    }
                }
            }
        }
        // Checked after every attempt, including a failed readCommand. The socket shutdown made by
        // StopVideo shows up here as well.
        if (!is.readable()) {
            logf("Video ReaderStream status: %lu", static_cast<unsigned long>(is.status()));
            stopAll();
        }
    }
    // Without the reader nothing more can come: a requester asking on would ask in vain.
    {
        std::lock_guard lock(monitor_);
        videoRequesterTerminated_ = true;
        wake_.notify_all();
    }
    // The decoder is released on its own thread, and threadEnded runs last so the observer may
    // release the connector only when this thread no longer touches it.
    is.close();
    decoder_.reset();
    threadEnded();
}

void VideoConnector::requesterThreadProc() {
    nameThisThread("videoRequesterThread");
    OutputStream& os = streams_->output();
    const Bytes request = videocmd::requestFrame(uid_, rid_);
    // Whole microseconds per request: 24 fps gives 41666 µs. frameRate_ is at least 1 after
    // exchangeFormat, so the division is defined.
    const auto interval = std::chrono::microseconds(1000000 / frameRate_);
    auto next = std::chrono::steady_clock::now();
    while (!stopped(videoRequesterTerminated_)) {
        // A failed write stops everything; stopAll's socket shutdown also ends the reader.
        if (!os.writable() || !os.writeAll(request.data(), request.size())) {
            stopAll();
            break;
        }
        next += interval;
        const auto now = std::chrono::steady_clock::now();
        if (next < now) next = now;  // after a stall, pace anew instead of catching up
        // False means the requester was stopped during the wait, so no further request is written.
        if (!waitUntil(next, videoRequesterTerminated_)) break;
    }
    threadEnded();
}

void VideoConnector::writerThreadProc() {
    nameThisThread("videoWriterThread");
    OutputStream& os = streams_->output();
    EncoderSettings es;
    es.width = frameWidth_;
    es.height = frameHeight_;
    es.kbit = kEncoderKbit;
    es.frameRate = frameRate_;
    es.keyFrameInterval = keyFrameRate_;
    // The encoder and camera are made here and released below, so both live only on the writer
    // thread.
    std::unique_ptr<H264Encoder> encoder = H264Encoder::create(es);
    std::unique_ptr<VideoCamera> camera =
        settings_.cameraFactory ? settings_.cameraFactory(settings_.cameraId) : nullptr;
    const bool cameraStarted =
        encoder && camera && camera->ActivateWebCamWithId(settings_.cameraId, frameWidth_, frameHeight_, kCameraFps) == 0;
    // On failure the reader is stopped and the socket shut while the monitor is held, and the loop
    // below never runs. The thread still goes through its end steps, so the observer is told both
    // of the failure and, later, of the end.
    if (!cameraStarted) {
        {
            std::lock_guard lock(monitor_);
            videoWriterTerminated_ = true;
            videoReaderTerminated_ = true;
            if (streams_) streams_->shutdown();
        }
        mainView_.Safe_NotifyVideoStatusChange(kVideoCameraFailed);
    } else {
        // The store is sized before the window opens, because getVideoFrame hands out only
        // pictures of exactly this size.
        frames_->setSize(frameWidth_, frameHeight_);
        mainView_.videoWindowNeeded(*this);
    }

    TFramePacket fp;
    std::uint32_t counter = 0;
    std::vector<std::uint8_t> picture;
    std::vector<std::uint8_t> shown;
    // Whole milliseconds: 24 fps gives 41 ms and 60 fps 16 ms. In send mode frameRate_ was clamped
    // to 1..60 in InitVideoWidth.
    const auto interval = std::chrono::milliseconds(1000 / frameRate_);
    auto next = std::chrono::steady_clock::now();
    while (cameraStarted && !stopped(videoWriterTerminated_)) {
        int w = 0, h = 0;
        // A length of 0 means no frame has arrived yet; the loop only waits for the next interval.
        const std::size_t length = camera->GrabFrame(picture, w, h);
        if (length > 0) {
            // The own window shows the picture at the size it is sent (the encoder scales a camera
            // that delivers another size in the same way).
            if (w == frameWidth_ && h == frameHeight_) {
                frames_->setVideoFrame({picture.data(), length});
            } else {
                ScaleBgrNearest(picture.data(), w, h, shown, frameWidth_, frameHeight_);
                if (!shown.empty()) frames_->setVideoFrame({shown.data(), shown.size()});
            }
            // The encoder gets the picture at the camera's own size w × h, not the size it was set
            // up with.
            const H264Encoder::Packet packet = encoder->encode({picture.data(), length}, w, h);
            if (!packet.data.empty()) {
                // counter rises only after a complete write, so the numbers sent run on without
                // gaps. A failed write stops the connector instead.
                fp.FrameNo = counter;
                fp.isKeyFrame = packet.keyFrame;
                fp.Reserved = 0;
                const Bytes frame = videocmd::frame(uid_, rid_, fp, packet.data);
                // Checked again after encoding, which takes time, so no frame is written after a
                // stop.
                if (!stopped(videoWriterTerminated_) && os.writable()) {
                    if (os.writeAll(frame.data(), frame.size())) {
                        ++counter;
                        framesHandled_.fetch_add(1);
                    } else {
                        stopAll();
                    }
                }
            }
        }
        next += interval;
        const auto now = std::chrono::steady_clock::now();
        if (next < now) next = now;
        if (!waitUntil(next, videoWriterTerminated_)) break;
    }
    // The camera is closed only if it started, then the stream and the encoder are released, and
    // only after that is the thread counted out.
    if (cameraStarted) camera->CloseDefaultWebcam();
    camera.reset();
    os.close();
    encoder.reset();
    threadEnded();
}

// ---- frames

bool VideoConnector::createDecoderForTests(int width, int height) {
    // On success the store is resized to the decoder's size so decoded pictures match what
    // getVideoFrame expects; on failure the size is left as it was.
    decoder_ = H264Decoder::create(width, height);
    if (!decoder_) return false;
    frames_->setSize(width, height);
    return true;
}

void VideoConnector::HandleInput(const TCommand&, std::span<const std::uint8_t> payload) {
    // The header is not used. A missing decoder, an unparsable payload, empty frame data or a
    // decode that yields no picture all return without storing, and framesHandled counts only
    // stored pictures.
    if (!decoder_) return;
    const auto frame = FramePayload::parse(payload);
    if (!frame || frame->data.empty()) return;
    const auto picture = decoder_->decode(frame->data);
    if (picture.empty()) return;
    frames_->setVideoFrame(picture);
    framesHandled_.fetch_add(1);
}

}  // namespace veltrin::video
